# Fuzzers of the znlib text modules: regular expressions compiled and matched from mutated
# input, and formats split and printed by the engine.  Seeds live in fuzz/corpus/<name>/.
get_filename_component(ZNTEXT_MSG_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../../res/znlib.msg ABSOLUTE)
foreach(name regexp sprintf)
  tolven_add_fuzzer(fuzz_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_${name}.cpp LIBS znlib)
  target_compile_definitions(fuzz_${name} PRIVATE ZNLIB_MSG_SOURCE="${ZNTEXT_MSG_SOURCE}")
endforeach()
# The regular-expression fuzzer checks the engine against the tests' reference matcher.
target_include_directories(fuzz_regexp PRIVATE ${CMAKE_SOURCE_DIR}/tests/znlib)
