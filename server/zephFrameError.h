/*
 * Frame error codes: the one-byte codes carried by error frames (type 3) and
 * the common result vocabulary of the frame server. Lower layers return their
 * own small result codes, which are mapped onto these.
 */
#ifndef ZEPH_FRAME_ERROR_H
#define ZEPH_FRAME_ERROR_H

enum ZephFrameErrorCode {
    ZEPH_ERROR_NONE = 0,                    /* "No error" */
    ZEPH_ERROR_RUNTIME = 1,                 /* "Runtime error" */
    ZEPH_ERROR_PARAMETER = 2,               /* "Parameter error" */
    ZEPH_ERROR_IO = 3,                      /* "IO error" */
    ZEPH_ERROR_INVALID_STATUS = 4,          /* "Invalid status error" */
    ZEPH_ERROR_MUTEX_TIMEOUT = 5,           /* "Waiting for mutex timeout error" */
    ZEPH_ERROR_BUFFER_OVERFLOW = 6,         /* "Buffer overflow error" */
    ZEPH_ERROR_NACK_FRAME = 7,              /* "Nack frame error" */
    ZEPH_ERROR_GENERAL = 8,                 /* "General error" */
    ZEPH_ERROR_START_SERVER = 9,            /* "Start server process error" */
    ZEPH_ERROR_PARAMETER_SIZE = 10,         /* "Size of parameter error" */
    ZEPH_ERROR_RESPONSE_TIMEOUT = 11,       /* "Waiting for response timeout" */
    ZEPH_ERROR_OPEN_PIPE = 12,              /* "Open OS pipe error" */
    ZEPH_ERROR_CREATE_PIPE = 13,            /* "Create OS pipe error" */
    ZEPH_ERROR_CONNECT_PIPE = 14,           /* "Connect OS pipe error" */
    ZEPH_ERROR_CONNECT_PIPE_TIMEOUT = 15,   /* "Connect OS pipe timeout error" */
    ZEPH_ERROR_WRITE_PIPE = 16,             /* "Write OS pipe error" */
    ZEPH_ERROR_WRITE_PIPE_TIMEOUT = 17,     /* "Write OS pipe timeout error" */
    ZEPH_ERROR_READ_PIPE = 18,              /* "Read OS pipe error" */
    ZEPH_ERROR_READ_PIPE_TIMEOUT = 19,      /* "Read OS pipe timeout error" */
    ZEPH_ERROR_PIPE_BROKEN = 20,            /* "OS pipe broken" */
    ZEPH_ERROR_OPEN_HID = 21,               /* "Open HID device error" */
    ZEPH_ERROR_HID_REPORT_SIZES = 22,       /* "Read HID report sizes error" */
    ZEPH_ERROR_HID_FEATURE_REPORT = 23,     /* "Invalid HID feature report" */
    ZEPH_ERROR_WRITE_HID = 24,              /* "Write HID report error" */
    ZEPH_ERROR_READ_HID = 25,               /* "Read HID report error" */
    ZEPH_ERROR_HEADER_FORMAT = 26,          /* "HID ZephFrame header format invalid" */
    ZEPH_ERROR_HEADER_CRC = 27,             /* "HID ZephFrame header crc invalid" */
    ZEPH_ERROR_PAYLOAD_CRC = 28             /* "HID ZephFrame payload crc invalid" */
};

#define ZEPH_ERROR_CODE_COUNT 29

/* Text of each code, indexed by the code. */
extern const char *const errorNames[ZEPH_ERROR_CODE_COUNT];

/* Maps a pipe channel result (see zephPipeComm.h) to a frame error code:
 * 0->0, 1->1, 2->18, 3->16, 4->13, 5->14, 6->15, 7->20, 8->12; anything
 * else (including negative values) -> 8. */
int mapZephPipeError(int pipeResult);

/* Text of a frame error code, or NULL when the code is not in 0..28. */
const char *zephFrameErrorToString(int code);

#endif
