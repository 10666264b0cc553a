# The znlib services against their natural peers: cached and uncached message lookups,
# formatting and opening catalogues of 10^2 to 10^5 messages against catopen/catgets on
# gencat catalogues of the same messages, znCvtStrtod against strtod,
# znPathFull against realpath.  The cached lookups also run against the floor of their
# interface: a shared library of one function of znMsgText's shape that does no lookup.
add_library(bench_textfloor SHARED ${CMAKE_CURRENT_LIST_DIR}/text_floor.cpp)
tolven_add_bench(bench_znServices SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_services.cpp
                 LIBS znlib bench_textfloor)
