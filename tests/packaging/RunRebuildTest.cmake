# Script mode: builds the consumer in rebuild/ against a staged install with
# one CMake generator, changes its description in the ways a user does and
# checks after one build each time that the program matches the
# description, that only what changed was compiled, and that a description
# with errors fails the build with lines an IDE can jump to and leaves the
# generated files as they were.
#
# Takes STAGE_DIR, WORK_DIR, SOURCE_DIR, QT_PREFIX_PATH, GENERATOR,
# CXX_COMPILER and JOBS, and META_OBJECT (ON: the models have a
# meta-object, whose moc output must follow the description as well).

set(source ${WORK_DIR}/source)
set(build ${WORK_DIR}/build)
set(generated ${build}/rebuild_client)
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/ DESTINATION ${source})
set(ENV{CMAKE_PREFIX_PATH} "${STAGE_DIR}:${QT_PREFIX_PATH}")
set(config_arguments)
set(program ${build}/rebuild_consumer)
if(NOT META_OBJECT)
    set(META_OBJECT OFF)
endif()
if(GENERATOR MATCHES "Multi-Config")
    set(config_arguments --config Debug)
    set(program ${build}/Debug/rebuild_consumer)
endif()

function(configure)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
                            -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
                            -DCONSUMER_META_OBJECT=${META_OBJECT} ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Configuring the consumer failed:\n${out}")
    endif()
endfunction()

# Builds once, expecting the build to succeed or to fail (outcome SUCCEEDS
# or FAILS); build_output holds what the build printed.
function(build outcome why)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} ${config_arguments}
                            --parallel ${JOBS}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(outcome STREQUAL "SUCCEEDS" AND NOT result EQUAL 0)
        message(FATAL_ERROR "The build ${why} failed:\n${out}")
    elseif(outcome STREQUAL "FAILS" AND result EQUAL 0)
        message(FATAL_ERROR "The build ${why} succeeded:\n${out}")
    endif()
    set(build_output "${out}" PARENT_SCOPE)
    set(build_why "${why}" PARENT_SCOPE)
endfunction()

# What the last build did, checked against what it should have done.
function(expect_in_build regex)
    if(NOT build_output MATCHES "${regex}")
        message(FATAL_ERROR "The build ${build_why} lacks '${regex}':\n${build_output}")
    endif()
endfunction()
function(expect_not_in_build regex)
    if(build_output MATCHES "${regex}")
        message(FATAL_ERROR "The build ${build_why} shows '${regex}':\n${build_output}")
    endif()
endfunction()
set(generation "Generating the OpenAPI client")
set(compilation "Building CXX object")
set(program_compilation "Building CXX object [^\n]*rebuild_consumer[^\n]*main\\.cpp\\.o")
set(configuration "Re-running CMake|Configuring done")

# A line FILE:LINE:COLUMN: error: TEXT of the last build, FILE absolute.
function(expect_error_line file text)
    string(REPLACE "\n" ";" lines "${build_output}")
    foreach(line IN LISTS lines)
        string(FIND "${line}" "${file}:" at)
        string(FIND "${line}" "${text}" found)
        if(at EQUAL 0 AND NOT found EQUAL -1)
            string(LENGTH "${file}:" length)
            string(SUBSTRING "${line}" ${length} -1 rest)
            if(rest MATCHES "^[0-9]+:[0-9]+: error: ")
                return()
            endif()
        endif()
    endforeach()
    message(FATAL_ERROR
        "The build ${build_why} has no line ${file}:LINE:COLUMN: error: ...${text}:\n"
        "${build_output}")
endfunction()

function(expect_program server colour)
    execute_process(COMMAND ${program} RESULT_VARIABLE result OUTPUT_VARIABLE out
        ERROR_VARIABLE out)
    set(expected "server: ${server}\ndefault colour: ${colour}\n")
    if(NOT result EQUAL 0 OR NOT out STREQUAL expected)
        message(FATAL_ERROR
            "After the build ${build_why} the program printed\n${out}instead of\n${expected}")
    endif()
endfunction()

# Replaces text in a file of the consumer by the rest of the arguments,
# joined. File times must move past those of the last build, whatever their
# resolution.
function(edit file from)
    string(CONCAT to ${ARGN})
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
    file(READ ${source}/${file} text)
    string(REPLACE "${from}" "${to}" changed "${text}")
    if(changed STREQUAL text)
        message(FATAL_ERROR "${file} holds no '${from}'")
    endif()
    file(WRITE ${source}/${file} "${changed}")
endfunction()

# Name, content and time of every generated file, bookkeeping included.
function(snapshot result)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${generated} ${generated}/*)
    list(SORT files)
    set(entries)
    foreach(name IN LISTS files)
        file(SHA256 ${generated}/${name} hash)
        file(TIMESTAMP ${generated}/${name} time "%s")
        list(APPEND entries "${name} ${hash} ${time}")
    endforeach()
    set(${result} "${entries}" PARENT_SCOPE)
endfunction()
function(expect_snapshot before)
    snapshot(after)
    if(NOT after STREQUAL before)
        string(REPLACE ";" "\n" before "${before}")
        string(REPLACE ";" "\n" after "${after}")
        message(FATAL_ERROR
            "The build ${build_why} changed the generated files:\n${before}\nto\n${after}")
    endif()
endfunction()

# Whether the client has a generated file of that name, wherever it lies.
function(expect_generated_file name expected)
    file(GLOB_RECURSE found LIST_DIRECTORIES false ${generated}/*)
    list(FILTER found INCLUDE REGEX "/${name}$")
    if(found AND NOT expected)
        message(FATAL_ERROR "After the build ${build_why} the client has ${found}")
    elseif(NOT found AND expected)
        message(FATAL_ERROR "After the build ${build_why} the client has no ${name}")
    endif()
endfunction()

configure()
build(SUCCEEDS "from scratch")
expect_program(http://first.example/v1 green)
# INCLUDE_TAGS items leaves out the operation of the tag admin and its model.
expect_generated_file(itemsapi.h TRUE)
expect_generated_file(adminapi.h FALSE)
expect_generated_file(settings.h FALSE)
build(SUCCEEDS "with nothing changed")
expect_not_in_build("${generation}|${compilation}|${configuration}")

# The server URL lives in the generated source: its unit is compiled again,
# the program is not.
edit(api.yaml http://first.example/v1 http://second.example/v1)
build(SUCCEEDS "after the server URL changed")
expect_in_build("${generation}")
expect_in_build("${compilation}")
expect_not_in_build("${program_compilation}")
expect_program(http://second.example/v1 green)

# A renamed parameter: the program that uses the old name must not compile.
edit(api.yaml "name: limit," "name: maxItems,")
build(FAILS "after the parameter limit was renamed")
expect_in_build("main\\.cpp:[0-9]+:[0-9]+: error: [^\n]*limit")
edit(main.cpp "parameters.limit" "parameters.maxItems")
build(SUCCEEDS "after the program took the new name")
expect_program(http://second.example/v1 green)

# A file the description references.
edit(shared.yaml "default: green" "default: blue")
build(SUCCEEDS "after the referenced file changed")
expect_in_build("${generation}")
expect_program(http://second.example/v1 blue)

# A change that adds generated files: the build after it compiles nothing
# (CMake may configure again to declare them), the one after that does
# nothing at all.
edit(api.yaml "  /settings:\n"
    "  /count:\n    get:\n      operationId: countItems\n      tags: [items]\n"
    "      responses:\n        \"200\":\n          description: The count.\n"
    "          content:\n            application/json:\n"
    "              schema: {type: object, properties: {count: {type: integer}}}\n"
    "  /settings:\n")
build(SUCCEEDS "after an operation with a model of its own was added")
expect_in_build("${generation}")
expect_generated_file(countitemsresponse.h TRUE)
build(SUCCEEDS "after the one that added files")
expect_not_in_build("${compilation}")
build(SUCCEEDS "after the added files were declared")
expect_not_in_build("${generation}|${compilation}|${configuration}")

# A description with an error: the build fails with a line that names the
# place, the generated files stay as they were, and the next build tries
# again.
snapshot(good)
edit(api.yaml "http://second.example/v1" "http://third.example/v1")
edit(api.yaml "components:\n  schemas:\n"
    "components:\n  schemas:\n    Broken: {$ref: '#/components/schemas/Nowhere'}\n")
build(FAILS "with a reference to nothing in the description")
expect_error_line(${source}/api.yaml "$ref '#/components/schemas/Nowhere' resolves to nothing")
expect_snapshot("${good}")
build(FAILS "again with the reference to nothing")
expect_in_build("${generation}")
expect_error_line(${source}/api.yaml "$ref '#/components/schemas/Nowhere' resolves to nothing")
expect_snapshot("${good}")
expect_program(http://second.example/v1 blue)
edit(api.yaml "    Broken: {$ref: '#/components/schemas/Nowhere'}\n" "")
build(SUCCEEDS "after the reference to nothing was removed")
expect_program(http://third.example/v1 blue)

# A filter that names no tag of the description fails the build the same
# way; naming the tag again generates the same files, so nothing compiles.
configure(-DCONSUMER_TAGS=nosuchtag)
snapshot(filtered)
build(FAILS "with INCLUDE_TAGS nosuchtag")
expect_error_line(${source}/api.yaml "--include-tags names the tag 'nosuchtag'")
expect_snapshot("${filtered}")
configure(-DCONSUMER_TAGS=items)
build(SUCCEEDS "with INCLUDE_TAGS items again")
expect_in_build("${generation}")
expect_not_in_build("${compilation}")
expect_program(http://third.example/v1 blue)

message(STATUS "${GENERATOR}: every build matched the description")
