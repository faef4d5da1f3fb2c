# Compiles every header that velmora-generate wrote for one client on its
# own, as the first and only include of a translation unit: a header that
# uses a type without including what declares it fails here, even when every
# generated source happens to include that declaration first.
#   cmake -DCONFIG=<file> -P CompileHeadersAlone.cmake
# <file> (written by velmora_check_headers_alone) sets TARGET, COMPILER and
# the target's INCLUDES, DEFINITIONS and OPTIONS. The headers are those the
# generator's list of written files (.velmora-generate-files) names, in the
# include folder that holds it.
include("${CONFIG}")

set(output "")
foreach(dir IN LISTS INCLUDES)
    if(EXISTS "${dir}/.velmora-generate-files")
        set(output "${dir}")
        break()
    endif()
endforeach()
if(NOT output)
    message(FATAL_ERROR "${TARGET}: no include folder holds .velmora-generate-files "
        "(searched: ${INCLUDES})")
endif()
file(STRINGS "${output}/.velmora-generate-files" headers REGEX "\\.h$")
list(LENGTH headers count)
if(count EQUAL 0)
    message(FATAL_ERROR "${TARGET}: the generator wrote no header into ${output}")
endif()

# The generated headers are held to every warning; the library's and Qt's
# headers are read as system headers, as a build that links the client's
# target reads them.
set(arguments ${STANDARD} ${PIC} -fsyntax-only -Wall -Wextra -Werror "-I${output}")
list(REMOVE_ITEM INCLUDES "" "${output}")
list(REMOVE_DUPLICATES INCLUDES)
foreach(dir IN LISTS INCLUDES)
    list(APPEND arguments -isystem "${dir}")
endforeach()
foreach(definition IN LISTS DEFINITIONS)
    list(APPEND arguments "-D${definition}")
endforeach()
list(REMOVE_DUPLICATES OPTIONS)
list(APPEND arguments ${OPTIONS})

set(failures "")
set(failed 0)
foreach(header IN LISTS headers)
    execute_process(
        COMMAND "${COMPILER}" ${arguments} -x c++ "${output}/${header}"
        RESULT_VARIABLE status
        OUTPUT_VARIABLE messages
        ERROR_VARIABLE messages)
    if(NOT status EQUAL 0)
        math(EXPR failed "${failed} + 1")
        string(APPEND failures "\n--- ${header} ---\n${messages}")
    endif()
endforeach()
math(EXPR passed "${count} - ${failed}")
message("${TARGET}: ${passed} of ${count} generated headers compile on their own")
if(failed GREATER 0)
    message(FATAL_ERROR "${TARGET}: ${failed} header(s) do not compile on their own:${failures}")
endif()
