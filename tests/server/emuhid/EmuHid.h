// Emulated USB HID devices for the tests, on umockdev.
//
// How the emulation reaches libusb
// --------------------------------
// The process that holds the Testbed must run with libumockdev-preload
// (`umockdev-wrapper prog`, or LD_PRELOAD=libumockdev-preload.so.0). Creating
// the Testbed makes a temporary directory and sets UMOCKDEV_DIR to it; the
// preload then redirects /sys and /dev lookups into that directory, so libusb
// (through libudev) finds every added device: sysfs attributes busnum, devnum,
// idVendor, idProduct, serial, speed and the binary `descriptors` (device and
// configuration descriptors), and a node /dev/bus/usb/BBB/DDD.
//
// Each device node has a UMockdevIoctlBase attached. umockdev serves it from a
// worker thread of the Testbed (its own GMainContext) through a Unix socket
// under $UMOCKDEV_DIR/ioctl/dev/bus/usb/BBB/DDD. When any process running
// with the preload opens the node, the preload connects to that socket and
// forwards every ioctl on the fd: the request and argument go to the worker
// thread, which reads and writes the caller's memory over the same socket and
// finally sends the ioctl's result and errno back. The preload holds a lock
// per fd for each round trip, so ioctls on one fd are serialised.
//
// Across processes: a child started with fork/exec (or posix_spawn) from the
// test process inherits UMOCKDEV_DIR and LD_PRELOAD, so its libusb talks to
// the devices of the parent's Testbed exactly as the parent's own libusb does:
// the child's ioctls travel over the socket to the parent's worker thread,
// which runs the Device handlers below in the parent. A child started with a
// cleaned environment needs LD_PRELOAD=libumockdev-preload.so.0 and
// UMOCKDEV_DIR=<rootDir()> put back. The parent must keep the Testbed alive
// until the child has exited (when the socket closes while the child waits for
// an answer, the preload aborts the child), and must not block the worker
// thread from a hook. Devices are added before the child starts: libusb reads
// the bus once when it starts.
//
// Running: tests/server/usb_tests.cmake defines EMUHID_TEST_LAUNCHER (env with
// ASAN_OPTIONS=verify_asan_link_order=0 and TSAN_OPTIONS=
// ignore_noninstrumented_modules=1, then umockdev-wrapper); use it as the
// test's CROSSCOMPILING_EMULATOR or command prefix. The Testbed's temporary
// directory goes with the Testbed, and at exit() if a test left it behind.
//
// What the device does
// --------------------
// It answers the usbfs ioctls libusb 1.0 issues: GET_CAPABILITIES, GETDRIVER
// (no kernel driver unless DeviceConfig::kernelDriver names one),
// CLAIMINTERFACE/RELEASEINTERFACE (one claimer per interface, EBUSY for a
// second process or while a kernel driver is bound), DISCONNECT_CLAIM and the
// DISCONNECT/CONNECT requests of USBDEVFS_IOCTL (unbind and bind the kernel
// driver; ENODATA when there is none), SUBMITURB, REAPURBNDELAY/REAPURB and
// DISCARDURB (a discarded URB comes back with status -ENOENT, which libusb
// reports as a timeout). Control URBs carry the 8-byte setup packet in front of
// their data; the device answers GET_DESCRIPTOR (device, configuration,
// string, HID report descriptor), the HID class requests GET_REPORT and
// SET_REPORT for the feature report (report id 0), and stalls everything else.
// An interrupt OUT URB is an output report; an interrupt IN URB stays pending
// until an input report is queued. libusb polls the node without pause while a
// transfer is pending; a "nothing to reap" answer is delayed by
// Testbed::setReapDelay (default 1 ms) to keep that from eating a whole core.
//
// Threads: the ioctl handler runs on umockdev's worker thread; every public
// member of Device is thread-safe. Hooks run on the worker thread with no lock
// held; they may call Device members (queue input reports, read counters) but
// must not block for long, since every emulated device shares that thread.
#ifndef EMUHID_H
#define EMUHID_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace emuhid {

using Bytes = std::vector<uint8_t>;

// A vendor-defined report descriptor with the given Report Counts for one
// input, one output and one feature report (Report Size 8 bits).
Bytes reportDescriptor(uint8_t inputCount, uint8_t outputCount, uint8_t featureCount);

// A feature report of `size` bytes: device byte, number of contexts, CRC,
// then zeros.
Bytes featureReport(uint8_t deviceByte, uint8_t contexts, uint8_t crc, size_t size = 3);

struct DeviceConfig {
    uint16_t vendorId = 0x1209;
    uint16_t productId = 0x0001;
    std::string manufacturer = "Emulated Maker";
    std::string product = "Emulated HID";
    std::string serial = "EMU0001";
    Bytes reportDescriptor = emuhid::reportDescriptor(64, 32, 3);
    Bytes featureReport = emuhid::featureReport(0, 7, 0);
    uint8_t interfaceClass = 3;  // 3: HID
    uint8_t interfaceNumber = 0;
    Bytes endpoints = {0x81, 0x02};  // endpoint addresses of the interface
    // false: string descriptor 0 (the language table) stalls, so libusb's
    // ASCII string reader fails; the strings still answer any language id.
    bool languageTable = true;
    // false: every string descriptor request stalls.
    bool stringsReadable = true;
    // false: the report descriptor request stalls.
    bool reportDescriptorReadable = true;
    // 0: numbered after the devices added before (port 1, 2, ...).
    uint8_t port = 0;
    // Name of a kernel driver bound to the HID interface ("": none). While it
    // is bound a plain claim fails as busy; a disconnect (or
    // disconnect-and-claim) unbinds it and a connect binds it again.
    std::string kernelDriver;
};

// How a scripted transfer failure shows.
enum class Failure {
    Stall,    // URB status -EPIPE: libusb "Pipe error"
    IoError,  // URB status -EPROTO: libusb "Input/output error"
    Timeout,  // the URB is never completed: libusb times out and discards it
};

class Testbed;

class Device {
public:
    using ReportHook = std::function<void(Device &, const Bytes &)>;

    const DeviceConfig &config() const { return m_config; }
    uint8_t bus() const { return m_bus; }
    uint8_t address() const { return m_address; }
    uint8_t port() const { return m_port; }
    std::string devnode() const;  // /dev/bus/usb/BBB/DDD
    std::string resource() const;  // "vendor_product_serial", ids in decimal

    // Called for every output report received (interrupt OUT).
    void setOutputReportHook(ReportHook hook);
    // Called for every feature report written (SET_REPORT).
    void setFeatureWriteHook(ReportHook hook);

    // The next interrupt IN transfer answers with this report (reports longer
    // than the transfer are cut).
    void queueInputReport(Bytes report);
    size_t pendingInputReports() const;

    void setFeatureReport(Bytes report);

    // The next `count` transfers of that kind fail.
    void failOutputReports(int count, Failure how);
    void failInputReports(int count, Failure how);
    void failFeatureTransfers(int count);  // GET_REPORT / SET_REPORT stall

    // The device is unplugged: transfers in flight end with -ESHUTDOWN (libusb
    // "No such device"), every further ioctl fails with ENODEV, and it leaves
    // sysfs and /dev so a new device walk no longer finds it.
    void disappear();

    Bytes lastOutputReport() const;
    std::vector<Bytes> outputReports() const;
    std::vector<Bytes> featureWrites() const;
    // Waits until at least `count` output reports have arrived.
    bool waitForOutputReports(size_t count, std::chrono::milliseconds timeout) const;
    // Waits until at least `count` feature reports have been written.
    bool waitForFeatureWrites(size_t count, std::chrono::milliseconds timeout) const;

    int outputAttempts() const;  // interrupt OUT URBs submitted
    int inputAttempts() const;   // interrupt IN URBs submitted
    int featureReads() const;    // GET_REPORT requests for the feature report
    bool claimed() const;
    std::string kernelDriver() const;  // the driver bound now, "" when none

    ~Device();

private:
    friend class Testbed;
    struct Urb;
    struct Client;

    Device(Testbed &testbed, DeviceConfig config, uint8_t bus, uint8_t address);
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    Bytes descriptors() const;  // device + configuration descriptor
    Bytes configurationDescriptor() const;
    Bytes deviceDescriptor() const;

    // Worker-thread side (umockdev's ioctl handler).
    static int handleIoctlThunk(void *base, void *client, void *self);
    static void clientConnectedThunk(void *base, void *client, void *self);
    bool handleIoctl(void *client);
    void handleSubmit(void *client, Client &state);
    void handleReap(void *client, Client &state);
    void handleDiscard(void *client, Client &state);
    void handleClaim(void *client, bool claim);
    void handleDisconnectClaim(void *client);
    void handleDriverIoctl(void *client);
    void handleGetDriver(void *client);
    int handleControl(const uint8_t *setup, uint8_t *data, int capacity, int *actual,
                      Bytes *featureWritten);
    void completeLater(void *client, long result, int err);
    void dropClient(void *client);

    Testbed &m_testbed;
    DeviceConfig m_config;
    uint8_t m_bus;
    uint8_t m_address;
    uint8_t m_port;
    std::string m_syspath;
    void *m_handler = nullptr;  // UMockdevIoctlBase

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    ReportHook m_outputHook;
    ReportHook m_featureHook;
    std::vector<Bytes> m_inputQueue;
    std::vector<Bytes> m_outputReports;
    std::vector<Bytes> m_featureWrites;
    Bytes m_featureReport;
    int m_failOutput = 0;
    Failure m_failOutputHow = Failure::Stall;
    int m_failInput = 0;
    Failure m_failInputHow = Failure::Stall;
    int m_failFeature = 0;
    bool m_gone = false;
    int m_outputAttempts = 0;
    int m_inputAttempts = 0;
    int m_featureReads = 0;
    void *m_claimedBy = nullptr;
    std::string m_kernelDriver;  // bound now

    // Worker thread only.
    std::map<void *, std::unique_ptr<Client>> m_clients;
};

// One umockdev testbed: at most one exists at a time in a process.
class Testbed {
public:
    Testbed();
    ~Testbed();
    Testbed(const Testbed &) = delete;
    Testbed &operator=(const Testbed &) = delete;

    // True when the process runs with libumockdev-preload.
    static bool underPreload();

    // Adds a device; add every device before libusb starts (before the first
    // device walk of the process, or after its context was ended).
    Device &addDevice(const DeviceConfig &config);

    std::string rootDir() const;

    // Delay of a "nothing to reap" answer (milliseconds, 0: none).
    void setReapDelay(unsigned int ms) { m_reapDelayMs = ms; }
    unsigned int reapDelay() const { return m_reapDelayMs; }

    void *handle() const { return m_testbed; }  // UMockdevTestbed

private:
    void *m_testbed = nullptr;
    std::string m_root;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::atomic<unsigned int> m_reapDelayMs{1};
};

}  // namespace emuhid

#endif  // EMUHID_H
