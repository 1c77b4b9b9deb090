# The Windows installer, Project1-setup.exe, made with NSIS (Debian's nsis package)
# from the cross build's Project1.exe:
#   cmake --build build-windows --target installer
# Its script is packaging/windows/Project1.nsi; tools/windows-installer-test.sh
# installs and uninstalls it under wine.

find_program(PROJECT1_MAKENSIS makensis)
if(PROJECT1_MAKENSIS)
    set(PROJECT1_SETUP ${CMAKE_BINARY_DIR}/Project1-setup.exe)
    set(PROJECT1_INSTALLER_STAGE ${CMAKE_BINARY_DIR}/installer)
    set(PROJECT1_NSI ${PROJECT_SOURCE_DIR}/packaging/windows/Project1.nsi)
    set(PROJECT1_ICON ${PROJECT_SOURCE_DIR}/src/window/MAINICON.ico)
    set(PROJECT1_DELIVERED_CREDENTIALS ${PROJECT_SOURCE_DIR}/config/${PROJECT_NAME}.credentials)
    add_custom_command(OUTPUT ${PROJECT1_SETUP}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT1_INSTALLER_STAGE}
        # Without its debugging information the program is a sixteenth of the size.
        COMMAND ${CMAKE_STRIP} -o ${PROJECT1_INSTALLER_STAGE}/Project1.exe
            $<TARGET_FILE:Project1>
        COMMAND ${PROJECT1_MAKENSIS} -V2 -INPUTCHARSET UTF8
            -DVERSION=${PROJECT_VERSION}
            -DEXE=${PROJECT1_INSTALLER_STAGE}/Project1.exe
            -DICON=${PROJECT1_ICON}
            -DCREDENTIALS=${PROJECT1_DELIVERED_CREDENTIALS}
            -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
            -DOUTFILE=${PROJECT1_SETUP}
            ${PROJECT1_NSI}
        DEPENDS Project1 ${PROJECT1_NSI} ${PROJECT1_ICON} ${PROJECT1_DELIVERED_CREDENTIALS}
            ${PROJECT_SOURCE_DIR}/LICENSE
        COMMENT "Installer Project1-setup.exe"
        VERBATIM)
    add_custom_target(installer DEPENDS ${PROJECT1_SETUP})
else()
    message(STATUS "makensis not found (package nsis): no installer target")
endif()

# The installer test's helper: it reads the Start menu shortcut and closes the
# installed program's window, as the shell and the user would, and judges the
# installed setting as the program does.
if(PROJECT1_TESTS)
    add_executable(installer_probe ${PROJECT_SOURCE_DIR}/tests/windows/installer_probe.cpp)
    target_link_libraries(installer_probe PRIVATE platform ole32 uuid)
endif()
