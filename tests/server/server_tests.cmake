# Frame server tests: rules without a device, the HID channel against an
# emulated frame-server device, and the zephFrameServer program end to end.
# Test names start with "server." (scripts/test-server-tsan.sh selects them).
include(GoogleTest)

# Emulated frame-server device on top of the emulated USB HID device.
add_library(zeph_emuzeph STATIC
    ${CMAKE_CURRENT_LIST_DIR}/emuzeph/ZephDevice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/emuzeph/ZephDevice.h
)
target_include_directories(zeph_emuzeph PUBLIC ${CMAKE_CURRENT_LIST_DIR}/emuzeph)
target_link_libraries(zeph_emuzeph PUBLIC zeph_emuhid zephframe_core zeph_usbhid)

add_executable(server_rules_tests ${CMAKE_CURRENT_LIST_DIR}/server_rules_test.cpp)
target_include_directories(server_rules_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(server_rules_tests PRIVATE zeph_server GTest::gtest_main)
gtest_discover_tests(server_rules_tests TEST_PREFIX "server.rules." DISCOVERY_TIMEOUT 30)

# The HID channel runs in the test process, which needs the preload.
add_executable(server_hid_tests ${CMAKE_CURRENT_LIST_DIR}/server_hid_test.cpp)
target_link_libraries(server_hid_tests PRIVATE zeph_server zeph_emuzeph GTest::gtest)
set_target_properties(server_hid_tests PROPERTIES CROSSCOMPILING_EMULATOR "${EMUHID_TEST_LAUNCHER}")
gtest_discover_tests(server_hid_tests TEST_PREFIX "server.hid." DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 60)

# End to end: the test process holds the emulated device and starts the real
# zephFrameServer as its child (which inherits the preload), and talks to it
# through the client API and real zephclient processes.
add_executable(server_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/server_e2e_test.cpp)
target_include_directories(server_e2e_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(server_e2e_tests PRIVATE zeph_emuzeph zephclient_api GTest::gtest)
target_compile_definitions(server_e2e_tests PRIVATE
    ZEPH_FRAME_SERVER_PATH="$<TARGET_FILE:zephFrameServer>"
    ZEPHCLIENT_PATH="$<TARGET_FILE:zephclient>")
add_dependencies(server_e2e_tests zephFrameServer zephclient)
set_target_properties(server_e2e_tests PROPERTIES CROSSCOMPILING_EMULATOR "${EMUHID_TEST_LAUNCHER}")
gtest_discover_tests(server_e2e_tests TEST_PREFIX "server.e2e." DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 90)

# Soak run: seven clients and the device sending at random for a while (see
# soak/zephSoak.cpp); the test command runs it for 20 s, scripts/soak-server.sh
# for as long as asked.
add_executable(zeph_soak ${CMAKE_CURRENT_LIST_DIR}/soak/zephSoak.cpp)
target_include_directories(zeph_soak PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zeph_soak PRIVATE zeph_emuzeph zephclient_api)
target_compile_definitions(zeph_soak PRIVATE ZEPH_FRAME_SERVER_PATH="$<TARGET_FILE:zephFrameServer>")
add_dependencies(zeph_soak zephFrameServer)
# Sanitizers keep growing bookkeeping of their own: there the run checks the
# frame counts and descriptors, and memory only loosely.
set(ZEPH_SOAK_RSS_SLACK_KB 1024)
if(VELMORA_TSAN OR VELMORA_ASAN)
    set(ZEPH_SOAK_RSS_SLACK_KB 131072)
endif()
add_test(NAME server.soak.short COMMAND ${EMUHID_TEST_LAUNCHER} $<TARGET_FILE:zeph_soak>
         --seconds 20 --rss-slack-kb ${ZEPH_SOAK_RSS_SLACK_KB} --quiet)
set_tests_properties(server.soak.short PROPERTIES TIMEOUT 120)
