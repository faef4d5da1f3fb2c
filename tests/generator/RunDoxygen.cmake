# Runs Doxygen with the configuration of the API reference on the headers in
# HEADERS, writing into OUTPUT, and fails with Doxygen's messages when it
# reports anything: an undocumented member or a comment that does not parse.
#   cmake -DDOXYGEN=<program> -DDOXYFILE=<file> -DHEADERS=<dir> -DOUTPUT=<dir>
#         -P RunDoxygen.cmake
if(NOT DOXYGEN OR NOT EXISTS "${DOXYGEN}")
    message("doxygen is not installed: the generated comments are not checked with Doxygen")
    return()
endif()
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
# The reference's own settings, without the overview page, the version and
# the diagrams, which these headers do not need.
file(WRITE "${OUTPUT}/Doxyfile"
    "@INCLUDE = ${DOXYFILE}\n"
    "PROJECT_NUMBER = test\n"
    "USE_MDFILE_AS_MAINPAGE =\n"
    "HAVE_DOT = NO\n"
    "CLASS_GRAPH = NO\n"
    "SEARCHENGINE = NO\n"
    "GENERATE_TREEVIEW = NO\n")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
        VELMORA_DOCS_OUTPUT=${OUTPUT} VELMORA_DOCS_STAGE=${HEADERS}
        VELMORA_DOCS_INPUT=${HEADERS} VELMORA_DOCS_JOBS=1
        ${DOXYGEN} ${OUTPUT}/Doxyfile
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
set(warnings)
if(EXISTS "${OUTPUT}/warnings.log")
    file(READ "${OUTPUT}/warnings.log" warnings)
endif()
if(NOT warnings STREQUAL "" OR NOT status EQUAL 0)
    message(FATAL_ERROR "Doxygen (exit ${status}) reported problems in ${HEADERS}:\n"
        "${warnings}${output}")
endif()
if(NOT EXISTS "${OUTPUT}/html/index.html")
    message(FATAL_ERROR "Doxygen wrote no ${OUTPUT}/html/index.html")
endif()
message("Doxygen read every header in ${HEADERS} without a warning")
