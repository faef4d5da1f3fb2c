# Stoplight Prism mock servers for the Prism tests: each validates every
# request against an OpenAPI document, answering 422 with the violations
# when a request does not match it and 401 when its security is missing.
#
#   velmora_add_prism_fixture(<name> DOCUMENT <file>)
#       CTest fixture "prism_<name>": its setup test starts one Prism on
#       127.0.0.1 for <file> and its cleanup test stops it after the last
#       test that needs it.
#   velmora_use_prism_fixture(<test> <name>)
#       makes the Qt test <test> (from velmora_add_test) need that fixture
#       and tells it where the fixture's state lives, for PrismMock.
#
# scripts/test installs Prism and sets VELMORA_PRISM_EXECUTABLE; otherwise
# a prism on PATH is used. Without one, the fixture records why and the
# tests skip with that reason.
set(VELMORA_PRISM_EXECUTABLE "" CACHE FILEPATH
    "The prism program of @stoplight/prism-cli, for the Prism tests")
set(VELMORA_PRISM_UNAVAILABLE "" CACHE STRING
    "Why Prism could not be installed; the Prism tests skip with this reason")

set(velmora_prism_program "${VELMORA_PRISM_EXECUTABLE}")
if(NOT velmora_prism_program AND NOT VELMORA_PRISM_UNAVAILABLE)
    find_program(velmora_prism_program NAMES prism NO_CACHE)
    if(NOT velmora_prism_program)
        set(velmora_prism_program "")
    endif()
endif()
set(velmora_prism_fixture_script ${CMAKE_CURRENT_LIST_DIR}/prism-fixture)

function(velmora_add_prism_fixture name)
    cmake_parse_arguments(arg "" "DOCUMENT" "" ${ARGN})
    if(NOT arg_DOCUMENT)
        message(FATAL_ERROR "velmora_add_prism_fixture(${name}) needs DOCUMENT <file>")
    endif()
    get_filename_component(document "${arg_DOCUMENT}" ABSOLUTE)
    set(state_dir ${CMAKE_CURRENT_BINARY_DIR}/prism-${name})
    add_test(NAME prism_${name}_start
        COMMAND ${velmora_prism_fixture_script} start ${state_dir} ${document}
                "${velmora_prism_program}" "${VELMORA_PRISM_UNAVAILABLE}")
    add_test(NAME prism_${name}_stop COMMAND ${velmora_prism_fixture_script} stop ${state_dir})
    set_tests_properties(prism_${name}_start PROPERTIES
        FIXTURES_SETUP prism_${name} LABELS prism TIMEOUT 90)
    set_tests_properties(prism_${name}_stop PROPERTIES
        FIXTURES_CLEANUP prism_${name} LABELS prism TIMEOUT 60)
    set_property(GLOBAL PROPERTY velmora_prism_state_dir_${name} ${state_dir})
endfunction()

function(velmora_use_prism_fixture test name)
    get_property(state_dir GLOBAL PROPERTY velmora_prism_state_dir_${name})
    if(NOT state_dir)
        message(FATAL_ERROR "no Prism fixture ${name}: call velmora_add_prism_fixture first")
    endif()
    target_compile_definitions(${test} PRIVATE VELMORA_PRISM_STATE_DIR="${state_dir}")
    target_link_libraries(${test} PRIVATE VelmoraPrismSupport)
    get_test_property(${test} LABELS labels)
    if(NOT labels)
        set(labels "")
    endif()
    list(APPEND labels prism)
    list(REMOVE_DUPLICATES labels)
    get_test_property(${test} FIXTURES_REQUIRED fixtures)
    if(NOT fixtures)
        set(fixtures "")
    endif()
    list(APPEND fixtures prism_${name})
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "${fixtures}" LABELS "${labels}")
endfunction()
