# Automation: class ids and registration, finding and starting servers, running objects,
# and the dispatch drivers, each against the test server on a private bus per test.
find_package(Qt6 REQUIRED COMPONENTS Core DBus)

add_executable(oletestserver ${CMAKE_CURRENT_LIST_DIR}/testserver.cpp)
target_link_libraries(oletestserver PRIVATE tolven_ole Qt6::Core Qt6::DBus)

function(tolven_ole_test name)
  tolven_add_gtest(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${name}.cpp ${ARGN}
                   LIBS tolven_ole tolven_ole_testing ENV "TOLVEN_OLE_TIMEOUT_MS=5000")
  target_compile_definitions(${name} PRIVATE OLE_TEST_SERVER="$<TARGET_FILE:oletestserver>")
  add_dependencies(${name} oletestserver)
endfunction()

tolven_ole_test(ole_classes)
tolven_ole_test(ole_running)
target_link_libraries(ole_running PRIVATE Qt6::Core Qt6::DBus)
tolven_ole_test(ole_driver)
