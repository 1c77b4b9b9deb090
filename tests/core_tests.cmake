# The tests that need neither Qt nor a database, for the core-only build; in the
# Windows cross build they run under wine. The tests that open a database need a
# client library, and there is none for Windows on the build machines.
if(CMAKE_CROSSCOMPILING)
    # GoogleTest from Debian's sources, built with the cross compiler.
    set(PROJECT1_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${PROJECT1_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
    find_package(GTest REQUIRED)
endif()

set(PROJECT1_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})

function(add_core_test_suite name)
    set(sources ${ARGN})
    list(TRANSFORM sources PREPEND ${PROJECT1_TESTS_DIR}/)
    project1_platform_sources(sources)
    add_executable(${name} ${sources} ${PROJECT1_TESTS_DIR}/support/temp_dir.cpp)
    target_include_directories(${name} PRIVATE ${PROJECT1_TESTS_DIR})
    target_link_libraries(${name} PRIVATE command_line GTest::gtest GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
endfunction()

set(CORE_DATABASE_TESTS
    database/parameter_buffers_test.cpp
    database/named_parameters_test.cpp
    database/info_reply_test.cpp
    database/client_library_test.cpp
    database/credentials_windows_test.cpp)
if(NOT WIN32)
    list(APPEND CORE_DATABASE_TESTS database/credentials_test.cpp)
endif()
add_core_test_suite(core_database_tests ${CORE_DATABASE_TESTS})

add_core_test_suite(core_platform_tests
    platform/files_test.cpp
    platform/private_files_test.cpp
    platform/private_files_posix_test.cpp
    platform/sha256_test.cpp
    platform/stop_signals_test.cpp
    platform/stop_signals_posix_test.cpp
    platform/demangle_test.cpp)

add_core_test_suite(core_renumbering_tests
    renumbering/ini_reader_test.cpp
    renumbering/ini_text_encoding_test.cpp
    renumbering/run_journal_file_test.cpp
    renumbering/undo_file_test.cpp)

add_core_test_suite(core_command_line_tests command_line/arguments_test.cpp
    texts/program_texts_test.cpp)

# Libraries without the client library's entry points, and with only the required
# ones; beside the test program, where the system looks for them by name.
add_library(stand_in_client SHARED ${PROJECT1_TESTS_DIR}/support/stand_in/stand_in_client.c)
add_library(stand_in_required_client SHARED
    ${PROJECT1_TESTS_DIR}/support/stand_in/stand_in_required_client.c)
target_include_directories(stand_in_required_client PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_target_properties(stand_in_client stand_in_required_client PROPERTIES LINKER_LANGUAGE C
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set_target_properties(core_database_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(core_database_tests stand_in_client stand_in_required_client)
if(WIN32)
    # By name: the test program's folder is searched first.
    target_compile_definitions(core_database_tests PRIVATE
        STAND_IN_CLIENT_LIBRARY="$<TARGET_FILE_NAME:stand_in_client>"
        STAND_IN_REQUIRED_CLIENT_LIBRARY="$<TARGET_FILE_NAME:stand_in_required_client>")
else()
    target_compile_definitions(core_database_tests PRIVATE
        STAND_IN_CLIENT_LIBRARY="$<TARGET_FILE:stand_in_client>"
        STAND_IN_REQUIRED_CLIENT_LIBRARY="$<TARGET_FILE:stand_in_required_client>")
endif()
# No client library for Windows here: the one test that loads the real one cannot run.
if(WIN32)
    set_tests_properties(core_database_tests PROPERTIES
        ENVIRONMENT "GTEST_FILTER=-ClientLibrary.RealLibraryResolvesEveryEntryPoint")
endif()

# The command line program: it starts, and without a client library it says so with
# the install message, naming the last file name tried.
add_test(NAME core_command_line_version COMMAND Project1 --version)
set_tests_properties(core_command_line_version PROPERTIES PASS_REGULAR_EXPRESSION "^Project1 ")
# Only where no client library can be loaded: the Windows cross build.
if(CMAKE_CROSSCOMPILING AND WIN32)
    add_test(NAME core_command_line_without_client_library
        COMMAND Project1 --check --patients nowhere/patients.gdb --config nowhere/config.gdb)
    set_tests_properties(core_command_line_without_client_library PROPERTIES
        PASS_REGULAR_EXPRESSION "InterBase library gds32\\.dll not found in the path")
endif()

# The Win32 window under wine (tools/windows/window-test.sh, which needs a display):
# the program beside a client library that refuses every attach and the delivered
# credentials, and alone; apart from the test programs, which must find no client
# library.
if(WIN32)
    set(WINDOW_TEST_FOLDER ${CMAKE_BINARY_DIR}/window-test)
    file(COPY ${PROJECT_SOURCE_DIR}/config/Project1.credentials
         DESTINATION ${WINDOW_TEST_FOLDER}/with-client FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
    file(MAKE_DIRECTORY ${WINDOW_TEST_FOLDER}/without-client)
    add_library(refusing_client SHARED ${PROJECT1_TESTS_DIR}/window_win32/refusing_client.c)
    target_include_directories(refusing_client PRIVATE ${PROJECT_SOURCE_DIR}/src
        ${PROJECT1_TESTS_DIR})
    set_target_properties(refusing_client PROPERTIES LINKER_LANGUAGE C PREFIX "" OUTPUT_NAME
        fbclient RUNTIME_OUTPUT_DIRECTORY ${WINDOW_TEST_FOLDER}/with-client)
    add_executable(window_win32_tests ${PROJECT1_TESTS_DIR}/window_win32/window_test.cpp
        ${PROJECT1_TESTS_DIR}/window_win32/boxes_test.cpp)
    target_link_libraries(window_win32_tests PRIVATE window_win32 GTest::gtest user32)
    set_target_properties(window_win32_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY
        ${CMAKE_BINARY_DIR})
    add_dependencies(window_win32_tests refusing_client)
    add_custom_command(TARGET window_win32_tests POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Project1> ${WINDOW_TEST_FOLDER}/with-client
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Project1>
            ${WINDOW_TEST_FOLDER}/without-client)
endif()
