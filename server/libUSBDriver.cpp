#include "libUSBDriver.h"

#include <cstdio>
#include <cstring>

#include "osPosix.h"
#include "zephFrameError.h"

namespace {

// The device of the process. Transfers borrow it (inFlight) without holding
// the lock, so the reader and a writer can transfer at the same time; close
// takes it away first and then waits until no transfer uses it any more.
OS_Mutex g_deviceLock = OS_MUTEX_INITIALIZER;
OS_Condition g_deviceIdle = OS_CONDITION_INITIALIZER;
UsbHidDevice *g_device = nullptr;
int g_inFlight = 0;

// Serialises openHID_Device and closeHID_Device; guards the wanted values the
// walk callbacks compare against.
OS_Mutex g_openLock = OS_MUTEX_INITIALIZER;
bool g_wantedSet = false;
unsigned int g_wantedVendorId = 0;
unsigned int g_wantedProductId = 0;
char g_wantedSerial[HID_RESOURCE_SERIAL_MAX + 1] = {0};
UsbHidDevice *g_kept = nullptr;

UsbHidDevice *borrowDevice()
{
    OS_lockMutex(&g_deviceLock);
    UsbHidDevice *device = g_device;
    if (device != nullptr)
        ++g_inFlight;
    OS_unlockMutex(&g_deviceLock);
    return device;
}

void returnDevice(UsbHidDevice *device)
{
    if (device == nullptr)
        return;
    OS_lockMutex(&g_deviceLock);
    if (--g_inFlight == 0)
        OS_wakeAllCondition(&g_deviceIdle);
    OS_unlockMutex(&g_deviceLock);
}

bool deviceOpen()
{
    OS_lockMutex(&g_deviceLock);
    const bool open = g_device != nullptr;
    OS_unlockMutex(&g_deviceLock);
    return open;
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
            OS_sleep(HID_REPORT_RETRY_PAUSE_MS);
    }
    returnDevice(device);
    return mapHID_Error(error);
}

}  // namespace

extern "C" {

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

static int openDevice(const char *resource)
{
    if (deviceOpen())
        return mapHID_Error(USB_HID_ERROR_ALREADY_OPEN);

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
    OS_lockMutex(&g_deviceLock);
    g_device = device;
    OS_unlockMutex(&g_deviceLock);
    return HID_RESULT_OK;
}

int openHID_Device(const char *resource)
{
    OS_lockMutex(&g_openLock);
    const int result = openDevice(resource);
    OS_unlockMutex(&g_openLock);
    return result;
}

void closeHID_Device(void)
{
    OS_lockMutex(&g_openLock);
    OS_lockMutex(&g_deviceLock);
    UsbHidDevice *device = g_device;
    g_device = nullptr;
    while (g_inFlight > 0)
        OS_waitCondition(&g_deviceIdle, &g_deviceLock);
    OS_unlockMutex(&g_deviceLock);
    if (device != nullptr)
        USB_HID_CloseDevice(&device, nullptr);
    USB_HID_CloseContext();
    OS_unlockMutex(&g_openLock);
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
