# The tree as a Debian system gets it: a build of its own configured for /usr, staged with
# DESTDIR, then made into Debian packages (install/package.cmake).  The packages hold the same
# files in the sanitizer build, so that build leaves the second build out.  Nothing is
# installed on the machine: everything stays in package-test/.  Label "package".
if(NOT TOLVEN_PARTS STREQUAL "all" OR NOT TARGET ambrel-demo OR TOLVEN_SANITIZE)
  return()
endif()
find_program(TOLVEN_DPKG_DEB dpkg-deb)
if(NOT TOLVEN_DPKG_DEB)
  return()  # not a Debian machine
endif()
set(package_args -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/package-test
    -DCC=${CMAKE_C_COMPILER} -DCXX=${CMAKE_CXX_COMPILER} -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DLAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
foreach(step build staged deb)
  add_test(NAME apps_package_${step}
           COMMAND ${CMAKE_COMMAND} -DSTEP=${step} ${package_args}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/install/package.cmake)
  set_tests_properties(apps_package_${step} PROPERTIES LABELS package TIMEOUT 1200)
endforeach()
set_tests_properties(apps_package_build PROPERTIES FIXTURES_SETUP package_build)
set_tests_properties(apps_package_staged PROPERTIES FIXTURES_REQUIRED package_build
                     FIXTURES_SETUP package_staged)
set_tests_properties(apps_package_deb PROPERTIES FIXTURES_REQUIRED "package_build;package_staged")
