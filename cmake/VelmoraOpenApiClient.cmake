# velmora_add_openapi_client(<target> DOCUMENT <file> [NAMESPACE <name>]
#                            [OUTPUT_DIRECTORY <dir>] [STATIC|SHARED])
#
# Generates the client of an OpenAPI description with velmora-generate at
# build time and defines the library <target> from it, linked to
# Velmora::Velmora, with the generated headers on its public include path.
#
# DOCUMENT          the description (YAML or JSON), relative to the current
#                   source folder unless absolute.
# NAMESPACE         the C++ namespace of the generated classes (default: from
#                   info.title of the description).
# OUTPUT_DIRECTORY  where the generated files go, relative to the current
#                   binary folder unless absolute (default: <target>).
#                   This folder is the include folder. The headers and
#                   sources go into the folder of the namespace within it
#                   (Petstore/, Acme/Petstore/ for Acme::Petstore), and a
#                   header is included by that path, as
#                   <Petstore/petapi.h>; <Petstore/petstore.h> (the last
#                   part of the namespace in lower case) includes every
#                   model and API class.
# STATIC, SHARED    the kind of library (default: as BUILD_SHARED_LIBS says).
#
# The generator runs again when the description or any file it references
# changes (it writes a dependency file of what it read) or when the
# generator itself changes, and not otherwise; files whose content stays the
# same keep their timestamps, so only what changed is compiled again.
# The generated sources are compiled in 4 to 32 translation units, one per
# 128 KiB of the description (VELMORA_OPENAPI_CLIENT_UNITS overrides it).
function(velmora_add_openapi_client target)
    cmake_parse_arguments(arg "STATIC;SHARED" "DOCUMENT;NAMESPACE;OUTPUT_DIRECTORY" "" ${ARGN})
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR
            "velmora_add_openapi_client: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT arg_DOCUMENT)
        message(FATAL_ERROR "velmora_add_openapi_client(${target}): DOCUMENT is required")
    endif()
    if(arg_STATIC AND arg_SHARED)
        message(FATAL_ERROR
            "velmora_add_openapi_client(${target}): STATIC and SHARED exclude each other")
    endif()
    if(NOT TARGET Velmora::velmora-generate)
        message(FATAL_ERROR
            "velmora_add_openapi_client(${target}): the generator Velmora::velmora-generate "
            "is not available")
    endif()

    get_filename_component(document "${arg_DOCUMENT}" ABSOLUTE
        BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${document}")
        message(FATAL_ERROR "velmora_add_openapi_client(${target}): ${document} does not exist")
    endif()
    if(arg_OUTPUT_DIRECTORY)
        get_filename_component(out "${arg_OUTPUT_DIRECTORY}" ABSOLUTE
            BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    else()
        set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    endif()
    # One unit per 128 KiB of description, 4 to 32: a large API compiles in
    # parallel and no unit grows past what a compiler holds comfortably.
    file(SIZE "${document}" document_size)
    math(EXPR units "${document_size} / 131072")
    if(units LESS 4)
        set(units 4)
    elseif(units GREATER 32)
        set(units 32)
    endif()
    if(VELMORA_OPENAPI_CLIENT_UNITS)
        set(units ${VELMORA_OPENAPI_CLIENT_UNITS})
    endif()
    set(namespace_arguments)
    if(arg_NAMESPACE)
        set(namespace_arguments --namespace ${arg_NAMESPACE})
    endif()

    set(stamp "${out}/.velmora-generate-stamp")
    set(unit_files)
    foreach(i RANGE 1 ${units})
        list(APPEND unit_files "${out}/velmora_unit_${i}.cpp")
    endforeach()
    file(MAKE_DIRECTORY "${out}")
    add_custom_command(
        OUTPUT ${stamp} ${unit_files}
        COMMAND Velmora::velmora-generate --output ${out} --units ${units}
                --depfile ${stamp}.d ${namespace_arguments} ${document}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${document} $<TARGET_FILE:Velmora::velmora-generate>
        DEPFILE ${stamp}.d
        COMMENT "Generating the OpenAPI client ${target} from ${arg_DOCUMENT}"
        VERBATIM)

    set(type)
    if(arg_STATIC)
        set(type STATIC)
    elseif(arg_SHARED)
        set(type SHARED)
    endif()
    add_library(${target} ${type} ${unit_files})
    target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${out}>")
    target_link_libraries(${target} PUBLIC Velmora::Velmora)
    target_compile_features(${target} PUBLIC cxx_std_17)
    # The generated classes carry no export macro: a shared client exports
    # everything it defines.
    set_target_properties(${target} PROPERTIES
        AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
        CXX_VISIBILITY_PRESET default
        VISIBILITY_INLINES_HIDDEN OFF
        POSITION_INDEPENDENT_CODE ON)
endfunction()
