# Automation round trips against the test server: an Invoke beside plain QtDBus and sd-bus
# calls of the same payload on the same bus, and the start of a server by CreateDispatch.
find_package(Qt6 REQUIRED COMPONENTS Core DBus)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDBUS REQUIRED IMPORTED_TARGET libsystemd)
if(NOT TARGET oletestserver)
  add_executable(oletestserver ${CMAKE_SOURCE_DIR}/tests/ole/testserver.cpp)
  target_link_libraries(oletestserver PRIVATE tolven_ole Qt6::Core Qt6::DBus)
endif()
tolven_add_bench(ole_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ole_bench.cpp
                 LIBS tolven_ole tolven_ole_testing Qt6::Core Qt6::DBus PkgConfig::SDBUS)
target_include_directories(ole_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/ole)
target_compile_definitions(ole_bench PRIVATE OLE_TEST_SERVER="$<TARGET_FILE:oletestserver>")
add_dependencies(ole_bench oletestserver)
