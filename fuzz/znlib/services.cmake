# Fuzzers of the znlib services: message catalogues and binary data files read from mutated
# files, catalogue sources compiled and dumped back, the path functions on their 256-byte buffers, engineering numbers and the typed
# value parsers.  Seeds live in fuzz/corpus/<name>/.
get_filename_component(ZNSVC_MSG_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../../res/znlib.msg ABSOLUTE)
foreach(name msg zncatc dufsb path cvt value)
  tolven_add_fuzzer(fuzz_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_${name}.cpp LIBS znlib)
  target_compile_definitions(fuzz_${name} PRIVATE ZNLIB_MSG_SOURCE="${ZNSVC_MSG_SOURCE}")
endforeach()
