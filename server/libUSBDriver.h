/*
 * The frame server's device wrappers: one USB HID device per process, kept
 * by this module, with every error reduced to the HID_RESULT_* codes.
 *
 * Threads: readHID_InputReport (reader thread) and sendHID_OutputReport /
 * the feature transfers (the writer holding the HID output section) may run
 * at the same time. closeHID_Device waits for transfers in progress to end
 * before it releases the device; transfers started after it began fail with
 * HID_RESULT_FAILED.
 */
#ifndef LIBUSB_DRIVER_H
#define LIBUSB_DRIVER_H

#include "libUSB_HID.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the wrappers (mapHID_Error in zephFrameError.h reduces the
 * device layer's codes to them). */
enum HIDResult {
    HID_RESULT_OK = 0,
    HID_RESULT_TIMEOUT = 1,         /* LIBUSB_ERROR_TIMEOUT */
    HID_RESULT_TRANSFER_FAILED = 2, /* the transfer or the access failed */
    HID_RESULT_FAILED = 3,          /* any other failure, a resource that does not parse */
    HID_RESULT_NOT_FOUND = 4        /* USB_HID_ERROR_NO_DEVICE */
};

/* Report transfers: attempts, timeout of each, pause after a failed one. */
#define HID_REPORT_ATTEMPTS 3
#define HID_REPORT_TIMEOUT_MS 500
#define HID_REPORT_RETRY_PAUSE_MS 5
#define HID_FEATURE_TIMEOUT_MS 5000

/* Longest serial number taken from a resource string. */
#define HID_RESOURCE_SERIAL_MAX 19

/* Opens the device named by "%u_%u_%s": vendor id, product id (decimal) and
 * serial number. Fewer than three fields: HID_RESULT_FAILED; no device with
 * these ids: HID_RESULT_NOT_FOUND. */
int openHID_Device(const char *resource);

/* Closes the device and ends the libusb context. */
void closeHID_Device(void);

int getHID_ReportSize(uint8_t *featureSize, uint8_t *inputSize, uint8_t *outputSize);

/* One output report (outputReportSize bytes) or one input report
 * (inputReportSize bytes), up to HID_REPORT_ATTEMPTS tries. */
int sendHID_OutputReport(const uint8_t *data);
int readHID_InputReport(uint8_t *data);

/* One feature transfer of featureReportSize bytes. The outcome is not
 * reported (always HID_RESULT_OK): the caller checks the data itself. */
int readHID_FeatureReport(uint8_t *data);
int writeHID_FeatureReport(const uint8_t *data);

/* Device walk callbacks of openHID_Device: candidates carry the wanted ids;
 * the first record with the wanted serial number is kept, all others freed. */
bool findDeviceCb(uint16_t vendorId, uint16_t productId);
void devFoundCb(UsbHidDevice *device);

/* Splits a resource string "%u_%u_%s"; serial gets at most
 * HID_RESOURCE_SERIAL_MAX characters. Answers the number of fields read. */
int parseHID_Resource(const char *resource, unsigned int *vendorId, unsigned int *productId,
                      char serial[HID_RESOURCE_SERIAL_MAX + 1]);

#ifdef __cplusplus
}
#endif

#endif /* LIBUSB_DRIVER_H */
