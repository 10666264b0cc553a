# Bitmaps, the picture button, the splash screen and the version reader.  Each program
# carries its own resources as the application's; the library's are the library's.
set(_g ${CMAKE_CURRENT_SOURCE_DIR})

function(graphics_test name lib rc)
  tolven_add_gtest(${name} SOURCES ${ARGN} LIBS ${lib} tolven_afx_testing)
  tolven_add_resources(${name} ${_g}/${rc})
  target_compile_definitions(${name} PRIVATE GRAPHICS_LIBRARY_FILE="lib${lib}.so"
                             GRAPHICS_LIBRARY_DLL="${lib}.dll")
endfunction()

graphics_test(graphics_dibitmap tolven73 dibitmap.rc ${_g}/test_dibitmap.cpp)
graphics_test(graphics_dibitmap32 tolven32 dibitmap.rc ${_g}/test_dibitmap.cpp)
graphics_test(graphics_button tolven73 button.rc ${_g}/test_button.cpp)
# The splash tests count the presenter's top-level windows.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
graphics_test(graphics_splash tolven73 splash.rc ${_g}/test_splash.cpp)
graphics_test(graphics_splash32 tolven32 splash.rc ${_g}/test_splash.cpp)
target_link_libraries(graphics_splash PRIVATE Qt6::Widgets)
target_link_libraries(graphics_splash32 PRIVATE Qt6::Widgets)
# A file whose version resource lists no translation.
add_library(graphics_notrans SHARED ${_g}/notrans.c)
tolven_add_resources(graphics_notrans ${_g}/notrans.rc)
graphics_test(graphics_version tolven73 version.rc ${_g}/test_version.cpp)
graphics_test(graphics_version32 tolven32 version.rc ${_g}/test_version.cpp)
foreach(t graphics_version graphics_version32)
  add_dependencies(${t} graphics_notrans)
  target_compile_definitions(${t} PRIVATE GRAPHICS_NOTRANS_FILE="$<TARGET_FILE:graphics_notrans>")
endforeach()
