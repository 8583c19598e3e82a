# USB HID device layer on libusb 1.0: the general USB_HID_* functions and the
# server's device wrappers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)

add_library(zeph_usbhid STATIC
    ${CMAKE_CURRENT_LIST_DIR}/libUSB_HID.cpp
    ${CMAKE_CURRENT_LIST_DIR}/libUSB_HID.h
    ${CMAKE_CURRENT_LIST_DIR}/libUSBDriver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/libUSBDriver.h
)
target_include_directories(zeph_usbhid PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zeph_usbhid PUBLIC PkgConfig::LIBUSB)
find_package(Threads REQUIRED)
target_link_libraries(zeph_usbhid PUBLIC Threads::Threads)
