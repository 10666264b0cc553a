# znSnprintf against snprintf and {fmt}'s format_to_n.
find_package(fmt REQUIRED)
tolven_add_bench(bench_znText SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_text.cpp LIBS znlib fmt::fmt)
# znRegexpExec against POSIX regexec, PCRE2 and RE2; a peer that pkg-config cannot find is
# left out, and only the benchmark links them.
tolven_add_bench(bench_znRegexp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_regexp.cpp LIBS znlib)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ZNRE_PCRE2 QUIET IMPORTED_TARGET libpcre2-8)
  pkg_check_modules(ZNRE_RE2 QUIET IMPORTED_TARGET re2)
endif()
foreach(peer PCRE2 RE2)
  if(ZNRE_${peer}_FOUND)
    target_link_libraries(bench_znRegexp PRIVATE PkgConfig::ZNRE_${peer})
    target_compile_definitions(bench_znRegexp PRIVATE TOLVEN_BENCH_${peer}=1)
  endif()
endforeach()
