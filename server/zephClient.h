/*
 * Client side of the frame server protocol: connect to the server of a name
 * suffix (optionally starting it), send frames, receive and decode frames.
 * Used by the zephclient tool and by tests that need a client.
 *
 * Results are frame error codes (ZephFrameErrorCode, zephFrameError.h):
 *   ZEPH_ERROR_NONE                 success
 *   ZEPH_ERROR_RUNTIME              the channel could not be set up (e.g. the
 *                                   private directory is refused)
 *   ZEPH_ERROR_PARAMETER            null pointer, payload too long, bad frame text
 *   ZEPH_ERROR_START_SERVER         the server program could not be started
 *   ZEPH_ERROR_RESPONSE_TIMEOUT     no frame within the timeout
 *   ZEPH_ERROR_OPEN_PIPE            no server answers
 *   ZEPH_ERROR_WRITE_PIPE           sending failed
 *   ZEPH_ERROR_READ_PIPE            reading failed
 *   ZEPH_ERROR_PIPE_BROKEN          the server closed the connection
 *   ZEPH_ERROR_HEADER_FORMAT, ZEPH_ERROR_HEADER_CRC, ZEPH_ERROR_PAYLOAD_CRC
 *                                   a malformed frame arrived; the bytes of
 *                                   that frame are dropped and the next call
 *                                   goes on with the data after it
 */
#ifndef ZEPH_CLIENT_H
#define ZEPH_CLIENT_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "zephFrame.h"
#include "zephPipeComm.h"

#define ZEPH_CLIENT_FRAME_CAPACITY 65535u

typedef struct ZephServerStart {
    const char *resource;      /* device resource "VID_PID_SERIAL" (required) */
    const char *program;       /* server program; NULL: zephFrameServer beside this
                                  program, else from PATH */
    const char *frameLog;      /* server's third argument; NULL: "NULL" */
    const char *serverLog;     /* server's fourth argument; NULL: "NULL" */
} ZephServerStart;

typedef struct ZephReceivedFrame {
    const uint8_t *bytes;      /* the frame as received (escapes included) */
    size_t size;
    uint8_t context;
    uint8_t option;
    uint8_t type;
    uint16_t length;           /* payload length */
    const uint8_t *payload;    /* length bytes */
} ZephReceivedFrame;

typedef struct ZephClient {
    PipeCommChannel channel;
    bool constructed;
    bool connected;
    ZephFrameParser parser;
    size_t pendingOffset;      /* unparsed bytes in channel.readBuffer */
    size_t pendingCount;
    uint8_t frame[ZEPH_CLIENT_FRAME_CAPACITY];
} ZephClient;

/* Connects to the server of `suffix`. With `start`, a server is started first
 * when none listens on the suffix (see zephClientStartServer). Answers
 * ZEPH_ERROR_NONE, _RUNTIME, _PARAMETER, _START_SERVER or _OPEN_PIPE. On
 * failure the client is left closed. */
int zephClientConnect(ZephClient *client, const char *suffix, const ZephServerStart *start);

/* Starts `program RESOURCE SUFFIX FRAMELOG SERVERLOG` detached from the caller
 * (own session, standard streams on /dev/null): ZEPH_ERROR_NONE, _PARAMETER or
 * _START_SERVER. */
int zephClientStartServer(const ZephServerStart *start, const char *suffix);

/* Sends bytes as they are: ZEPH_ERROR_NONE, _PARAMETER or _WRITE_PIPE. */
int zephClientSendRaw(ZephClient *client, const uint8_t *data, size_t length);

/* Builds and sends one frame: ZEPH_ERROR_NONE, _PARAMETER or _WRITE_PIPE. */
int zephClientSendFrame(ZephClient *client, uint8_t context, uint8_t optionType,
                        const uint8_t *payload, uint16_t length);

/* Waits up to timeoutMs (negative: no limit) for the next complete frame:
 * ZEPH_ERROR_NONE with *frame filled (valid until the next receive),
 * _RESPONSE_TIMEOUT, _READ_PIPE, _PIPE_BROKEN, or one of the three malformed
 * frame codes. */
int zephClientReceive(ZephClient *client, ZephReceivedFrame *frame, int timeoutMs);

/* True when received bytes wait to be parsed (poll() on zephClientPollFd()
 * would not show them). */
bool zephClientHasPending(const ZephClient *client);

/* Socket to poll() for readability in a single-threaded caller, -1 when not
 * connected. */
int zephClientPollFd(const ZephClient *client);

/* Closes the connection and releases the channel. */
void zephClientClose(ZephClient *client);

/*
 * Turns a frame text into bytes:
 *   raw hex bytes, separated by blanks or ':' or not at all ("F0 00 00 01 01 BD F1"), or
 *   "CONTEXT,TYPE[,PAYLOAD]": context byte and option/type byte as numbers
 *   (decimal, or hexadecimal with 0x) and the payload in hex; the header and
 *   both checksums are added.
 * False (with a reason in `error`) for malformed text or when `out` is too small.
 */
bool zephParseFrameText(const char *text, uint8_t *out, size_t size, size_t *length,
                        char *error, size_t errorSize);

/*
 * One line describing a received frame, without line end:
 *   "F0 03 00 01 04 DE F1 61 62 63 C2 41 24 35  context=0x01 type=4 length=3"
 * with " option=N" after the type when the option is not 0, the type name for
 * control frames ("type=1(ACK)"), and for an error frame the code and its
 * text (' error=26 "HID ZephFrame header format invalid"').
 * Returns the length of the full line (as snprintf does).
 */
size_t zephFormatFrameLine(char *out, size_t size, const ZephReceivedFrame *frame);

#endif
