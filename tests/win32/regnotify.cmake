# Registry change notification and events; another process's change comes from tolven-reg.
if(TARGET tolven-reg)
  tolven_add_gtest(test_regnotify SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_regnotify.cpp
                   LIBS tolven_win32)
  target_compile_definitions(test_regnotify PRIVATE TOLVEN_REG="$<TARGET_FILE:tolven-reg>")
  add_dependencies(test_regnotify tolven-reg)
endif()
