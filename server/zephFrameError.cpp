#include "zephFrameError.h"

const char *const errorNames[ZEPH_ERROR_CODE_COUNT] = {
    "No error",
    "Runtime error",
    "Parameter error",
    "IO error",
    "Invalid status error",
    "Waiting for mutex timeout error",
    "Buffer overflow error",
    "Nack frame error",
    "General error",
    "Start server process error",
    "Size of parameter error",
    "Waiting for response timeout",
    "Open OS pipe error",
    "Create OS pipe error",
    "Connect OS pipe error",
    "Connect OS pipe timeout error",
    "Write OS pipe error",
    "Write OS pipe timeout error",
    "Read OS pipe error",
    "Read OS pipe timeout error",
    "OS pipe broken",
    "Open HID device error",
    "Read HID report sizes error",
    "Invalid HID feature report",
    "Write HID report error",
    "Read HID report error",
    "HID ZephFrame header format invalid",
    "HID ZephFrame header crc invalid",
    "HID ZephFrame payload crc invalid",
};

int mapZephPipeError(int pipeResult)
{
    static const int map[] = {
        ZEPH_ERROR_NONE,                 /* 0 success */
        ZEPH_ERROR_RUNTIME,              /* 1 construction failed */
        ZEPH_ERROR_READ_PIPE,            /* 2 read failed */
        ZEPH_ERROR_WRITE_PIPE,           /* 3 write failed */
        ZEPH_ERROR_CREATE_PIPE,          /* 4 instance not created */
        ZEPH_ERROR_CONNECT_PIPE,         /* 5 connect failed */
        ZEPH_ERROR_CONNECT_PIPE_TIMEOUT, /* 6 no client in time */
        ZEPH_ERROR_PIPE_BROKEN,          /* 7 broken */
        ZEPH_ERROR_OPEN_PIPE,            /* 8 not opened */
    };
    if (pipeResult < 0 || pipeResult >= (int)(sizeof map / sizeof map[0]))
        return ZEPH_ERROR_GENERAL;
    return map[pipeResult];
}

const char *zephFrameErrorToString(int code)
{
    if (code < 0 || code >= ZEPH_ERROR_CODE_COUNT)
        return nullptr;
    return errorNames[code];
}
