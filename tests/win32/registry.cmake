# Registry store: the API rules in-process, and several processes on one hive through a
# small worker program.
add_executable(registry_worker ${CMAKE_CURRENT_LIST_DIR}/registry_worker.cpp)
target_link_libraries(registry_worker PRIVATE tolven_win32)

find_package(SQLite3 REQUIRED)
tolven_add_gtest(test_registry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_registry.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_registry_processes.cpp
  LIBS tolven_win32 tolven_win32_private SQLite::SQLite3)
target_compile_definitions(test_registry PRIVATE
  REGISTRY_WORKER="$<TARGET_FILE:registry_worker>")
add_dependencies(test_registry registry_worker)
