# USB HID device layer on libusb 1.0: the general USB_HID_* functions and the
# server's device wrappers. Its locks and result mapping come from the core.
add_library(zeph_usbhid STATIC
    ${CMAKE_CURRENT_LIST_DIR}/libUSB_HID.cpp
    ${CMAKE_CURRENT_LIST_DIR}/libUSB_HID.h
    ${CMAKE_CURRENT_LIST_DIR}/libUSBDriver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/libUSBDriver.h
)
target_include_directories(zeph_usbhid PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zeph_usbhid PUBLIC PkgConfig::LIBUSB zephframe_core)
