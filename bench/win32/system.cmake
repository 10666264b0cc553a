# The system layer's file, environment and process calls beside the host calls they wrap.
tolven_add_bench(bench_system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_system.cpp
  LIBS tolven_win32)
