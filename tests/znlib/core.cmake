# Tests of the znlib core: memory manager, free lists, strings, hash tables, exit handlers.
# Modes that a switch selects once per process are tested in fresh runs of the program
# (zn_test_process.h) or, for checking mode, in a program of their own.
set(zncore_test_includes ${CMAKE_SOURCE_DIR}/src/lib/znlib ${CMAKE_CURRENT_SOURCE_DIR})
foreach(t znMem znMemChecked znMemFl znStr znHash znExit)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/test_${t}.cpp)
    tolven_add_gtest(test_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_${t}.cpp LIBS znlib)
    target_include_directories(test_${t} PRIVATE ${zncore_test_includes})
  endif()
endforeach()
# The earlier build differs in the switch reader's buffer.
tolven_add_gtest(test_znMem32 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_znMem.cpp LIBS znlib32)
target_include_directories(test_znMem32 PRIVATE ${zncore_test_includes})
