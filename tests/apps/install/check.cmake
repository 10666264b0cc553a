cmake_minimum_required(VERSION 3.25)
# The installed tree, as an outside tool sees it: installs the build into a fresh prefix,
# checks what it must hold, builds apps/ambrel-demo's sources against that prefix alone and
# runs the result, builds First Day (a C++-only tool written with the platform's header names)
# through the CMake package and once more through pkg-config alone, running both without a
# person, and builds a small C program of znlib with pkg-config.
#   cmake -DBUILD=<build dir> -DSOURCE=<source dir> -DWORK=<scratch dir> -DCC=<c compiler>
#         -DCXX=<c++ compiler> -DLLVM_RC=<llvm-rc> [-DSANITIZE=ON] -P check.cmake
foreach(v BUILD SOURCE WORK CC CXX LLVM_RC)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "install test: ${v} is not given")
  endif()
endforeach()
set(prefix ${WORK}/prefix)
set(sanitize)
if(SANITIZE)
  set(sanitize -fsanitize=address,undefined)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/layout.cmake)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install test: ${what} failed (${rc})\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

foreach(f lib/libtolven73.so.7 lib/libtolven32.so.7 lib/libznlib.so.5 lib/libznlib32.so.5
          lib/libtolven73.so lib/libznlib.so share/tolven/help/amolic.hlp
          share/tolven/penmoor.design share/tolven/tolven_rsrc.c bin/tolven-reg bin/zncatc
          bin/korvel bin/penmoor include/tolven/CustomFrameWnd.h include/znlib/znlib.h
          include/platform/windows.h include/platform/afxwin.h include/platform/afxres.h
          share/tolven/znlib.zmb
          lib/cmake/tolven/tolvenConfig.cmake lib/cmake/znlib/znlibConfig.cmake
          lib/cmake/znlib/ZnCatalogue.cmake
          lib/pkgconfig/tolven.pc lib/pkgconfig/tolven32.pc lib/pkgconfig/znlib.pc
          lib/pkgconfig/znlib32.pc)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "install test: the installed tree lacks ${f}")
  endif()
endforeach()
check_layout(${prefix} ${prefix}/lib)
foreach(tool tolven-reg zncatc)
  run("${tool} --help" ${prefix}/bin/${tool} --help)
  if(NOT out MATCHES "usage")
    message(FATAL_ERROR "install test: ${tool} --help printed no usage:\n${out}")
  endif()
endforeach()

# Programs run without a person and keep their settings in the test's own folder.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{QT_LOGGING_RULES} "qt.qpa.*=false")
set(ENV{TOLVEN_REGISTRY_DIR} ${WORK}/registry)
set(ENV{HOME} ${WORK})
set(ENV{ZN_LOGDIR} ${WORK})

# The tool's sources, built with nothing but the prefix to find the suite by.
set(outside -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
    "-DCMAKE_CXX_FLAGS=${sanitize}" "-DCMAKE_EXE_LINKER_FLAGS=${sanitize}")
run("configuring ambrel-demo" ${CMAKE_COMMAND} -S ${SOURCE}/apps/ambrel-demo -B ${WORK}/demo -G Ninja ${outside})
run("building ambrel-demo" ${CMAKE_COMMAND} --build ${WORK}/demo)
run("ambrel-demo --version" ${WORK}/demo/ambrel-demo --version)
# The library it reports is the installed one, in the platform's form (C: is the host's root).
string(REPLACE "/" "\\" installed "C:${prefix}/lib/libtolven73.so.7.3.0")
string(FIND "${out}" "Ambrel Demo 1.2 (tour build)" tool_at)
string(FIND "${out}" "Ambrel Office 7.3, ${installed}" lib_at)
if(tool_at EQUAL -1 OR lib_at EQUAL -1)
  message(FATAL_ERROR "install test: ambrel-demo --version does not name its own version and the "
                      "installed library ${installed}:\n${out}")
endif()

# First Day reports its title, menu bar (standard command ids from "afxres.h"), a string, its
# version resource and that it has no console; all of it comes from its own resources.
set(firstday ${CMAKE_CURRENT_LIST_DIR}/firstday)
set(expected "title=First Day
menu=&File[57601 0 57665] &Help[57670 57664]
greeting=Hello from the first day
version=1.4.2
console=none
")
function(expect_firstday how exe)
  run("First Day (${how})" ${exe})
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "install test: First Day built by ${how} reported\n${out}\ninstead of\n${expected}")
  endif()
endfunction()
run("configuring First Day" ${CMAKE_COMMAND} -S ${firstday} -B ${WORK}/firstday -G Ninja ${outside})
run("building First Day" ${CMAKE_COMMAND} --build ${WORK}/firstday)
expect_firstday("CMake" ${WORK}/firstday/firstday)

# The same tool by pkg-config alone: its resources compiled by llvm-rc with the include folders
# the package names, registered by the source it names.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
foreach(pc tolven tolven32 znlib znlib32)
  file(READ ${prefix}/lib/pkgconfig/${pc}.pc text)
  if(text MATCHES "rpath")
    message(FATAL_ERROR "install test: ${pc}.pc sets a run path:\n${text}")
  endif()
endforeach()
run("pkg-config tolven" pkg-config --cflags --libs tolven)
separate_arguments(flags UNIX_COMMAND "${out}")
run("pkg-config rc_includes" pkg-config --variable=rc_includes tolven)
separate_arguments(rc_includes UNIX_COMMAND "${out}")
run("pkg-config rsrc_source" pkg-config --variable=rsrc_source tolven)
string(STRIP "${out}" rsrc_source)
run("pkg-config libdir" pkg-config --variable=libdir tolven)
string(STRIP "${out}" libdir)
set(pcdir ${WORK}/firstday-pc)
file(MAKE_DIRECTORY ${pcdir})
execute_process(COMMAND ${LLVM_RC} /C 65001 ${rc_includes} /FO ${pcdir}/firstday.res firstday.rc
                WORKING_DIRECTORY ${firstday} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install test: llvm-rc with the package's include folders failed\n${err}")
endif()
run("compiling First Day's resources" ${CXX} -std=c++20 ${sanitize} -x c++
    "-DTOLVEN_RSRC_IMAGE=\"${pcdir}/firstday.res\"" ${flags} -c -o ${pcdir}/rsrc.o ${rsrc_source})
run("building First Day by pkg-config" ${CXX} -std=c++20 ${sanitize} -o ${pcdir}/firstday
    ${firstday}/main.cpp ${pcdir}/rsrc.o ${flags} -Wl,-rpath,${libdir})
expect_firstday("pkg-config" ${pcdir}/firstday)

# A tool's catalogue compiled at build time by the package's zn_add_catalogue.
run("configuring a catalogue" ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/catalogue
    -B ${WORK}/catalogue -G Ninja -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX})
run("building a catalogue" ${CMAKE_COMMAND} --build ${WORK}/catalogue)
run("zncatc --dump" ${prefix}/bin/zncatc --dump ${WORK}/catalogue/consumer.zmb)
if(NOT out MATCHES "#define CONSUMER_HELLO 1 /\\* \"\\[I\\] Hello from %s.\" \\*/")
  message(FATAL_ERROR "install test: the catalogue built by zn_add_catalogue dumps as\n${out}")
endif()

# A C program of znlib, compiled and linked only by what pkg-config says.
run("pkg-config znlib" pkg-config --cflags --libs znlib)
separate_arguments(flags UNIX_COMMAND "${out}")
run("pkg-config catalogue" pkg-config --variable=catalogue znlib)
string(STRIP "${out}" catalogue)
if(NOT EXISTS ${catalogue})
  message(FATAL_ERROR "install test: pkg-config names the catalogue ${catalogue}, which is missing")
endif()
# Linked by the C++ driver: the libraries are C++ inside, and their sanitizer runtime is too.
run("compiling the znlib consumer" ${CC} -std=c11 ${sanitize} -c -o ${WORK}/znlib-consumer.o
    ${CMAKE_CURRENT_LIST_DIR}/znlib_consumer.c ${flags})
run("linking the znlib consumer" ${CXX} ${sanitize} -o ${WORK}/znlib-consumer ${WORK}/znlib-consumer.o
    ${flags} -Wl,-rpath,${libdir})
run("the znlib consumer" ${WORK}/znlib-consumer)
if(NOT out STREQUAL "hello world 42 C:\\work\\x.c\n")
  message(FATAL_ERROR "install test: the znlib consumer printed\n${out}")
endif()
# Installed for running only (no development links), the library is still found by its
# platform name from a program elsewhere, which the tracker route depends on.
set(runtime ${WORK}/runtime)
run("cmake --install --component Runtime" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${runtime}
    --component Runtime)
file(GLOB dev_links ${runtime}/lib/*.so ${runtime}/include)
if(dev_links)
  message(FATAL_ERROR "install test: the runtime alone holds development files: ${dev_links}")
endif()
check_layout(${runtime} ${runtime}/lib)
run("pkg-config znlib" pkg-config --cflags --libs znlib)
separate_arguments(flags UNIX_COMMAND "${out}")
run("compiling the loader" ${CC} -std=c11 ${sanitize} -c -o ${WORK}/load-by-name.o
    ${CMAKE_CURRENT_LIST_DIR}/load_by_name.c ${flags})
run("linking the loader" ${CXX} ${sanitize} -o ${WORK}/load-by-name ${WORK}/load-by-name.o ${flags}
    -Wl,-rpath,${runtime}/lib)
run("loading tolven73.dll from the runtime" ${WORK}/load-by-name)
string(REPLACE "/" "\\" loaded "C:${runtime}/lib/libtolven73.so.7.3.0")
if(NOT out STREQUAL "${loaded} entry\n")
  message(FATAL_ERROR "install test: tolven73.dll from the runtime alone gave\n${out}instead of ${loaded}")
endif()

message(STATUS "install test: ${prefix} builds ambrel-demo, First Day (CMake and pkg-config) and a "
               "pkg-config consumer of znlib")
