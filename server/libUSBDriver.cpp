#include "libUSBDriver.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// The device of the process. Transfers borrow it (inFlight) without holding
// the lock, so the reader and a writer can transfer at the same time; close
// takes it away first and then waits until no transfer uses it any more.
std::mutex g_deviceLock;
std::condition_variable g_deviceIdle;
UsbHidDevice *g_device = nullptr;
int g_inFlight = 0;

// Serialises openHID_Device and closeHID_Device; guards the wanted values the
// walk callbacks compare against.
std::mutex g_openLock;
bool g_wantedSet = false;
unsigned int g_wantedVendorId = 0;
unsigned int g_wantedProductId = 0;
char g_wantedSerial[HID_RESOURCE_SERIAL_MAX + 1] = {0};
UsbHidDevice *g_kept = nullptr;

UsbHidDevice *borrowDevice()
{
    std::lock_guard<std::mutex> lock(g_deviceLock);
    if (g_device != nullptr)
        ++g_inFlight;
    return g_device;
}

void returnDevice(UsbHidDevice *device)
{
    if (device == nullptr)
        return;
    std::lock_guard<std::mutex> lock(g_deviceLock);
    if (--g_inFlight == 0)
        g_deviceIdle.notify_all();
}

void clearWanted()
{
    g_wantedSet = false;
    g_wantedVendorId = 0;
    g_wantedProductId = 0;
    std::memset(g_wantedSerial, 0, sizeof g_wantedSerial);
}

template <typename Transfer>
int reportTransfer(Transfer transfer)
{
    UsbHidDevice *device = borrowDevice();
    int error = 0;
    for (int attempt = 1; attempt <= HID_REPORT_ATTEMPTS; ++attempt) {
        if (transfer(device, &error))
            break;
        if (attempt < HID_REPORT_ATTEMPTS)
            std::this_thread::sleep_for(std::chrono::milliseconds(HID_REPORT_RETRY_PAUSE_MS));
    }
    returnDevice(device);
    return mapHID_Error(error);
}

}  // namespace

extern "C" {

int mapHID_Error(int code)
{
    if (code >= 0)
        return HID_RESULT_OK;
    switch (code) {
    case -7:  // LIBUSB_ERROR_TIMEOUT
        return HID_RESULT_TIMEOUT;
    case -1:   // I/O
    case -3:   // access
    case -4:   // no device
    case -5:   // not found
    case -6:   // busy
    case -8:   // overflow
    case -9:   // pipe
    case -10:  // interrupted
    case -11:  // no memory
    case -99:  // other
        return HID_RESULT_TRANSFER_FAILED;
    case USB_HID_ERROR_NO_DEVICE:
        return HID_RESULT_NOT_FOUND;
    default:
        return HID_RESULT_FAILED;
    }
}

int parseHID_Resource(const char *resource, unsigned int *vendorId, unsigned int *productId,
                      char serial[HID_RESOURCE_SERIAL_MAX + 1])
{
    if (resource == nullptr || vendorId == nullptr || productId == nullptr || serial == nullptr)
        return 0;
    std::memset(serial, 0, HID_RESOURCE_SERIAL_MAX + 1);
    const int fields = std::sscanf(resource, "%u_%u_%19s", vendorId, productId, serial);
    return fields < 0 ? 0 : fields;
}

bool findDeviceCb(uint16_t vendorId, uint16_t productId)
{
    return g_wantedSet && vendorId == g_wantedVendorId && productId == g_wantedProductId;
}

void devFoundCb(UsbHidDevice *device)
{
    if (device == nullptr)
        return;
    if (g_kept == nullptr && g_wantedSet && std::strcmp(device->serialNumber, g_wantedSerial) == 0) {
        g_kept = device;
        return;
    }
    UsbHidDevice *other = device;
    USB_HID_CloseDevice(&other, nullptr);
}

int openHID_Device(const char *resource)
{
    std::lock_guard<std::mutex> openLock(g_openLock);
    {
        std::lock_guard<std::mutex> lock(g_deviceLock);
        if (g_device != nullptr)
            return mapHID_Error(USB_HID_ERROR_ALREADY_OPEN);
    }

    unsigned int vendorId = 0;
    unsigned int productId = 0;
    char serial[HID_RESOURCE_SERIAL_MAX + 1];
    if (parseHID_Resource(resource, &vendorId, &productId, serial) < 3)
        return HID_RESULT_FAILED;

    g_wantedSet = true;
    g_wantedVendorId = vendorId;
    g_wantedProductId = productId;
    std::memcpy(g_wantedSerial, serial, sizeof g_wantedSerial);
    g_kept = nullptr;

    int found = 0;
    int rejected = 0;
    int error = 0;
    const bool searched = USB_HID_FindDevices(&found, &rejected, &error, devFoundCb, findDeviceCb);
    clearWanted();
    UsbHidDevice *device = g_kept;
    g_kept = nullptr;
    if (!searched)
        return mapHID_Error(error);
    if (found + rejected == 0)
        return HID_RESULT_NOT_FOUND;

    if (!USB_HID_OpenDevice(device, &error)) {
        if (device != nullptr)
            USB_HID_CloseDevice(&device, nullptr);
        return mapHID_Error(error);
    }
    std::lock_guard<std::mutex> lock(g_deviceLock);
    g_device = device;
    return HID_RESULT_OK;
}

void closeHID_Device(void)
{
    std::lock_guard<std::mutex> openLock(g_openLock);
    UsbHidDevice *device = nullptr;
    {
        std::unique_lock<std::mutex> lock(g_deviceLock);
        device = g_device;
        g_device = nullptr;
        g_deviceIdle.wait(lock, [] { return g_inFlight == 0; });
    }
    if (device != nullptr)
        USB_HID_CloseDevice(&device, nullptr);
    USB_HID_CloseContext();
}

int getHID_ReportSize(uint8_t *featureSize, uint8_t *inputSize, uint8_t *outputSize)
{
    UsbHidDevice *device = borrowDevice();
    int error = 0;
    USB_HID_GetReportSizes(device, inputSize, outputSize, featureSize, &error);
    returnDevice(device);
    return mapHID_Error(error);
}

int sendHID_OutputReport(const uint8_t *data)
{
    return reportTransfer([data](UsbHidDevice *device, int *error) {
        int transferred = 0;
        return USB_HID_Write(device, data, &transferred, HID_REPORT_TIMEOUT_MS, error);
    });
}

int readHID_InputReport(uint8_t *data)
{
    return reportTransfer([data](UsbHidDevice *device, int *error) {
        int transferred = 0;
        return USB_HID_Read(device, data, &transferred, HID_REPORT_TIMEOUT_MS, error);
    });
}

int readHID_FeatureReport(uint8_t *data)
{
    UsbHidDevice *device = borrowDevice();
    int transferred = 0;
    USB_HID_FeatureRead(device, data, &transferred, HID_FEATURE_TIMEOUT_MS, nullptr);
    returnDevice(device);
    return HID_RESULT_OK;
}

int writeHID_FeatureReport(const uint8_t *data)
{
    UsbHidDevice *device = borrowDevice();
    USB_HID_FeatureWrite(device, data, HID_FEATURE_TIMEOUT_MS, nullptr);
    returnDevice(device);
    return HID_RESULT_OK;
}

}  // extern "C"
