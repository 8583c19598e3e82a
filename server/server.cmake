# HID channel and the frame server program.
add_library(zeph_server STATIC
    ${CMAKE_CURRENT_LIST_DIR}/zephHIDComm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zephHIDComm.h
    ${CMAKE_CURRENT_LIST_DIR}/zephFrameServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zephFrameServer.h
)
target_include_directories(zeph_server PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zeph_server PUBLIC zeph_usbhid zephframe_core)

add_executable(zephFrameServer ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(zephFrameServer PRIVATE zeph_server)
