# Install rules and the Debian package (cmake --build build --target package).
#
# The installed program reads nothing from its own folder and writes nothing there:
# the credentials come from the user's configuration folder, journals and reports go
# to the user's data folder, the temporary list to a private temporary folder.

include(GNUInstallDirs)

# The menu icon, drawn from the window's own icon resource.
set(PROJECT1_ICON_SIZE 32)
add_executable(ico_to_png packaging/ico_to_png.cpp)
target_link_libraries(ico_to_png PRIVATE Qt6::Gui)
set(PROJECT1_ICON_PNG ${CMAKE_BINARY_DIR}/packaging/project1.png)
add_custom_command(OUTPUT ${PROJECT1_ICON_PNG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ico_to_png ${PROJECT_SOURCE_DIR}/src/window/MAINICON.ico ${PROJECT1_ICON_SIZE}
        ${PROJECT1_ICON_PNG}
    DEPENDS ico_to_png ${PROJECT_SOURCE_DIR}/src/window/MAINICON.ico
    COMMENT "Menu icon from MAINICON.ico")

set(PROJECT1_PACKAGE_NAME project1)
# The package's Maintainer field and the signature of its changelog. The default is a
# placeholder in a reserved mail domain: whoever builds the package for the practices
# sets the address that answers their mail.
set(PROJECT1_MAINTAINER "Project1 maintainers <project1@example.org>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")
if(NOT PROJECT1_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
    # The bad value leaves the cache, so that the next configure without it builds
    # with the default again instead of failing the same way.
    set(rejected "${PROJECT1_MAINTAINER}")
    unset(PROJECT1_MAINTAINER CACHE)
    message(FATAL_ERROR "PROJECT1_MAINTAINER must read \"Name <address>\", with a "
        "full mail domain, for example \"Studio Rossi <it@studiorossi.it>\"; "
        "not: ${rejected}. Leave it out for the default.")
endif()

# Debian keeps manual pages and changelogs compressed; -n leaves the time out, so
# builds repeat.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
function(project1_compressed input output comment)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND ${GZIP_EXECUTABLE} -9n -c ${input} > ${output}
        DEPENDS ${input}
        COMMENT ${comment})
endfunction()
set(PROJECT1_MAN_PAGE ${CMAKE_BINARY_DIR}/packaging/Project1.1.gz)
project1_compressed(${PROJECT_SOURCE_DIR}/packaging/Project1.1 ${PROJECT1_MAN_PAGE}
    "Compressed manual page")

# The changelog's latest entry is the package's version: a new version needs its
# entry first.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in PROJECT1_CHANGELOG_TOP
    LIMIT_COUNT 1)
string(FIND "${PROJECT1_CHANGELOG_TOP}" "${PROJECT1_PACKAGE_NAME} (${PROJECT_VERSION}) "
    PROJECT1_CHANGELOG_VERSION_AT)
if(NOT PROJECT1_CHANGELOG_VERSION_AT EQUAL 0)
    message(FATAL_ERROR "packaging/changelog.in begins with \"${PROJECT1_CHANGELOG_TOP}\": "
        "add an entry for version ${PROJECT_VERSION} on top")
endif()
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(PROJECT1_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
project1_compressed(${CMAKE_BINARY_DIR}/packaging/changelog ${PROJECT1_CHANGELOG}
    "Compressed changelog")
add_custom_target(packaging_files ALL
    DEPENDS ${PROJECT1_ICON_PNG} ${PROJECT1_MAN_PAGE} ${PROJECT1_CHANGELOG})

install(TARGETS Project1 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/project1.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT1_ICON_PNG}
    DESTINATION
        ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${PROJECT1_ICON_SIZE}x${PROJECT1_ICON_SIZE}/apps)
install(FILES ${PROJECT1_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Debian's documentation folder bears the package's name (GNUInstallDirs' DOCDIR
# would be the project's, Project1).
install(FILES packaging/copyright ${PROJECT1_CHANGELOG}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT1_PACKAGE_NAME})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME ${PROJECT1_PACKAGE_NAME})
# Not beside the executable: there a file of root's would be refused, and one that
# everybody can read would give the password away.
get_filename_component(PROJECT1_CREDENTIALS_TEMPLATE_DIR ${PROJECT1_CREDENTIALS_TEMPLATE}
    DIRECTORY)
install(FILES config/${PROJECT_NAME}.credentials
    DESTINATION ${PROJECT1_CREDENTIALS_TEMPLATE_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT1_PACKAGE_NAME})
if(PROJECT_VERSION)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
else()
    set(CPACK_PACKAGE_VERSION 1.0.0)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VENDOR "Project1")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "renumbers patients' personal codes and carries them into the appointments")
set(CPACK_PACKAGE_DESCRIPTION
    "FIX CODICE PERSONALE gives every patient of a medical practice's Firebird or\n\
InterBase patients database a new personal code, numbered from 1, and carries\n\
each change into the appointment tables of the configuration database, so that\n\
no appointment loses its patient.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PROJECT1_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The linked libraries (Qt, the C++ runtime) come from dpkg-shlibdeps; the client
# library is loaded at run time, so it is named here. Local database files open on
# the embedded engine; a server needs only the client.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-server-core, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
