# tolven-reg, run as a process against hives of the test's own.
tolven_add_gtest(test_tolven_reg
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tolven_reg.cpp
  LIBS tolven_win32)
target_compile_definitions(test_tolven_reg PRIVATE TOLVEN_REG="$<TARGET_FILE:tolven-reg>"
  TOLVEN_VERSION="${PROJECT_VERSION}")
add_dependencies(test_tolven_reg tolven-reg)
