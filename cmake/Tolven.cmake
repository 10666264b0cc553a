# Build helpers shared by every directory of the project.

# A library exports what its installed headers declare and nothing else: everything is hidden
# unless marked (TOLVEN_EXPORT, TOLVEN_API in win32/windef.h).  Hidden symbols cannot be
# interposed anyway; -fno-semantic-interposition lets calls between the exported functions of
# one library be bound and inlined inside it, as nothing of the tree replaces a library's
# exported function from outside.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-fno-semantic-interposition)
endif()
# A shared library that reaches for another's hidden symbol fails at its own link, not at the
# link of the first program that uses it.  (A sanitizer's run time comes with the program.)
if(NOT TOLVEN_SANITIZE AND NOT TOLVEN_FUZZ)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:LINKER:--no-undefined>)
endif()

# Warnings and sanitizers apply to everything we compile.
add_compile_options(-Wall -Wextra)
if(TOLVEN_WERROR)
  add_compile_options(-Werror)
endif()
# g++ 12 at -O3 reports overlapping copies inside libstdc++'s own string assignments (GCC bug
# 105329, fixed in 13); the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
if(TOLVEN_SANITIZE)
  # The framework's own idiom views a window object through the class of the control it
  # wraps ((CListBox*)GetDlgItem(id)); the vptr check would flag every such view.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TOLVEN_FUZZ)
  # Coverage feedback from the libraries themselves, not only from the fuzz targets.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# tolven_part(NAME DIR [NEEDS layer...]): configure DIR when NAME is among TOLVEN_PARTS and DIR
# has a build file.  A layer is the same whatever else is configured: one whose NEEDS are not
# configured before it is refused rather than built without them.
# TOLVEN_HAVE_<NAME> tells later directories (tests, bench) whether the layer is there.
function(tolven_part name dir)
  cmake_parse_arguments(P "" "" "NEEDS" ${ARGN})
  set(on OFF)
  if(TOLVEN_PARTS STREQUAL "all" OR name IN_LIST TOLVEN_PARTS)
    foreach(n ${P_NEEDS})
      if(NOT TOLVEN_HAVE_${n})
        message(FATAL_ERROR
                "TOLVEN_PARTS: the layer ${name} needs the layer ${n}; add it to the list")
      endif()
    endforeach()
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      set(on ON)
      add_subdirectory(${dir})
    endif()
  endif()
  set(TOLVEN_HAVE_${name} ${on} PARENT_SCOPE)
endfunction()

# tolven_add_gtest(NAME SOURCES ... LIBS ... [ENV k=v ...] [TIMEOUT s])
# One GoogleTest program per module, registered with CTest.  Every test program gets the
# isolation main from tests/support (temporary hives, drive table, ADIR, log directory).
function(tolven_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tolven_test_support GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# tolven_add_bench(NAME SOURCES ... LIBS ...)
function(tolven_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/support)
  # Every loop starts on a cache line, so that a ratio does not move with where an unrelated
  # edit of the benchmark happens to put the peer's loop or ours (seen at a tenth and more).
  target_compile_options(${name} PRIVATE -falign-loops=64)
endfunction()

# tolven_add_fuzzer(NAME SOURCES ... LIBS ...): libFuzzer targets, built only with clang.
function(tolven_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/TolvenResources.cmake OPTIONAL)

# tolven_install_library(TARGET EXPORT set [COMPONENT Runtime|Testing] [VERSION v])
# A shared library of the tree with its versioned name (libx.so.MAJOR, the SONAME, linking to
# libx.so.VERSION): VERSION defaults to the product's.  The file and its SONAME link belong to
# COMPONENT (Runtime by default); the development link libx.so to Development, unless the
# library is one of the test-driving ones, whose every file goes with them.
function(tolven_install_library target)
  cmake_parse_arguments(L "" "EXPORT;COMPONENT;VERSION" "" ${ARGN})
  if(NOT L_COMPONENT)
    set(L_COMPONENT Runtime)
  endif()
  if(NOT L_VERSION)
    set(L_VERSION ${PROJECT_VERSION})
  endif()
  string(REGEX MATCH "^[0-9]+" major ${L_VERSION})
  set_target_properties(${target} PROPERTIES VERSION ${L_VERSION} SOVERSION ${major})
  set(namelink Development)
  if(L_COMPONENT STREQUAL "Testing")
    set(namelink Testing)
  endif()
  install(TARGETS ${target} EXPORT ${L_EXPORT}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${L_COMPONENT} NAMELINK_COMPONENT ${namelink}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${L_COMPONENT})
endfunction()
