# Reading both Tools menus from the registry against reading the same entries from a .reg
# export with a plain text parser.
tolven_add_bench(bench_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_frame.cpp LIBS tolven73)
