# The installed tree, as an outside tool sees it: installs the build into a fresh prefix,
# checks what it must hold, builds apps/ambrel-demo's sources against that prefix alone and
# runs the result, and builds a small C program of znlib with pkg-config.
#   cmake -DBUILD=<build dir> -DSOURCE=<source dir> -DWORK=<scratch dir> -DCC=<c compiler>
#         -DCXX=<c++ compiler> [-DSANITIZE=ON] -P check.cmake
foreach(v BUILD SOURCE WORK CC CXX)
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

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install test: ${what} failed (${rc})\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

foreach(f lib/libtolven73.so lib/libtolven32.so lib/libznlib.so lib/libznlib32.so share/tolven/znlib.zmb
          share/tolven/help/amolic.hlp bin/tolven-reg bin/zncatc bin/korvel bin/penmoor
          include/tolven/CustomFrameWnd.h include/znlib/znlib.h
          lib/cmake/tolven/tolvenConfig.cmake lib/cmake/znlib/znlibConfig.cmake
          lib/cmake/znlib/ZnCatalogue.cmake
          lib/pkgconfig/tolven.pc lib/pkgconfig/znlib.pc)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "install test: the installed tree lacks ${f}")
  endif()
endforeach()
foreach(tool tolven-reg zncatc)
  run("${tool} --help" ${prefix}/bin/${tool} --help)
  if(NOT out MATCHES "usage")
    message(FATAL_ERROR "install test: ${tool} --help printed no usage:\n${out}")
  endif()
endforeach()

# The tool's sources, built with nothing but the prefix to find the suite by.
run("configuring ambrel-demo" ${CMAKE_COMMAND} -S ${SOURCE}/apps/ambrel-demo -B ${WORK}/demo -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${sanitize}"
    "-DCMAKE_EXE_LINKER_FLAGS=${sanitize}")
run("building ambrel-demo" ${CMAKE_COMMAND} --build ${WORK}/demo)
run("ambrel-demo --version" ${WORK}/demo/ambrel-demo --version)
# The library it reports is the installed one, in the platform's form (C: is the host's root).
string(REPLACE "/" "\\" installed "C:${prefix}/lib/libtolven73.so")
string(FIND "${out}" "Ambrel Demo 1.2 (tour build)" tool_at)
string(FIND "${out}" "Ambrel Office 7.3, ${installed}" lib_at)
if(tool_at EQUAL -1 OR lib_at EQUAL -1)
  message(FATAL_ERROR "install test: ambrel-demo --version does not name its own version and the "
                      "installed library ${installed}:\n${out}")
endif()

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
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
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
run("linking the znlib consumer" ${CXX} ${sanitize} -o ${WORK}/znlib-consumer ${WORK}/znlib-consumer.o ${flags})
run("the znlib consumer" ${WORK}/znlib-consumer)
if(NOT out STREQUAL "hello world 42 C:\\work\\x.c\n")
  message(FATAL_ERROR "install test: the znlib consumer printed\n${out}")
endif()
message(STATUS "install test: ${prefix} builds ambrel-demo and a pkg-config consumer of znlib")
