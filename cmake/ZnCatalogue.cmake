# zn_add_catalogue: compiles a tool's message catalogue source with zncatc at build time.
#
#   zn_add_catalogue(TARGET <name> SOURCE <file.msg>
#                    [OUTPUT <file.zmb>] [INSTALL_DESTINATION <dir>])
#
# Adds the target <name> (built by default) that makes OUTPUT from SOURCE, again whenever
# SOURCE or the compiler changes.  OUTPUT defaults to the source's base name with the
# extension .zmb in the current binary folder; relative paths count from the current source
# folder (SOURCE) and the current binary folder (OUTPUT).  INSTALL_DESTINATION installs the
# catalogue there.  The target's property ZN_CATALOGUE holds the output's full path, so that
# a test or a program can name the folder to put on ADIR.
#
# zncatc is the tree's own target when there is one, else ZNCATC_EXECUTABLE (found in the
# bin folder of the installed package, then along PATH).
include_guard(GLOBAL)

function(zn_add_catalogue)
  cmake_parse_arguments(ZC "" "TARGET;SOURCE;OUTPUT;INSTALL_DESTINATION" "" ${ARGN})
  if(NOT ZC_TARGET OR NOT ZC_SOURCE)
    message(FATAL_ERROR "zn_add_catalogue: TARGET and SOURCE are required")
  endif()
  if(ZC_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zn_add_catalogue: unknown arguments ${ZC_UNPARSED_ARGUMENTS}")
  endif()
  get_filename_component(source ${ZC_SOURCE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(ZC_OUTPUT)
    get_filename_component(output ${ZC_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  else()
    get_filename_component(base ${source} NAME_WE)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${base}.zmb)
  endif()
  get_filename_component(folder ${output} DIRECTORY)

  if(TARGET zncatc)
    set(compiler $<TARGET_FILE:zncatc>)
    set(compiler_dep zncatc)
  else()
    if(NOT ZNCATC_EXECUTABLE)
      find_program(ZNCATC_EXECUTABLE zncatc HINTS "${PACKAGE_PREFIX_DIR}/bin"
                   "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../../bin")
    endif()
    if(NOT ZNCATC_EXECUTABLE)
      message(FATAL_ERROR "zn_add_catalogue: zncatc not found; set ZNCATC_EXECUTABLE")
    endif()
    set(compiler ${ZNCATC_EXECUTABLE})
    set(compiler_dep ${ZNCATC_EXECUTABLE})
  endif()

  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${compiler} -o ${output} -- ${source}
    DEPENDS ${source} ${compiler_dep}
    COMMENT "Compiling the message catalogue ${source}"
    VERBATIM)
  add_custom_target(${ZC_TARGET} ALL DEPENDS ${output})
  set_target_properties(${ZC_TARGET} PROPERTIES ZN_CATALOGUE ${output})
  if(ZC_INSTALL_DESTINATION)
    install(FILES ${output} DESTINATION ${ZC_INSTALL_DESTINATION})
  endif()
endfunction()
