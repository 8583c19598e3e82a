// The HID channel against an emulated frame-server device (umockdev). Runs
// under umockdev-wrapper; each test builds its own testbed and destructs the
// channel (which ends the libusb context) before the testbed goes.
#include "EmuHid.h"
#include "ZephDevice.h"
#include "crc.h"
#include "zephHIDComm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using emuhid::Bytes;
using emuhid::Failure;
using emuhid::Testbed;
using emuzeph::buildFrame;
using emuzeph::ZephDevice;

// Fills each byte with i * 7 + 1, cut to eight bits: 0x01, 0x08, 0x0F and so on. Up to size 144 no
// value is one that needsEscape() names (index 144 gives 0xF1), so the frame sizes worked out from
// payloads of 53 and 100 bytes hold without escape bytes.
Bytes counting(size_t size)
{
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(i * 7 + 1);
    return out;
}

// The byte values that buildFrame() must send as two bytes when they stand inside a frame. The
// size check in the escape tests counts one extra byte for each.
bool needsEscape(uint8_t value)
{
    return value == 0xF0 || value == 0xF1 || value == 0xFE;
}

// The CRC covers the five header bytes in their unescaped form, start byte included, with the
// length low byte first. As the context is among them, changing the context changes the CRC too.
uint8_t headerCrc(uint8_t context, uint8_t optionType, uint16_t length)
{
    const uint8_t header[5] = {0xF0, static_cast<uint8_t>(length & 0xFF),
                               static_cast<uint8_t>(length >> 8), context, optionType};
    return crc8(header, 0, sizeof header);
}

class HidChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here leaves testbed null and keeps the test body from running.
        // TearDown() still runs and copes with that.
        ASSERT_TRUE(Testbed::underPreload()) << "run the HID channel tests under umockdev-wrapper";
        testbed = std::make_unique<Testbed>();
    }

    void TearDown() override
    {
        // The channel must go while its device still exists. Left to the destructors, zeph would
        // be destroyed before testbed, as members go in reverse order of declaration; the explicit
        // resets turn that round.
        if (constructed)
            destructHIDCommChannel(&channel);
        testbed.reset();
        zeph.reset();
    }

    // Adds the device and constructs the channel for `resource` (default:
    // the device's own).
    int open(const emuhid::DeviceConfig &config, std::string resource = {})
    {
        device = &testbed->addDevice(config);
        zeph = std::make_unique<ZephDevice>(*device);
        // Set before the construct call, so that a channel whose construction failed is destructed
        // in TearDown() as well.
        constructed = true;
        if (resource.empty())
            resource = device->resource();
        return constructHIDCommChannel(&channel, resource.c_str());
    }

    // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, not
    // the calling test. The device always reports 7 contexts here.
    void openDefault(uint8_t inputSize = 64, uint8_t outputSize = 64)
    {
        ASSERT_EQ(open(emuzeph::deviceConfig(inputSize, outputSize, 7)), HID_COMM_SUCCESS);
    }

    // Streams all of `bytes` through the framer; answers the results other
    // than "input used up", in order.
    std::vector<int> stream(ZephFramer &framer, const Bytes &bytes)
    {
        std::vector<int> results;
        const uint8_t *cursor = bytes.data();
        size_t remaining = bytes.size();
        // The framer moves cursor and remaining on through the pointers and returns early whenever
        // it has an event to report. Two frames in one buffer therefore give two results, and half
        // a frame gives an empty vector.
        while (remaining > 0) {
            const int result = streamZephFrameToHIDReports(&framer, &cursor, &remaining);
            if (result != FRAMER_INPUT_USED_UP)
                results.push_back(result);
        }
        return results;
    }

    std::unique_ptr<Testbed> testbed;
    // Owned by testbed, so it dangles once testbed is reset.
    emuhid::Device *device = nullptr;
    std::unique_ptr<ZephDevice> zeph;
    HIDCommChannel channel{};
    // True while TearDown() still has to destruct the channel. A test that destructs it itself
    // must clear this.
    bool constructed = false;
};

TEST_F(HidChannel, ConstructionLearnsSizesDeviceByteAndContexts)
{
    // Input and output sizes differ so that a swap of the two would show.
    ASSERT_EQ(open(emuzeph::deviceConfig(64, 32, 5)), HID_COMM_SUCCESS);
    EXPECT_EQ(channel.inputSize, 64);
    EXPECT_EQ(channel.outputSize, 32);
    EXPECT_EQ(channel.featureSize, 3);
    EXPECT_EQ(channel.deviceInfo, 0x42);
    EXPECT_EQ(channel.numContexts, 5);
    EXPECT_EQ(device->featureReads(), 1);
    EXPECT_TRUE(device->claimed());
}

struct ConstructCase {
    const char *name;
    // Edits a valid configuration in place. A plain function pointer is enough, as the lambdas in
    // the table capture nothing.
    void (*change)(emuhid::DeviceConfig &);
    int result;
    int contexts;  // when result is success
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConstructCase. Without it a failure message would show the parameter as raw bytes.
void PrintTo(const ConstructCase &c, std::ostream *out)
{
    *out << c.name;
}

class HidChannelConstruct : public HidChannel,
                            public ::testing::WithParamInterface<ConstructCase> {};

TEST_P(HidChannelConstruct, Result)
{
    emuhid::DeviceConfig config = emuzeph::deviceConfig(64, 64, 3);
    GetParam().change(config);
    // The resource of the unchanged device.
    EXPECT_EQ(open(config, "4617_23041_ZEPH0001"), GetParam().result);
    if (GetParam().result == HID_COMM_SUCCESS) {
        EXPECT_EQ(channel.numContexts, GetParam().contexts);
    }
}

// Each entry breaks one thing, so each failure has one cause. The three numbers of
// reportDescriptor() are the input, output and feature sizes; a feature report of two bytes has no
// room for the CRC in its third byte.
const ConstructCase kConstructCases[] = {
    {"TenContextsCountAsSeven",
     [](emuhid::DeviceConfig &c) { c.featureReport = emuzeph::featureReportFor(1, 10); },
     HID_COMM_SUCCESS, 7},
    {"WrongFeatureCrc",
     [](emuhid::DeviceConfig &c) { c.featureReport[2] ^= 0x55; }, HID_COMM_FEATURE_INVALID, 0},
    {"FeatureOfTwoBytes",
     [](emuhid::DeviceConfig &c) { c.reportDescriptor = emuhid::reportDescriptor(64, 64, 2); },
     HID_COMM_FEATURE_INVALID, 0},
    {"OutputSizeZero",
     [](emuhid::DeviceConfig &c) { c.reportDescriptor = emuhid::reportDescriptor(64, 0, 3); },
     HID_COMM_REPORT_SIZES_FAILED, 0},
    {"OtherSerial", [](emuhid::DeviceConfig &c) { c.serial = "OTHER"; }, HID_COMM_OPEN_FAILED, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, HidChannelConstruct, ::testing::ValuesIn(kConstructCases),
                         [](const ::testing::TestParamInfo<ConstructCase> &info) {
                             // The name becomes part of the test's name, so entries need unique
                             // names made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST_F(HidChannel, KernelDriverOnTheInterfaceIsDetachedWhileOpenAndComesBack)
{
    emuhid::DeviceConfig config = emuzeph::deviceConfig(64, 64, 3);
    config.kernelDriver = "usbhid";
    ASSERT_EQ(open(config), HID_COMM_SUCCESS);
    EXPECT_TRUE(device->claimed());
    EXPECT_EQ(device->kernelDriver(), "");
    // Destructed by hand, because the checks below need the device after the close. Clearing the
    // flag keeps TearDown() from doing it a second time.
    destructHIDCommChannel(&channel);
    constructed = false;
    EXPECT_FALSE(device->claimed());
    EXPECT_EQ(device->kernelDriver(), "usbhid");
}

TEST_F(HidChannel, FailedFeatureReadLeavesZeroContexts)
{
    emuhid::DeviceConfig config = emuzeph::deviceConfig(64, 64, 3);
    device = &testbed->addDevice(config);
    // The failure has to be set between adding the device and constructing the channel, which is
    // why open() is not used. Construction still succeeds, unlike with a feature report whose CRC
    // is wrong.
    device->failFeatureTransfers(1);
    constructed = true;
    EXPECT_EQ(constructHIDCommChannel(&channel, device->resource().c_str()), HID_COMM_SUCCESS);
    EXPECT_EQ(channel.numContexts, 0);
}

TEST_F(HidChannel, ClientFrameIsCutIntoReportsWithTheClientsContextAndCrc)
{
    openDefault(64, 64);
    ZephFramer framer;
    ASSERT_TRUE(initZephFramer(&framer, 0x04, &channel));
    const Bytes payload = counting(100);
    const Bytes sent = buildFrame(0x00, 0x14, payload);  // the client's own context byte 0
    // 7 header bytes, 100 payload bytes and 4 closing bytes.
    ASSERT_EQ(sent.size(), 111u);

    EXPECT_EQ(stream(framer, sent), std::vector<int>{FRAMER_FRAME_WRITTEN});
    EXPECT_FALSE(zephFramerInFrame(&framer));

    const std::vector<Bytes> reports = device->outputReports();
    ASSERT_EQ(reports.size(), 2u);
    // Building the expected frame with context 0x04 also gives it the matching header CRC, so
    // comparing whole reports checks both rewritten bytes. The size stays 111, as neither rewrite
    // adds an escape.
    const Bytes expected = buildFrame(0x04, 0x14, payload);
    ASSERT_EQ(expected.size(), 111u);
    EXPECT_EQ(reports[0], Bytes(expected.begin(), expected.begin() + 64));
    Bytes second(expected.begin() + 64, expected.end());
    second.resize(64, 0);  // 47 bytes, then 17 zeros
    EXPECT_EQ(reports[1], second);

    const std::vector<emuzeph::Frame> frames = zeph->frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].context, 0x04);
    EXPECT_EQ(frames[0].payload, payload);
    EXPECT_TRUE(zeph->parseErrors().empty());
}

// Client headers whose context or CRC escapes change with the rewrite.
struct EscapeCase {
    const char *name;
    // These two flags say whether the header CRC needs an escape before and after the framer puts
    // in its own context. When they differ, the frame changes length on its way to the device.
    bool clientCrcEscaped;
    bool rewrittenCrcEscaped;
    uint8_t clientContext;  // 0: search one that fits
};

void PrintTo(const EscapeCase &c, std::ostream *out)
{
    *out << c.name;
}

class HidChannelEscapes : public HidChannel, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(HidChannelEscapes, DeviceGetsTheHeaderEncodedForTheClientsContext)
{
    openDefault(64, 64);
    const EscapeCase &c = GetParam();
    // Search a client context, context bit and type for the asked escapes.
    const Bytes payload = {0x61, 0x62, 0x63};
    bool found = false;
    uint8_t clientContext = 0;
    uint8_t contextId = 0;
    uint8_t optionType = 0;
    // Type 4 is the lowest that this file sends with a payload. The seven bits give the contexts
    // 0x01 to 0x40, none of which needs an escape itself. A client context equal to the new one is
    // skipped, since nothing would be rewritten.
    for (int type = 4; type < 256 && !found; ++type) {
        for (int bit = 0; bit < 7 && !found; ++bit) {
            for (int context = 0; context < 256 && !found; ++context) {
                if (c.clientContext != 0 && context != c.clientContext)
                    continue;
                const uint8_t id = static_cast<uint8_t>(1u << bit);
                if ((context == id) ||
                    needsEscape(headerCrc(static_cast<uint8_t>(context), static_cast<uint8_t>(type), 3)) !=
                        c.clientCrcEscaped ||
                    needsEscape(headerCrc(id, static_cast<uint8_t>(type), 3)) != c.rewrittenCrcEscaped)
                    continue;
                found = true;
                clientContext = static_cast<uint8_t>(context);
                contextId = id;
                optionType = static_cast<uint8_t>(type);
            }
        }
    }
    ASSERT_TRUE(found);

    const Bytes sent = buildFrame(clientContext, optionType, payload);
    const Bytes expected = buildFrame(contextId, optionType, payload);
    // Type, length and payload are the same on both sides, so only context and CRC escapes count.
    // If only the rewritten CRC is escaped, sent is one byte shorter; both unsigned sides then
    // wrap to the same value and still compare equal.
    ASSERT_EQ(sent.size() - expected.size(),
              size_t(c.clientCrcEscaped) + size_t(needsEscape(clientContext)) -
                  size_t(c.rewrittenCrcEscaped));

    ZephFramer framer;
    initZephFramer(&framer, contextId, &channel);
    EXPECT_EQ(stream(framer, sent), std::vector<int>{FRAMER_FRAME_WRITTEN});
    const std::vector<Bytes> reports = device->outputReports();
    ASSERT_EQ(reports.size(), 1u);
    Bytes padded = expected;
    padded.resize(64, 0);
    EXPECT_EQ(reports[0], padded);
    // The framer keeps the CRC unescaped in its header; the escape exists only in the bytes sent.
    EXPECT_EQ(framer.header[5], headerCrc(contextId, optionType, 3));
}

const EscapeCase kEscapeCases[] = {
    {"ClientCrcEscapedRewrittenNot", true, false, 0},
    {"RewrittenCrcEscapedClientNot", false, true, 0},
    {"ClientContextEscaped", false, false, 0xF0},
};

INSTANTIATE_TEST_SUITE_P(Cases, HidChannelEscapes, ::testing::ValuesIn(kEscapeCases),
                         [](const ::testing::TestParamInfo<EscapeCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(HidChannel, BrokenSeventhByteAbortsTheFrameAtTheDevice)
{
    // With 4-byte reports, the first four header bytes leave as one report before the framer sees
    // the broken byte at index 6. The device then holds half a header, which only an abort can
    // clear.
    openDefault(64, 4);  // a small report, so part of the header has gone out
    ZephFramer framer;
    initZephFramer(&framer, 0x01, &channel);
    Bytes header = buildFrame(0x01, 0x04, {1, 2, 3});
    header.resize(7);
    header[6] = 0xF2;
    EXPECT_EQ(stream(framer, header), std::vector<int>{FRAMER_HEADER_MALFORMED});
    EXPECT_EQ(device->outputReports().size(), 1u);
    EXPECT_FALSE(zephFramerInFrame(&framer));
    ASSERT_EQ(device->featureWrites().size(), 1u);
    // The abort goes out as a feature report of full size, three bytes of 0xFF, and not through
    // the output reports.
    EXPECT_EQ(device->featureWrites()[0], Bytes(3, 0xFF));
    EXPECT_EQ(zeph->aborts(), 1);
    EXPECT_TRUE(zeph->frames().empty());

    // The output is free and the next frame arrives whole.
    EXPECT_EQ(stream(framer, buildFrame(0x01, 0x05, {9})), std::vector<int>{FRAMER_FRAME_WRITTEN});
    ASSERT_EQ(zeph->frames().size(), 1u);
    EXPECT_EQ(zeph->frames()[0].payload, Bytes{9});
}

TEST_F(HidChannel, FrameOfExactlyTheReportSizeIsOneReport)
{
    openDefault(64, 64);
    ZephFramer framer;
    initZephFramer(&framer, 0x02, &channel);
    // A payload of 53 bytes plus 11 bytes of framing fills the 64-byte report exactly. The end of
    // the frame must not send a second, empty report.
    const Bytes sent = buildFrame(0x02, 0x04, counting(64 - 7 - 4));
    ASSERT_EQ(sent.size(), 64u);
    EXPECT_EQ(stream(framer, sent), std::vector<int>{FRAMER_FRAME_WRITTEN});
    ASSERT_EQ(device->outputReports().size(), 1u);
    EXPECT_EQ(device->outputReports()[0], sent);

    // A control frame without payload is flushed at its end byte.
    EXPECT_EQ(stream(framer, buildFrame(0x02, 0x01)), std::vector<int>{FRAMER_FRAME_WRITTEN});
    EXPECT_EQ(device->outputReports().size(), 2u);
}

TEST_F(HidChannel, BytesOutsideFramesAreDroppedAndEachFrameStartsANewReport)
{
    openDefault(64, 64);
    ZephFramer framer;
    initZephFramer(&framer, 0x08, &channel);
    // None of these bytes is 0xF0, the byte that starts a frame, so the framer has to skip them.
    // Both frames together would fit into one report, yet each must be flushed at its end.
    Bytes input = {0x00, 0x13, 0xF1};
    const Bytes first = buildFrame(0, 0x04, {1});
    const Bytes second = buildFrame(0, 0x06, {2, 3});
    input.insert(input.end(), first.begin(), first.end());
    input.insert(input.end(), {0x77, 0x00});
    input.insert(input.end(), second.begin(), second.end());
    EXPECT_EQ(stream(framer, input), (std::vector<int>{FRAMER_FRAME_WRITTEN, FRAMER_FRAME_WRITTEN}));
    const std::vector<Bytes> reports = device->outputReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0][0], 0xF0);
    EXPECT_EQ(reports[1][0], 0xF0);
    const std::vector<emuzeph::Frame> frames = zeph->frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].context, 0x08);
    EXPECT_EQ(frames[1].payload, (Bytes{2, 3}));
}

TEST_F(HidChannel, WriteFromAnotherThreadWaitsUntilAHalfSentFrameIsFinished)
{
    openDefault(64, 64);
    ZephFramer framer;
    initZephFramer(&framer, 0x01, &channel);
    const Bytes clientFrame = buildFrame(0x01, 0x04, counting(100));
    // Of the 70 bytes, 64 leave as the first report and 6 wait in the framer, which keeps the
    // output section until the frame ends.
    const Bytes firstPart(clientFrame.begin(), clientFrame.begin() + 70);
    const Bytes rest(clientFrame.begin() + 70, clientFrame.end());
    EXPECT_TRUE(stream(framer, firstPart).empty());
    EXPECT_TRUE(zephFramerInFrame(&framer));
    ASSERT_EQ(device->outputReports().size(), 1u);

    const Bytes ack = buildFrame(0x03, 0x01);
    // Atomic because it is read while the thread runs. ackResult can be a plain int, as it is read
    // only after join().
    std::atomic<bool> ackWritten{false};
    int ackResult = -1;
    std::thread reader([&] {
        ackResult = writeBufferHIDCommChannel(&channel, ack.data(), ack.size());
        ackWritten = true;
    });
    // Gives the other thread time to reach the write, so that one which did not wait would show up
    // as a second report.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ackWritten.load());
    EXPECT_EQ(device->outputReports().size(), 1u);

    EXPECT_EQ(stream(framer, rest), std::vector<int>{FRAMER_FRAME_WRITTEN});
    reader.join();
    EXPECT_EQ(ackResult, HID_COMM_SUCCESS);
    const std::vector<emuzeph::Frame> frames = zeph->frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].bytes, clientFrame);
    // writeBufferHIDCommChannel() sends the bytes as they are, context 0x03 included; only the
    // framer rewrites the context.
    EXPECT_EQ(frames[1].bytes, ack);
    // Two reports for the 111-byte client frame and one for the acknowledgement.
    EXPECT_EQ(device->outputReports().size(), 3u);
}

TEST_F(HidChannel, FailingReportAbortsTheFrameAndFreesTheOutput)
{
    openDefault(64, 64);
    ZephFramer framer;
    initZephFramer(&framer, 0x01, &channel);
    // A report is tried three times before the write counts as failed, so three failures use up
    // exactly one report.
    device->failOutputReports(3, Failure::Stall);
    const Bytes frame100 = buildFrame(0x01, 0x04, counting(100));
    // 64 bytes just fill the first report, so the failure comes in the middle of the frame.
    EXPECT_EQ(stream(framer, Bytes(frame100.begin(), frame100.begin() + 64)),
              std::vector<int>{FRAMER_HID_WRITE_FAILED});
    EXPECT_FALSE(zephFramerInFrame(&framer));
    EXPECT_EQ(device->outputAttempts(), 3);
    EXPECT_EQ(zeph->aborts(), 1);

    device->failOutputReports(3, Failure::IoError);
    const Bytes frame = buildFrame(0x01, 0x01);
    EXPECT_EQ(writeBufferHIDCommChannel(&channel, frame.data(), frame.size()), HID_COMM_WRITE_FAILED);
    EXPECT_EQ(zeph->aborts(), 2);

    // Neither failure kept the output section.
    EXPECT_EQ(writeBufferHIDCommChannel(&channel, frame.data(), frame.size()), HID_COMM_SUCCESS);
    // Only the last write reaches the device as a frame; the two aborted ones leave nothing
    // behind.
    ASSERT_EQ(zeph->frames().size(), 1u);
    EXPECT_EQ(zeph->frames()[0].bytes, frame);
}

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
