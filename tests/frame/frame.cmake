# The Tools-menu store, the frame window and the Customize Tools Menu dialog, each in both
# builds of the library.  The probe is the program the Tools commands start.
set(_fr ${CMAKE_CURRENT_LIST_DIR})
add_executable(frame_probe ${_fr}/probe.cpp)
target_link_libraries(frame_probe PRIVATE tolven_win32)

function(frame_test name lib)
  tolven_add_gtest(${name} SOURCES ${ARGN} ${_fr}/frame_fixture.cpp LIBS ${lib} tolven_afx_testing)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src/frame ${CMAKE_SOURCE_DIR}/res)
  target_compile_definitions(${name} PRIVATE FRAME_PROBE="$<TARGET_FILE:frame_probe>")
  add_dependencies(${name} frame_probe)
  # A second program that changes the menus while a frame runs.
  if(TARGET tolven-reg)
    target_compile_definitions(${name} PRIVATE TOLVEN_REG="$<TARGET_FILE:tolven-reg>")
    add_dependencies(${name} tolven-reg)
  endif()
endfunction()

foreach(variant 73 32)
  set(s "")
  if(variant STREQUAL 32)
    set(s 32)
  endif()
  frame_test(frame_store${s} tolven${variant} ${_fr}/test_store.cpp)
  frame_test(frame_window${s} tolven${variant} ${_fr}/test_window.cpp)
  frame_test(frame_dialog${s} tolven${variant} ${_fr}/test_dialog.cpp)
endforeach()
