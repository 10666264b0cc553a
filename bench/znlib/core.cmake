# The znlib core against malloc/free, std::string and std::unordered_map (and absl's
# flat_hash_map when it is installed), and checking mode against plain mode.
tolven_add_bench(bench_znCore SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_core.cpp LIBS znlib)
find_package(absl CONFIG QUIET)
if(absl_FOUND)
  target_link_libraries(bench_znCore PRIVATE absl::flat_hash_map)
  target_compile_definitions(bench_znCore PRIVATE TOLVEN_BENCH_ABSL=1)
endif()
