// A device that takes every report at once and does nothing with it: linked
// in place of the libusb device wrappers, so that the HID framer is measured
// without any transfer cost. The device announces 7 contexts.
#include "libUSBDriver.h"

#include <cstring>

#include "crc.h"

namespace {
constexpr uint8_t kReportSize = 64;
constexpr uint8_t kFeatureSize = 3;
}  // namespace

unsigned long long g_nullOutputReports = 0;

extern "C" {

int openHID_Device(const char *)
{
    return HID_RESULT_OK;
}

void closeHID_Device(void) {}

int getHID_ReportSize(uint8_t *featureSize, uint8_t *inputSize, uint8_t *outputSize)
{
    *featureSize = kFeatureSize;
    *inputSize = kReportSize;
    *outputSize = kReportSize;
    return HID_RESULT_OK;
}

int sendHID_OutputReport(const uint8_t *)
{
    ++g_nullOutputReports;
    return HID_RESULT_OK;
}

int readHID_InputReport(uint8_t *)
{
    return HID_RESULT_TIMEOUT;
}

int readHID_FeatureReport(uint8_t *data)
{
    data[0] = 0x42;
    data[1] = 7;
    data[2] = crc8(data, 0, 2);
    return HID_RESULT_OK;
}

int writeHID_FeatureReport(const uint8_t *)
{
    return HID_RESULT_OK;
}

}  // extern "C"
