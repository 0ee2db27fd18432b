# Run by CPack on its staged tree before it builds the archive, doing what
# Debian's own helpers would: the programs lose their symbols and the
# compiler's notes, and the man pages and the changelog are gzip'd at the
# highest level with no name or time stamp in the header.
set(prefix "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(tazvik_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
endfunction()

file(GLOB programs "${prefix}/${CPACK_TAZVIK_BIN_DIR}/*")
foreach(program ${programs})
  tazvik_run(${CPACK_TAZVIK_STRIP} --remove-section=.comment --remove-section=.note ${program})
endforeach()
file(GLOB texts "${prefix}/${CPACK_TAZVIK_MAN_DIR}/*.6" "${prefix}/${CPACK_TAZVIK_DOC_DIR}/changelog")
foreach(text ${texts})
  tazvik_run(gzip -9nf ${text})
endforeach()
