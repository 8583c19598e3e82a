# USB HID device layer tests. The pure rules run as they are; the device tests
# run under umockdev's preload against emulated devices (emuhid/).
include(GoogleTest)
find_package(PkgConfig REQUIRED)
pkg_check_modules(UMOCKDEV REQUIRED IMPORTED_TARGET umockdev-1.0)
find_program(UMOCKDEV_WRAPPER umockdev-wrapper REQUIRED)

# Launcher for every test process that holds an emulated-device testbed: the
# umockdev preload, AddressSanitizer told to accept the preload coming first,
# and ThreadSanitizer told to look only at instrumented code (GLib and umockdev
# synchronise in ways it cannot see, which would drown real reports). Use it as
# a test command prefix or as CROSSCOMPILING_EMULATOR; child processes inherit
# the environment.
set(EMUHID_TEST_LAUNCHER
    env
    "ASAN_OPTIONS=verify_asan_link_order=0"
    "TSAN_OPTIONS=ignore_noninstrumented_modules=1"
    ${UMOCKDEV_WRAPPER})

# Emulated USB HID devices, for these tests and the server tests.
add_library(zeph_emuhid STATIC
    ${CMAKE_CURRENT_LIST_DIR}/emuhid/EmuHid.cpp
    ${CMAKE_CURRENT_LIST_DIR}/emuhid/EmuHid.h
)
target_include_directories(zeph_emuhid PUBLIC ${CMAKE_CURRENT_LIST_DIR}/emuhid)
target_link_libraries(zeph_emuhid PUBLIC PkgConfig::UMOCKDEV)

add_executable(usb_rules_tests ${CMAKE_CURRENT_LIST_DIR}/usb_rules_test.cpp)
target_link_libraries(usb_rules_tests PRIVATE zeph_usbhid GTest::gtest_main)
gtest_discover_tests(usb_rules_tests TEST_PREFIX "usb.rules." DISCOVERY_TIMEOUT 30)

# The device tests need the preload in their own process (the test is the
# libusb user) and hand it on to the child processes they start.
add_executable(usb_device_tests ${CMAKE_CURRENT_LIST_DIR}/usb_device_test.cpp)
target_link_libraries(usb_device_tests PRIVATE zeph_usbhid zeph_emuhid GTest::gtest)
set_target_properties(usb_device_tests PROPERTIES CROSSCOMPILING_EMULATOR "${EMUHID_TEST_LAUNCHER}")
gtest_discover_tests(usb_device_tests TEST_PREFIX "usb.device." DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 60)
