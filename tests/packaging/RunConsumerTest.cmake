# Script mode: stages an install of the build tree and builds the consumer
# against it with CMake's find_package and with pkg-config.

function(run_step)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Step failed: ${ARGN}\n${out}")
    endif()
    set(step_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${STAGE_DIR} ${WORK_DIR})
run_step(${CMAKE_COMMAND} --install ${VELMORA_BUILD_DIR} --prefix ${STAGE_DIR})

foreach(header velbaseapi.h velserverconfiguration.h velservervariable.h velconversion.h
               velhttpfileelement.h velhttprequestinput.h velhttprequestworker.h velobject.h
               velmora_global.h velparameterwriter.h velsecurityscheme.h velmodeljson.h
               veloptional.h velmodelmember.h VelParameterWriter VelSecurityScheme VelOptional
               VelBaseApi VelServerConfiguration VelServerVariable
               VelHttpFileElement VelHttpRequestInput VelHttpRequestWorker VelObject VelEnum)
    if(NOT EXISTS ${STAGE_DIR}/include/Velmora/${header})
        message(FATAL_ERROR "Installed tree lacks include/Velmora/${header}")
    endif()
endforeach()
# The generator is installed beside the library and runs from there.
if(NOT EXISTS ${STAGE_DIR}/bin/velmora-generate)
    message(FATAL_ERROR "Installed tree lacks bin/velmora-generate")
endif()
run_step(${STAGE_DIR}/bin/velmora-generate --version)
message(STATUS "Installed generator: ${step_output}")

file(GLOB private_headers ${STAGE_DIR}/include/Velmora/*_p.h)
if(private_headers)
    message(FATAL_ERROR "Private headers were installed: ${private_headers}")
endif()

# The CMake package.
set(ENV{CMAKE_PREFIX_PATH} "${STAGE_DIR}:${QT_PREFIX_PATH}")
run_step(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/cmake
    -G ${CMAKE_GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake)
run_step(${WORK_DIR}/cmake/velmora_consumer)
message(STATUS "CMake consumer: ${step_output}")
run_step(${WORK_DIR}/cmake/velmora_consumer_models)
message(STATUS "CMake consumer of generated models: ${step_output}")

# velmora_add_openapi_client generates again when the description or a file
# it references changes, and not otherwise.
set(rebuild_source ${WORK_DIR}/rebuild-source)
file(COPY ${CONSUMER_SOURCE_DIR}/ DESTINATION ${rebuild_source})
run_step(${CMAKE_COMMAND} -S ${rebuild_source} -B ${WORK_DIR}/rebuild
    -G ${CMAKE_GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
function(build_expecting generation why)
    run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/rebuild)
    string(FIND "${step_output}" "Generating the OpenAPI client" found)
    if(generation AND found EQUAL -1)
        message(FATAL_ERROR "The client was not generated again ${why}:\n${step_output}")
    elseif(NOT generation AND NOT found EQUAL -1)
        message(FATAL_ERROR "The client was generated again ${why}:\n${step_output}")
    endif()
endfunction()
build_expecting(TRUE "on the first build")
build_expecting(FALSE "with nothing changed")
# File times must move past the build's own.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
file(TOUCH ${rebuild_source}/models.cpp)
build_expecting(FALSE "after a change to another source")
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
file(TOUCH ${rebuild_source}/shared.yaml)
build_expecting(TRUE "after a change to a referenced file")
build_expecting(FALSE "after the referenced file was read")
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
file(TOUCH ${rebuild_source}/pets.yaml)
build_expecting(TRUE "after a change to the description")
message(STATUS "velmora_add_openapi_client generates again exactly when its inputs change")

# pkg-config.
find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
    message(FATAL_ERROR "pkg-config is needed for the packaging test")
endif()
file(GLOB_RECURSE pc_files ${STAGE_DIR}/*/velmora.pc)
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}:${QT_PREFIX_PATH}/lib/pkgconfig")
run_step(${PKG_CONFIG} --modversion velmora)
string(STRIP "${step_output}" version)
if(NOT version STREQUAL "0.1.0")
    message(FATAL_ERROR "pkg-config reports version '${version}'")
endif()
run_step(${PKG_CONFIG} --cflags --libs velmora)
string(STRIP "${step_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
file(MAKE_DIRECTORY ${WORK_DIR}/pkgconfig)
run_step(${CXX_COMPILER} -std=c++17 -fPIC ${CONSUMER_SOURCE_DIR}/main.cpp
    -o ${WORK_DIR}/pkgconfig/velmora_consumer ${flags}
    "-Wl,-rpath,${pc_dir}/.." "-Wl,-rpath,${QT_PREFIX_PATH}/lib")
run_step(${WORK_DIR}/pkgconfig/velmora_consumer)
message(STATUS "pkg-config consumer: ${step_output}")
