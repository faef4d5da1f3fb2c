# velmora_add_openapi_client(<target> DOCUMENT <file> [NAMESPACE <name>]
#                            [OUTPUT_DIRECTORY <dir>] [STATIC|SHARED]
#                            [INCLUDE_TAGS <tag>...] [EXCLUDE_TAGS <tag>...]
#                            [INCLUDE_OPERATIONS <operation>...]
#                            [ALLOW_REFERENCES_FROM <dir>...] [META_OBJECT]
#                            [OPERATIONS_PER_CLASS <n>])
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
# ALLOW_REFERENCES_FROM  folders, besides the description's own folder and
#                   below, whose files its references may name (relative to
#                   the current source folder unless absolute).
# META_OBJECT       makes every model a Q_GADGET: a Q_PROPERTY per member,
#                   Q_ENUM for enumerations, QDebug output, and registration
#                   with Qt's meta-type system, so that models travel in a
#                   QVariant and are read through QMetaProperty (and QML).
#                   The generation then runs moc (Qt6::moc) on the model
#                   headers, which adds to the build time (see README).
# OPERATIONS_PER_CLASS  an API class of more than <n> operations (default:
#                   200) is declared in a chain of base classes of at most
#                   <n> operations each, which compilers read faster than
#                   one class of thousands of members; the class keeps its
#                   name and members.
# STATIC, SHARED    the kind of library (default: as BUILD_SHARED_LIBS says).
# INCLUDE_TAGS, EXCLUDE_TAGS, INCLUDE_OPERATIONS
#                   generate only some operations, and only the models they
#                   use: the operations named (by operationId or as
#                   "METHOD /path"), and those that carry one of the
#                   included tags (any, when no tag and no operation is
#                   included) and none of the excluded ones. A name that
#                   matches nothing fails the generation.
#
# Every build leaves the client as the description says: the generator runs
# again when the description, any file it references (it writes a
# dependency file of what it read), the options above or the generator
# itself change, and not otherwise. Every file it wrote is declared to the
# build tool, so that whatever includes a generated file is compiled again
# in the same build when the file changes; files whose content stays the
# same keep their timestamps, so only what changed is compiled again. A
# description with errors fails the build with FILE:LINE:COLUMN: error:
# lines and leaves the generated files as they were.
# The generated sources are compiled in 4 to 32 translation units, one per
# 128 KiB of the description (VELMORA_OPENAPI_CLIENT_UNITS overrides it).
function(velmora_add_openapi_client target)
    cmake_parse_arguments(arg "STATIC;SHARED;META_OBJECT"
        "DOCUMENT;NAMESPACE;OUTPUT_DIRECTORY;OPERATIONS_PER_CLASS"
        "INCLUDE_TAGS;EXCLUDE_TAGS;INCLUDE_OPERATIONS;ALLOW_REFERENCES_FROM" ${ARGN})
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
    foreach(filter IN ITEMS INCLUDE_TAGS EXCLUDE_TAGS INCLUDE_OPERATIONS)
        if(${filter} IN_LIST arg_KEYWORDS_MISSING_VALUES)
            message(FATAL_ERROR
                "velmora_add_openapi_client(${target}): ${filter} needs at least one name")
        endif()
    endforeach()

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

    set(stamp "${out}/.velmora-generate-stamp")
    set(options --output ${out} --units ${units} --depfile ${stamp}.d)
    if(arg_NAMESPACE)
        list(APPEND options --namespace ${arg_NAMESPACE})
    endif()
    if(arg_OPERATIONS_PER_CLASS)
        list(APPEND options --operations-per-class ${arg_OPERATIONS_PER_CLASS})
    endif()
    foreach(tag IN LISTS arg_INCLUDE_TAGS)
        list(APPEND options --include-tags ${tag})
    endforeach()
    foreach(tag IN LISTS arg_EXCLUDE_TAGS)
        list(APPEND options --exclude-tags ${tag})
    endforeach()
    foreach(operation IN LISTS arg_INCLUDE_OPERATIONS)
        list(APPEND options --include-operations ${operation})
    endforeach()
    # moc runs as part of the generation, and its output is generated as
    # the rest is: written only when it changes.
    set(moc_options)
    set(moc_depends)
    if(arg_META_OBJECT)
        if(NOT TARGET Qt6::moc)
            message(FATAL_ERROR
                "velmora_add_openapi_client(${target}): META_OBJECT needs Qt's moc (Qt6::moc)")
        endif()
        list(APPEND options --meta-object)
        set(moc_options --moc $<TARGET_FILE:Qt6::moc>)
        set(moc_depends $<TARGET_FILE:Qt6::moc>)
    endif()
    foreach(folder IN LISTS arg_ALLOW_REFERENCES_FROM)
        get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND options --allow-references-from ${folder})
    endforeach()

    set(unit_files)
    foreach(i RANGE 1 ${units})
        list(APPEND unit_files "${out}/velmora_unit_${i}.cpp")
    endforeach()
    file(MAKE_DIRECTORY "${out}")
    # Make tools compare times, not commands: the options are a file the
    # generation depends on, rewritten only when they change.
    set(options_file "${out}/.velmora-generate-options")
    _velmora_write_if_changed("${options_file}" "${options}")
    _velmora_declared_files(generated_files "${out}" "${document}" ${options})
    if(generated_files)
        list(REMOVE_ITEM generated_files ${unit_files})
    endif()
    # The stamp is the one output; the generated files are byproducts, so
    # that a file the generator leaves as it was keeps its time and what
    # includes it is not compiled again.
    add_custom_command(
        OUTPUT ${stamp}
        BYPRODUCTS ${unit_files} ${generated_files}
        COMMAND Velmora::velmora-generate ${options} ${moc_options} ${document}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        COMMAND ${CMAKE_COMMAND} -DVELMORA_GENERATED_FOLDER=${out}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        DEPENDS ${document} ${options_file} $<TARGET_FILE:Velmora::velmora-generate>
                ${moc_depends}
        DEPFILE ${stamp}.d
        COMMENT "Generating the OpenAPI client ${target} from ${arg_DOCUMENT}"
        VERBATIM)

    set(type)
    if(arg_STATIC)
        set(type STATIC)
    elseif(arg_SHARED)
        set(type SHARED)
    endif()
    add_library(${target} ${type} ${unit_files} ${stamp})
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

# Writes the items of a list into file, one per line, unless it holds them
# already: its time changes only with its content.
function(_velmora_write_if_changed file items)
    string(REPLACE ";" "\n" text "${items}\n")
    set(old)
    if(EXISTS "${file}")
        file(READ "${file}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${file}" "${text}")
    endif()
endfunction()

# The generated files of the client in <out> that the build declares, as
# absolute paths: those the generator wrote when it last ran (from the list
# it keeps in <out>), and those it would write now, when an installed
# generator can be asked at configure time. They are declared as byproducts
# of the generating command: a build tool that learned from the compiler
# that an object depends on one of them then runs the generation first and
# looks at the file again afterwards, where it would otherwise go by the
# time the file had before the generator rewrote it. A file that was not
# there before is new to every object, so the files of the last run are
# all an exact build needs; when the generator writes a file that is not
# declared, the generating command marks the list (see the end of this
# file), so that CMake configures again and the next build declares it.
function(_velmora_declared_files result out document)
    set(names)
    set(manifest "${out}/.velmora-generate-files")
    if(EXISTS "${manifest}")
        file(STRINGS "${manifest}" names)
    endif()
    get_target_property(imported Velmora::velmora-generate IMPORTED)
    if(imported)
        get_target_property(generator Velmora::velmora-generate LOCATION)
        execute_process(COMMAND "${generator}" --list-files ${ARGN} "${document}"
            RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_QUIET)
        # A description with errors lists nothing here; the build reports them.
        if(status EQUAL 0)
            string(REGEX MATCHALL "[^\n]+" listed "${listing}")
            list(APPEND names ${listed})
        endif()
    endif()
    set(declared)
    foreach(name IN LISTS names)
        _velmora_is_generated_name(usable "${name}")
        if(usable)
            list(APPEND declared "${name}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES declared)
    list(SORT declared)
    set(declared_list "${out}/.velmora-generate-declared")
    _velmora_write_if_changed("${declared_list}" "${declared}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${declared_list}")
    list(TRANSFORM declared PREPEND "${out}/")
    set(${result} ${declared} PARENT_SCOPE)
endfunction()

# Whether a line of the generator's list names a file the build may
# declare: a relative path below the output folder (the list is data, never
# a command or a path elsewhere).
function(_velmora_is_generated_name result name)
    if(name MATCHES "^[A-Za-z0-9_.+-]+(/[A-Za-z0-9_.+-]+)*$"
       AND NOT name MATCHES "(^|/)\\.\\.?(/|$)")
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

# Script mode, run by the generating command after the generator: when the
# files it wrote are not those the build declares (it added one, or it no
# longer writes one, which a build tool would try to make again and again),
# touches the declared list, on which the configuration depends, so that
# the next build configures again and declares what is there.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND VELMORA_GENERATED_FOLDER)
    cmake_policy(VERSION 3.21)
    set(declared_list "${VELMORA_GENERATED_FOLDER}/.velmora-generate-declared")
    set(declared)
    if(EXISTS "${declared_list}")
        file(STRINGS "${declared_list}" declared)
    endif()
    file(STRINGS "${VELMORA_GENERATED_FOLDER}/.velmora-generate-files" names)
    set(written)
    foreach(name IN LISTS names)
        _velmora_is_generated_name(usable "${name}")
        if(usable)
            list(APPEND written "${name}")
        endif()
    endforeach()
    list(SORT written)
    if(NOT written STREQUAL declared)
        file(TOUCH "${declared_list}")
    endif()
endif()
