// libFuzzer target for parseZephFrame and writeZephFrameHeader.
//
// Input layout: byte 0 selects the parser mode (bit 0) and the high bits of
// the buffer capacity, byte 1 its low bits, byte 2 how the rest is cut into
// chunks. The frame buffer is allocated with exactly the capacity, so any
// write past it is caught by AddressSanitizer. Broken invariants abort.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "crc.h"
#include "zephFrame.h"

// The do/while wrapper makes the macro a single statement, so it can follow an if without braces.
// Unlike assert, it stays active when NDEBUG is defined.
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            __builtin_trap();                                                                      \
    } while (0)

// Call this right after parseZephFrame answered ZEPH_PARSE_FRAME_COMPLETE and before the next
// call, because it compares the fields the parser left for that frame with the raw header bytes.
static void checkCompleteFrame(const ZephFrameParser &parser)
{
    CHECK(parser.state == ZEPH_PARSER_IDLE);
    CHECK(parser.written <= parser.capacity);
    CHECK(parser.payload >= parser.buffer);
    CHECK(parser.payload + parser.length <= parser.buffer + parser.capacity);
    CHECK(parser.context == parser.header[3]);
    CHECK(parser.type == (parser.header[4] & 0x0F));
    // The low byte comes first: header bytes 0x2C and 0x01 give 0x012C, a length of 300.
    CHECK(parser.length == (parser.header[1] | (parser.header[2] << 8)));
    CHECK(crc8(parser.header, 0, 5) == parser.header[5]);
    if (parser.length > 0)
        CHECK(crc32(0, parser.payload, parser.length) == parser.receivedCrc);
    // In this mode the buffer holds the payload alone, so there is no whole frame to parse a
    // second time.
    if (parser.payloadOnly) {
        CHECK(parser.written == parser.length);
        return;
    }
    // The kept frame parses again, alone, to the same frame.
    uint8_t *copy = static_cast<uint8_t *>(malloc(parser.written));
    // The copy has room for exactly the kept bytes, so the second parse also shows that a frame
    // fits when the capacity equals its size.
    CHECK(copy != nullptr);
    ZephFrameParser again;
    initZephFrameParser(&again, copy, parser.written, false);
    const uint8_t *cursor = parser.buffer;
    size_t remaining = parser.written;
    CHECK(parseZephFrame(&again, &cursor, &remaining) == ZEPH_PARSE_FRAME_COMPLETE);
    CHECK(remaining == 0);
    CHECK(again.written == parser.written);
    CHECK(memcmp(copy, parser.buffer, parser.written) == 0);
    CHECK(again.length == parser.length && again.context == parser.context && again.type == parser.type);
    free(copy);
}

static void fuzzParser(const uint8_t *data, size_t size)
{
    const bool payloadOnly = data[0] & 1;
    // Example: data[0] = 0x0B turns payloadOnly on and gives 5 as the high part; with data[1] =
    // 0x10 the capacity is 5 * 256 + 16 = 1296.
    const uint16_t capacity = static_cast<uint16_t>(((data[0] >> 1) & 0x07) << 8 | data[1]); // 0..2047
    const uint8_t chunking = data[2];
    data += 3;
    size -= 3;

    // Exactly `capacity` bytes (even 0), so that any write past it is reported.
    uint8_t *buffer = static_cast<uint8_t *>(malloc(capacity));
    CHECK(buffer != nullptr);
    ZephFrameParser parser;
    initZephFrameParser(&parser, buffer, capacity, payloadOnly);

    size_t offset = 0;
    unsigned step = 0;
    while (offset < size) {
        // Chunking 0 hands over everything at once. Otherwise the sizes lie between 1 and 23:
        // chunking 5 gives 6, 11, 16, 21, then 3, so frames are split at changing places.
        size_t chunk = chunking == 0 ? size - offset : 1 + ((chunking * (step + 1)) % 23);
        if (chunk > size - offset)
            chunk = size - offset;
        ++step;
        const uint8_t *cursor = data + offset;
        size_t remaining = chunk;
        // One chunk may hold several frames or errors. The parser returns after each of them, so
        // it is called until the chunk is used up.
        while (remaining > 0) {
            const size_t before = remaining;
            const uint8_t *start = cursor;
            const int result = parseZephFrame(&parser, &cursor, &remaining);
            CHECK(result >= ZEPH_PARSE_FRAME_COMPLETE && result <= ZEPH_PARSE_PAYLOAD_CRC);
            CHECK(remaining <= before);
            CHECK(static_cast<size_t>(cursor - start) == before - remaining);
            if (result == ZEPH_PARSE_NEED_MORE) {
                CHECK(remaining == 0);
                break;
            }
            // A finished frame or an error must use up at least one byte, or this loop would not
            // end.
            CHECK(before - remaining >= 1);
            CHECK(parser.state == ZEPH_PARSER_IDLE);
            if (result == ZEPH_PARSE_FRAME_COMPLETE)
                checkCompleteFrame(parser);
        }
        offset += chunk;
    }
    free(buffer);
}

// Header writer: a header of the fuzzed fields into exactly `room` bytes.
static void fuzzHeaderWriter(const uint8_t *data, size_t size)
{
    if (size < 5)
        return;
    const uint8_t typeInfo[2] = {static_cast<uint8_t>(data[0] >> 4), data[0]};
    const uint16_t length = static_cast<uint16_t>(data[1] | data[2] << 8);
    const uint8_t context = data[3];
    // Room runs from 0 to 13 bytes, so the writer also meets buffers too small for a header.
    const size_t room = data[4] % 14;
    uint8_t *out = static_cast<uint8_t *>(malloc(room));
    CHECK(out != nullptr);
    uint8_t *cursor = out;
    size_t remaining = room;
    const int ok = writeZephFrameHeader(&cursor, &remaining, typeInfo, length, context);
    CHECK(static_cast<size_t>(cursor - out) == room - remaining);
    // When the writer refuses, only the cursor bookkeeping above is checked. Otherwise the parser
    // has to read the header back.
    if (ok) {
        uint8_t frame[ZEPH_FRAME_MAX_HEADER_SIZE];
        ZephFrameParser parser;
        initZephFrameParser(&parser, frame, sizeof frame, false);
        const uint8_t *in = out;
        size_t left = room - remaining;
        const int result = parseZephFrame(&parser, &in, &left);
        CHECK(left == 0);
        if (length == 0) {
            CHECK(result == ZEPH_PARSE_FRAME_COMPLETE);
        } else {
            // The payload is announced but not supplied, so the frame cannot complete. Refusing
            // the header is accepted as well as waiting for more.
            CHECK(result == ZEPH_PARSE_NEED_MORE || result == ZEPH_PARSE_HEADER_FORMAT);
        }
        CHECK(parser.header[3] == context && parser.header[1] == (length & 0xFF));
    }
    free(out);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fuzzParser reads three control bytes without a check of its own. The header writer starts at
    // byte 3, sharing its bytes with the parser's stream, and does nothing unless the input has at
    // least eight bytes.
    if (size < 3)
        return 0;
    fuzzParser(data, size);
    fuzzHeaderWriter(data + 3, size - 3);
    return 0;
}
