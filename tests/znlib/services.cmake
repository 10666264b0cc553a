# Tests of the znlib services: paths, search path and files, binary data files, message
# catalogues, engineering numbers and typed values.
foreach(module znPath znAdir znDufsB znMsg znCvt znValue)
  set(src ${CMAKE_CURRENT_LIST_DIR}/test_${module}.cpp)
  if(EXISTS ${src})
    tolven_add_gtest(test_${module} SOURCES ${src} LIBS znlib)
    target_compile_definitions(test_${module} PRIVATE
      ZNLIB_MSG_SOURCE="${CMAKE_SOURCE_DIR}/res/znlib.msg")
  endif()
endforeach()

# The earlier build differs in writing numbers that are not numbers.
tolven_add_gtest(test_znCvt32 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_znCvt.cpp LIBS znlib32)
target_compile_definitions(test_znCvt32 PRIVATE ZNLIB_MSG_SOURCE="${CMAKE_SOURCE_DIR}/res/znlib.msg")

# A C program of znlib run without ADIR, as built and from a relocated copy of the
# libraries: the library finds its own catalogue from its folder.
add_executable(znlib_catalogue_probe ${CMAKE_CURRENT_LIST_DIR}/znlib_catalogue_probe.c)
target_link_libraries(znlib_catalogue_probe PRIVATE znlib)
set_target_properties(znlib_catalogue_probe PROPERTIES LINKER_LANGUAGE CXX)
add_dependencies(test_znMsg znlib_catalogue_probe)
target_compile_definitions(test_znMsg PRIVATE
  ZNLIB_PROBE="$<TARGET_FILE:znlib_catalogue_probe>"
  ZNLIB_LIBS="$<TARGET_FILE:znlib>=$<TARGET_SONAME_FILE_NAME:znlib>|$<TARGET_FILE:tolven_win32>=$<TARGET_SONAME_FILE_NAME:tolven_win32>")
if(TARGET znlib_catalogue)
  add_dependencies(test_znMsg znlib_catalogue)
  target_compile_definitions(test_znMsg PRIVATE
    ZNLIB_BUILD_CATALOGUE="${CMAKE_BINARY_DIR}/share/tolven/znlib.zmb")
endif()
