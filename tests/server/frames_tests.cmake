# Tests of the frame core: format and parser, logs, socket channel, client
# API and tool, and a bounded libFuzzer run of the parser.
include(GoogleTest)

add_executable(zephframe_tests
    ${CMAKE_CURRENT_LIST_DIR}/test_zephFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_zephFrameServerLogger.cpp
)
target_link_libraries(zephframe_tests PRIVATE zephframe_core GTest::gtest_main)
gtest_discover_tests(zephframe_tests DISCOVERY_TIMEOUT 60)

# Socket channel, client API and client tool.
add_library(zeph_echo_server STATIC ${CMAKE_CURRENT_LIST_DIR}/zephEchoServer.cpp)
target_link_libraries(zeph_echo_server PUBLIC zephframe_core)
target_include_directories(zeph_echo_server PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_executable(zeph_fake_server ${CMAKE_CURRENT_LIST_DIR}/zeph_fake_server.cpp)
target_link_libraries(zeph_fake_server PRIVATE zeph_echo_server)

add_executable(zephpipe_tests
    ${CMAKE_CURRENT_LIST_DIR}/test_zephPipeComm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_zephClient.cpp
)
target_link_libraries(zephpipe_tests PRIVATE zephclient_api zeph_echo_server GTest::gtest_main)
target_compile_definitions(zephpipe_tests PRIVATE
    ZEPHCLIENT_PATH="$<TARGET_FILE:zephclient>"
    FAKE_SERVER_PATH="$<TARGET_FILE:zeph_fake_server>")
add_dependencies(zephpipe_tests zephclient zeph_fake_server)
gtest_discover_tests(zephpipe_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)

# libFuzzer run of the frame parser. The fuzzer needs clang; the rest of the
# build may use another compiler, so clang++ is called directly.
set(ZEPH_FRAME_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../../server)
set(ZEPH_FUZZER ${CMAKE_CURRENT_BINARY_DIR}/fuzz_parseZephFrame)
set(ZEPH_FUZZ_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/fuzz_parseZephFrame_corpus)
find_program(ZEPH_CLANGXX NAMES clang++ clang++-14)
if(ZEPH_CLANGXX)
    add_custom_command(
        OUTPUT ${ZEPH_FUZZER}
        COMMAND ${ZEPH_CLANGXX} -std=c++17 -g -O1 -Wall -Wextra
                -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                -I${ZEPH_FRAME_SOURCE_DIR}
                ${CMAKE_CURRENT_LIST_DIR}/fuzz_parseZephFrame.cpp
                ${ZEPH_FRAME_SOURCE_DIR}/zephFrame.cpp
                ${ZEPH_FRAME_SOURCE_DIR}/crc.cpp
                -o ${ZEPH_FUZZER}
        DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_parseZephFrame.cpp
                ${ZEPH_FRAME_SOURCE_DIR}/zephFrame.cpp ${ZEPH_FRAME_SOURCE_DIR}/zephFrame.h
                ${ZEPH_FRAME_SOURCE_DIR}/crc.cpp ${ZEPH_FRAME_SOURCE_DIR}/crc.h
        COMMENT "Building the libFuzzer target for parseZephFrame"
        VERBATIM)
    add_custom_target(zephframe_fuzzer ALL DEPENDS ${ZEPH_FUZZER})
    file(MAKE_DIRECTORY ${ZEPH_FUZZ_CORPUS})
    # A short run over the corpus kept in the repository (scripts/fuzz.sh runs
    # for minutes and adds what it finds); new inputs go to the corpus in the
    # build tree, the repository's stays untouched.
    add_test(NAME zephframe_fuzz_parseZephFrame
             COMMAND ${ZEPH_FUZZER} -max_total_time=5 -seed=1 -timeout=10 -rss_limit_mb=2048
                     -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/fuzz_parseZephFrame-
                     -print_final_stats=1 ${ZEPH_FUZZ_CORPUS}
                     ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/parseZephFrame)
    set_tests_properties(zephframe_fuzz_parseZephFrame PROPERTIES
        TIMEOUT 120
        FAIL_REGULAR_EXPRESSION "ERROR: AddressSanitizer;ERROR: libFuzzer;runtime error:;==ERROR")
else()
    message(WARNING "clang++ not found: the parseZephFrame fuzz test will fail (run scripts/install-deps.sh)")
    add_test(NAME zephframe_fuzz_parseZephFrame
             COMMAND sh -c "echo 'clang++ with libFuzzer is needed for this test' >&2; exit 1")
endif()
