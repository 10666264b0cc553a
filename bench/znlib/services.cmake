# The znlib services against their natural peers: cached message lookups and formatting
# against catgets on a gencat catalogue of the same messages, znCvtStrtod against strtod,
# znPathFull against realpath.
tolven_add_bench(bench_znServices SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_services.cpp
                 LIBS znlib)
