/*
 * Frame error codes: the one-byte codes carried by error frames
 * (FRAME_TYPE_ERROR) and the common result vocabulary of the frame server.
 *
 * Every layer below has its own named results; this module holds every table
 * that maps one layer's results onto the next:
 *   device layer (LIBUSB_ERROR_*, UsbHidError) -> HIDResult    mapHID_Error
 *   HIDResult of a report transfer -> HIDCommResult            mapHIDReportResult
 *   HIDCommResult -> ZephFrameErrorCode                        mapHIDCommError
 *   PipeCommResult -> ZephFrameErrorCode                       mapZephPipeError
 * It only needs the result names of those layers, not their code.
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

/* PipeCommResult -> frame error code: PIPE_SUCCESS -> ZEPH_ERROR_NONE,
 * PIPE_CONSTRUCT_FAILED -> ZEPH_ERROR_RUNTIME, PIPE_READ_FAILED ->
 * ZEPH_ERROR_READ_PIPE, PIPE_WRITE_FAILED -> ZEPH_ERROR_WRITE_PIPE,
 * PIPE_INSTANCE_NOT_CREATED -> ZEPH_ERROR_CREATE_PIPE, PIPE_CONNECT_FAILED ->
 * ZEPH_ERROR_CONNECT_PIPE, PIPE_NO_CLIENT -> ZEPH_ERROR_CONNECT_PIPE_TIMEOUT,
 * PIPE_BROKEN -> ZEPH_ERROR_PIPE_BROKEN, PIPE_NOT_OPENED -> ZEPH_ERROR_OPEN_PIPE,
 * PIPE_WRITE_TIMEOUT -> ZEPH_ERROR_WRITE_PIPE_TIMEOUT; anything else (including negative values) -> ZEPH_ERROR_GENERAL. */
int mapZephPipeError(int pipeResult);

/* HIDCommResult -> frame error code: HID_COMM_SUCCESS -> ZEPH_ERROR_NONE,
 * HID_COMM_OPEN_FAILED -> ZEPH_ERROR_OPEN_HID, HID_COMM_REPORT_SIZES_FAILED ->
 * ZEPH_ERROR_HID_REPORT_SIZES, HID_COMM_FEATURE_INVALID ->
 * ZEPH_ERROR_HID_FEATURE_REPORT, HID_COMM_RUNTIME_FAILED -> ZEPH_ERROR_RUNTIME,
 * HID_COMM_WRITE_FAILED -> ZEPH_ERROR_WRITE_HID; anything else ->
 * ZEPH_ERROR_GENERAL. */
int mapHIDCommError(int hidCommResult);

/* Code of the USB HID device layer (a LIBUSB_ERROR_* code passed through, or
 * a UsbHidError) -> HIDResult: 0 or more -> HID_RESULT_OK;
 * LIBUSB_ERROR_TIMEOUT -> HID_RESULT_TIMEOUT; LIBUSB_ERROR_IO, _ACCESS,
 * _NO_DEVICE, _NOT_FOUND, _BUSY, _OVERFLOW, _PIPE, _INTERRUPTED, _NO_MEM and
 * _OTHER -> HID_RESULT_TRANSFER_FAILED; USB_HID_ERROR_NO_DEVICE ->
 * HID_RESULT_NOT_FOUND; anything else (LIBUSB_ERROR_INVALID_PARAM,
 * _NOT_SUPPORTED, the layer's other codes) -> HID_RESULT_FAILED. */
int mapHID_Error(int code);

/* HIDResult of a report transfer -> HIDCommResult: HID_RESULT_OK ->
 * HID_COMM_SUCCESS, HID_RESULT_FAILED -> HID_COMM_RUNTIME_FAILED, any other
 * failure (timeout, transfer failed, device gone) -> HID_COMM_WRITE_FAILED. */
int mapHIDReportResult(int hidResult);

/* Text of a frame error code, or NULL when the code is not in 0..28. */
const char *zephFrameErrorToString(int code);

#endif
