/*
 * The frame server's two logs.
 *
 * Server log: one line per event of the server's threads,
 *   "[t:<ms>]Context<<context>>: <message>"
 * where <ms> is the time since process start in milliseconds on a monotonic
 * clock. The line goes to the stream chosen with openZephServerLog() and is
 * flushed; without a stream it goes to standard output.
 *
 * Frame log: one line per frame crossing the device link, written through a
 * FrameServerLogger. All frame log functions do nothing when the logger has
 * no file.
 */
#ifndef ZEPH_FRAME_SERVER_LOGGER_H
#define ZEPH_FRAME_SERVER_LOGGER_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "osPosix.h"

/* Milliseconds since process start, on a monotonic clock. */
long zephProcessClockMs(void);

/*
 * Chooses the server log stream from the server's fourth argument:
 * "NULL"/"null" -> no stream (lines go to standard output), "stdout"/"STDOUT"
 * -> standard output, anything else -> a file path, created or truncated.
 * Returns false (and keeps lines on standard output) when the file cannot be
 * created or `choice` is null. A previously opened log file is closed first.
 */
bool openZephServerLog(const char *choice);
/* Closes the server log file (never standard output); lines go to standard
 * output afterwards. */
void closeZephServerLog(void);

/* Writes one server log line for `context` (printf-style message). One line
 * is written at a time, whole, and the stream is flushed. */
void logZephFrameServer(int context, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

#define FRAME_LOGGER_OUT_BYTES 1024

typedef struct FrameServerLogger {
    FILE *file;                 /* NULL: no frame log */
    OS_Mutex lock;              /* one line at a time */
    long start;                 /* zephProcessClockMs() when the file was opened */
    uint8_t outHeader[7];       /* header of the client frame being recorded, unescaped */
    uint8_t outBytes[FRAME_LOGGER_OUT_BYTES]; /* its payload and CRC bytes */
    uint16_t outCount;
} FrameServerLogger;

/* Zeroes the logger. With a null `path` there is no frame log and the
 * answer is true; otherwise the file is created or truncated; false when it
 * cannot be, and the logger stays without a file. */
bool initFrameServerLogger(FrameServerLogger *logger, const char *path);
void closeFrameServerLogger(FrameServerLogger *logger);

/* "OUT" line for an ACK (ack true) or NACK the server sends itself. */
void logAckFrame(FrameServerLogger *logger, uint8_t context, bool ack);

/* " IN" line for a frame received from the device. `header` is the 7-byte
 * unescaped header (start, length lo, length hi, context, option/type,
 * header CRC, end) as kept by ZephFrameParser::header; `payload` points at the
 * payload followed by its CRC, `length` is payload length + 4 (0 for a frame
 * without payload). */
void logInFrame(FrameServerLogger *logger, const uint8_t header[7], const uint8_t *payload,
                size_t length);

/* Starts recording an outgoing frame: copies its 7-byte unescaped header and
 * empties the byte record. */
void logOutFrameHeader(FrameServerLogger *logger, const uint8_t header[7]);
/* Appends payload/CRC bytes of the recorded frame; false (and the bytes are
 * dropped) when the record would no longer stay below 1024 bytes. */
bool logOutFramePayload(FrameServerLogger *logger, const uint8_t *bytes, size_t count);
/* Writes the "OUT" line of the recorded frame. */
void logOutRecFrame(FrameServerLogger *logger);

#endif
