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
