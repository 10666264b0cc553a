# The demo tool as its users meet it: built by an outside tool's developer against the installed
# tree, and toured without a person by scripts/demo.  Both need the whole build.
if(NOT TOLVEN_PARTS STREQUAL "all" OR NOT TARGET ambrel-demo)
  return()
endif()

# The outside build uses this build's compilers and, in a sanitizer build, its instrumentation.
add_test(NAME apps_install
         COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${CMAKE_SOURCE_DIR}
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/install-test -DCC=${CMAKE_C_COMPILER}
                 -DCXX=${CMAKE_CXX_COMPILER} -DSANITIZE=${TOLVEN_SANITIZE} -DLLVM_RC=${TOLVEN_LLVM_RC}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/install/check.cmake)
set_tests_properties(apps_install PROPERTIES TIMEOUT 600)

# Resources need a language to register them by; without one, configuring says so.
add_test(NAME apps_resources_need_a_language
         COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_SOURCE_DIR}/install/nolang
                 -B ${CMAKE_CURRENT_BINARY_DIR}/nolang -DTOLVEN_CMAKE_DIR=${CMAKE_SOURCE_DIR}/cmake)
set_tests_properties(apps_resources_need_a_language PROPERTIES
  PASS_REGULAR_EXPRESSION "tolven_add_resources: the resources of nolang are registered by a")

# Every step of the tour must pass; its pictures and report stay in tour-demo/tour.
add_test(NAME apps_tour COMMAND ${CMAKE_SOURCE_DIR}/scripts/demo --tour --no-build)
set_tests_properties(apps_tour PROPERTIES TIMEOUT 180 ENVIRONMENT
  "TOLVEN_BUILD_DIR=${CMAKE_BINARY_DIR};TOLVEN_DEMO_DIR=${CMAKE_CURRENT_BINARY_DIR}/tour-demo;QT_QPA_PLATFORM=offscreen")
