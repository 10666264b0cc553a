# Registry store against SQLite used directly on the same hive file.
find_package(SQLite3 REQUIRED)
tolven_add_bench(bench_registry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_registry.cpp
  LIBS tolven_win32 SQLite::SQLite3)
