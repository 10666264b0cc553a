# The znlib text modules against their natural peers: znRegexpExec against POSIX regexec
# and std::regex, znSnprintf against snprintf and {fmt}'s format_to_n.
find_package(fmt REQUIRED)
tolven_add_bench(bench_znText SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_text.cpp LIBS znlib fmt::fmt)
