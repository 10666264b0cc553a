# Resources: a test program and a library, each with resources of its own compiled from
# the .rc files in resources/, and version resources read from files on disk.
add_library(resource_fixture_lib SHARED ${CMAKE_CURRENT_LIST_DIR}/resource_fixture_lib.cpp)
target_link_libraries(resource_fixture_lib PRIVATE tolven_win32)
tolven_add_resources(resource_fixture_lib ${CMAKE_CURRENT_LIST_DIR}/resources/library.rc)

tolven_add_gtest(test_resources
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_resources.cpp ${CMAKE_CURRENT_LIST_DIR}/test_version.cpp
  LIBS tolven_win32 resource_fixture_lib)
tolven_add_resources(test_resources ${CMAKE_CURRENT_LIST_DIR}/resources/fixture.rc)
target_compile_definitions(test_resources PRIVATE
  FIXTURE_BMP="${CMAKE_CURRENT_LIST_DIR}/resources/tiny.bmp"
  FIXTURE_RES="${CMAKE_CURRENT_BINARY_DIR}/test_resources.rsrc/fixture.res"
  FIXTURE_LIB="$<TARGET_FILE:resource_fixture_lib>"
  PLAIN_ELF="$<TARGET_FILE:registry_worker>")
add_dependencies(test_resources registry_worker)
