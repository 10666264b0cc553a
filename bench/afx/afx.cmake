# The framework over Qt against the same work done with plain Qt calls: filling a list box
# with its horizontal extent kept up to date, and building a dialog from its template.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
tolven_add_bench(bench_afx SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_afx.cpp LIBS tolven_afx_testing Qt6::Widgets)
