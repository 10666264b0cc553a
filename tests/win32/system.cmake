# Tests of the system layer's kernel services, run-time extras and message boxes.

# Helpers the tests start or load: a program that records how it was started, and a small
# library with named and numbered exports, built beside the test programs.
add_executable(win32_probe ${CMAKE_CURRENT_LIST_DIR}/probe_main.cpp)
target_link_libraries(win32_probe PRIVATE tolven_win32)
add_library(win32testmod SHARED ${CMAKE_CURRENT_LIST_DIR}/testmod.cpp)
target_link_libraries(win32testmod PRIVATE tolven_win32)
set_target_properties(win32testmod PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_library(win32twinmod SHARED ${CMAKE_CURRENT_LIST_DIR}/testmod.cpp)
target_link_libraries(win32twinmod PRIVATE tolven_win32)
target_compile_definitions(win32twinmod PRIVATE TESTMOD_ANSWER=43)

foreach(t error env drives crt files cmdline osinfo memory)
  tolven_add_gtest(win32_${t}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${t}.cpp
                   LIBS tolven_win32)
endforeach()
tolven_add_gtest(win32_process_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_process.cpp
                 LIBS tolven_win32)
add_dependencies(win32_process_test win32_probe)
tolven_add_gtest(win32_module_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_module.cpp
                 LIBS tolven_win32 win32twinmod)
add_dependencies(win32_module_test win32testmod)
set_target_properties(win32_module_test PROPERTIES ENABLE_EXPORTS ON)
