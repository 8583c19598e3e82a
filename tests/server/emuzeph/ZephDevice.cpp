/*
 * Builds frames, cuts them into fixed-size input reports, and turns the output reports of an
 * emulated HID device back into recorded frames. Incoming bytes go from the output report hook
 * through one long-lived parser into the frame and error lists, and echoed frames return through
 * the same sending path that tests use. The parser, the lists, the abort count and the echo flag
 * share one mutex, and a condition variable wakes the waiting calls. The free functions need no
 * device: they build, damage and parse frames on their own.
 */
#include "ZephDevice.h"

#include "crc.h"
#include "libUSB_HID.h"

#include <algorithm>
#include <stdexcept>

namespace emuzeph {

namespace {

// Must stay at or below 65535, because both users cast the buffer size to uint16_t for the parser.
constexpr size_t kParseCapacity = 2048;

// Copies the bytes and payload out of the parser, so the frame stays valid when the next parse
// call reuses that storage. Call it right after a frame is complete, before feeding more input.
Frame frameOf(const ZephFrameParser &parser)
{
    Frame frame;
    frame.bytes.assign(parser.buffer, parser.buffer + parser.written);
    frame.context = parser.context;
    frame.optionType = parser.header[4];
    frame.type = parser.type;
    frame.length = parser.length;
    frame.payload.assign(parser.payload, parser.payload + parser.length);
    frame.headerCrc = parser.headerCrc;
    return frame;
}

}  // namespace

Bytes featureReportFor(uint8_t deviceByte, uint8_t contexts)
{
    const uint8_t head[2] = {deviceByte, contexts};
    return emuhid::featureReport(deviceByte, contexts, crc8(head, 0, 2));
}

emuhid::DeviceConfig deviceConfig(uint8_t inputSize, uint8_t outputSize, uint8_t contexts,
                                  const std::string &serial)
{
    emuhid::DeviceConfig config;
    config.vendorId = 0x1209;
    config.productId = 0x5A01;
    config.product = "Emulated frame device";
    config.serial = serial;
    // The feature count of 3 matches the three bytes that featureReportFor produces.
    config.reportDescriptor = emuhid::reportDescriptor(inputSize, outputSize, 3);
    config.featureReport = featureReportFor(0x42, contexts);
    return config;
}

Bytes buildFrame(uint8_t context, uint8_t optionType, const Bytes &payload)
{
    // Allocates for the longest header and cuts back to the length actually written. An empty
    // payload is passed as a null pointer with size 0.
    Bytes out(ZEPH_FRAME_MAX_HEADER_SIZE + payload.size() + ZEPH_FRAME_CRC_SIZE);
    size_t length = 0;
    if (!prepareZephFrame(context, optionType, payload.empty() ? nullptr : payload.data(),
                          static_cast<uint16_t>(payload.size()), out.data(), out.size(), &length))
        throw std::invalid_argument("emuzeph: frame does not fit");
    out.resize(length);
    return out;
}

Bytes withBadHeaderCrc(Bytes frame)
{
    // The cast wraps 0xFF to 0x00, so the byte differs from the original whatever its value; at()
    // throws if the frame is shorter than six bytes.
    frame.at(5) = static_cast<uint8_t>(frame.at(5) + 1);
    return frame;
}

Bytes withBadEndByte(Bytes frame)
{
    frame.at(6) = 0x00;
    return frame;
}

Bytes withBadPayloadCrc(Bytes frame)
{
    frame.back() = static_cast<uint8_t>(frame.back() + 1);
    return frame;
}

std::vector<Frame> parseFrames(const Bytes &stream)
{
    std::vector<uint8_t> buffer(kParseCapacity);
    ZephFrameParser parser;
    initZephFrameParser(&parser, buffer.data(), static_cast<uint16_t>(buffer.size()), false);
    std::vector<Frame> frames;
    const uint8_t *cursor = stream.data();
    size_t remaining = stream.size();
    // One call may stop at a frame boundary with input left, so the loop runs until the parser has
    // used up the stream. A frame cut off at the end is not returned.
    while (remaining > 0) {
        if (parseZephFrame(&parser, &cursor, &remaining) == ZEPH_PARSE_FRAME_COMPLETE)
            frames.push_back(frameOf(parser));
    }
    return frames;
}

ZephDevice::ZephDevice(emuhid::Device &device) : m_device(device), m_buffer(kParseCapacity)
{
    // The parser is set up before the hooks are installed, since a report may arrive on the worker
    // thread as soon as they are.
    initZephFrameParser(&m_parser, m_buffer.data(), static_cast<uint16_t>(m_buffer.size()), false);
    m_device.setOutputReportHook([this](emuhid::Device &, const Bytes &report) { onOutputReport(report); });
    m_device.setFeatureWriteHook([this](emuhid::Device &, const Bytes &report) { onFeatureWrite(report); });
}

ZephDevice::~ZephDevice() = default;

void ZephDevice::setEcho(bool on)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_echo = on;
}

void ZephDevice::sendBytes(const Bytes &stream)
{
    uint8_t inputSize = 0;
    const Bytes &descriptor = m_device.config().reportDescriptor;
    if (USB_HID_ParseReportDescriptor(descriptor.data(), descriptor.size(), &inputSize, nullptr,
                                      nullptr) != 0 ||
        inputSize == 0)
        throw std::logic_error("emuzeph: device has no input report size");
    // With an input size of 64, a stream of 150 bytes becomes three reports carrying 64, 64 and 22
    // bytes, the last followed by 42 zeros. An empty stream queues nothing.
    for (size_t offset = 0; offset < stream.size(); offset += inputSize) {
        Bytes report(inputSize, 0);
        const size_t n = std::min<size_t>(inputSize, stream.size() - offset);
        std::copy(stream.begin() + static_cast<long>(offset),
                  stream.begin() + static_cast<long>(offset + n), report.begin());
        m_device.queueInputReport(std::move(report));
    }
}

void ZephDevice::sendFrame(uint8_t context, uint8_t optionType, const Bytes &payload)
{
    sendBytes(buildFrame(context, optionType, payload));
}

void ZephDevice::onOutputReport(const Bytes &report)
{
    // Echoes are collected under the lock but sent after it is released, so m_lock is not held
    // while calling into the device.
    std::vector<Frame> echoes;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const uint8_t *cursor = report.data();
        size_t remaining = report.size();
        // Parser state carries over between calls, so a frame may span several reports and one
        // report may complete several frames.
        while (remaining > 0) {
            const int result = parseZephFrame(&m_parser, &cursor, &remaining);
            if (result == ZEPH_PARSE_FRAME_COMPLETE) {
                m_frames.push_back(frameOf(m_parser));
                if (m_echo && m_frames.back().type >= 4)
                    echoes.push_back(m_frames.back());
            } else if (result != ZEPH_PARSE_NEED_MORE) {
                m_parseErrors.push_back(result);
            }
        }
        m_changed.notify_all();
    }
    for (const Frame &frame : echoes)
        sendFrame(frame.context, frame.optionType, frame.payload);
}

void ZephDevice::onFeatureWrite(const Bytes &report)
{
    // The empty check is needed because all_of is true for an empty range, which would count as an
    // abort.
    const bool abort =
        !report.empty() && std::all_of(report.begin(), report.end(), [](uint8_t b) { return b == 0xFF; });
    if (!abort)
        return;
    // The reset takes the same lock as the parsing loop, so it can't hit the parser in the middle
    // of a report. Frames already recorded are kept.
    std::lock_guard<std::mutex> lock(m_lock);
    resetZephFrameParser(&m_parser);
    ++m_aborts;
    m_changed.notify_all();
}

std::vector<Frame> ZephDevice::frames() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frames;
}

std::vector<int> ZephDevice::parseErrors() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_parseErrors;
}

int ZephDevice::aborts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_aborts;
}

bool ZephDevice::waitForFrames(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Counts all frames since construction, not just new ones: with two recorded, waiting for two
    // returns at once, and waiting for one more needs a count of three. On timeout the result is
    // the condition's final value.
    return m_changed.wait_for(lock, timeout, [&] { return m_frames.size() >= count; });
}

bool ZephDevice::waitForAborts(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, timeout, [&] { return m_aborts >= count; });
}

}  // namespace emuzeph
