/*
 * ZephFrame: the unit of exchange between clients, the frame server and the
 * device.
 *
 * Wire layout:
 *   F0 | length lo | length hi | context | option/type | header CRC-8 | F1
 *   [ payload (length bytes) | payload CRC-32, least significant byte first ]
 *
 * The payload and its CRC are present only when length > 0. Each of the five
 * header fields from "length lo" to "header CRC" whose value is F0, F1 or FE is
 * sent as FE followed by the value, so a header takes 7 to 12 bytes. The start
 * and end bytes, the payload and the payload CRC are never escaped.
 *
 * The header CRC is crc8() over F0, length lo, length hi, context and
 * option/type (unescaped); the payload CRC is crc32(0, payload, length).
 *
 * Context: bit j addresses client context j (j = 0..6); more than one bit set
 * makes a multi-context frame; 0xFF addresses all.
 * Option/type: high nibble option (passed on uninterpreted), low nibble type.
 *
 * Everything here works on caller-owned memory and never allocates.
 */
#ifndef ZEPH_FRAME_H
#define ZEPH_FRAME_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#define ZEPH_FRAME_START 0xF0u
#define ZEPH_FRAME_END 0xF1u
#define ZEPH_FRAME_ESCAPE 0xFEu

/* Frame types (low nibble of the option/type byte). Control frames of types
 * NACK, ACK and CLOSE_CONTEXT have length 0; an error frame carries one
 * ZephFrameErrorCode. Types 4..15 carry application data. */
enum ZephFrameType {
    FRAME_TYPE_NACK = 0,
    FRAME_TYPE_ACK = 1,
    FRAME_TYPE_CLOSE_CONTEXT = 2,
    FRAME_TYPE_ERROR = 3,
    FRAME_TYPE_FIRST_DATA = 4
};

#define ZEPH_CONTEXT_ALL 0xFFu

#define ZEPH_FRAME_HEADER_SIZE 7      /* unescaped header */
#define ZEPH_FRAME_MAX_HEADER_SIZE 12 /* header with all five fields escaped */
#define ZEPH_FRAME_CRC_SIZE 4
#define ZEPH_CONTROL_FRAME_MAX_SIZE 12 /* ACK, NACK, close context */
#define ZEPH_ERROR_FRAME_MAX_SIZE 17   /* header + 1 code byte + CRC-32 */

/* Results of parseZephFrame(). */
enum ZephParseResult {
    ZEPH_PARSE_FRAME_COMPLETE = 0,
    ZEPH_PARSE_NEED_MORE = 1,      /* input used up, frame not complete */
    ZEPH_PARSE_HEADER_FORMAT = 2,  /* end byte missing, or frame does not fit the buffer */
    ZEPH_PARSE_HEADER_CRC = 3,
    ZEPH_PARSE_PAYLOAD_CRC = 4
};

/* Parser states. */
enum ZephParserState {
    ZEPH_PARSER_IDLE = 0,
    ZEPH_PARSER_HEADER = 1,
    ZEPH_PARSER_PAYLOAD = 2,
    ZEPH_PARSER_PAYLOAD_CRC = 3
};

typedef struct ZephFrameParser {
    uint8_t state;        /* ZephParserState */
    uint8_t header[ZEPH_FRAME_HEADER_SIZE]; /* start, length lo, length hi, context,
                                               option/type, header CRC, end; escapes removed */
    uint16_t count;       /* bytes taken in the current state */
    bool escapePending;   /* previous header byte was an unconsumed FE */
    uint8_t *buffer;      /* caller's frame buffer */
    uint16_t capacity;
    uint16_t written;     /* bytes stored in buffer for the current frame */
    uint32_t runningCrc;
    uint32_t receivedCrc;
    bool payloadOnly;     /* false: buffer gets the frame as received (escapes
                             included); true: only the payload */
    uint8_t *payload;     /* where the payload starts in buffer */
    uint8_t context;
    uint8_t option;
    uint8_t type;
    uint16_t length;      /* payload length */
    uint8_t headerCrc;
} ZephFrameParser;

/*
 * Writes a frame header at *cursor. typeInfo[0] is the option, typeInfo[1] the
 * type; the byte sent is (option << 4) | (type & 0x0F). *cursor and *remaining
 * advance by the bytes written. Returns 1 when the header was written, 0 when
 * it does not fit in *remaining (nothing is written past *remaining, though a
 * partial header may have been written before it).
 */
int writeZephFrameHeader(uint8_t **cursor, size_t *remaining, const uint8_t typeInfo[2],
                         uint16_t length, uint8_t context);

/* Clears the parser and attaches the caller's buffer; the parser starts idle. */
void initZephFrameParser(ZephFrameParser *parser, uint8_t *buffer, uint16_t capacity,
                         bool payloadOnly);
/* Abandons any frame in progress; the parser goes idle. */
void resetZephFrameParser(ZephFrameParser *parser);

/*
 * Consumes input byte by byte from *cursor, advancing *cursor and decrementing
 * *remaining, and returns at the byte that completes or breaks a frame
 * (ZephParseResult), or ZEPH_PARSE_NEED_MORE when the input is used up. Call it
 * again with the rest of the input. Bytes outside a frame are skipped until a
 * start byte F0. After any result other than ZEPH_PARSE_NEED_MORE the parser
 * is idle. A complete frame stays in the buffer until the next F0 is taken;
 * `written` tells how many bytes it has, `payload` where its payload starts.
 *
 * The parser never writes past `capacity`: a frame (header included, when the
 * whole frame is kept) that does not fit gives ZEPH_PARSE_HEADER_FORMAT.
 */
int parseZephFrame(ZephFrameParser *parser, const uint8_t **cursor, size_t *remaining);

/*
 * Writes a complete frame: header, then (length > 0) the payload and its
 * CRC-32. optionType is the option/type byte as sent. `payload` may lie inside
 * `buffer` at or after offset ZEPH_FRAME_MAX_HEADER_SIZE (it is moved into
 * place). Sets *frameLength; false when a parameter is null or the frame does
 * not fit in `size` bytes.
 */
bool prepareZephFrame(uint8_t context, uint8_t optionType, const uint8_t *payload, uint16_t length,
                      uint8_t *buffer, size_t size, size_t *frameLength);

/*
 * Frame builders: each writes a complete frame at the start of `buffer`
 * (at most `size` bytes) and sets *frameLength. They return true on success
 * and false when a parameter is null or the frame does not fit. A control
 * frame needs at most ZEPH_CONTROL_FRAME_MAX_SIZE bytes, an error frame
 * ZEPH_ERROR_FRAME_MAX_SIZE.
 */
bool prepareZephACKFrame(uint8_t context, int ack, uint8_t *buffer, size_t size,
                         size_t *frameLength);      /* type ACK if ack != 0, else NACK */
bool prepareCloseContextFrame(uint8_t context, uint8_t *buffer, size_t size,
                              size_t *frameLength); /* type CLOSE_CONTEXT */
bool prepareZephErrorFrame(uint8_t context, uint8_t code, uint8_t *buffer, size_t size,
                           size_t *frameLength);    /* type ERROR, payload = code */

/* After a complete error frame: false when it had no payload, else true with
 * *code set to the first payload byte (works in both parser modes). */
bool parseZephErrorFrame(const ZephFrameParser *parser, uint8_t *code);

/* True when more than one context bit is set. */
bool testIfMultiframe(uint8_t context);

#endif
