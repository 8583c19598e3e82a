#include "libUSB_HID.h"

#include <libusb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "osPosix.h"

namespace {

// HID class: descriptor types and requests.
constexpr uint8_t kHidInterfaceClass = 3;
constexpr uint8_t kHidClassDescriptor = 0x21;
constexpr uint8_t kHidReportDescriptor = 0x22;
constexpr uint8_t kRequestGetDescriptor = 6;
constexpr uint8_t kRequestGetReport = 1;
constexpr uint8_t kRequestSetReport = 9;
constexpr uint16_t kFeatureReportId0 = 0x0300;
constexpr uint8_t kInInterfaceStandard = 0x81;  // device-to-host, standard, interface
constexpr uint8_t kInDeviceStandard = 0x80;     // device-to-host, standard, device
constexpr uint8_t kInInterfaceClass = 0xA1;     // device-to-host, class, interface
constexpr uint8_t kOutInterfaceClass = 0x21;    // host-to-device, class, interface

// Without a HID class descriptor the first 64 bytes of the report descriptor
// are read; a longer announced descriptor is read whole up to this bound.
constexpr size_t kDefaultReportDescriptorRead = 64;
constexpr size_t kMaxReportDescriptorRead = 4096;

OS_Mutex g_contextLock = OS_MUTEX_INITIALIZER;
libusb_context *g_context = nullptr;

// Answers the process's context, creating it on first use.
int acquireContext(libusb_context **context)
{
    OS_lockMutex(&g_contextLock);
    int rc = LIBUSB_SUCCESS;
    if (g_context == nullptr) {
        libusb_context *created = nullptr;
        rc = libusb_init(&created);
        if (rc == LIBUSB_SUCCESS)
            g_context = created;
    }
    *context = g_context;
    OS_unlockMutex(&g_contextLock);
    return rc;
}

// Lists the devices of the process's context; answers the count or a
// negative libusb code.
ssize_t listDevices(libusb_device ***list)
{
    libusb_context *context = nullptr;
    const int rc = acquireContext(&context);
    if (rc < 0)
        return rc;
    return libusb_get_device_list(context, list);
}

bool report(int *error, int code)
{
    if (error != nullptr)
        *error = code;
    return code == 0;
}

// Reads one string: libusb's ASCII reader first, the raw string descriptor
// with language 0 second.
bool readString(libusb_device_handle *handle, uint8_t index, char *text, size_t size)
{
    std::memset(text, 0, size);
    if (libusb_get_string_descriptor_ascii(handle, index, reinterpret_cast<unsigned char *>(text),
                                           static_cast<int>(size)) >= 0)
        return true;

    std::vector<uint8_t> raw(size);
    const int got = libusb_control_transfer(handle, kInDeviceStandard, kRequestGetDescriptor,
                                            static_cast<uint16_t>((LIBUSB_DT_STRING << 8) | index), 0,
                                            raw.data(), static_cast<uint16_t>(size),
                                            USB_HID_STRING_TIMEOUT_MS);
    if (got < 0)
        return false;
    return USB_HID_DecodeRawString(raw.data(), got, text, size);
}

// Reads the report descriptor of the open device and sets the report sizes.
int readReportSizes(libusb_device_handle *handle, const libusb_interface_descriptor *alt,
                    UsbHidDevice *device)
{
    size_t want = USB_HID_ReportDescriptorLength(alt->extra, alt->extra_length);
    if (want == 0)
        want = kDefaultReportDescriptorRead;
    if (want > kMaxReportDescriptorRead)
        want = kMaxReportDescriptorRead;

    std::vector<uint8_t> descriptor(want);
    const int got = libusb_control_transfer(handle, kInInterfaceStandard, kRequestGetDescriptor,
                                            static_cast<uint16_t>(kHidReportDescriptor << 8),
                                            device->interfaceNumber, descriptor.data(),
                                            static_cast<uint16_t>(want), USB_HID_DESCRIPTOR_TIMEOUT_MS);
    if (got < 0)
        return got;
    if (got == 0)
        return 0;  // empty descriptor: all sizes stay 0
    return USB_HID_ParseReportDescriptor(descriptor.data(), static_cast<size_t>(got),
                                         &device->inputReportSize, &device->outputReportSize,
                                         &device->featureReportSize);
}

// Checks one candidate and fills its record. Answers 0 for a usable device,
// otherwise the reason it is rejected.
int examineCandidate(libusb_device *usbDevice, const libusb_device_descriptor &descriptor,
                     UsbHidDevice *device)
{
    libusb_config_descriptor *config = nullptr;
    int rc = libusb_get_config_descriptor(usbDevice, 0, &config);
    if (rc < 0)
        return rc;

    device->bus = libusb_get_bus_number(usbDevice);
    device->port = libusb_get_port_number(usbDevice);
    device->address = libusb_get_device_address(usbDevice);

    const libusb_interface_descriptor *hid = nullptr;
    for (int i = 0; i < config->bNumInterfaces && hid == nullptr; ++i) {
        const libusb_interface &iface = config->interface[i];
        if (iface.num_altsetting > 0 && iface.altsetting[0].bInterfaceClass == kHidInterfaceClass)
            hid = &iface.altsetting[0];
    }
    if (hid == nullptr) {
        libusb_free_config_descriptor(config);
        return USB_HID_ERROR_NO_HID_INTERFACE;
    }
    if (hid->bNumEndpoints != 2) {
        libusb_free_config_descriptor(config);
        return USB_HID_ERROR_INTERFACE;
    }
    device->interfaceNumber = hid->bInterfaceNumber;
    bool haveIn = false;
    bool haveOut = false;
    for (int e = 0; e < 2; ++e) {
        const uint8_t address = hid->endpoint[e].bEndpointAddress;
        if (address & LIBUSB_ENDPOINT_IN) {
            device->inEndpoint = address;
            haveIn = true;
        } else {
            device->outEndpoint = address;
            haveOut = true;
        }
    }
    if (!haveIn || !haveOut) {
        libusb_free_config_descriptor(config);
        return USB_HID_ERROR_INTERFACE;
    }

    libusb_device_handle *handle = nullptr;
    rc = libusb_open(usbDevice, &handle);
    if (rc < 0) {
        libusb_free_config_descriptor(config);
        return rc;
    }
    rc = readReportSizes(handle, hid, device);
    libusb_free_config_descriptor(config);
    if (rc == 0) {
        if (!readString(handle, descriptor.iProduct, device->product, sizeof device->product) ||
            !readString(handle, descriptor.iManufacturer, device->manufacturer,
                        sizeof device->manufacturer) ||
            !readString(handle, descriptor.iSerialNumber, device->serialNumber,
                        sizeof device->serialNumber))
            rc = USB_HID_ERROR_RUNTIME;
    }
    libusb_close(handle);
    return rc;
}

bool checkTransferArguments(const UsbHidDevice *device, const void *data, const int *transferred,
                            bool needTransferred, int *error)
{
    if (device == nullptr || data == nullptr || (needTransferred && transferred == nullptr))
        return report(error, USB_HID_ERROR_INVALID_PARAMETER);
    if (!device->open)
        return report(error, USB_HID_ERROR_ALREADY_OPEN);
    return true;
}

}  // namespace

extern "C" {

bool USB_HID_FindDevices(int *found, int *rejected, int *error, USB_HID_FoundCallback onFound,
                         USB_HID_FilterCallback filter)
{
    if (found != nullptr)
        *found = 0;
    if (rejected != nullptr)
        *rejected = 0;

    libusb_device **list = nullptr;
    const ssize_t count = listDevices(&list);
    if (count < 0)
        return report(error, static_cast<int>(count));

    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor;
        if (libusb_get_device_descriptor(list[i], &descriptor) < 0)
            continue;
        if (filter != nullptr && !filter(descriptor.idVendor, descriptor.idProduct))
            continue;
        auto *device = static_cast<UsbHidDevice *>(std::calloc(1, sizeof(UsbHidDevice)));
        if (device == nullptr)
            continue;
        device->vendorId = descriptor.idVendor;
        device->productId = descriptor.idProduct;

        if (examineCandidate(list[i], descriptor, device) != 0) {
            std::free(device);
            if (rejected != nullptr)
                ++*rejected;
            continue;
        }
        if (onFound != nullptr)
            onFound(device);
        else
            std::free(device);
        if (found != nullptr)
            ++*found;
    }
    libusb_free_device_list(list, 1);
    return report(error, 0);
}

bool USB_HID_OpenDevice(UsbHidDevice *device, int *error)
{
    if (device == nullptr)
        return report(error, USB_HID_ERROR_INVALID_PARAMETER);
    if (device->open)
        return report(error, USB_HID_ERROR_ALREADY_OPEN);

    libusb_device **list = nullptr;
    const ssize_t count = listDevices(&list);
    if (count < 0)
        return report(error, static_cast<int>(count));

    libusb_device *match = nullptr;
    for (ssize_t i = 0; i < count && match == nullptr; ++i) {
        if (libusb_get_bus_number(list[i]) == device->bus &&
            libusb_get_port_number(list[i]) == device->port &&
            libusb_get_device_address(list[i]) == device->address)
            match = list[i];
    }
    if (match == nullptr) {
        libusb_free_device_list(list, 1);
        return report(error, USB_HID_ERROR_NO_DEVICE);
    }

    libusb_device_handle *handle = nullptr;
    int rc = libusb_open(match, &handle);
    libusb_free_device_list(list, 1);
    if (rc < 0)
        return report(error, rc);
    // A kernel HID driver bound to the interface (usbhid on Linux) would make
    // the claim fail as busy: libusb detaches it for the claim and attaches
    // it again at the release. Platforms without the feature just claim.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    rc = libusb_claim_interface(handle, device->interfaceNumber);
    if (rc < 0) {
        libusb_close(handle);
        return report(error, rc);
    }
    device->handle = handle;
    device->open = true;
    return report(error, 0);
}

bool USB_HID_CloseDevice(UsbHidDevice **device, int *error)
{
    if (device == nullptr || *device == nullptr)
        return report(error, USB_HID_ERROR_INVALID_PARAMETER);
    UsbHidDevice *record = *device;
    if (record->open) {
        libusb_release_interface(record->handle, record->interfaceNumber);
        libusb_close(record->handle);
        record->handle = nullptr;
        record->open = false;
    }
    std::free(record);
    *device = nullptr;
    return report(error, 0);
}

void USB_HID_CloseContext(void)
{
    OS_lockMutex(&g_contextLock);
    if (g_context != nullptr) {
        libusb_exit(g_context);
        g_context = nullptr;
    }
    OS_unlockMutex(&g_contextLock);
}

bool USB_HID_Read(UsbHidDevice *device, uint8_t *data, int *transferred, unsigned int timeoutMs,
                  int *error)
{
    if (!checkTransferArguments(device, data, transferred, true, error))
        return false;
    *transferred = 0;
    const int rc = libusb_interrupt_transfer(device->handle, device->inEndpoint, data,
                                             device->inputReportSize, transferred, timeoutMs);
    return report(error, rc < 0 ? rc : 0);
}

bool USB_HID_Write(UsbHidDevice *device, const uint8_t *data, int *transferred,
                   unsigned int timeoutMs, int *error)
{
    if (!checkTransferArguments(device, data, transferred, true, error))
        return false;
    *transferred = 0;
    // libusb does not write to the buffer of an OUT transfer.
    const int rc = libusb_interrupt_transfer(device->handle, device->outEndpoint,
                                             const_cast<uint8_t *>(data), device->outputReportSize,
                                             transferred, timeoutMs);
    return report(error, rc < 0 ? rc : 0);
}

bool USB_HID_FeatureRead(UsbHidDevice *device, uint8_t *data, int *transferred,
                         unsigned int timeoutMs, int *error)
{
    if (!checkTransferArguments(device, data, transferred, true, error))
        return false;
    *transferred = 0;
    const int rc = libusb_control_transfer(device->handle, kInInterfaceClass, kRequestGetReport,
                                           kFeatureReportId0, device->interfaceNumber, data,
                                           device->featureReportSize, timeoutMs);
    if (rc < 0)
        return report(error, rc);
    *transferred = rc;
    return report(error, 0);
}

bool USB_HID_FeatureWrite(UsbHidDevice *device, const uint8_t *data, unsigned int timeoutMs,
                          int *error)
{
    if (!checkTransferArguments(device, data, nullptr, false, error))
        return false;
    const int rc = libusb_control_transfer(device->handle, kOutInterfaceClass, kRequestSetReport,
                                           kFeatureReportId0, device->interfaceNumber,
                                           const_cast<uint8_t *>(data), device->featureReportSize,
                                           timeoutMs);
    return report(error, rc < 0 ? rc : 0);
}

bool USB_HID_GetReportSizes(const UsbHidDevice *device, uint8_t *inputSize, uint8_t *outputSize,
                            uint8_t *featureSize, int *error)
{
    if (device == nullptr)
        return report(error, USB_HID_ERROR_INVALID_PARAMETER);
    if (inputSize != nullptr)
        *inputSize = device->inputReportSize;
    if (outputSize != nullptr)
        *outputSize = device->outputReportSize;
    if (featureSize != nullptr)
        *featureSize = device->featureReportSize;
    return report(error, 0);
}

UsbHidDevice USB_HID_GetDevicePublicData(const UsbHidDevice *device)
{
    UsbHidDevice data;
    std::memset(&data, 0, sizeof data);
    if (device != nullptr) {
        data = *device;
        data.handle = nullptr;
    }
    return data;
}

const char *USB_HID_getErrorText(int code)
{
    // Indexed by -code - 1, from LIBUSB_ERROR_IO (-1) to LIBUSB_ERROR_NOT_SUPPORTED (-12).
    static const char *const libusbTexts[] = {
        "LIBUSB: Input/output error",
        "LIBUSB: Invalid parameter",
        "LIBUSB: Access denied (insufficient permissions)",
        "LIBUSB: No such device (it may have been disconnected)",
        "LIBUSB: Entity not found",
        "LIBUSB: Resource busy",
        "LIBUSB: Operation timed out",
        "LIBUSB: Overflow",
        "LIBUSB: Pipe error",
        "LIBUSB: System call interrupted (perhaps due to signal)",
        "LIBUSB: Insufficient memory",
        "LIBUSB: Operation not supported or unimplemented on this platform",
    };
    static_assert(sizeof libusbTexts / sizeof libusbTexts[0] == -LIBUSB_ERROR_NOT_SUPPORTED,
                  "one text per libusb code from LIBUSB_ERROR_IO to LIBUSB_ERROR_NOT_SUPPORTED");
    if (code >= LIBUSB_SUCCESS)
        return "No error code";
    if (code >= LIBUSB_ERROR_NOT_SUPPORTED)
        return libusbTexts[-code - 1];
    switch (code) {
    case LIBUSB_ERROR_OTHER:
        return "LIBUSB: Other error";
    case USB_HID_ERROR_INVALID_PARAMETER:
        return "HID: Invalid parameter";
    case USB_HID_ERROR_NO_DEVICE:
        return "HID: No such device";
    case USB_HID_ERROR_RUNTIME:
        return "HID: Runtime error";
    case USB_HID_ERROR_ID_MISMATCH:
        return "HID: Device does not match user pid and vid";
    case USB_HID_ERROR_INTERFACE:
        return "HID: Device HID interface does not fit requirements";
    case USB_HID_ERROR_NO_HID_INTERFACE:
        return "HID: Device does not have a HID interface";
    case USB_HID_ERROR_REPORT_DESCRIPTOR:
        return "HID: Device HID report descriptor is invalid";
    default:
        return "Unknown error code";
    }
}

int USB_HID_ParseReportDescriptor(const uint8_t *descriptor, size_t length, uint8_t *inputSize,
                                  uint8_t *outputSize, uint8_t *featureSize)
{
    enum { kMain = 0, kGlobal = 1, kLocal = 2 };
    uint8_t input = 0;
    uint8_t output = 0;
    uint8_t feature = 0;
    uint32_t count = 0;

    size_t pos = 0;
    while (pos < length) {
        const uint8_t prefix = descriptor[pos];
        if (prefix == 0xFE)  // long item
            return USB_HID_ERROR_REPORT_DESCRIPTOR;
        const unsigned sizeCode = prefix & 3u;
        const unsigned dataBytes = sizeCode == 3 ? 4 : sizeCode;
        const unsigned type = (prefix >> 2) & 3u;
        const unsigned tag = prefix >> 4;
        uint32_t value = 0;
        for (unsigned k = 0; k < dataBytes; ++k) {
            const size_t at = pos + 1 + k;
            const uint32_t byte = at < length ? descriptor[at] : 0;  // past the end counts as 0
            value |= byte << (8 * k);
        }
        pos += 1 + dataBytes;

        switch (type) {
        case kMain:
            if (tag == 8)
                input = static_cast<uint8_t>(count);
            else if (tag == 9)
                output = static_cast<uint8_t>(count);
            else if (tag == 11)
                feature = static_cast<uint8_t>(count);
            else if (tag != 10 && tag != 12)
                return USB_HID_ERROR_REPORT_DESCRIPTOR;
            break;
        case kGlobal:
            if (tag == 9) {
                // The report sizes are 8-bit fields: a larger count cannot be
                // carried and would give a wrong report size.
                if (value > 0xFF)
                    return USB_HID_ERROR_REPORT_DESCRIPTOR;
                count = value;
            } else if (tag >= 12) {
                return USB_HID_ERROR_REPORT_DESCRIPTOR;
            }
            break;
        case kLocal:
            break;
        default:
            return USB_HID_ERROR_REPORT_DESCRIPTOR;
        }
    }
    if (inputSize != nullptr)
        *inputSize = input;
    if (outputSize != nullptr)
        *outputSize = output;
    if (featureSize != nullptr)
        *featureSize = feature;
    return 0;
}

bool USB_HID_DecodeRawString(const uint8_t *raw, int length, char *text, size_t textSize)
{
    if (text == nullptr || textSize == 0)
        return false;
    std::memset(text, 0, textSize);
    if (raw == nullptr || length < 2)
        return false;
    size_t end = static_cast<size_t>(length);
    if (raw[0] < end)
        end = raw[0];
    size_t out = 0;
    for (size_t at = 2; at < end && out + 1 < textSize; at += 2)
        text[out++] = static_cast<char>(raw[at]);
    return true;
}

size_t USB_HID_ReportDescriptorLength(const uint8_t *extra, int extraLength)
{
    if (extra == nullptr || extraLength <= 0)
        return 0;
    const size_t total = static_cast<size_t>(extraLength);
    size_t pos = 0;
    while (pos + 2 <= total) {
        const size_t len = extra[pos];
        if (len < 2 || pos + len > total)
            return 0;
        if (extra[pos + 1] == kHidClassDescriptor && len >= 6) {
            const unsigned entries = extra[pos + 5];
            for (unsigned k = 0; k < entries; ++k) {
                const size_t at = pos + 6 + 3 * k;
                if (at + 3 > pos + len)
                    break;
                if (extra[at] == kHidReportDescriptor)
                    return static_cast<size_t>(extra[at + 1] | (extra[at + 2] << 8));
            }
            return 0;
        }
        pos += len;
    }
    return 0;
}

}  // extern "C"
