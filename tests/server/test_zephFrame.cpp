// Frame format, checksums, parser, builders and error texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "crc.h"
#include "zephFrame.h"
#include "zephFrameError.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Turns a spaced hex dump into bytes: whitespace is dropped first, then each pair of digits
// becomes one byte, so "F0 03" gives 0xF0, 0x03. An unpaired digit at the end is ignored without
// an error.
Bytes hex(const std::string &text)
{
    Bytes out;
    std::string digits;
    // The cast keeps the argument of isspace in the unsigned char range, because a negative char
    // value would be undefined behaviour.
    for (char c : text)
        if (!isspace(static_cast<unsigned char>(c)))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Bitwise references for the two checksums.
uint8_t crc8Reference(const uint8_t *data, size_t length)
{
    // Starts at zero, shifts the highest bit out first and has no final complement. For the single
    // byte 0x01, seven shifts give 0x80 and the eighth shifts out the top bit and leaves 0x2F.
    uint8_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x2F) : static_cast<uint8_t>(crc << 1);
    }
    return crc;
}

uint32_t crc32Reference(const uint8_t *data, size_t length)
{
    // Works from the lowest bit up, with the register preset to all ones and complemented at the
    // end. With no input the two steps cancel out and the result is 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Result and byte count of one parser call. The initial -1 is a placeholder that parseAll
// overwrites.
struct ParseOutcome {
    int result = -1;
    size_t consumed = 0;
};

// Makes a single parseZephFrame call on the input from offset onwards. The call can stop early at
// a complete frame or an error, so tests pass the consumed count back as the next offset. The
// parser keeps its state between calls, which lets tests feed one frame in pieces.
ParseOutcome parseAll(ZephFrameParser &parser, const Bytes &input, size_t offset = 0)
{
    const uint8_t *cursor = input.data() + offset;
    size_t remaining = input.size() - offset;
    ParseOutcome outcome;
    outcome.result = parseZephFrame(&parser, &cursor, &remaining);
    outcome.consumed = input.size() - offset - remaining;
    // The parser moves the cursor and lowers the remaining count separately; both must describe
    // the same position, or a caller that continues from them would skip or reread bytes.
    EXPECT_EQ(cursor, input.data() + offset + outcome.consumed);
    return outcome;
}

// Builds the wire form that the parser tests use as input. The option sits in the high four bits
// of optionType and the type in the low four, so 0x25 means option 2, type 5. Only the header goes
// through the escaping writer; the payload is copied as it is. An empty payload gets no CRC-32 at
// all.
Bytes buildFrame(uint8_t context, uint8_t optionType, const Bytes &payload)
{
    // Reserves the longest header, the payload and four CRC bytes. The real header length depends
    // on how many fields need an escape, so the vector is cut to the cursor position at the end.
    Bytes out(ZEPH_FRAME_MAX_HEADER_SIZE + payload.size() + 4);
    uint8_t *cursor = out.data();
    size_t remaining = out.size();
    const uint8_t typeInfo[2] = {static_cast<uint8_t>(optionType >> 4), static_cast<uint8_t>(optionType & 0x0F)};
    EXPECT_EQ(1, writeZephFrameHeader(&cursor, &remaining, typeInfo, static_cast<uint16_t>(payload.size()), context));
    if (!payload.empty()) {
        std::copy(payload.begin(), payload.end(), cursor);
        cursor += payload.size();
        // The payload CRC goes out least significant byte first: for "abc" it is 0x352441C2, sent
        // as C2 41 24 35.
        const uint32_t crc = crc32(0, payload.data(), payload.size());
        for (int i = 0; i < 4; ++i)
            *cursor++ = static_cast<uint8_t>(crc >> (8 * i));
    }
    out.resize(static_cast<size_t>(cursor - out.data()));
    return out;
}

// Start F0, length 3 as 03 00, context 1, option 0 with type 4, header CRC DE, end F1, then "abc"
// and its CRC-32. Tests use fixed positions in it: the header CRC is at index 5 and the payload
// starts at index 7.
const Bytes kAbcFrame = hex("F0 03 00 01 04 DE F1 61 62 63 C2 41 24 35");

} // namespace

// Uses the customary nine-digit check string. Note the different argument order: crc8 takes data,
// start value, length, while crc32 takes start value, data, length.
TEST(Crc, CheckValues)
{
    const auto *text = reinterpret_cast<const uint8_t *>("123456789");
    EXPECT_EQ(0x3E, crc8(text, 0, 9));
    EXPECT_EQ(0xCBF43926u, crc32(0, text, 9));
}

TEST(Crc, TablesMatchBitwiseDefinition)
{
    for (int i = 0; i < 256; ++i) {
        const uint8_t byte = static_cast<uint8_t>(i);
        // With a start value of zero, the CRC of one byte is the table entry for that byte, so 256
        // one-byte runs cover the whole table.
        EXPECT_EQ(crc8Reference(&byte, 1), crc8tab[i]) << i;
        // A one-byte CRC-32 without initial/final complement is the table entry.
        uint32_t crc = static_cast<uint32_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        EXPECT_EQ(crc, crc32tab[i]) << i;
    }
}

// Computes each checksum in two parts and compares it with the reference over the whole block. The
// result of the first part is passed as the start value of the second.
TEST(Crc, ChainsLikeZlibAndContinuesCrc8)
{
    // The fixed seed makes the data the same on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    Bytes data(1000);
    for (auto &b : data)
        b = static_cast<uint8_t>(rng());
    // Splits 0 and 1000 leave one part empty, which must not change the value carried across; 1
    // and 999 leave a single byte on one side.
    for (size_t split : {size_t{0}, size_t{1}, size_t{500}, size_t{999}, size_t{1000}}) {
        const uint32_t first = crc32(0, data.data(), split);
        // crc32 takes the finished value of the first part, so it has to undo the final complement
        // itself before it goes on. The crc8 below has no complement to undo.
        EXPECT_EQ(crc32Reference(data.data(), data.size()), crc32(first, data.data() + split, data.size() - split));
        const uint8_t head = crc8(data.data(), 0, split);
        EXPECT_EQ(crc8Reference(data.data(), data.size()), crc8(data.data() + split, head, data.size() - split));
    }
    EXPECT_EQ(0u, crc32(0, data.data(), 0));
}

// One control frame with its fields and exact wire bytes. The name becomes part of the test name,
// so it must be unique and contain no spaces.
struct ControlExample {
    const char *name;
    uint8_t context;
    uint8_t type;
    int errorCode; // -1: no payload
    const char *wire;
};

class ControlFrames : public ::testing::TestWithParam<ControlExample> {};

// Checks both directions against the same bytes: the builder must produce the wire text, and the
// parser must recover the fields from it.
TEST_P(ControlFrames, BuildAndParseInBothModes)
{
    const ControlExample &example = GetParam();
    const Bytes expected = hex(example.wire);
    uint8_t buffer[ZEPH_ERROR_FRAME_MAX_SIZE] = {};
    size_t length = 0;
    bool built = false;
    // ACK and NACK share one builder and differ in its flag. These and the close frame get the
    // smaller control frame limit, although the buffer is large enough for an error frame.
    if (example.type == FRAME_TYPE_ACK || example.type == FRAME_TYPE_NACK)
        built = prepareZephACKFrame(example.context, example.type == FRAME_TYPE_ACK, buffer, ZEPH_CONTROL_FRAME_MAX_SIZE, &length);
    else if (example.type == FRAME_TYPE_CLOSE_CONTEXT)
        built = prepareCloseContextFrame(example.context, buffer, ZEPH_CONTROL_FRAME_MAX_SIZE, &length);
    else
        built = prepareZephErrorFrame(example.context, static_cast<uint8_t>(example.errorCode), buffer, sizeof buffer, &length);
    // Stops here on failure, because the length and buffer compared next are meaningful only after
    // a successful build.
    ASSERT_TRUE(built);
    EXPECT_EQ(expected, Bytes(buffer, buffer + length));

    for (bool payloadOnly : {false, true}) {
        uint8_t frame[64];
        ZephFrameParser parser;
        initZephFrameParser(&parser, frame, sizeof frame, payloadOnly);
        const ParseOutcome outcome = parseAll(parser, expected);
        EXPECT_EQ(ZEPH_PARSE_FRAME_COMPLETE, outcome.result);
        EXPECT_EQ(expected.size(), outcome.consumed);
        EXPECT_EQ(example.context, parser.context);
        EXPECT_EQ(example.type, parser.type);
        EXPECT_EQ(0, parser.option);
        // The parser is ready for the next frame as soon as one completes, yet context, type,
        // length and payload stay readable until more input is parsed.
        EXPECT_EQ(ZEPH_PARSER_IDLE, parser.state);
        // In payload-only mode the buffer does not hold the header, so the byte-for-byte
        // comparison applies to whole-frame mode alone.
        if (!payloadOnly) {
            EXPECT_EQ(expected, Bytes(frame, frame + parser.written));
        }
        uint8_t code = 0xAA;
        // A frame without payload must be refused as an error frame; for a real one the single
        // payload byte is the error code, for example 0x1A for 26.
        if (example.errorCode < 0) {
            EXPECT_EQ(0, parser.length);
            EXPECT_FALSE(parseZephErrorFrame(&parser, &code));
        } else {
            EXPECT_EQ(1, parser.length);
            ASSERT_TRUE(parseZephErrorFrame(&parser, &code));
            EXPECT_EQ(example.errorCode, code);
        }
    }
}

// The last example has a header CRC of F1, the same value as the end marker. It is therefore sent
// as FE F1, which makes this frame eight bytes long instead of seven.
INSTANTIATE_TEST_SUITE_P(
    Examples, ControlFrames,
    ::testing::Values(ControlExample{"AckContext1", 0x01, FRAME_TYPE_ACK, -1, "F0 00 00 01 01 BD F1"},
                      ControlExample{"NackContext1", 0x01, FRAME_TYPE_NACK, -1, "F0 00 00 01 00 92 F1"},
                      ControlExample{"CloseContext2", 0x02, FRAME_TYPE_CLOSE_CONTEXT, -1, "F0 00 00 02 02 D8 F1"},
                      ControlExample{"Error26Context0", 0x00, FRAME_TYPE_ERROR, 26, "F0 01 00 00 03 BF F1 1A F7 16 60 2F"},
                      ControlExample{"AckContext53EscapedCrc", 0x53, FRAME_TYPE_ACK, -1, "F0 00 00 53 01 FE F1 F1"}),
    [](const ::testing::TestParamInfo<ControlExample> &info) { return std::string(info.param.name); });

TEST(ZephFrameParser, AbcFrameAndCorruptions)
{
    uint8_t frame[64];
    ZephFrameParser parser;
    initZephFrameParser(&parser, frame, sizeof frame, true);
    ASSERT_EQ(ZEPH_PARSE_FRAME_COMPLETE, parseAll(parser, kAbcFrame).result);
    EXPECT_EQ(4, parser.type);
    EXPECT_EQ(1, parser.context);
    EXPECT_EQ(3, parser.length);
    EXPECT_EQ(0xDE, parser.headerCrc);
    EXPECT_EQ("abc", std::string(reinterpret_cast<char *>(parser.payload), 3));
    EXPECT_EQ(parser.buffer, parser.payload); // payload-only keeps the payload at the start

    // Changed header CRC byte.
    Bytes badHeader = kAbcFrame;
    // DE becomes DF, which is not a marker or escape value, so the header keeps its shape and
    // fails on its checksum alone.
    badHeader[5] ^= 0x01;
    initZephFrameParser(&parser, frame, sizeof frame, false);
    const ParseOutcome headerOutcome = parseAll(parser, badHeader);
    EXPECT_EQ(ZEPH_PARSE_HEADER_CRC, headerOutcome.result);
    // The error is reported at the end marker, before any of the payload is read; the payload and
    // its CRC stay in the input.
    EXPECT_EQ(7u, headerOutcome.consumed);

    // Any changed payload or payload CRC byte.
    for (size_t i = 7; i < kAbcFrame.size(); ++i) {
        Bytes corrupted = kAbcFrame;
        corrupted[i] ^= 0x40;
        for (bool payloadOnly : {false, true}) {
            initZephFrameParser(&parser, frame, sizeof frame, payloadOnly);
            const ParseOutcome outcome = parseAll(parser, corrupted);
            EXPECT_EQ(ZEPH_PARSE_PAYLOAD_CRC, outcome.result) << "byte " << i;
            EXPECT_EQ(kAbcFrame.size(), outcome.consumed);
            EXPECT_EQ(ZEPH_PARSER_IDLE, parser.state);
        }
    }
}

// An unescaped header is seven bytes long. Here 00 stands where F1 belongs, and the parser must
// reject it there instead of searching on for the F1 behind it.
TEST(ZephFrameParser, SeventhByteMustBeEndEvenIfEndFollows)
{
    const Bytes input = hex("F0 00 00 01 01 BD 00 F1");
    uint8_t frame[32];
    ZephFrameParser parser;
    initZephFrameParser(&parser, frame, sizeof frame, false);
    const ParseOutcome outcome = parseAll(parser, input);
    EXPECT_EQ(ZEPH_PARSE_HEADER_FORMAT, outcome.result);
    EXPECT_EQ(7u, outcome.consumed);
    // The leftover F1 is outside a frame now, so it counts as noise and the parser waits for a
    // start byte.
    EXPECT_EQ(ZEPH_PARSE_NEED_MORE, parseAll(parser, input, outcome.consumed).result);
}

TEST(ZephFrameParser, SkipsNoiseAndReturnsTwoFramesOneAfterTheOther)
{
    // F1 and FE are included on purpose: outside a frame the end marker and the escape byte have
    // no meaning and must be skipped like other noise.
    Bytes input = hex("00 00 13 F1 FE");
    const Bytes ack = hex("F0 00 00 01 01 BD F1");
    input.insert(input.end(), ack.begin(), ack.end());
    input.insert(input.end(), kAbcFrame.begin(), kAbcFrame.end());
    input.push_back(0x00);

    uint8_t frame[64];
    ZephFrameParser parser;
    initZephFrameParser(&parser, frame, sizeof frame, false);
    const ParseOutcome first = parseAll(parser, input);
    EXPECT_EQ(ZEPH_PARSE_FRAME_COMPLETE, first.result);
    EXPECT_EQ(5u + ack.size(), first.consumed); // rest stays unread
    EXPECT_EQ(FRAME_TYPE_ACK, parser.type);
    EXPECT_EQ(ack, Bytes(frame, frame + parser.written));

    // Continues with the same parser and buffer without a new init. The second frame has to
    // overwrite the first from the start of the buffer, so anything needed from the first must be
    // read before this call.
    const ParseOutcome second = parseAll(parser, input, first.consumed);
    EXPECT_EQ(ZEPH_PARSE_FRAME_COMPLETE, second.result);
    EXPECT_EQ(kAbcFrame.size(), second.consumed);
    EXPECT_EQ(4, parser.type);
    EXPECT_EQ(kAbcFrame, Bytes(frame, frame + parser.written));

    // Offset 5 + 7 + 14 = 26 leaves the single zero at the end, which starts no frame.
    EXPECT_EQ(ZEPH_PARSE_NEED_MORE, parseAll(parser, input, first.consumed + second.consumed).result);
}

// Cuts each frame at every position, including between FE and the byte it escapes, so the parser
// has to keep a pending escape across calls.
TEST(ZephFrameParser, InputSplitAnywhereParsesAsIfWhole)
{
    // Escapes in every header field, including one whose escaped byte is F1.
    const std::vector<Bytes> frames = {
        hex("F0 00 00 53 01 FE F1 F1"),
        kAbcFrame,
        buildFrame(0xF0, 0xFE, Bytes(0x1F0, 0x5A)), // length low byte F0, escaped context and type
        buildFrame(0xFE, 0xF1, Bytes(0xF1, 0xF0)),
    };
    // The last frame has a payload made of F0 bytes. They stand unescaped on the wire, and the
    // parser must count them as payload and not take them for a new start.
    for (const Bytes &whole : frames) {
        uint8_t reference[1024];
        ZephFrameParser wholeParser;
        initZephFrameParser(&wholeParser, reference, sizeof reference, false);
        ASSERT_EQ(ZEPH_PARSE_FRAME_COMPLETE, parseAll(wholeParser, whole).result);

        for (bool payloadOnly : {false, true}) {
            // Both ends are included: split 0 feeds an empty first part, which must ask for more,
            // and a split at the full size leaves nothing for the second call.
            for (size_t split = 0; split <= whole.size(); ++split) {
                uint8_t frame[1024];
                ZephFrameParser parser;
                initZephFrameParser(&parser, frame, sizeof frame, payloadOnly);
                const Bytes head(whole.begin(), whole.begin() + static_cast<long>(split));
                const Bytes tail(whole.begin() + static_cast<long>(split), whole.end());
                const ParseOutcome a = parseAll(parser, head);
                int result = a.result;
                // As long as the frame is incomplete, the first call must use up its whole part,
                // because the second call gets only the tail and lost bytes would not be offered
                // again.
                if (result == ZEPH_PARSE_NEED_MORE) {
                    EXPECT_EQ(head.size(), a.consumed);
                    result = parseAll(parser, tail).result;
                } else {
                    EXPECT_EQ(whole.size(), split) << "only a whole frame completes early";
                }
                ASSERT_EQ(ZEPH_PARSE_FRAME_COMPLETE, result) << "split at " << split;
                EXPECT_EQ(wholeParser.context, parser.context);
                EXPECT_EQ(wholeParser.type, parser.type);
                EXPECT_EQ(wholeParser.option, parser.option);
                EXPECT_EQ(wholeParser.length, parser.length);
                // Compares through the payload pointers, since the payload lies behind the header
                // in one mode and at the start of the buffer in the other.
                EXPECT_EQ(Bytes(wholeParser.payload, wholeParser.payload + wholeParser.length),
                          Bytes(parser.payload, parser.payload + parser.length));
                if (!payloadOnly) {
                    EXPECT_EQ(whole, Bytes(frame, frame + parser.written));
                }
            }
        }
    }
}

// Needs both length bytes: 0x2C + 0x01 * 256 = 300. A parser that used the low byte alone would
// stop after 44 payload bytes.
TEST(ZephFrameParser, Length300CompletesWithLargeEnoughBuffer)
{
    Bytes payload(300);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    const Bytes wire = buildFrame(0x04, 0x25, payload);
    EXPECT_EQ(0x2C, wire[1]); // 300 = 0x012C, least significant byte first
    EXPECT_EQ(0x01, wire[2]);
    // The buffer is exactly as long as the wire frame, which includes the header, the 300 payload
    // bytes and four CRC bytes.
    std::vector<uint8_t> frame(wire.size());
    ZephFrameParser parser;
    initZephFrameParser(&parser, frame.data(), static_cast<uint16_t>(frame.size()), false);
    EXPECT_EQ(ZEPH_PARSE_FRAME_COMPLETE, parseAll(parser, wire).result);
    EXPECT_EQ(300, parser.length);
    EXPECT_EQ(2, parser.option);
    EXPECT_EQ(5, parser.type);
    EXPECT_EQ(payload, Bytes(parser.payload, parser.payload + 300));
}

// Tries each capacity below the needed size and then the exact fit. Guard bytes of 0xA5 behind the
// allowed area reveal any write beyond it.
TEST(ZephFrameParser, BufferTooSmallGivesResult2AndNeverWritesPastIt)
{
    constexpr size_t kGuard = 64;
    std::mt19937 rng(99);
    for (uint16_t payloadLength : {uint16_t{0}, uint16_t{1}, uint16_t{3}, uint16_t{100}}) {
        Bytes payload(payloadLength);
        for (auto &b : payload)
            b = static_cast<uint8_t>(rng());
        // Context FE and type F1 need escapes: the raw header is 9 bytes.
        const Bytes wire = buildFrame(0xFE, 0xF1, payload);
        for (bool payloadOnly : {false, true}) {
            // Payload-only mode needs room for the payload alone, as the CRC is checked without
            // being stored. With three payload bytes that is 3, against the full wire size in the
            // other mode. For an empty payload the need is 0 and the loop below does not run.
            const size_t needed = payloadOnly ? payloadLength : wire.size();
            for (size_t capacity = 0; capacity < needed; ++capacity) {
                // The guard also keeps the pointer non-null at capacity 0, so that case tests a
                // buffer without room and not a missing buffer.
                Bytes memory(capacity + kGuard, 0xA5);
                ZephFrameParser parser;
                initZephFrameParser(&parser, memory.data(), static_cast<uint16_t>(capacity), payloadOnly);
                const ParseOutcome outcome = parseAll(parser, wire);
                EXPECT_EQ(ZEPH_PARSE_HEADER_FORMAT, outcome.result)
                    << "capacity " << capacity << " payloadOnly " << payloadOnly;
                for (size_t i = capacity; i < memory.size(); ++i)
                    ASSERT_EQ(0xA5, memory[i]) << "write past capacity " << capacity << " at " << i;
            }
            Bytes exact(needed + kGuard, 0xA5);
            ZephFrameParser parser;
            initZephFrameParser(&parser, exact.data(), static_cast<uint16_t>(needed), payloadOnly);
            EXPECT_EQ(ZEPH_PARSE_FRAME_COMPLETE, parseAll(parser, wire).result) << "exact fit " << needed;
            for (size_t i = needed; i < exact.size(); ++i)
                ASSERT_EQ(0xA5, exact[i]);
        }
    }
}

// A null buffer counts as no buffer even with a size of 100. The frame is consumed and dropped,
// and the parser asks for more input instead of reporting an error.
TEST(ZephFrameParser, WithoutBufferSkipsEverything)
{
    ZephFrameParser parser;
    initZephFrameParser(&parser, nullptr, 100, false);
    const ParseOutcome outcome = parseAll(parser, kAbcFrame);
    EXPECT_EQ(ZEPH_PARSE_NEED_MORE, outcome.result);
    EXPECT_EQ(kAbcFrame.size(), outcome.consumed);
}

TEST(ZephFrameParser, ResetAbandonsPartialFrame)
{
    uint8_t frame[64];
    ZephFrameParser parser;
    initZephFrameParser(&parser, frame, sizeof frame, false);
    // Nine bytes are the seven header bytes plus "ab". Without the reset, the F0 of the next frame
    // would be taken as the third payload byte and the four bytes after it as the CRC.
    const Bytes head(kAbcFrame.begin(), kAbcFrame.begin() + 9);
    EXPECT_EQ(ZEPH_PARSE_NEED_MORE, parseAll(parser, head).result);
    resetZephFrameParser(&parser);
    EXPECT_EQ(ZEPH_PARSER_IDLE, parser.state);
    EXPECT_EQ(ZEPH_PARSE_FRAME_COMPLETE, parseAll(parser, kAbcFrame).result);
}

// Random frames from a fixed seed: every header byte value in every field,
// payload lengths 0..512, parsed whole, split and as one stream.
TEST(ZephFrameParser, RoundTripRandomFramesBothModes)
{
    std::mt19937 rng(20240611);
    struct Case {
        uint8_t context, optionType;
        Bytes payload;
    };
    std::vector<Case> cases;
    // Context counts up while option and type count down, so each of the two fields takes all 256
    // values, markers and escape included.
    for (int v = 0; v < 256; ++v) {
        Case c{static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), Bytes(rng() % 40)};
        cases.push_back(c);
    }
    for (int length = 0; length <= 512; ++length)
        cases.push_back(Case{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), Bytes(static_cast<size_t>(length))});
    bool seenCrc[256] = {};
    Bytes stream;
    // Iterates by reference because the payload bytes are filled in here and compared again when
    // the joined stream is parsed below.
    for (Case &c : cases) {
        for (auto &b : c.payload)
            b = static_cast<uint8_t>(rng());
        const Bytes wire = buildFrame(c.context, c.optionType, c.payload);
        // The header CRC covers the five raw bytes from the start marker to the type, before
        // escapes are added.
        const uint8_t header[5] = {0xF0, static_cast<uint8_t>(c.payload.size()),
                                   static_cast<uint8_t>(c.payload.size() >> 8), c.context, c.optionType};
        seenCrc[crc8(header, 0, 5)] = true;
        stream.insert(stream.end(), wire.begin(), wire.end());
        stream.push_back(0x00); // zero fill between frames, as in device reports

        for (bool payloadOnly : {false, true}) {
            uint8_t frame[600];
            ZephFrameParser parser;
            initZephFrameParser(&parser, frame, sizeof frame, payloadOnly);
            // Ranges from 0 to the full frame size. At the full size the first call already
            // completes the frame and the tail is not parsed.
            const size_t split = rng() % (wire.size() + 1);
            const Bytes head(wire.begin(), wire.begin() + static_cast<long>(split));
            int result = parseAll(parser, head).result;
            if (result == ZEPH_PARSE_NEED_MORE)
                result = parseAll(parser, Bytes(wire.begin() + static_cast<long>(split), wire.end())).result;
            ASSERT_EQ(ZEPH_PARSE_FRAME_COMPLETE, result);
            EXPECT_EQ(c.context, parser.context);
            EXPECT_EQ(c.optionType >> 4, parser.option);
            EXPECT_EQ(c.optionType & 0x0F, parser.type);
            ASSERT_EQ(c.payload.size(), parser.length);
            EXPECT_EQ(c.payload, Bytes(parser.payload, parser.payload + parser.length));
            if (!payloadOnly) {
                EXPECT_EQ(wire, Bytes(frame, frame + parser.written));
            } else {
                // In payload-only mode the written count excludes the header and the CRC.
                EXPECT_EQ(c.payload.size(), parser.written);
            }
        }
    }
    int crcValues = 0;
    for (bool seen : seenCrc)
        crcValues += seen;
    EXPECT_GT(crcValues, 200); // header CRCs cover nearly every value, escapes included

    // A single parser now reads all 256 + 513 = 769 frames from one stream, without a new init or
    // reset. Each completed frame must match its case in order, before the next call reuses the
    // buffer.
    uint8_t frame[600];
    ZephFrameParser parser;
    initZephFrameParser(&parser, frame, sizeof frame, false);
    const uint8_t *cursor = stream.data();
    size_t remaining = stream.size();
    size_t index = 0;
    for (;;) {
        const int result = parseZephFrame(&parser, &cursor, &remaining);
        if (result == ZEPH_PARSE_NEED_MORE)
            break;
        // An unexpected error ends the test at once, since the index would no longer match the
        // frames that follow.
        ASSERT_EQ(ZEPH_PARSE_FRAME_COMPLETE, result);
        ASSERT_LT(index, cases.size());
        EXPECT_EQ(cases[index].payload, Bytes(parser.payload, parser.payload + parser.length));
        ++index;
    }
    EXPECT_EQ(cases.size(), index);
}

// Tests the header writer with room from 0 to two bytes more than needed. It must succeed exactly
// when the escaped header fits.
TEST(WriteZephFrameHeader, EscapesFieldsAndNeverWritesPastRemaining)
{
    struct Example {
        uint16_t length;
        uint8_t context, option, type;
        const char *wire;
    };
    const Example examples[] = {
        {0, 0x01, 0, 1, "F0 00 00 01 01 BD F1"},
        {3, 0x01, 0, 4, "F0 03 00 01 04 DE F1"},
        {0, 0x53, 0, 1, "F0 00 00 53 01 FE F1 F1"},
        {0x00F0, 0xFE, 0xF, 0x1, nullptr}, // escapes in length, context and type
    };
    for (const Example &e : examples) {
        const uint8_t typeInfo[2] = {e.option, e.type};
        Bytes expected;
        if (e.wire != nullptr) {
            expected = hex(e.wire);
        } else {
            // The expected bytes are assembled by hand from the raw header: length 0x00F0 gives F0
            // 00, and option F with type 1 gives F1. The F0, FE and F1 fields each get an FE in
            // front, but the leading start marker does not. The CRC is escaped only if its value
            // requires it.
            const uint8_t raw[5] = {0xF0, 0xF0, 0x00, 0xFE, 0xF1};
            const uint8_t crc = crc8(raw, 0, 5);
            expected = {0xF0, 0xFE, 0xF0, 0x00, 0xFE, 0xFE, 0xFE, 0xF1};
            if (crc == 0xF0 || crc == 0xF1 || crc == 0xFE)
                expected.push_back(0xFE);
            expected.push_back(crc);
            expected.push_back(0xF1);
        }
        for (size_t room = 0; room <= expected.size() + 2; ++room) {
            Bytes memory(room + 16, 0xA5);
            uint8_t *cursor = memory.data();
            size_t remaining = room;
            const int ok = writeZephFrameHeader(&cursor, &remaining, typeInfo, e.length, e.context);
            EXPECT_EQ(room >= expected.size() ? 1 : 0, ok) << "room " << room;
            // Holds after a refusal too: cursor and remaining must agree however far the writer
            // got. The header contents are compared only after success.
            EXPECT_EQ(room - remaining, static_cast<size_t>(cursor - memory.data()));
            for (size_t i = room; i < memory.size(); ++i)
                ASSERT_EQ(0xA5, memory[i]) << "room " << room;
            if (ok) {
                EXPECT_EQ(expected, Bytes(memory.data(), cursor));
            }
        }
    }
}

// Covers a separate payload, a payload that already lies in the output buffer, and refused input.
TEST(FrameBuilders, DataFrameWithPayloadInsideBuffer)
{
    uint8_t buffer[64] = {};
    size_t length = 0;
    const uint8_t abc[] = {'a', 'b', 'c'};
    ASSERT_TRUE(prepareZephFrame(0x01, 0x04, abc, 3, buffer, sizeof buffer, &length));
    EXPECT_EQ(kAbcFrame, Bytes(buffer, buffer + length));
    // Payload placed behind the header room is moved into place.
    std::fill(std::begin(buffer), std::end(buffer), 0);
    std::copy(std::begin(abc), std::end(abc), buffer + ZEPH_FRAME_MAX_HEADER_SIZE);
    // The real header here is seven bytes, shorter than the reserved room, so the payload has to
    // move down to index 7. Source and target lie in the same buffer and may overlap, so the move
    // has to come before anything overwrites the source.
    ASSERT_TRUE(prepareZephFrame(0x01, 0x04, buffer + ZEPH_FRAME_MAX_HEADER_SIZE, 3, buffer, sizeof buffer, &length));
    EXPECT_EQ(kAbcFrame, Bytes(buffer, buffer + length));
    // One byte less than the 14 needed must be refused, as must a null payload with a length of 3.
    EXPECT_FALSE(prepareZephFrame(0x01, 0x04, abc, 3, buffer, kAbcFrame.size() - 1, &length));
    EXPECT_FALSE(prepareZephFrame(0x01, 0x04, nullptr, 3, buffer, sizeof buffer, &length));
}

TEST(FrameBuilders, RefuseTooSmallBuffers)
{
    uint8_t buffer[ZEPH_ERROR_FRAME_MAX_SIZE];
    size_t length = 0;
    // An unescaped ACK takes seven bytes, and an error frame 7 + 1 + 4 = 12. One byte less must
    // fail and the exact size must pass.
    EXPECT_FALSE(prepareZephACKFrame(1, 1, buffer, 6, &length));
    EXPECT_TRUE(prepareZephACKFrame(1, 1, buffer, 7, &length));
    EXPECT_FALSE(prepareZephErrorFrame(0, 26, buffer, 11, &length));
    EXPECT_TRUE(prepareZephErrorFrame(0, 26, buffer, 12, &length));
    EXPECT_FALSE(prepareCloseContextFrame(2, nullptr, 12, &length));
    // Worst case: every field escaped.
    for (int context = 0; context < 256; ++context)
        for (int code = 0; code < 256; code += 51) {
            // Runs all 256 contexts with the codes 0, 51, 102, 153, 204 and 255, passing just the
            // maximum size. A maximum set too small for some escape combination would make a
            // builder fail here.
            ASSERT_TRUE(prepareZephErrorFrame(static_cast<uint8_t>(context), static_cast<uint8_t>(code), buffer, sizeof buffer, &length));
            ASSERT_LE(length, static_cast<size_t>(ZEPH_ERROR_FRAME_MAX_SIZE));
            ASSERT_TRUE(prepareZephACKFrame(static_cast<uint8_t>(context), 0, buffer, ZEPH_CONTROL_FRAME_MAX_SIZE, &length));
        }
}

// More than one set bit means several contexts: 0x05 has bits 0 and 2 set and counts, while 0x40
// has one bit and does not, however large its value.
TEST(TestIfMultiframe, CountsContextBits)
{
    EXPECT_FALSE(testIfMultiframe(0x00));
    EXPECT_FALSE(testIfMultiframe(0x01));
    EXPECT_FALSE(testIfMultiframe(0x40));
    EXPECT_TRUE(testIfMultiframe(0x03));
    EXPECT_TRUE(testIfMultiframe(0xFF));
    EXPECT_TRUE(testIfMultiframe(0x05));
}

TEST(ZephFrameError, TextsAndPipeMapping)
{
    EXPECT_STREQ("No error", zephFrameErrorToString(0));
    EXPECT_STREQ("Start server process error", zephFrameErrorToString(9));
    EXPECT_STREQ("Connect OS pipe timeout error", zephFrameErrorToString(15));
    EXPECT_STREQ("Read HID report error", zephFrameErrorToString(25));
    EXPECT_STREQ("HID ZephFrame header format invalid", zephFrameErrorToString(26));
    EXPECT_STREQ("HID ZephFrame payload crc invalid", zephFrameErrorToString(28));
    // Codes beyond the last text and negative codes must give a null pointer, so callers have to
    // check before they print.
    EXPECT_EQ(nullptr, zephFrameErrorToString(29));
    EXPECT_EQ(nullptr, zephFrameErrorToString(-1));
    for (int code = 0; code < ZEPH_ERROR_CODE_COUNT; ++code)
        EXPECT_NE(nullptr, zephFrameErrorToString(code));

    // The index is the pipe result and the entry the frame error code, so pipe result 6 becomes
    // 15, the connect timeout text checked above. Results 10 and 1000 both fall back to 8.
    const int expected[] = {0, 1, 18, 16, 13, 14, 15, 20, 12};
    for (int result = 0; result <= 8; ++result)
        EXPECT_EQ(expected[result], mapZephPipeError(result)) << result;
    EXPECT_EQ(17, mapZephPipeError(9));  // a bounded write that ran out of time
    EXPECT_EQ(8, mapZephPipeError(10));
    EXPECT_EQ(8, mapZephPipeError(1000));
}
