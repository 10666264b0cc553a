# Fuzzers of the system layer's parsers: resource images looked up as a module's own, version
# blocks read from files on disk, and registry text files as the registry tool reads them
# and as it imports them into live hives.
# Seeds live in fuzz/corpus/<name>/.
foreach(name resource version)
  tolven_add_fuzzer(fuzz_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_${name}.cpp LIBS tolven_win32)
endforeach()
# The version fuzzer builds its files with the tests' ELF image writer.
target_include_directories(fuzz_version PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)

# The registry tool is not part of the fuzz build; its file reader is compiled in directly.
get_filename_component(TOLVEN_REG_DIR ${CMAKE_CURRENT_LIST_DIR}/../../tools/tolven-reg ABSOLUTE)
tolven_add_fuzzer(fuzz_regfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_regfile.cpp
                  ${TOLVEN_REG_DIR}/regfile.cpp LIBS tolven_win32 tolven_win32_private)
target_include_directories(fuzz_regfile PRIVATE ${TOLVEN_REG_DIR})
tolven_add_fuzzer(fuzz_regimport SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_regimport.cpp
                  ${TOLVEN_REG_DIR}/regfile.cpp LIBS tolven_win32 tolven_win32_private)
target_include_directories(fuzz_regimport PRIVATE ${TOLVEN_REG_DIR})
