# Every installed library exports its interface and nothing of the tree's internals
# (install/exports.txt lists the namespaces and symbols that may be exported).
add_test(NAME apps_exports
         COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${CMAKE_SOURCE_DIR}
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/exports-test -DNM=${CMAKE_NM}
                 -P ${CMAKE_CURRENT_LIST_DIR}/install/exports.cmake)
set_tests_properties(apps_exports PROPERTIES TIMEOUT 300)
