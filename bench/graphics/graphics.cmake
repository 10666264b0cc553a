# The graphics classes against the calls they wrap: drawing and version-value lookup.
tolven_add_bench(bench_graphics SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_graphics.cpp
                 LIBS tolven73 tolven_afx_testing)
tolven_add_resources(bench_graphics ${CMAKE_SOURCE_DIR}/tests/graphics/version.rc)
