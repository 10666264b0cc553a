# tolven-track: its pieces driven in this process (the tracker window under the offscreen
# platform, real commands), and the program run as a user runs it.
if(TARGET tolven-track)
  tolven_add_gtest(test_tolven_track
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tolven_track.cpp
    LIBS tolven_track_core tolven_afx_testing)
  target_compile_definitions(test_tolven_track PRIVATE TOLVEN_TRACK="$<TARGET_FILE:tolven-track>")
  add_dependencies(test_tolven_track tolven-track)
endif()
