/*
 * Builds frames in memory the caller owns and takes them apart again from a byte stream. The
 * builders go through prepareZephFrame, which has writeZephFrameHeader put down the header and
 * then appends the payload and its CRC. On the receiving side parseZephFrame runs a state machine
 * from idle through header and payload to payload CRC. All progress is kept in the
 * ZephFrameParser, so a frame may arrive in pieces over several calls. initZephFrameParser has to
 * run first, because it attaches the buffer that frames are collected in.
 */
#include "zephFrame.h"

#include <string.h>

#include "crc.h"

static bool needsEscape(uint8_t value)
{
    return value == ZEPH_FRAME_START || value == ZEPH_FRAME_END || value == ZEPH_FRAME_ESCAPE;
}

int writeZephFrameHeader(uint8_t **cursor, size_t *remaining, const uint8_t typeInfo[2],
                         uint16_t length, uint8_t context)
{
    if (cursor == NULL || *cursor == NULL || remaining == NULL || typeInfo == NULL)
        return 0;
    // Length 3, context 1, option 0 and type 4 give 03 00 01 04. The fifth entry only holds the
    // place of the CRC, which the loop below takes from headerCrc.
    const uint8_t fields[5] = {
        (uint8_t)(length & 0xFFu),
        (uint8_t)(length >> 8),
        context,
        (uint8_t)((typeInfo[0] << 4) | (typeInfo[1] & 0x0Fu)),
        0,
    };
    uint8_t crcInput[5] = {ZEPH_FRAME_START, fields[0], fields[1], fields[2], fields[3]};
    const uint8_t headerCrc = crc8(crcInput, 0, sizeof crcInput);

    /* Start and end byte are always needed. */
    if (*remaining < 2)
        return 0;
    uint8_t *out = *cursor;
    // Start and end byte are set aside here, so the fields cannot use up the room for the end
    // byte. With 7 bytes remaining, left is 5, enough only if no field needs an escape.
    size_t left = *remaining - 2;
    *out++ = ZEPH_FRAME_START;
    *cursor = out;
    *remaining -= 1;

    for (int i = 0; i < 5; ++i) {
        const uint8_t value = (i == 4) ? headerCrc : fields[i];
        const size_t need = needsEscape(value) ? 2 : 1;
        if (left < need)
            return 0;
        if (need == 2)
            *out++ = ZEPH_FRAME_ESCAPE;
        *out++ = value;
        // Cursor and remaining move on with each field, so after a failure they still match the
        // bytes written.
        left -= need;
        *cursor = out;
        *remaining -= need;
    }
    *out++ = ZEPH_FRAME_END;
    *cursor = out;
    *remaining -= 1;
    return 1;
}

void initZephFrameParser(ZephFrameParser *parser, uint8_t *buffer, uint16_t capacity,
                         bool payloadOnly)
{
    if (parser == NULL)
        return;
    memset(parser, 0, sizeof *parser);
    parser->buffer = buffer;
    // Without a buffer the capacity is 0 and parseZephFrame ignores start bytes, so the parser
    // stays idle.
    parser->capacity = buffer != NULL ? capacity : 0;
    parser->payloadOnly = payloadOnly;
    parser->state = ZEPH_PARSER_IDLE;
}

void resetZephFrameParser(ZephFrameParser *parser)
{
    if (parser == NULL)
        return;
    parser->state = ZEPH_PARSER_IDLE;
    parser->escapePending = false;
    parser->count = 0;
}

/* Stores one byte of the current frame; false when the buffer is full. */
static bool storeByte(ZephFrameParser *parser, uint8_t c)
{
    // Keeps written at or below capacity, which the room subtraction in takeHeaderByte relies on.
    if (parser->written >= parser->capacity)
        return false;
    parser->buffer[parser->written++] = c;
    return true;
}

static void startFrame(ZephFrameParser *parser)
{
    parser->state = ZEPH_PARSER_HEADER;
    parser->escapePending = false;
    memset(parser->header, 0, sizeof parser->header);
    parser->header[0] = ZEPH_FRAME_START;
    // The start byte already fills header[0], so the next unescaped byte goes to header[1].
    parser->count = 1;
    parser->written = 0;
    memset(parser->buffer, 0, parser->capacity);
    parser->payload = parser->buffer;
    parser->context = 0;
    parser->option = 0;
    parser->type = 0;
    parser->length = 0;
}

/* Handles one header byte; returns a parse result or -1 to go on. */
static int takeHeaderByte(ZephFrameParser *parser, uint8_t c)
{
    // Storing comes before the escape is interpreted, so the buffer also gets the FE bytes.
    // written can therefore run ahead of count, which counts unescaped header bytes.
    if (!parser->payloadOnly && !storeByte(parser, c)) {
        parser->state = ZEPH_PARSER_IDLE;
        return ZEPH_PARSE_HEADER_FORMAT;
    }
    // Only the first FE of a pair is dropped: FE FE yields the single value FE.
    if (c == ZEPH_FRAME_ESCAPE && !parser->escapePending) {
        parser->escapePending = true;
        return -1;
    }
    parser->escapePending = false;
    parser->header[parser->count++] = c;
    if (parser->count < ZEPH_FRAME_HEADER_SIZE)
        return -1;

    if (parser->header[6] != ZEPH_FRAME_END) {
        parser->state = ZEPH_PARSER_IDLE;
        return ZEPH_PARSE_HEADER_FORMAT;
    }
    if (crc8(parser->header, 0, 5) != parser->header[5]) {
        parser->state = ZEPH_PARSER_IDLE;
        return ZEPH_PARSE_HEADER_CRC;
    }
    const uint16_t length = (uint16_t)(parser->header[1] | (parser->header[2] << 8));
    /* Room left for the payload, and for its CRC when the whole frame is kept. */
    const size_t room = (size_t)parser->capacity - parser->written;
    // Example for a whole frame with capacity 20 and a 7-byte header: room is 13, so a payload of
    // 9 plus 4 CRC bytes just fits and one of 10 is refused. In payload-only mode written is still
    // 0 and the CRC is not stored, so the payload may fill the buffer.
    const size_t needed = (size_t)length + ((length > 0 && !parser->payloadOnly) ? ZEPH_FRAME_CRC_SIZE : 0);
    if (needed > room) {
        parser->state = ZEPH_PARSER_IDLE;
        return ZEPH_PARSE_HEADER_FORMAT;
    }
    parser->context = parser->header[3];
    parser->option = (uint8_t)(parser->header[4] >> 4);
    parser->type = (uint8_t)(parser->header[4] & 0x0Fu);
    parser->length = length;
    parser->headerCrc = parser->header[5];
    parser->payload = parser->buffer + parser->written;
    parser->count = 0;
    // The CRC starts with all bits set and is inverted after the last payload byte; in between it
    // is carried in the parser across calls.
    parser->runningCrc = 0xFFFFFFFFu;
    if (length == 0) {
        parser->state = ZEPH_PARSER_IDLE;
        return ZEPH_PARSE_FRAME_COMPLETE;
    }
    parser->state = ZEPH_PARSER_PAYLOAD;
    return -1;
}

int parseZephFrame(ZephFrameParser *parser, const uint8_t **cursor, size_t *remaining)
{
    if (parser == NULL || cursor == NULL || remaining == NULL || (*cursor == NULL && *remaining > 0))
        return ZEPH_PARSE_NEED_MORE;

    while (*remaining > 0) {
        // The byte is consumed before it is examined, so on any result the cursor already points
        // at the data after it.
        const uint8_t c = **cursor;
        ++*cursor;
        --*remaining;

        switch (parser->state) {
        case ZEPH_PARSER_IDLE:
            if (c == ZEPH_FRAME_START && parser->buffer != NULL) {
                startFrame(parser);
                if (!parser->payloadOnly && !storeByte(parser, c)) {
                    parser->state = ZEPH_PARSER_IDLE;
                    return ZEPH_PARSE_HEADER_FORMAT;
                }
            }
            break;

        case ZEPH_PARSER_HEADER: {
            const int result = takeHeaderByte(parser, c);
            if (result >= 0)
                return result;
            break;
        }

        case ZEPH_PARSER_PAYLOAD:
            /* Room was checked when the header was accepted. */
            parser->runningCrc = crc32tab[(parser->runningCrc ^ c) & 0xFFu] ^ (parser->runningCrc >> 8);
            parser->buffer[parser->written++] = c;
            // length is at least 1 here, since empty frames complete in the header state.
            if (++parser->count == parser->length) {
                parser->runningCrc = ~parser->runningCrc;
                // Must be cleared, because the next state ORs the CRC bytes into it.
                parser->receivedCrc = 0;
                parser->count = 0;
                parser->state = ZEPH_PARSER_PAYLOAD_CRC;
            }
            break;

        case ZEPH_PARSER_PAYLOAD_CRC:
            // The bytes C2 41 24 35 assemble to 0x352441C2.
            parser->receivedCrc |= (uint32_t)c << (8 * parser->count);
            ++parser->count;
            if (!parser->payloadOnly)
                parser->buffer[parser->written++] = c;
            if (parser->count == ZEPH_FRAME_CRC_SIZE) {
                parser->state = ZEPH_PARSER_IDLE;
                return parser->receivedCrc == parser->runningCrc ? ZEPH_PARSE_FRAME_COMPLETE
                                                                 : ZEPH_PARSE_PAYLOAD_CRC;
            }
            break;

        default:
            parser->state = ZEPH_PARSER_IDLE;
            break;
        }
    }
    return ZEPH_PARSE_NEED_MORE;
}

bool prepareZephFrame(uint8_t context, uint8_t optionType, const uint8_t *payload, uint16_t length,
                      uint8_t *buffer, size_t size, size_t *frameLength)
{
    if (buffer == NULL || frameLength == NULL || (payload == NULL && length > 0))
        return false;
    const uint8_t typeInfo[2] = {(uint8_t)(optionType >> 4), (uint8_t)(optionType & 0x0Fu)};
    uint8_t *cursor = buffer;
    size_t remaining = size;
    // The header goes first because its size, which depends on escapes, decides where the payload
    // starts.
    if (!writeZephFrameHeader(&cursor, &remaining, typeInfo, length, context))
        return false;
    if (length > 0) {
        if (remaining < (size_t)length + ZEPH_FRAME_CRC_SIZE)
            return false;
        memmove(cursor, payload, length); /* the payload may lie inside buffer */
        // Computed over the moved copy, as the move may have overwritten the source.
        const uint32_t crc = crc32(0, cursor, length);
        cursor += length;
        for (int i = 0; i < ZEPH_FRAME_CRC_SIZE; ++i)
            *cursor++ = (uint8_t)(crc >> (8 * i));
    }
    *frameLength = (size_t)(cursor - buffer);
    return true;
}

bool prepareZephACKFrame(uint8_t context, int ack, uint8_t *buffer, size_t size,
                         size_t *frameLength)
{
    return prepareZephFrame(context, ack ? FRAME_TYPE_ACK : FRAME_TYPE_NACK, NULL, 0, buffer, size,
                            frameLength);
}

bool prepareCloseContextFrame(uint8_t context, uint8_t *buffer, size_t size, size_t *frameLength)
{
    return prepareZephFrame(context, FRAME_TYPE_CLOSE_CONTEXT, NULL, 0, buffer, size, frameLength);
}

bool prepareZephErrorFrame(uint8_t context, uint8_t code, uint8_t *buffer, size_t size,
                           size_t *frameLength)
{
    return prepareZephFrame(context, FRAME_TYPE_ERROR, &code, 1, buffer, size, frameLength);
}

bool parseZephErrorFrame(const ZephFrameParser *parser, uint8_t *code)
{
    // The frame type is not checked here; that is up to the caller.
    if (parser == NULL || parser->length == 0 || parser->payload == NULL)
        return false;
    if (code != NULL)
        *code = parser->payload[0];
    return true;
}

bool testIfMultiframe(uint8_t context)
{
    // Subtracting 1 and masking clears the lowest set bit: 0x06 leaves 0x04, so true; 0x04 and 0
    // leave 0, so false.
    return (context & (uint8_t)(context - 1)) != 0;
}
