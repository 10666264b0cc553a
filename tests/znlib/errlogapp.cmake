# The error log of a framework application (needs the framework layer).
if(TOLVEN_HAVE_afx)
  tolven_add_gtest(test_znErrLogApp SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_znErrLogApp.cpp
                   LIBS znlib tolven_afx)
  target_include_directories(test_znErrLogApp PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                             ${CMAKE_SOURCE_DIR}/tests/support)
endif()
