// Rules of the USB HID layer that need no device: report descriptor parse,
// error texts, result mapping, resource strings, raw string descriptors and
// argument checks.
#include "libUSBDriver.h"
#include "libUSB_HID.h"
#include "zephFrameError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The case Vendor64_32_3 expects 64, 32 and 3 from these bytes, the values 0x40, 0x20 and 0x03 in
// them. There are 33 bytes, so index 32 is the last one; the LongItem case inserts just before it
// and must follow if the length changes.
const Bytes kDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
                           0x00, 0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x20,
                           0x09, 0x01, 0x91, 0x02, 0x95, 0x03, 0x09, 0x01, 0xB1, 0x02, 0xC0};

// Takes `bytes` by value, so the shared constant stays as it is and the changed copy is returned.
// `at` must not exceed the size; an `at` equal to the size appends.
Bytes withBefore(Bytes bytes, size_t at, const Bytes &inserted)
{
    bytes.insert(bytes.begin() + static_cast<long>(at), inserted.begin(), inserted.end());
    return bytes;
}

// One row of the table: the bytes, the expected return code and the expected sizes. The sizes
// count only when `result` is 0; rejected rows carry zeros that are not compared.
struct DescriptorCase {
    const char *name;
    Bytes descriptor;
    int result;
    uint8_t input, output, feature;
};

// googletest finds this overload through the argument's namespace, so it has to stay beside
// DescriptorCase. A failure then prints the row's name instead of a dump of the object's bytes.
void PrintTo(const DescriptorCase &c, std::ostream *out)
{
    *out << c.name;
}

class ReportDescriptor : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(ReportDescriptor, GivesSizesOrRejects)
{
    const DescriptorCase &c = GetParam();
    // None of the accepted rows expects 0xAA (170), so a size the parser leaves unwritten shows up
    // as a mismatch. This matters for the rows that expect 0, such as Empty.
    uint8_t input = 0xAA, output = 0xAA, feature = 0xAA;
    const int rc = USB_HID_ParseReportDescriptor(c.descriptor.data(), c.descriptor.size(), &input,
                                                 &output, &feature);
    EXPECT_EQ(rc, c.result);
    // For a rejected descriptor only the code is fixed; what the three outputs hold then is left
    // open.
    if (c.result == 0) {
        EXPECT_EQ(input, c.input);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(feature, c.feature);
    }
}

// The rows sit on both sides of each limit. A count of 0xFF, 0x00 is 255 and still fits the
// uint8_t outputs, while 0x00, 0x01 is 256 and is rejected. In LastItemWins, counts of 8 and then
// 2 give an input size of 2, neither the sum 10 nor the larger value. The function at the end
// turns the row's name into the test's name, so names must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportDescriptor,
    ::testing::Values(
        DescriptorCase{"Vendor64_32_3", kDescriptor, 0, 64, 32, 3},
        DescriptorCase{"LongItem", withBefore(kDescriptor, 32, {0xFE, 0x02, 0x10, 0xAA, 0xBB}),
                       USB_HID_ERROR_REPORT_DESCRIPTOR, 0, 0, 0},
        DescriptorCase{"Empty", {}, 0, 0, 0, 0},
        DescriptorCase{"ReservedItemType", {0x95, 0x08, 0x0D, 0x00, 0x81, 0x02},
                       USB_HID_ERROR_REPORT_DESCRIPTOR, 0, 0, 0},
        DescriptorCase{"GlobalTag12", {0xC5, 0x00}, USB_HID_ERROR_REPORT_DESCRIPTOR, 0, 0, 0},
        DescriptorCase{"MainTag13", {0xD1, 0x00}, USB_HID_ERROR_REPORT_DESCRIPTOR, 0, 0, 0},
        // Push (global tag 10) and Pop (tag 11), locals and collections pass.
        DescriptorCase{"PushPopLocalsCollections",
                       {0xA4, 0x95, 0x10, 0x09, 0x01, 0xA1, 0x00, 0x81, 0x02, 0xC0, 0xB4},
                       0, 16, 0, 0},
        DescriptorCase{"FourDataBytes", {0x97, 0x40, 0x00, 0x00, 0x00, 0xB1, 0x02}, 0, 0, 0, 64},
        DescriptorCase{"LastItemWins",
                       {0x95, 0x08, 0x81, 0x02, 0x95, 0x02, 0x81, 0x02}, 0, 2, 0, 0},
        // Data bytes past the end count as 0: the count becomes 0x0005.
        DescriptorCase{"TruncatedData", {0x95, 0x40, 0x91, 0x02, 0x96, 0x05}, 0, 0, 64, 0},
        DescriptorCase{"Count255", {0x96, 0xFF, 0x00, 0x81, 0x02}, 0, 255, 0, 0},
        DescriptorCase{"CountAbove255", {0x96, 0x00, 0x01, 0x81, 0x02},
                       USB_HID_ERROR_REPORT_DESCRIPTOR, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DescriptorCase> &info) { return std::string(info.param.name); });

TEST(ErrorText, NamesEveryCode)
{
    // Besides the known codes, the table probes the gaps: -13 and -98 lie between the LIBUSB
    // codes, -1008 is just past the last HID code, and -1001 has no text although it lies among
    // the HID codes. Zero and positive values such as 17 share "No error code".
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "No error code"},
        {17, "No error code"},
        {-1, "LIBUSB: Input/output error"},
        {-2, "LIBUSB: Invalid parameter"},
        {-3, "LIBUSB: Access denied (insufficient permissions)"},
        {-4, "LIBUSB: No such device (it may have been disconnected)"},
        {-5, "LIBUSB: Entity not found"},
        {-6, "LIBUSB: Resource busy"},
        {-7, "LIBUSB: Operation timed out"},
        {-8, "LIBUSB: Overflow"},
        {-9, "LIBUSB: Pipe error"},
        {-10, "LIBUSB: System call interrupted (perhaps due to signal)"},
        {-11, "LIBUSB: Insufficient memory"},
        {-12, "LIBUSB: Operation not supported or unimplemented on this platform"},
        {-99, "LIBUSB: Other error"},
        {-1000, "HID: Invalid parameter"},
        {-1001, "Unknown error code"},
        {-1002, "HID: No such device"},
        {-1003, "HID: Runtime error"},
        {-1004, "HID: Device does not match user pid and vid"},
        {-1005, "HID: Device HID interface does not fit requirements"},
        {-1006, "HID: Device does not have a HID interface"},
        {-1007, "HID: Device HID report descriptor is invalid"},
        {-13, "Unknown error code"},
        {-98, "Unknown error code"},
        {-1008, "Unknown error code"},
    };
    // Streams the code, since two equal texts in a failure message would not tell which entry was
    // wrong.
    for (const auto &c : cases)
        EXPECT_EQ(USB_HID_getErrorText(c.first), c.second) << "code " << c.first;
}

TEST(WrapperResult, MapsLayerCodes)
{
    // A timeout keeps a result of its own. Most LIBUSB errors become TRANSFER_FAILED, but -2 and
    // -12 become the general FAILED. NOT_FOUND comes from the layer's own -1002 only; the LIBUSB
    // code for a missing device, -4, counts as a failed transfer.
    const std::vector<std::pair<int, int>> cases = {
        {0, HID_RESULT_OK},           {-7, HID_RESULT_TIMEOUT},
        {-1, HID_RESULT_TRANSFER_FAILED}, {-3, HID_RESULT_TRANSFER_FAILED},
        {-4, HID_RESULT_TRANSFER_FAILED}, {-5, HID_RESULT_TRANSFER_FAILED},
        {-6, HID_RESULT_TRANSFER_FAILED}, {-8, HID_RESULT_TRANSFER_FAILED},
        {-9, HID_RESULT_TRANSFER_FAILED}, {-10, HID_RESULT_TRANSFER_FAILED},
        {-11, HID_RESULT_TRANSFER_FAILED}, {-99, HID_RESULT_TRANSFER_FAILED},
        {-2, HID_RESULT_FAILED},      {-12, HID_RESULT_FAILED},
        {-1000, HID_RESULT_FAILED},   {-1001, HID_RESULT_FAILED},
        {-1003, HID_RESULT_FAILED},   {-1007, HID_RESULT_FAILED},
        {-1002, HID_RESULT_NOT_FOUND},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mapHID_Error(c.first), c.second) << "code " << c.first;
}

TEST(Resource, SplitsIdsAndSerial)
{
    unsigned vendor = 0, product = 0;
    // One more than the maximum leaves room for the terminating zero.
    char serial[HID_RESOURCE_SERIAL_MAX + 1];
    EXPECT_EQ(parseHID_Resource("4617_1_SN-42", &vendor, &product, serial), 3);
    EXPECT_EQ(vendor, 4617u);
    EXPECT_EQ(product, 1u);
    EXPECT_STREQ(serial, "SN-42");

    // The return value counts the fields that were read. A trailing underscore with nothing after
    // it adds no field, so "4617_1_" gives 2 like "4617_1"; in "USB_1_2" the first field is no
    // number, so the count is 0.
    EXPECT_EQ(parseHID_Resource("4617_1", &vendor, &product, serial), 2);
    EXPECT_EQ(parseHID_Resource("4617_1_", &vendor, &product, serial), 2);
    EXPECT_EQ(parseHID_Resource("USB_1_2", &vendor, &product, serial), 0);

    // A serial that is too long is cut, not refused: 26 letters go in, the count is still 3 and
    // the text ends at S.
    EXPECT_EQ(parseHID_Resource("1_2_ABCDEFGHIJKLMNOPQRSTUVWXYZ", &vendor, &product, serial), 3);
    EXPECT_STREQ(serial, "ABCDEFGHIJKLMNOPQRS");  // 19 characters
}

TEST(Resource, WithTwoFieldsIsRefusedBeforeAnyDeviceWalk)
{
    // "4617_1" parses to two fields, and opening needs the serial too. A null resource gets the
    // same result.
    EXPECT_EQ(openHID_Device("4617_1"), HID_RESULT_FAILED);
    EXPECT_EQ(openHID_Device(nullptr), HID_RESULT_FAILED);
}

TEST(RawString, KeepsLowBytesOfUnits)
{
    char text[50];
    // Byte 0 is the total length of 10, byte 1 the type 3, and four two-byte units follow, low
    // byte first. The second unit is 0x044E, and only its low byte 0x4E, 'N', is kept.
    const Bytes raw = {10, 3, 'S', 0, 'N', 0x04, '-', 0, '7', 0};
    ASSERT_TRUE(USB_HID_DecodeRawString(raw.data(), static_cast<int>(raw.size()), text, sizeof text));
    EXPECT_STREQ(text, "SN-7");

    // The length byte ends the text even when more bytes came.
    const Bytes shortLength = {6, 3, 'A', 0, 'B', 0, 'C', 0};
    // The length byte says 6, so (6 - 2) / 2 = 2 characters are taken, although 8 bytes are
    // passed.
    ASSERT_TRUE(USB_HID_DecodeRawString(shortLength.data(), 8, text, sizeof text));
    EXPECT_STREQ(text, "AB");

    // Fewer bytes received than announced: what came is used.
    ASSERT_TRUE(USB_HID_DecodeRawString(raw.data(), 6, text, sizeof text));
    EXPECT_STREQ(text, "SN");

    // The text buffer bounds the result and it stays terminated.
    char small[3];
    // Three bytes of room hold two characters and the terminator, so "SN-7" is cut to "SN" and the
    // call still succeeds.
    ASSERT_TRUE(USB_HID_DecodeRawString(raw.data(), static_cast<int>(raw.size()), small, sizeof small));
    EXPECT_STREQ(small, "SN");

    // A single byte does not even cover length and type. The call fails and also empties `text`,
    // which still held "SN" from the earlier call.
    EXPECT_FALSE(USB_HID_DecodeRawString(raw.data(), 1, text, sizeof text));
    EXPECT_STREQ(text, "");
}

TEST(ReportDescriptorLength, ComesFromTheHidClassDescriptor)
{
    // The last three bytes are the type 0x22 of the report descriptor and its length, low byte
    // first: 33, 0 gives 33.
    const Bytes hid = {9, 0x21, 0x11, 0x01, 0, 1, 0x22, 33, 0};
    EXPECT_EQ(USB_HID_ReportDescriptorLength(hid.data(), static_cast<int>(hid.size())), 33u);

    // A four-byte descriptor of another type stands in front and has to be stepped over by its own
    // length. The length bytes 0x10, 0x01 give 0x110, which shows that the high byte counts.
    Bytes afterOther = {4, 0x24, 1, 2};
    afterOther.insert(afterOther.end(), {9, 0x21, 0x11, 0x01, 0, 1, 0x22, 0x10, 0x01});
    EXPECT_EQ(USB_HID_ReportDescriptorLength(afterOther.data(), static_cast<int>(afterOther.size())),
              0x110u);

    // The same bytes with type 0x23 in place of 0x22 name no report descriptor, so the answer is
    // 0.
    const Bytes noReport = {9, 0x21, 0x11, 0x01, 0, 1, 0x23, 33, 0};
    EXPECT_EQ(USB_HID_ReportDescriptorLength(noReport.data(), static_cast<int>(noReport.size())), 0u);
    // A descriptor length of 0 would keep a walk that advances by it in the same place; the answer
    // must be 0.
    const Bytes broken = {0, 0x21};
    EXPECT_EQ(USB_HID_ReportDescriptorLength(broken.data(), 2), 0u);
    EXPECT_EQ(USB_HID_ReportDescriptorLength(nullptr, 0), 0u);
}

TEST(Arguments, AreCheckedBeforeAnyTransfer)
{
    UsbHidDevice closed;
    // Zeroing gives a device that is not open and has no handle, so the calls below have to be
    // refused on their arguments or on the open state.
    std::memset(&closed, 0, sizeof closed);
    closed.inputReportSize = 8;
    uint8_t data[8] = {0};
    int transferred = -1;
    int error = 0;

    // Three calls, each with a different null argument: the device, the data and the transferred
    // count.
    EXPECT_FALSE(USB_HID_Read(nullptr, data, &transferred, 10, &error));
    EXPECT_EQ(error, USB_HID_ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(USB_HID_Write(&closed, nullptr, &transferred, 10, &error));
    EXPECT_EQ(error, USB_HID_ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(USB_HID_FeatureRead(&closed, data, nullptr, 10, &error));
    EXPECT_EQ(error, USB_HID_ERROR_INVALID_PARAMETER);

    // The unary plus turns each lambda into a plain function pointer. All four then have one type,
    // which the braced list needs for its element type to be deduced. The feature write takes no
    // transferred count, so its wrapper ignores that argument.
    for (auto transfer : {+[](UsbHidDevice *d, uint8_t *b, int *t, int *e) {
                              return USB_HID_Read(d, b, t, 10, e);
                          },
                          +[](UsbHidDevice *d, uint8_t *b, int *t, int *e) {
                              return USB_HID_Write(d, b, t, 10, e);
                          },
                          +[](UsbHidDevice *d, uint8_t *b, int *t, int *e) {
                              return USB_HID_FeatureRead(d, b, t, 10, e);
                          },
                          +[](UsbHidDevice *d, uint8_t *b, int *, int *e) {
                              return USB_HID_FeatureWrite(d, b, 10, e);
                          }}) {
        // Reset in each round, so that the code left by the previous transfer cannot satisfy the
        // check.
        error = 0;
        EXPECT_FALSE(transfer(&closed, data, &transferred, &error));
        // A transfer on a device that is not open answers with the same code as opening an open
        // device, so the code alone does not tell the two apart.
        EXPECT_EQ(error, USB_HID_ERROR_ALREADY_OPEN);
    }

    EXPECT_FALSE(USB_HID_OpenDevice(nullptr, &error));
    EXPECT_EQ(error, USB_HID_ERROR_INVALID_PARAMETER);
    // Setting the flag by hand is enough to have the open refused; no real device stands behind
    // it.
    closed.open = true;
    EXPECT_FALSE(USB_HID_OpenDevice(&closed, &error));
    EXPECT_EQ(error, USB_HID_ERROR_ALREADY_OPEN);

    // The close call takes a pointer to the caller's pointer, so null is possible on two levels,
    // and both give the same error.
    UsbHidDevice *none = nullptr;
    EXPECT_FALSE(USB_HID_CloseDevice(&none, &error));
    EXPECT_EQ(error, USB_HID_ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(USB_HID_CloseDevice(nullptr, &error));
    EXPECT_EQ(error, USB_HID_ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(USB_HID_GetReportSizes(nullptr, nullptr, nullptr, nullptr, &error));
    EXPECT_EQ(error, USB_HID_ERROR_INVALID_PARAMETER);
}

TEST(PublicData, CopiesEverythingButTheHandle)
{
    UsbHidDevice device;
    std::memset(&device, 0, sizeof device);
    device.vendorId = 0x1209;
    std::strcpy(device.serialNumber, "SN1");
    device.featureReportSize = 3;
    // Any non-null address will do here; the test only compares the copied handle with null.
    device.handle = reinterpret_cast<libusb_device_handle *>(&device);

    const UsbHidDevice copy = USB_HID_GetDevicePublicData(&device);
    EXPECT_EQ(copy.vendorId, 0x1209);
    EXPECT_STREQ(copy.serialNumber, "SN1");
    EXPECT_EQ(copy.featureReportSize, 3);
    EXPECT_EQ(copy.handle, nullptr);
    // A null device yields a structure whose vendor id is 0, so a caller gets a value back in this
    // case too.
    EXPECT_EQ(USB_HID_GetDevicePublicData(nullptr).vendorId, 0);
}

TEST(Wrappers, WithoutADeviceFail)
{
    uint8_t data[64] = {0};
    // The order here is feature, input, output, unlike the parser's input, output, feature. All
    // are uint8_t pointers, so the compiler would not notice a swap.
    uint8_t feature = 1, input = 1, output = 1;
    EXPECT_EQ(getHID_ReportSize(&feature, &input, &output), HID_RESULT_FAILED);
    EXPECT_EQ(sendHID_OutputReport(data), HID_RESULT_FAILED);
    EXPECT_EQ(readHID_InputReport(data), HID_RESULT_FAILED);
    EXPECT_EQ(readHID_FeatureReport(data), HID_RESULT_OK);  // outcome never reported
    closeHID_Device();                                       // harmless without a device
}

}  // namespace
