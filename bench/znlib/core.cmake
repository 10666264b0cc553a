# The znlib core against malloc/free, std::string and std::unordered_map, and checking mode
# against plain mode.
tolven_add_bench(bench_znCore SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_core.cpp LIBS znlib)
