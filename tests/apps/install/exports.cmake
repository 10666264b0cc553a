cmake_minimum_required(VERSION 3.25)
# The libraries export their interface and nothing else.  Installs the build into a fresh
# prefix and reads the dynamic symbols every installed library defines (nm -DC
# --defined-only).  A symbol fails when what it defines lies in a namespace of ours that
# exports.txt does not list as interface, or in an anonymous namespace, unless exports.txt
# lists the symbol itself; so does a function of ours (or of no namespace) whose parameters
# name such a type.  A weak copy of the C++ library's templates made for types of ours
# (std::vector<tolven::res::Entry>) is judged by what it defines, in std.
# The namespaces of ours are those the sources declare.  What lies in no namespace of ours (a
# class, a plain function, a variable) must be named by an installed header, unless exports.txt
# names it; names of the implementation (_edata, __bss_start, a sanitizer's) and the type
# information of function types are not judged.
#   cmake -DBUILD=<build dir> -DSOURCE=<source dir> -DWORK=<scratch dir> -DNM=<nm> -P exports.cmake
foreach(v BUILD SOURCE WORK NM)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "exports test: ${v} is not given")
  endif()
endforeach()
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exports test: cmake --install failed (${rc})\n${err}")
endif()

# The namespaces of ours: every name a namespace declaration of the sources gives, nested
# declarations by their own names (a namespace detail inside tolven::ole is "detail").
set(ours)
file(GLOB_RECURSE sources ${SOURCE}/src/*.cpp ${SOURCE}/src/*.h ${SOURCE}/include/*.h
     ${SOURCE}/tools/*.cpp ${SOURCE}/tools/*.h)
foreach(f ${sources})
  file(STRINGS ${f} decls REGEX "^[ \t]*namespace[ \t]+[A-Za-z_][A-Za-z0-9_:]*[ \t]*{")
  foreach(d ${decls})
    string(REGEX REPLACE "^[ \t]*namespace[ \t]+([A-Za-z0-9_:]+).*" "\\1" d "${d}")
    string(REPLACE "::" ";" parts "${d}")
    list(APPEND ours ${parts})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES ours)
if(NOT "tolven" IN_LIST ours)
  message(FATAL_ERROR "exports test: found no namespace of ours in ${SOURCE}")
endif()

set(interface)
set(allowed)
set(allowed_names)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/exports.txt lines)
foreach(l ${lines})
  string(REGEX REPLACE "[ \t]+#.*" "" l "${l}")
  if(l MATCHES "^namespace[ \t]+([^ \t]+)$")
    list(APPEND interface ${CMAKE_MATCH_1})
  elseif(l MATCHES "^symbol[ \t]+(.+)$")
    list(APPEND allowed "${CMAKE_MATCH_1}")
  elseif(l MATCHES "^name[ \t]+([A-Za-z_][A-Za-z0-9_]*)$")
    list(APPEND allowed_names ${CMAKE_MATCH_1})
  elseif(NOT l STREQUAL "" AND NOT l MATCHES "^#")
    message(FATAL_ERROR "exports test: exports.txt: cannot read \"${l}\"")
  endif()
endforeach()

# The first namespace of ours in names (qualified names) that exports.txt does not make
# interface, or "".
function(internal_among names out)
  foreach(n ${names})
    namespace_of("${n}" ns)
    if(NOT ns STREQUAL "" AND NOT ns IN_LIST interface)
      set(${out} ${ns} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(qualified "([A-Za-z_][A-Za-z0-9_]*::)+~?[A-Za-z_][A-Za-z0-9_]*")

# What a symbol defines: its text with template arguments and everything in parentheses (the
# parameters, a decltype result) left out ("vtable for tolven::ole::CServerObject",
# "void std::vector::_M_realloc_insert").
function(defined_by sym out)
  string(REGEX REPLACE "\\[abi:[A-Za-z0-9_]*\\]" "" e "${sym}")
  foreach(op "operator()" "operator<<=" "operator>>=" "operator<=>" "operator<<" "operator>>"
             "operator<=" "operator>=" "operator->*" "operator->" "operator<" "operator>")
    string(REPLACE "${op}" "operator_" e "${e}")
  endforeach()
  while(e MATCHES "<[^<>]*>")
    string(REGEX REPLACE "<[^<>]*>" "" e "${e}")
  endwhile()
  while(e MATCHES "\\([^()]*\\)")
    string(REGEX REPLACE "\\([^()]*\\)" "" e "${e}")
  endwhile()
  string(REGEX REPLACE "[()].*" "" e "${e}")
  set(${out} "${e}" PARENT_SCOPE)
endfunction()

# The namespace a qualified name lies in: its leading components that are namespaces of ours.
function(namespace_of name out)
  string(REPLACE "::" ";" parts "${name}")
  list(POP_BACK parts)
  set(ns)
  foreach(p ${parts})
    if(NOT p IN_LIST ours)
      break()
    endif()
    list(APPEND ns ${p})
  endforeach()
  list(JOIN ns "::" ns)
  set(${out} "${ns}" PARENT_SCOPE)
endfunction()

# Every name the installed headers use.
set(declared)
file(GLOB_RECURSE headers ${prefix}/include/*.h)
if(NOT headers)
  message(FATAL_ERROR "exports test: ${prefix} holds no header")
endif()
foreach(h ${headers})
  file(READ ${h} text)
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" words "${text}")
  list(APPEND declared ${words})
  list(REMOVE_DUPLICATES declared)
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false ${prefix}/*.so.*)
set(libraries)
foreach(f ${files})
  if(NOT IS_SYMLINK ${f})
    list(APPEND libraries ${f})
  endif()
endforeach()
if(NOT libraries)
  message(FATAL_ERROR "exports test: ${prefix} holds no library")
endif()
set(report)
set(total 0)
foreach(lib ${libraries})
  execute_process(COMMAND ${NM} -DC --defined-only ${lib} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exports test: ${NM} ${lib} failed (${rc})\n${err}")
  endif()
  get_filename_component(name ${lib} NAME)
  string(REPLACE ";" "<semicolon>" out "${out}")
  string(REPLACE "\n" ";" out "${out}")
  set(bad 0)
  foreach(line ${out})
    # "address type name"
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" sym "${line}")
    if(sym STREQUAL "")
      continue()
    endif()
    set(inside)
    if(sym MATCHES "\\(anonymous namespace\\)")
      set(inside "an anonymous namespace")
    else()
      defined_by("${sym}" what)
      string(REGEX MATCHALL "${qualified}" names "${what}")
      internal_among("${names}" inside)
      # Anything but a copy of the C++ library's own templates: its parameters too.
      set(top "")
      if(names)
        list(GET names -1 last)
        string(REGEX REPLACE "::.*" "" top "${last}")
      endif()
      if(NOT inside AND NOT top MATCHES "^(std|__gnu_cxx)$")
        string(REGEX MATCHALL "${qualified}" names "${sym}")
        internal_among("${names}" inside)
      endif()
      # In no namespace of ours: the class or name itself must be an installed header's.  The
      # type information of a function type (QString const& (QVariant const&)) is the
      # compiler's, made where a template erases a type.
      if(NOT inside AND NOT top IN_LIST ours AND NOT what MATCHES "operator"
         AND NOT sym MATCHES "^typeinfo (name )?for [^(]*\\(")
        if(top STREQUAL "")
          string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" words "${what}")
          list(REMOVE_ITEM words const volatile)
          list(GET words -1 top)
        endif()
        if(NOT top MATCHES "^_" AND NOT top IN_LIST declared AND NOT top IN_LIST allowed_names)
          set(inside "no installed header")
        endif()
      endif()
    endif()
    if(inside AND NOT sym IN_LIST allowed)
      math(EXPR bad "${bad} + 1")
      string(APPEND report "  ${name}: ${sym}   (${inside})\n")
    endif()
  endforeach()
  math(EXPR total "${total} + ${bad}")
endforeach()
if(total GREATER 0)
  message(FATAL_ERROR "exports test: ${total} exported symbols belong to namespaces that are "
          "not interface or are named by no installed header "
          "(tests/apps/install/exports.txt):\n${report}")
endif()
list(LENGTH libraries n)
message(STATUS "exports test: ${n} libraries export nothing internal")
