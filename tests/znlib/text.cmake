# Tests of the znlib text and error modules: regular expressions, format specifications,
# the printf engine (with its differential test against the C library), error objects and
# error output.
set(zntext_test_includes ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/support)
set(zntext_msg_source ZNLIB_MSG_SOURCE="${CMAKE_SOURCE_DIR}/res/znlib.msg")

tolven_add_gtest(test_znRegexp SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_znRegexp.cpp LIBS znlib)
tolven_add_gtest(test_znFmt SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_znFmt.cpp LIBS znlib)
tolven_add_gtest(test_znSprintf
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_znSprintf.cpp ${CMAKE_CURRENT_LIST_DIR}/test_znSprintf_diff.cpp
  LIBS znlib)
tolven_add_gtest(test_znErr SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_znErr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_znErr_c.c LIBS znlib)
tolven_add_gtest(test_znErrOut SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_znErrOut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_znErrLog_c.c LIBS znlib tolven_win32_private)
foreach(t test_znRegexp test_znFmt test_znSprintf test_znErr test_znErrOut)
  target_include_directories(${t} PRIVATE ${zntext_test_includes})
  target_compile_definitions(${t} PRIVATE ${zntext_msg_source})
endforeach()

# The tracker route, in both builds.  The loader looks beside the calling module first, so
# each program carries znlib itself and sits in a directory of its own beside a stand-in
# library with the suite library's file name.
file(GLOB zntext_znlib_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/lib/znlib/*.cpp)
foreach(variant 73 32)
  set(dir ${CMAKE_BINARY_DIR}/tests/tracker${variant})
  set(lib zntext_tracklib${variant})
  add_library(${lib} SHARED ${CMAKE_CURRENT_LIST_DIR}/tracklib/tracklib.cpp)
  target_include_directories(${lib} PRIVATE ${CMAKE_SOURCE_DIR}/include)
  set_target_properties(${lib} PROPERTIES OUTPUT_NAME tolven${variant}
                        LIBRARY_OUTPUT_DIRECTORY ${dir})
  set(t test_znErrTrack${variant})
  tolven_add_gtest(${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_znErrTrack.cpp
                   ${zntext_znlib_sources} LIBS tolven_win32 tolven_win32_private ${CMAKE_DL_LIBS})
  target_include_directories(${t} PRIVATE ${zntext_test_includes} ${CMAKE_SOURCE_DIR}/include)
  set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
  add_dependencies(${t} ${lib})
  if(variant STREQUAL 32)
    target_compile_definitions(${t} PRIVATE TOLVEN32=1)
  endif()
endforeach()
