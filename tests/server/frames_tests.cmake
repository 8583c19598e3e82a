# Tests of the frame core: format and parser, logs, socket channel, client
# API and tool, and a bounded libFuzzer run of the parser.
include(GoogleTest)

add_executable(zephframe_tests
    ${CMAKE_CURRENT_LIST_DIR}/test_zephFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_zephFrameServerLogger.cpp
)
target_link_libraries(zephframe_tests PRIVATE zephframe_core GTest::gtest_main)
gtest_discover_tests(zephframe_tests DISCOVERY_TIMEOUT 60)
