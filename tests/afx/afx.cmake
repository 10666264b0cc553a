# Tests of the framework layer: one program for the object model, one for windows, dialogs,
find_package(Qt6 REQUIRED COMPONENTS Widgets)
# controls, menus and drawing under the offscreen platform, one rendering every dialog of a
# test resource file.
tolven_add_gtest(afx_objects SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_objects.cpp
                 LIBS tolven_afx_testing)
tolven_add_gtest(afx_windows SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_windows.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/test_dialogs.cpp ${CMAKE_CURRENT_LIST_DIR}/test_frames.cpp
                 LIBS tolven_afx_testing Qt6::Widgets)
