# Suite services: the suite object and its store, the project-manager link against the real
# korvel on a private bus, the About box and the Technical Support dialog.  Each runs against
# both builds of the library.  The programs live outside bin/ so that the program search of
# the Windows 95 road (the caller's directory first) finds the stand-in korvel, not the real one.
set(_s ${CMAKE_CURRENT_LIST_DIR})

add_executable(suite_korvel_standin ${_s}/korvel_standin.cpp)
target_link_libraries(suite_korvel_standin PRIVATE tolven_win32)
set_target_properties(suite_korvel_standin PROPERTIES OUTPUT_NAME korvel
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/standin)

function(suite_test name lib)
  cmake_parse_arguments(S "" "RC" "SOURCES;DEFS" ${ARGN})
  tolven_add_gtest(${name} SOURCES ${S_SOURCES} LIBS ${lib} tolven_afx_testing tolven_ole_testing tolven_win32_private
                   ENV "TOLVEN_OLE_TIMEOUT_MS=10000;TOLVEN_HELP_DIR=${CMAKE_SOURCE_DIR}/share/help")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE ${S_DEFS})
  if(S_RC)
    tolven_add_resources(${name} ${_s}/${S_RC})
  endif()
endfunction()

foreach(variant 73 32)
  set(lib tolven${variant})
  set(sfx "")
  if(variant STREQUAL 32)
    set(sfx 32)
  endif()
  suite_test(suite_office${sfx} ${lib} SOURCES ${_s}/test_office.cpp
             DEFS SUITE_STANDIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/standin")
  add_dependencies(suite_office${sfx} suite_korvel_standin)
  if(TARGET korvel)
    suite_test(suite_korvel${sfx} ${lib} SOURCES ${_s}/test_korvel.cpp
               DEFS KORVEL_EXE="$<TARGET_FILE:korvel>" SUITE_STANDIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/standin")
    add_dependencies(suite_korvel${sfx} suite_korvel_standin)
    add_dependencies(suite_korvel${sfx} korvel)
  endif()
  suite_test(suite_about${sfx} ${lib} SOURCES ${_s}/test_about.cpp ${_s}/test_support_report.cpp RC about.rc
             DEFS SUITE_TOOL_HAS_VERSION=1 SUITE_ARTEFACT_PREFIX="suite${sfx}_"
                  SUITE_BUILD_CATALOGUE="${CMAKE_BINARY_DIR}/share/tolven/znlib.zmb")
endforeach()
suite_test(suite_about_nover tolven73 SOURCES ${_s}/test_about.cpp ${_s}/test_support_report.cpp
           DEFS SUITE_TOOL_HAS_VERSION=0 SUITE_ARTEFACT_PREFIX="suite_nover_"
                SUITE_BUILD_CATALOGUE="${CMAKE_BINARY_DIR}/share/tolven/znlib.zmb")
# The support report names the catalogue the library finds; the tests copy the built one.
if(TARGET znlib_catalogue)
  foreach(t suite_about suite_about32 suite_about_nover)
    add_dependencies(${t} znlib_catalogue)
  endforeach()
endif()
