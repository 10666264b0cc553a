# The message tracker: the window under the offscreen platform (both builds), the editor
# link against the stand-in schematic editor on a private bus, and the error output's route
# from a tool that reaches the tracker only by loading the library by name.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

tolven_add_gtest(tracker_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tracker.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/test_tracker_keys.cpp LIBS tolven73 tolven_afx_testing Qt6::Widgets)
tolven_add_gtest(tracker_window32 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tracker.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/test_tracker_keys.cpp LIBS tolven32 tolven_afx_testing Qt6::Widgets)

if(TARGET penmoor)
  foreach(variant 73 32)
    set(name tracker_editor)
    if(variant STREQUAL 32)
      set(name tracker_editor32)
    endif()
    tolven_add_gtest(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_editor.cpp
                     LIBS tolven${variant} tolven_afx_testing tolven_ole_testing Qt6::Gui
                     ENV "TOLVEN_OLE_TIMEOUT_MS=5000")
    target_compile_definitions(${name} PRIVATE PENMOOR_PROGRAM="$<TARGET_FILE:penmoor>")
    add_dependencies(${name} penmoor)
  endforeach()

  # The tool links znlib and the framework only; the tracker comes from loading the suite
  # library of its build by name.
  foreach(variant "" 32)
    set(name tracker_route${variant})
    tolven_add_gtest(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_route.cpp
                     LIBS znlib${variant} tolven_afx_testing tolven_ole_testing tolven_ole
                     ENV "TOLVEN_OLE_TIMEOUT_MS=5000")
    target_compile_definitions(${name} PRIVATE PENMOOR_PROGRAM="$<TARGET_FILE:penmoor>")
    if(variant STREQUAL "")
      add_dependencies(${name} penmoor tolven73)
    else()
      add_dependencies(${name} penmoor tolven32)
    endif()
  endforeach()
endif()

# The tests name the tracker's controls by their resource ids.
foreach(name tracker_window tracker_window32 tracker_editor tracker_editor32)
  if(TARGET ${name})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/res)
  endif()
endforeach()
