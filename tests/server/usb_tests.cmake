# USB HID device layer tests. The pure rules run as they are; the device tests
# run under umockdev's preload against emulated devices (emuhid/).
include(GoogleTest)
find_package(PkgConfig REQUIRED)
pkg_check_modules(UMOCKDEV REQUIRED IMPORTED_TARGET umockdev-1.0)
find_program(UMOCKDEV_WRAPPER umockdev-wrapper REQUIRED)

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
set_target_properties(usb_device_tests PROPERTIES CROSSCOMPILING_EMULATOR ${UMOCKDEV_WRAPPER})
gtest_discover_tests(usb_device_tests TEST_PREFIX "usb.device." DISCOVERY_TIMEOUT 30
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=verify_asan_link_order=0;TSAN_OPTIONS=halt_on_error=1"
               TIMEOUT 60)
