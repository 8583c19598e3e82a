# Frame format, checksums, error texts and result mappings, local socket
# channel, logging and the operating-system wrappers: the core shared by the
# frame server and its clients. The result mappings name libusb's error codes,
# so the core sees libusb's header (it does not link libusb).
add_library(zephframe_core STATIC
    ${CMAKE_CURRENT_LIST_DIR}/crc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zephFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zephFrameError.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zephPipeComm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zephFrameServerLogger.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DebugDll.cpp
    ${CMAKE_CURRENT_LIST_DIR}/osPosix.cpp
)
target_include_directories(zephframe_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(zephframe_core PRIVATE ${LIBUSB_INCLUDE_DIRS})
target_link_libraries(zephframe_core PUBLIC Threads::Threads)

# Client API (connect, send, receive) and the zephclient tool built on it.
add_library(zephclient_api STATIC ${CMAKE_CURRENT_LIST_DIR}/zephClient.cpp)
target_include_directories(zephclient_api PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zephclient_api PUBLIC zephframe_core)

add_executable(zephclient ${CMAKE_CURRENT_LIST_DIR}/zephclient_main.cpp)
target_link_libraries(zephclient PRIVATE zephclient_api)
