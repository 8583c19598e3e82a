/*
 * Translates result codes between the layers of the server and turns the final code into text. The
 * mappings are pure switches with no shared state, so any thread may call them. They can be
 * chained: a LIBUSB_ERROR_TIMEOUT passed through mapHID_Error, mapHIDReportResult and
 * mapHIDCommError ends as ZEPH_ERROR_WRITE_HID (24), whose text zephFrameErrorToString returns.
 */
#include "zephFrameError.h"

#include <libusb.h>

#include "libUSBDriver.h"
#include "libUSB_HID.h"
#include "zephHIDComm.h"
#include "zephPipeComm.h"

// The position of a string is its code, so a new code needs its text at the same index and a
// larger ZEPH_ERROR_CODE_COUNT. A missing last entry still compiles and leaves a null pointer.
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

// Results stay within 0..28, so distributeFrame can narrow them to the one-byte code of an error
// frame.
int mapZephPipeError(int pipeResult)
{
    switch (pipeResult) {
    case PIPE_SUCCESS:
        return ZEPH_ERROR_NONE;
    case PIPE_CONSTRUCT_FAILED:
        return ZEPH_ERROR_RUNTIME;
    case PIPE_READ_FAILED:
        return ZEPH_ERROR_READ_PIPE;
    case PIPE_WRITE_FAILED:
        return ZEPH_ERROR_WRITE_PIPE;
    case PIPE_INSTANCE_NOT_CREATED:
        return ZEPH_ERROR_CREATE_PIPE;
    case PIPE_CONNECT_FAILED:
        return ZEPH_ERROR_CONNECT_PIPE;
    case PIPE_NO_CLIENT:
        return ZEPH_ERROR_CONNECT_PIPE_TIMEOUT;
    case PIPE_BROKEN:
        return ZEPH_ERROR_PIPE_BROKEN;
    case PIPE_NOT_OPENED:
        return ZEPH_ERROR_OPEN_PIPE;
    case PIPE_WRITE_TIMEOUT:
        return ZEPH_ERROR_WRITE_PIPE_TIMEOUT;
    default:
        return ZEPH_ERROR_GENERAL;
    }
}

int mapHIDCommError(int hidCommResult)
{
    switch (hidCommResult) {
    case HID_COMM_SUCCESS:
        return ZEPH_ERROR_NONE;
    case HID_COMM_OPEN_FAILED:
        return ZEPH_ERROR_OPEN_HID;
    case HID_COMM_REPORT_SIZES_FAILED:
        return ZEPH_ERROR_HID_REPORT_SIZES;
    case HID_COMM_FEATURE_INVALID:
        return ZEPH_ERROR_HID_FEATURE_REPORT;
    case HID_COMM_RUNTIME_FAILED:
        return ZEPH_ERROR_RUNTIME;
    case HID_COMM_WRITE_FAILED:
        return ZEPH_ERROR_WRITE_HID;
    default:
        return ZEPH_ERROR_GENERAL;
    }
}

int mapHID_Error(int code)
{
    // Tested first because libusb calls may return a positive count on success: 64 gives
    // HID_RESULT_OK, and the count is lost.
    if (code >= LIBUSB_SUCCESS)
        return HID_RESULT_OK;
    switch (code) {
    // Kept apart from the failures because the reader thread simply polls again on a timeout,
    // while other failures stop the server.
    case LIBUSB_ERROR_TIMEOUT:
        return HID_RESULT_TIMEOUT;
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_ACCESS:
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
    case LIBUSB_ERROR_BUSY:
    case LIBUSB_ERROR_OVERFLOW:
    case LIBUSB_ERROR_PIPE:
    case LIBUSB_ERROR_INTERRUPTED:
    case LIBUSB_ERROR_NO_MEM:
    case LIBUSB_ERROR_OTHER:
        return HID_RESULT_TRANSFER_FAILED;
    case USB_HID_ERROR_NO_DEVICE:
        return HID_RESULT_NOT_FOUND;
    default:
        return HID_RESULT_FAILED;
    }
}

int mapHIDReportResult(int hidResult)
{
    switch (hidResult) {
    case HID_RESULT_OK:
        return HID_COMM_SUCCESS;
    case HID_RESULT_FAILED:
        return HID_COMM_RUNTIME_FAILED;
    // A timeout lands here too, so an output report that timed out counts as a failed write.
    default:
        return HID_COMM_WRITE_FAILED;
    }
}

const char *zephFrameErrorToString(int code)
{
    // Code 28 is the last with a text; 29 or -1 gives null, which requestServerStop replaces with
    // an empty string.
    if (code < 0 || code >= ZEPH_ERROR_CODE_COUNT)
        return nullptr;
    return errorNames[code];
}
