// The USB HID layer against emulated devices (umockdev). Runs under
// umockdev-wrapper; each test builds its own testbed and ends the libusb
// context before the testbed goes.
#include "EmuHid.h"
#include "libUSBDriver.h"
#include "libUSB_HID.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawn so
// that the child gets the same environment.
extern char **environ;

namespace {

using emuhid::Bytes;
using emuhid::DeviceConfig;
using emuhid::Failure;
using emuhid::Testbed;

// The find callback receives a device and no context pointer, so its results have to go into a
// global. The records belong to the test until TearDown closes them and empties the list.
std::vector<UsbHidDevice *> g_found;

void collect(UsbHidDevice *device)
{
    g_found.push_back(device);
}

// Counts upward from first and wraps after 255. Different start values give reports that can be
// told apart, and a shifted or cut report does not compare equal.
Bytes pattern(size_t size, uint8_t first)
{
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(first + i);
    return out;
}

struct WalkResult {
    bool ok;
    int found;
    int rejected;
    int error;
};

class UsbDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, but TearDown still runs,
        // so the cleanup there must cope with a missing testbed.
        ASSERT_TRUE(Testbed::underPreload()) << "run the device tests under umockdev-wrapper";
        testbed = std::make_unique<Testbed>();
    }

    // The order goes from the users to what they use: the open device, the records from the walk,
    // the libusb context, and last the emulated bus. Clearing the list matters because the loop
    // closes through a copy of each pointer and leaves the entries themselves unchanged.
    void TearDown() override
    {
        closeHID_Device();
        for (UsbHidDevice *device : g_found)
            USB_HID_CloseDevice(&device, nullptr);
        g_found.clear();
        USB_HID_CloseContext();
        testbed.reset();
    }

    WalkResult walk()
    {
        // The start values are ones a good walk does not produce. A count of 0 or an error of 0 in
        // a test was therefore written by the walk.
        WalkResult result{false, -1, -1, 1};
        result.ok = USB_HID_FindDevices(&result.found, &result.rejected, &result.error, collect,
                                        nullptr);
        return result;
    }

    std::unique_ptr<Testbed> testbed;
};

TEST_F(UsbDevice, WalkLearnsReportSizesStringsAndPlace)
{
    DeviceConfig config;
    config.vendorId = 0x1209;
    config.productId = 0x7001;
    config.serial = "HQX-0042";
    config.interfaceNumber = 1;
    // Bit 7 of a USB endpoint address gives the direction, so 0x03 is the OUT endpoint and 0x84
    // the IN endpoint. Their numbers differ so that a mix-up of the two would be noticed.
    config.endpoints = {0x03, 0x84};
    const emuhid::Device &device = testbed->addDevice(config);

    const WalkResult result = walk();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.found, 1);
    EXPECT_EQ(result.rejected, 0);
    ASSERT_EQ(g_found.size(), 1u);
    const UsbHidDevice &record = *g_found[0];
    EXPECT_EQ(record.vendorId, 0x1209);
    EXPECT_EQ(record.productId, 0x7001);
    // The three sizes were not set in this test. They come from the report descriptor in the
    // default configuration, and they differ so that swapped fields would show.
    EXPECT_EQ(record.inputReportSize, 64);
    EXPECT_EQ(record.outputReportSize, 32);
    EXPECT_EQ(record.featureReportSize, 3);
    EXPECT_STREQ(record.serialNumber, "HQX-0042");
    EXPECT_STREQ(record.product, config.product.c_str());
    EXPECT_STREQ(record.manufacturer, config.manufacturer.c_str());
    EXPECT_EQ(record.interfaceNumber, 1);
    EXPECT_EQ(record.inEndpoint, 0x84);
    EXPECT_EQ(record.outEndpoint, 0x03);
    EXPECT_EQ(record.bus, device.bus());
    EXPECT_EQ(record.port, device.port());
    EXPECT_EQ(record.address, device.address());
    // A walk must give back whatever it opened for reading descriptors, or a later open would find
    // the interface taken.
    EXPECT_FALSE(record.open);
    EXPECT_FALSE(device.claimed());
}

// The change is a plain function pointer, so the lambdas in the case list must not capture
// anything.
struct RejectCase {
    const char *name;
    void (*change)(DeviceConfig &);
};

// GoogleTest finds this function by its name and argument type. Without it a failing case would be
// printed as raw bytes of the struct.
void PrintTo(const RejectCase &c, std::ostream *out)
{
    *out << c.name;
}

class UsbDeviceRejected : public UsbDevice, public ::testing::WithParamInterface<RejectCase> {};

// Being rejected is not an error of the walk: the call still succeeds, the device is counted under
// rejected, and the callback does not run for it.
TEST_P(UsbDeviceRejected, CountsAsRejectedCandidate)
{
    DeviceConfig config;
    GetParam().change(config);
    testbed->addDevice(config);
    const WalkResult result = walk();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.found, 0);
    EXPECT_EQ(result.rejected, 1);
    EXPECT_TRUE(g_found.empty());
}

// Each case starts from the default configuration, which the other tests open successfully, and
// changes one property. The rejection can thus be traced to that property. The last argument turns
// the case name into the test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsbDeviceRejected,
    ::testing::Values(
        RejectCase{"LongItem",
                   [](DeviceConfig &c) {
                       // The bytes go in before the last one, so the descriptor still ends as it
                       // did and the inserted item is the sole difference.
                       c.reportDescriptor.insert(c.reportDescriptor.end() - 1, {0xFE, 0x01, 0x10, 0x00});
                   }},
        RejectCase{"OneEndpoint", [](DeviceConfig &c) { c.endpoints = {0x81}; }},
        RejectCase{"TwoOutEndpoints", [](DeviceConfig &c) { c.endpoints = {0x01, 0x02}; }},
        RejectCase{"ThreeEndpoints", [](DeviceConfig &c) { c.endpoints = {0x81, 0x02, 0x83}; }},
        RejectCase{"NoHidInterface", [](DeviceConfig &c) { c.interfaceClass = 0xFF; }},
        RejectCase{"ReportDescriptorUnreadable",
                   [](DeviceConfig &c) { c.reportDescriptorReadable = false; }},
        RejectCase{"StringsUnreadable", [](DeviceConfig &c) { c.stringsReadable = false; }}),
    [](const ::testing::TestParamInfo<RejectCase> &info) { return std::string(info.param.name); });

TEST_F(UsbDevice, StringOnlyTheRawDescriptorAnswersIsRead)
{
    DeviceConfig config;
    config.languageTable = false;  // libusb's ASCII reader fails on the language table
    config.serial = "RAW-77";
    testbed->addDevice(config);
    const WalkResult result = walk();
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.found, 1);
    EXPECT_STREQ(g_found[0]->serialNumber, "RAW-77");
    EXPECT_STREQ(g_found[0]->product, config.product.c_str());
}

TEST_F(UsbDevice, OpenResultsNameTheFailure)
{
    DeviceConfig config;
    // In decimal, 4617 is 0x1209 and 28673 is 0x7001. The resource strings below use decimal ids,
    // followed by the serial number, joined by underscores.
    config.vendorId = 4617;
    config.productId = 28673;
    config.serial = "SN-1";
    emuhid::Device &device = testbed->addDevice(config);

    EXPECT_EQ(openHID_Device("4617_28673"), HID_RESULT_FAILED);       // two fields
    EXPECT_EQ(openHID_Device("4617_28674_SN-1"), HID_RESULT_NOT_FOUND);  // no such ids
    EXPECT_EQ(openHID_Device("4617_28673_SN-2"), HID_RESULT_FAILED);  // ids match, serial not
    // None of the failed attempts may leave the interface claimed, including the last one, where
    // the ids matched and the serial number had to be compared.
    EXPECT_FALSE(device.claimed());

    EXPECT_EQ(openHID_Device("4617_28673_SN-1"), HID_RESULT_OK);
    EXPECT_TRUE(device.claimed());
    EXPECT_EQ(openHID_Device("4617_28673_SN-1"), HID_RESULT_FAILED);  // one device per process
    closeHID_Device();
    EXPECT_FALSE(device.claimed());
}

TEST_F(UsbDevice, OfTwoMatchingDevicesOnlyTheNamedSerialIsOpened)
{
    DeviceConfig first;
    first.serial = "FIRST";
    // The copy keeps the vendor and product ids equal, so the serial number is what decides
    // between the two devices.
    DeviceConfig second = first;
    second.serial = "SECOND";
    // The sizes 16, 8 and 4 differ from the defaults of 64, 32 and 3, so the size query below also
    // shows which device was opened.
    second.reportDescriptor = emuhid::reportDescriptor(16, 8, 4);
    emuhid::Device &a = testbed->addDevice(first);
    emuhid::Device &b = testbed->addDevice(second);

    ASSERT_EQ(openHID_Device(b.resource().c_str()), HID_RESULT_OK);
    EXPECT_TRUE(b.claimed());
    EXPECT_FALSE(a.claimed());

    uint8_t feature = 0, input = 0, output = 0;
    ASSERT_EQ(getHID_ReportSize(&feature, &input, &output), HID_RESULT_OK);
    EXPECT_EQ(feature, 4);
    EXPECT_EQ(input, 16);
    EXPECT_EQ(output, 8);

    // The call takes no length. The buffer must hold as many bytes as the device's output report,
    // here 8.
    ASSERT_EQ(sendHID_OutputReport(pattern(8, 1).data()), HID_RESULT_OK);
    EXPECT_EQ(b.outputReports().size(), 1u);
    EXPECT_TRUE(a.outputReports().empty());
}

class UsbOpenDevice : public UsbDevice {
protected:
    void SetUp() override
    {
        UsbDevice::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the code would go on and use a testbed that may not exist.
        if (HasFatalFailure())
            return;
        DeviceConfig config;
        config.featureReport = emuhid::featureReport(0x5A, 3, 0x9C);
        device = &testbed->addDevice(config);
        ASSERT_EQ(openHID_Device(device->resource().c_str()), HID_RESULT_OK);
    }

    // The testbed hands out this object, so the pointer is not freed here and must not be used
    // after TearDown has reset the testbed.
    emuhid::Device *device = nullptr;
};

TEST_F(UsbOpenDevice, ReportsRoundTrip)
{
    uint8_t feature = 0, input = 0, output = 0;
    ASSERT_EQ(getHID_ReportSize(&feature, &input, &output), HID_RESULT_OK);
    EXPECT_EQ(feature, 3);
    EXPECT_EQ(input, 64);
    EXPECT_EQ(output, 32);

    const Bytes sent = pattern(32, 0x10);
    ASSERT_EQ(sendHID_OutputReport(sent.data()), HID_RESULT_OK);
    EXPECT_EQ(device->lastOutputReport(), sent);

    const Bytes report = pattern(64, 0x80);
    device->queueInputReport(report);
    // The read fills a whole report and is not told the buffer's size, so 64 bytes must be
    // available.
    Bytes received(64, 0);
    ASSERT_EQ(readHID_InputReport(received.data()), HID_RESULT_OK);
    EXPECT_EQ(received, report);

    Bytes featureData(3, 0);
    EXPECT_EQ(readHID_FeatureReport(featureData.data()), HID_RESULT_OK);
    EXPECT_EQ(featureData, (Bytes{0x5A, 3, 0x9C}));

    const Bytes abort(3, 0xFF);
    EXPECT_EQ(writeHID_FeatureReport(abort.data()), HID_RESULT_OK);
    // The test waits up to a second for the emulated device to record the write before it examines
    // the list, so it does not depend on the timing between the two sides.
    ASSERT_TRUE(device->waitForFeatureWrites(1, std::chrono::seconds(1)));
    ASSERT_EQ(device->featureWrites().size(), 1u);
    EXPECT_EQ(device->featureWrites()[0], abort);
}

TEST_F(UsbOpenDevice, OutputHookAnswersWithInputReports)
{
    // An echoing device: every output report comes back as an input report.
    device->setOutputReportHook([](emuhid::Device &self, const Bytes &report) {
        // The output report has 32 bytes and the input report 64, so the echo fills the first half
        // and the rest stays zero.
        Bytes answer(64, 0);
        std::copy(report.begin(), report.end(), answer.begin());
        self.queueInputReport(answer);
    });
    const Bytes sent = pattern(32, 0x40);
    ASSERT_EQ(sendHID_OutputReport(sent.data()), HID_RESULT_OK);
    // The buffer starts as 0xEE, so the zero found at index 32 proves that the second half of the
    // report was copied too.
    Bytes received(64, 0xEE);
    ASSERT_EQ(readHID_InputReport(received.data()), HID_RESULT_OK);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), received.begin()));
    EXPECT_EQ(received[32], 0);
}

TEST_F(UsbOpenDevice, FailedFeatureReadIsNotReported)
{
    device->failFeatureTransfers(1);
    // The result is HID_RESULT_OK even when the transfer failed, so a caller sees the failure only
    // in data that did not change. The fill value 0x11 makes that visible.
    Bytes featureData(3, 0x11);
    EXPECT_EQ(readHID_FeatureReport(featureData.data()), HID_RESULT_OK);
    EXPECT_EQ(featureData, Bytes(3, 0x11));  // untouched: the caller checks the data
    EXPECT_EQ(device->featureReads(), 1);  // one try only
}

// The counters run on through the test. Two stalls and a success make 3 attempts, three I/O errors
// bring 6, and a timeout followed by a success brings 8. A call gives up after its third failure,
// and a failed call adds nothing to the delivered reports.
TEST_F(UsbOpenDevice, ReportTransfersTryThreeTimes)
{
    device->failOutputReports(2, Failure::Stall);
    ASSERT_EQ(sendHID_OutputReport(pattern(32, 0).data()), HID_RESULT_OK);
    EXPECT_EQ(device->outputAttempts(), 3);
    EXPECT_EQ(device->outputReports().size(), 1u);

    device->failOutputReports(3, Failure::IoError);
    EXPECT_EQ(sendHID_OutputReport(pattern(32, 0).data()), HID_RESULT_TRANSFER_FAILED);
    EXPECT_EQ(device->outputAttempts(), 6);
    EXPECT_EQ(device->outputReports().size(), 1u);

    // A try that times out (the device never answers) is retried as well.
    device->failOutputReports(1, Failure::Timeout);
    ASSERT_EQ(sendHID_OutputReport(pattern(32, 9).data()), HID_RESULT_OK);
    EXPECT_EQ(device->outputAttempts(), 8);
    EXPECT_EQ(device->lastOutputReport(), pattern(32, 9));

    device->queueInputReport(pattern(64, 1));
    device->failInputReports(3, Failure::Stall);
    Bytes received(64, 0);
    EXPECT_EQ(readHID_InputReport(received.data()), HID_RESULT_TRANSFER_FAILED);
    EXPECT_EQ(device->inputAttempts(), 3);
    // The failed tries did not consume the queued report, so it is still there for a later read.
    EXPECT_EQ(device->pendingInputReports(), 1u);
}

TEST_F(UsbOpenDevice, ReadWithoutReportTimesOutAfterThreeTries)
{
    Bytes received(64, 0);
    // Running out of time has its own result, which lets a caller tell a silent device from a
    // transfer that broke.
    EXPECT_EQ(readHID_InputReport(received.data()), HID_RESULT_TIMEOUT);
    EXPECT_EQ(device->inputAttempts(), 3);
}

TEST_F(UsbOpenDevice, ReaderAndWriterWorkAtTheSameTime)
{
    int readResult = -1;
    Bytes received(64, 0);
    // No report is queued yet, so the reader is meant to be waiting while the five sends run. If
    // reading and writing excluded each other, the sends would be held up by the read. The results
    // are examined after join, when the thread no longer writes to them.
    std::thread reader([&] { readResult = readHID_InputReport(received.data()); });
    for (uint8_t i = 0; i < 5; ++i)
        ASSERT_EQ(sendHID_OutputReport(pattern(32, i).data()), HID_RESULT_OK);
    device->queueInputReport(pattern(64, 7));
    reader.join();
    EXPECT_EQ(readResult, HID_RESULT_OK);
    EXPECT_EQ(received, pattern(64, 7));
    EXPECT_EQ(device->outputReports().size(), 5u);
}

TEST_F(UsbDevice, UnpluggedDeviceFailsTransfersAndIsNotFoundAgain)
{
    DeviceConfig other;
    other.vendorId = 0x1111;  // keeps the bus populated after the unplug
    testbed->addDevice(other);
    emuhid::Device &device = testbed->addDevice(DeviceConfig{});
    ASSERT_EQ(openHID_Device(device.resource().c_str()), HID_RESULT_OK);

    int readResult = -1;
    Bytes received(64, 0);
    std::thread reader([&] { readResult = readHID_InputReport(received.data()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the read start
    device.disappear();
    reader.join();
    // The read ends with a transfer failure and not with a timeout, so losing the device is
    // distinguishable from a device that has nothing to say.
    EXPECT_EQ(readResult, HID_RESULT_TRANSFER_FAILED);
    EXPECT_EQ(sendHID_OutputReport(pattern(32, 0).data()), HID_RESULT_TRANSFER_FAILED);

    // The process may have one device open at a time, and that still counts after an unplug.
    // Without this close the next open would answer HID_RESULT_FAILED and not
    // HID_RESULT_NOT_FOUND.
    closeHID_Device();
    EXPECT_EQ(openHID_Device(device.resource().c_str()), HID_RESULT_NOT_FOUND);
}

// Child mode: open the device named on the command line, send one output
// report, read the answer and send it back. Exit code 0 when all worked.
int runChild(const char *resource)
{
    // The codes 10 to 14 name the step that failed, and the parent sees them as the exit status. A
    // failed open returns directly, while the later failures pass through the close at the end.
    int code = 0;
    if (openHID_Device(resource) != HID_RESULT_OK)
        return 10;
    const Bytes sent = pattern(32, 0xA0);
    Bytes answer(64, 0);
    if (sendHID_OutputReport(sent.data()) != HID_RESULT_OK)
        code = 11;
    else if (readHID_InputReport(answer.data()) != HID_RESULT_OK)
        code = 12;
    else if (!std::equal(sent.begin(), sent.end(), answer.begin()))
        code = 13;
    else if (sendHID_OutputReport(answer.data()) != HID_RESULT_OK)
        code = 14;
    closeHID_Device();
    return code;
}

TEST_F(UsbDevice, ChildProcessReachesTheTestbedDevices)
{
    emuhid::Device &device = testbed->addDevice(DeviceConfig{});
    device.setOutputReportHook([](emuhid::Device &self, const Bytes &report) {
        // The report is already in the list when the hook runs, so a size of 1 means the first
        // one. The second report is the child's copy of the answer and gets no reply.
        if (self.outputReports().size() == 1) {
            Bytes answer(64, 0);
            std::copy(report.begin(), report.end(), answer.begin());
            self.queueInputReport(answer);
        }
    });

    const std::string resource = device.resource();
    char self[] = "/proc/self/exe";
    char mode[] = "--emuhid-child";
    // argv takes pointers to writable characters, so the string is copied into a vector and given
    // its terminating zero by hand.
    std::vector<char> resourceArg(resource.begin(), resource.end());
    resourceArg.push_back('\0');
    char *argv[] = {self, mode, resourceArg.data(), nullptr};
    pid_t child = 0;
    // The child inherits LD_PRELOAD and UMOCKDEV_DIR from this process.
    ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    // Waiting for the child comes before the checks on the device, so both reports have been sent
    // and the child's close has run.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(device.outputReports().size(), 2u);
    EXPECT_EQ(device.outputReports()[1], pattern(32, 0xA0));
    EXPECT_FALSE(device.claimed());  // released by the child's close
}

}  // namespace

int main(int argc, char **argv)
{
    // Child mode is decided before GoogleTest starts, so the child runs no tests and its exit
    // status is purely the code from runChild.
    if (argc == 3 && std::strcmp(argv[1], "--emuhid-child") == 0)
        return runChild(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
