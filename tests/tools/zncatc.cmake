# zncatc, the message catalogue compiler, run as a process on sources the test writes.
if(TARGET zncatc)
  tolven_add_gtest(test_zncatc SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zncatc.cpp LIBS znlib)
  target_compile_definitions(test_zncatc PRIVATE ZNCATC="$<TARGET_FILE:zncatc>"
    ZNCATC_VERSION="${PROJECT_VERSION}"
    ZNLIB_ZMB="${CMAKE_BINARY_DIR}/share/tolven/znlib.zmb")
  add_dependencies(test_zncatc zncatc znlib_catalogue)
endif()
