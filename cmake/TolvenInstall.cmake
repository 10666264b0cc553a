# The installed tree and its packages.
#
#   Runtime      the libraries (libx.so.N), the tools, share/tolven (help, catalogue), man pages
#   Development  headers, the libx.so links, the CMake and pkg-config packages
#   Testing      the library that drives windows without a person (and its header)
#   Demo         Ambrel Demo and the stand-in project manager and schematic editor
#
# `cpack -G DEB` in the build directory makes one Debian package of each.

# ---- headers ----
install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development
        PATTERN afxtesting.h EXCLUDE
        PATTERN oletesting.h EXCLUDE)  # its library is the tree's own, never installed
if(TARGET tolven_afx_testing)
  install(FILES include/afx/afxtesting.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/afx COMPONENT Testing)
endif()

# ---- data: everything under share/tolven, nothing loose in share/ ----
set(TOLVEN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tolven)
install(DIRECTORY share/help DESTINATION ${TOLVEN_INSTALL_DATADIR} COMPONENT Runtime)
file(GLOB helpfiles CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/share/help/*)
foreach(f ${helpfiles})
  # The build tree lays the help out as share/help, which the help viewer also looks for
  # beside a program's bin/.
  get_filename_component(n ${f} NAME)
  configure_file(${f} ${CMAKE_BINARY_DIR}/share/help/${n} COPYONLY)
endforeach()
file(GLOB manpages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
if(manpages)
  install(FILES ${manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
endif()

# Where the catalogue compiler puts the library's catalogue in the build tree tells where it
# is installed: the same path below share/.
set(ZNLIB_CATALOGUE_INSTALL ${TOLVEN_INSTALL_DATADIR}/znlib.zmb)
if(TARGET znlib_catalogue)
  get_directory_property(zmb DIRECTORY ${CMAKE_SOURCE_DIR}/tools/zncatc DEFINITION ZNLIB_ZMB)
  if(zmb)
    file(RELATIVE_PATH zmb ${CMAKE_BINARY_DIR}/share ${zmb})
    set(ZNLIB_CATALOGUE_INSTALL ${CMAKE_INSTALL_DATADIR}/${zmb})
  endif()
endif()

# The registration source of a module's resources, for CMake and for builds by pkg-config.
set(TOLVEN_RSRC_SOURCE_INSTALL ${TOLVEN_INSTALL_DATADIR}/tolven_rsrc.c)

# ---- the CMake packages ----
include(CMakePackageConfigHelpers)
set(pkgdir ${CMAKE_INSTALL_LIBDIR}/cmake)
foreach(pkg znlib tolven)
  if((pkg STREQUAL "znlib" AND TARGET znlib) OR (pkg STREQUAL "tolven" AND TARGET tolven73))
    install(EXPORT ${pkg}Targets NAMESPACE tolven:: DESTINATION ${pkgdir}/${pkg} COMPONENT Development)
    configure_package_config_file(cmake/${pkg}Config.cmake.in ${pkg}Config.cmake
      INSTALL_DESTINATION ${pkgdir}/${pkg}
      PATH_VARS CMAKE_INSTALL_DATADIR CMAKE_INSTALL_INCLUDEDIR ZNLIB_CATALOGUE_INSTALL
                TOLVEN_RSRC_SOURCE_INSTALL)
    write_basic_package_version_file(${pkg}ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pkg}Config.cmake
                  ${CMAKE_CURRENT_BINARY_DIR}/${pkg}ConfigVersion.cmake
            DESTINATION ${pkgdir}/${pkg} COMPONENT Development)
  endif()
endforeach()
if(TARGET tolven73)
  install(FILES cmake/TolvenResources.cmake DESTINATION ${pkgdir}/tolven COMPONENT Development)
endif()
if(TARGET znlib)
  install(FILES cmake/ZnCatalogue.cmake DESTINATION ${pkgdir}/znlib COMPONENT Development)
endif()
install(FILES cmake/tolven_rsrc.c DESTINATION ${TOLVEN_INSTALL_DATADIR} COMPONENT Development)
if(TARGET tolven_afx_testing)
  install(EXPORT tolvenTestingTargets NAMESPACE tolven:: DESTINATION ${pkgdir}/tolven COMPONENT Testing)
endif()

# ---- the pkg-config packages ----
# A .pc file names the prefix it was installed under: it is written when the tree is
# installed (cmake --install --prefix P, or cpack's /usr), not when it is configured.  Paths
# that GNUInstallDirs gives as absolute stay absolute.
foreach(d LIBDIR INCLUDEDIR DATADIR CATALOGUE RSRC_SOURCE)
  set(path ${CMAKE_INSTALL_${d}})
  if(d STREQUAL "CATALOGUE")
    set(path ${ZNLIB_CATALOGUE_INSTALL})
  elseif(d STREQUAL "RSRC_SOURCE")
    set(path ${TOLVEN_RSRC_SOURCE_INSTALL})
  endif()
  if(IS_ABSOLUTE "${path}")
    set(PC_${d} "${path}")
  else()
    set(PC_${d} "\${prefix}/${path}")
  endif()
endforeach()
set(PC_PREFIX "@PC_PREFIX@")  # filled in at install time
set(pcs)
if(TARGET znlib)
  list(APPEND pcs znlib znlib32)
endif()
if(TARGET tolven73)
  list(APPEND pcs tolven tolven32)
endif()
foreach(pc ${pcs})
  # The earlier build: the same files, its own libraries and the switch that selects it.
  if(pc MATCHES "32$")
    set(PC_VARIANT 32)
    set(PC_SUFFIX 32)
    set(PC_DESCRIPTION "earlier build")
    set(PC_DEFINES " -DTOLVEN32=1")
  else()
    set(PC_VARIANT 73)
    set(PC_SUFFIX "")
    set(PC_DESCRIPTION "current build")
    set(PC_DEFINES "")
  endif()
  string(REGEX REPLACE "32$" "" base ${pc})
  configure_file(cmake/${base}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${pc}.pc.in @ONLY)
  install(CODE "set(PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${pc}.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${pc}.pc\" @ONLY)"
          COMPONENT Development)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${pc}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
endforeach()

# ---- Debian packages ----
set(CPACK_PACKAGE_NAME tolven)
set(CPACK_PACKAGE_VENDOR "Zentrava")
set(CPACK_PACKAGE_CONTACT "tolven developers <tolven@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Suite support library and foundation library of the tolven tools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
if(TARGET tolven_afx_testing)
  list(APPEND CPACK_COMPONENTS_ALL Testing)
endif()
if(TARGET ambrel-demo)
  list(APPEND CPACK_COMPONENTS_ALL Demo)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Packages of this tree depend on one another at exactly this version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_COMPONENT_TESTING_DEPENDS Runtime)
set(CPACK_COMPONENT_DEMO_DEPENDS Runtime Testing)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME tolven)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME tolven-dev)
set(CPACK_DEBIAN_TESTING_PACKAGE_NAME tolven-testing)
set(CPACK_DEBIAN_DEMO_PACKAGE_NAME tolven-demo)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Suite support library (tolven73, tolven32), znlib and the system layers, with the tools and data")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "Headers, CMake and pkg-config packages for building tools of the suite")
set(CPACK_COMPONENT_TESTING_DESCRIPTION "Library that drives the windows of a tool without a person, for tests")
set(CPACK_COMPONENT_DEMO_DESCRIPTION "Ambrel Demo with the stand-in project manager and schematic editor")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION devel)
# The host libraries the programs and libraries link; what a tool's build needs besides.
# Listed, not computed: dpkg-shlibdeps knows nothing of the packages made here beside them.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libsqlite3-0, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6dbus6 (>= 6.4)")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "dbus-daemon")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev (>= 6.4), llvm, clang")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_RECOMMENDS "cmake, pkg-config")
set(CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS "dbus-daemon, libqt6widgets6 (>= 6.4)")
include(CPack)

# ---- the API reference (Doxygen), built by the target "docs" ----
find_program(TOLVEN_DOXYGEN doxygen)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Development)
if(TOLVEN_DOXYGEN)
  set(TOLVEN_DOCS_OUTPUT ${CMAKE_BINARY_DIR}/docs/reference)
  # The differences from the original platform have one home, the README; the reference shows
  # that section as a page of its own.
  file(READ ${CMAKE_SOURCE_DIR}/README.md readme)
  string(FIND "${readme}" "## Where the platform layer differs" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md lost its section on where the platform layer differs")
  endif()
  string(SUBSTRING "${readme}" ${at} -1 differences)
  string(REGEX REPLACE "^## ([^\n]*)\n" "# \\1 {#platform_differences}\n" differences "${differences}")
  string(REGEX REPLACE "\nMore on the layout[^\n]*\n?$" "\n" differences "${differences}")
  file(WRITE ${TOLVEN_DOCS_OUTPUT}/differences.md "${differences}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
  configure_file(docs/reference/Doxyfile.in ${TOLVEN_DOCS_OUTPUT}/Doxyfile @ONLY)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/include/*.h
                                              ${CMAKE_SOURCE_DIR}/docs/reference/*.md)
  add_custom_command(OUTPUT ${TOLVEN_DOCS_OUTPUT}/html/index.html
    COMMAND ${TOLVEN_DOXYGEN} ${TOLVEN_DOCS_OUTPUT}/Doxyfile
    DEPENDS ${headers} ${TOLVEN_DOCS_OUTPUT}/Doxyfile ${TOLVEN_DOCS_OUTPUT}/differences.md
    WORKING_DIRECTORY ${TOLVEN_DOCS_OUTPUT}
    COMMENT "Generating the API reference"
    VERBATIM)
  add_custom_target(docs DEPENDS ${TOLVEN_DOCS_OUTPUT}/html/index.html)
  # Installed when it was built (scripts/test builds it).
  install(DIRECTORY ${TOLVEN_DOCS_OUTPUT}/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/reference
          OPTIONAL COMPONENT Development)
endif()
