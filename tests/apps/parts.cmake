# A layer is the same library whatever else is configured: the automation layer asked for
# without the framework layer beneath its dispatch drivers is refused at configure time.
add_test(NAME apps_parts_need_their_layers
         COMMAND ${CMAKE_COMMAND} --fresh -S ${CMAKE_SOURCE_DIR}
                 -B ${CMAKE_CURRENT_BINARY_DIR}/parts-test -DTOLVEN_PARTS=win32$<SEMICOLON>ole
                 -DTOLVEN_TESTS=OFF -DTOLVEN_BENCH=OFF
                 -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
set_tests_properties(apps_parts_need_their_layers PROPERTIES
  PASS_REGULAR_EXPRESSION "TOLVEN_PARTS: the layer ole needs the layer afx")
