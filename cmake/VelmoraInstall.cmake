# Installs the library, its headers, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

set(VELMORA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Velmora)

install(TARGETS Velmora
    EXPORT VelmoraTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    FRAMEWORK DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(NOT APPLE)
    install(FILES ${installed_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Velmora)
endif()

install(EXPORT VelmoraTargets
    NAMESPACE Velmora::
    DESTINATION ${VELMORA_CMAKE_DIR})

configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/VelmoraConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VelmoraConfig.cmake
    INSTALL_DESTINATION ${VELMORA_CMAKE_DIR})
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/VelmoraConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/VelmoraConfig.cmake
    ${PROJECT_BINARY_DIR}/VelmoraConfigVersion.cmake
    ${PROJECT_SOURCE_DIR}/cmake/VelmoraOpenApiClient.cmake
    DESTINATION ${VELMORA_CMAKE_DIR})

# pkg-config: paths relative to the prefix, so a staged install works too.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(VELMORA_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
    set(VELMORA_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(VELMORA_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
    set(VELMORA_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
file(RELATIVE_PATH VELMORA_PC_PREFIX_FROM_PCFILEDIR
    "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
string(REGEX REPLACE "/$" "" VELMORA_PC_PREFIX_FROM_PCFILEDIR "${VELMORA_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/velmora.pc.in ${PROJECT_BINARY_DIR}/velmora.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/velmora.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
