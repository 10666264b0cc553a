# Tests of the framework layer: one program for the object model, one for windows, dialogs,
find_package(Qt6 REQUIRED COMPONENTS Widgets)
# controls, menus and drawing under the offscreen platform, one rendering every dialog of a
# test resource file.
tolven_add_gtest(afx_objects SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_objects.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/test_platform_names.cpp LIBS tolven_afx_testing)
tolven_add_gtest(afx_windows SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_windows.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/test_dialogs.cpp ${CMAKE_CURRENT_LIST_DIR}/test_frames.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/test_clipboard.cpp ${CMAKE_CURRENT_LIST_DIR}/test_sysmenu.cpp
                 LIBS tolven_afx_testing Qt6::Widgets)
target_include_directories(afx_windows PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/afx)

# A library with resources of its own, and the program that renders resource templates.
add_library(afx_test_extlib SHARED ${CMAKE_CURRENT_LIST_DIR}/extlib.cpp)
target_link_libraries(afx_test_extlib PRIVATE tolven_afx)
tolven_add_resources(afx_test_extlib ${CMAKE_CURRENT_LIST_DIR}/extlib.rc)
tolven_add_gtest(afx_resources SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_resources.cpp
                 LIBS tolven_afx_testing afx_test_extlib)
tolven_add_resources(afx_resources ${CMAKE_CURRENT_LIST_DIR}/dialogs.rc)

# The earlier framework's construction entry: the same object tests built as the earlier build.
tolven_add_gtest(afx_objects32 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_objects.cpp LIBS tolven_afx_testing)
target_compile_definitions(afx_objects32 PRIVATE TOLVEN32=1)

# A tool without the test driver: what it shows is not kept (the seam is private to the tree).
tolven_add_gtest(afx_recording SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_recording.cpp LIBS tolven_afx)
target_include_directories(afx_recording PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/afx)

# Qt reaches the framework layer only through the presenter and the test driver.
add_test(NAME afx_qt_includes
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/checks/qt_includes.cmake)
