# The message tracker: matching and visiting lines against POSIX regexec doing the same
# work, and adding lines to the window against a plain Qt list.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
tolven_add_bench(bench_tracker SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tracker.cpp
                 LIBS tolven73 tolven_afx_testing Qt6::Widgets)
target_include_directories(bench_tracker PRIVATE ${CMAKE_SOURCE_DIR}/res)
