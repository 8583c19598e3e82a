/*
 * HID communication channel: ZephFrames as a byte stream in fixed-size HID
 * reports.
 *
 * Report stream, both directions: frames follow each other from byte 0 of a
 * report up to the report size, without report id. Every frame starts in a
 * new report; the last report of a frame is padded with zeros.
 *
 * Feature report, read once when the channel is constructed:
 *   byte 0  device byte (kept in deviceInfo, not interpreted)
 *   byte 1  number of client contexts the device serves (above 7 counts as 7)
 *   byte 2  CRC-8 over bytes 0 and 1, initial value 0
 *   rest    ignored
 * A feature report of all 0xFF bytes written by the server tells the device
 * to drop the frame it has partly received.
 *
 * The HID output section (outputLock) serialises all output: a client's
 * framer holds it from the start byte of a frame until the frame is written
 * or abandoned (even across several socket reads); the reader thread takes it
 * for each frame it writes with writeBufferHIDCommChannel. It has no timeout.
 */
#ifndef ZEPH_HID_COMM_H
#define ZEPH_HID_COMM_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "osPosix.h"
#include "zephFrame.h"
#include "zephFrameServerLogger.h"

/* Channel results. */
enum HIDCommResult {
    HID_COMM_SUCCESS = 0,
    HID_COMM_OPEN_FAILED = 1,          /* device cannot be opened */
    HID_COMM_REPORT_SIZES_FAILED = 2,  /* report sizes unreadable (or an input/output size of 0) */
    HID_COMM_FEATURE_INVALID = 3,      /* feature report too short or its CRC wrong */
    HID_COMM_RUNTIME_FAILED = 4,       /* null channel, no memory, or a transfer refused outright */
    HID_COMM_WRITE_FAILED = 5          /* an output report could not be sent */
};

#define HID_COMM_MAX_CONTEXTS 7

typedef struct HIDCommChannel {
    uint8_t featureSize;
    uint8_t outputSize;
    uint8_t inputSize;
    uint8_t *feature;            /* featureSize bytes */
    uint8_t *output;             /* outputSize bytes: the report being filled */
    uint8_t *input;              /* inputSize bytes: the last input report */
    uint8_t outputPosition;      /* bytes in the partly filled output report */
    OS_Mutex outputLock;         /* the HID output section */
    uint8_t deviceInfo;          /* feature byte 0 */
    uint8_t numContexts;         /* feature byte 1, at most 7 */
    bool deviceOpen;
    /* Frame log for the frames the framers write (may be null); set by the
     * owner after construction. */
    FrameServerLogger *frameLogger;
} HIDCommChannel;

/* Opens the device named by `resource` ("VID_PID_SERIAL", decimal ids),
 * learns the report sizes and reads the feature report. On any result the
 * channel must be destructed afterwards. */
int constructHIDCommChannel(HIDCommChannel *channel, const char *resource);
/* Closes the device and releases the buffers; harmless on a channel that was
 * zeroed or only partly constructed. */
void destructHIDCommChannel(HIDCommChannel *channel);

/* Checks a feature report of `size` bytes: HID_COMM_SUCCESS with the device
 * byte and the number of contexts (capped at 7), or HID_COMM_FEATURE_INVALID
 * when it has 2 bytes or fewer or byte 2 is not the CRC-8 of bytes 0 and 1. */
int checkHIDFeatureReport(const uint8_t *feature, size_t size, uint8_t *deviceInfo,
                          uint8_t *numContexts);

/* Writes one or more complete frames under the output section, starting in a
 * new report; the last report is zero-padded. On a failing report the stream
 * is cleared (all-0xFF feature report) and HID_COMM_RUNTIME_FAILED or
 * HID_COMM_WRITE_FAILED is answered. */
int writeBufferHIDCommChannel(HIDCommChannel *channel, const uint8_t *bytes, size_t count);

/* Take and release the output section. */
void enterAtomarHIDCommChannelStream(HIDCommChannel *channel);
void leaveAtomarHIDCommChannelStream(HIDCommChannel *channel);

/* Under the section: append one byte (a full report is sent at once), send a
 * partly filled report zero-padded, or drop the partly filled report and tell
 * the device with the all-0xFF feature report. */
int writeHIDCommChannelStreamStream(HIDCommChannel *channel, uint8_t byte);
int flushHIDCommChannelStream(HIDCommChannel *channel);
void clearHIDCommChannelStream(HIDCommChannel *channel);

/* ---- streaming client frames ---- */

enum ZephFramerResult {
    FRAMER_INPUT_USED_UP = 0,
    FRAMER_HID_WRITE_FAILED = 1,
    FRAMER_FRAME_WRITTEN = 2,
    FRAMER_HEADER_MALFORMED = 3
};

enum ZephFramerState {
    FRAMER_IDLE = 0,
    FRAMER_HEADER = 1,
    FRAMER_PAYLOAD = 2   /* payload and payload CRC */
};

typedef struct ZephFramer {
    uint8_t contextId;       /* the client's context bit, written into every header */
    int state;               /* ZephFramerState */
    uint32_t index;          /* header byte index, or bytes passed in FRAMER_PAYLOAD */
    uint32_t toPass;         /* payload length + 4 */
    uint8_t crc;             /* running CRC-8 of the header as sent */
    bool escapePending;      /* a client 0xFE waits for its byte */
    uint8_t header[ZEPH_FRAME_HEADER_SIZE]; /* the header as sent, escapes removed */
    HIDCommChannel *channel;
} ZephFramer;

/* Clears the framer and sets the client's context bit and the channel it
 * writes to; false for a null framer. */
bool initZephFramer(ZephFramer *framer, uint8_t contextId, HIDCommChannel *channel);

/*
 * Streams a client's bytes into output reports, byte by byte, rewriting the
 * header's context byte to the client's bit and its CRC to match (escapes of
 * those two fields are made anew; payload and payload CRC pass unchanged).
 * Bytes outside a frame are dropped. Returns at the first of:
 * FRAMER_INPUT_USED_UP, FRAMER_HID_WRITE_FAILED, FRAMER_FRAME_WRITTEN,
 * FRAMER_HEADER_MALFORMED (the seventh header byte is not 0xF1); call again
 * with the rest. The output section is taken at a frame's start byte and held
 * until any result but FRAMER_INPUT_USED_UP; after those the framer is idle
 * and the section released, and FRAMER_HID_WRITE_FAILED and
 * FRAMER_HEADER_MALFORMED have cleared the output stream first.
 */
int streamZephFrameToHIDReports(ZephFramer *framer, const uint8_t **cursor, size_t *remaining);

/* True while the framer is inside a frame (and so holds the output section). */
bool zephFramerInFrame(const ZephFramer *framer);

/* Gives up the frame in progress as a failed output report does: the
 * partly filled report is dropped, the device gets the all-0xFF feature
 * report, the framer goes idle and the output section is released. Does
 * nothing for an idle framer. */
void abandonZephFrame(ZephFramer *framer);

#endif
