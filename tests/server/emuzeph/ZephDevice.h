// An emulated frame-server device on top of an emulated USB HID device
// (emuhid): it speaks ZephFrames as a byte stream in HID reports.
//
// Receiving: every output report is fed, all of its bytes, to a ZephFrame
// parser; complete frames and parse errors are recorded. An all-0xFF feature
// report (the server's abort) drops the frame being received.
//
// Answering: with echo on, every data frame (type 4..15) received is sent back
// at once to the context it came from, same option/type and payload. Frames
// queued with sendFrame/sendBytes become input reports of the device's input
// size: each call starts a new report and its last report is zero-padded.
//
// Failures and unplugging go through device(): failOutputReports,
// failInputReports, disappear.
//
// Threads: the hooks run on umockdev's worker thread; every public member is
// thread-safe. The hooks stay installed: destroy the Testbed (which stops the
// worker thread) before the ZephDevice.
#ifndef EMUZEPH_ZEPH_DEVICE_H
#define EMUZEPH_ZEPH_DEVICE_H

#include "EmuHid.h"
#include "zephFrame.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace emuzeph {

using emuhid::Bytes;

// A device configuration for a frame-server device: report sizes and a
// feature report announcing `contexts` (with a correct CRC unless told).
emuhid::DeviceConfig deviceConfig(uint8_t inputSize, uint8_t outputSize, uint8_t contexts,
                                  const std::string &serial = "ZEPH0001");
// The feature report: device byte, contexts, CRC-8 of both (size 3).
Bytes featureReportFor(uint8_t deviceByte, uint8_t contexts);

// A complete frame (header escapes as needed).
Bytes buildFrame(uint8_t context, uint8_t optionType, const Bytes &payload = {});
// Changes of a frame built by buildFrame whose header needs no escapes.
Bytes withBadHeaderCrc(Bytes frame);    // header CRC byte + 1
Bytes withBadEndByte(Bytes frame);      // seventh header byte not F1
Bytes withBadPayloadCrc(Bytes frame);   // last payload CRC byte + 1

struct Frame {
    Bytes bytes;       // as received, escapes included
    uint8_t context = 0;
    uint8_t optionType = 0;
    uint8_t type = 0;
    uint16_t length = 0;
    Bytes payload;
    uint8_t headerCrc = 0;
};

class ZephDevice {
public:
    explicit ZephDevice(emuhid::Device &device);
    ~ZephDevice();
    ZephDevice(const ZephDevice &) = delete;
    ZephDevice &operator=(const ZephDevice &) = delete;

    emuhid::Device &device() { return m_device; }

    // Answer data frames to their sender.
    void setEcho(bool on);

    // Queue bytes / one frame as input reports.
    void sendBytes(const Bytes &stream);
    void sendFrame(uint8_t context, uint8_t optionType, const Bytes &payload = {});

    std::vector<Frame> frames() const;
    // Parse results 2, 3, 4 seen, in order.
    std::vector<int> parseErrors() const;
    // All-0xFF feature reports received.
    int aborts() const;
    bool waitForFrames(size_t count, std::chrono::milliseconds timeout) const;
    bool waitForAborts(int count, std::chrono::milliseconds timeout) const;

private:
    void onOutputReport(const Bytes &report);
    void onFeatureWrite(const Bytes &report);

    emuhid::Device &m_device;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    ZephFrameParser m_parser{};
    std::vector<uint8_t> m_buffer;
    std::vector<Frame> m_frames;
    std::vector<int> m_parseErrors;
    int m_aborts = 0;
    bool m_echo = false;
};

// Splits a byte stream into frames with the project's parser (whole frames
// kept); parse errors are skipped.
std::vector<Frame> parseFrames(const Bytes &stream);

}  // namespace emuzeph

#endif  // EMUZEPH_ZEPH_DEVICE_H
