/*
 * USB HID device layer on libusb 1.0.
 *
 * Finds HID devices by vendor and product id, checks their HID interface
 * (exactly one IN and one OUT endpoint), learns the input, output and feature
 * report sizes from the HID report descriptor and moves single reports with
 * timeouts. Every function answers true on success and sets *error (when given)
 * to 0 or to the failing code: negative libusb codes pass through unchanged,
 * the layer adds the USB_HID_ERROR_* codes below.
 *
 * One libusb context serves the whole process. It is created on first use by
 * USB_HID_FindDevices or USB_HID_OpenDevice and ended by USB_HID_CloseContext.
 *
 * Threads: reads and writes on one open record may run at the same time from
 * different threads (libusb handles transfers on different endpoints
 * concurrently). Opening, closing and ending the context must not overlap a
 * transfer on the same record.
 */
#ifndef LIBUSB_HID_H
#define LIBUSB_HID_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct libusb_device_handle;

/* The layer's own error codes, beside libusb's LIBUSB_ERROR_* codes (which
 * pass through unchanged). 0 is success. */
enum UsbHidError {
    USB_HID_ERROR_INVALID_PARAMETER = -1000,
    USB_HID_ERROR_ALREADY_OPEN = -1001,      /* also answered for a record that is not open */
    USB_HID_ERROR_NO_DEVICE = -1002,
    USB_HID_ERROR_RUNTIME = -1003,
    USB_HID_ERROR_ID_MISMATCH = -1004,
    USB_HID_ERROR_INTERFACE = -1005,
    USB_HID_ERROR_NO_HID_INTERFACE = -1006,
    USB_HID_ERROR_REPORT_DESCRIPTOR = -1007
};

/* Timeouts of the layer's own control transfers (milliseconds). */
#define USB_HID_DESCRIPTOR_TIMEOUT_MS 5000
#define USB_HID_STRING_TIMEOUT_MS 1000

#define USB_HID_PRODUCT_SIZE 100
#define USB_HID_SERIAL_SIZE 50
#define USB_HID_MANUFACTURER_SIZE 100

/* One HID device. Allocated zero-filled by USB_HID_FindDevices, freed by
 * USB_HID_CloseDevice. */
typedef struct UsbHidDevice {
    uint16_t vendorId;
    uint16_t productId;
    char product[USB_HID_PRODUCT_SIZE];
    char serialNumber[USB_HID_SERIAL_SIZE];
    char manufacturer[USB_HID_MANUFACTURER_SIZE];
    uint8_t interfaceNumber;
    uint8_t outEndpoint; /* bit 7 clear */
    uint8_t inEndpoint;  /* bit 7 set */
    uint8_t bus;
    uint8_t port;
    uint8_t address;
    uint8_t inputReportSize;
    uint8_t outputReportSize;
    uint8_t featureReportSize;
    bool open; /* interface claimed */
    struct libusb_device_handle *handle;
} UsbHidDevice;

/* Selects candidates by their ids; true takes the device. */
typedef bool (*USB_HID_FilterCallback)(uint16_t vendorId, uint16_t productId);
/* Receives every usable candidate and takes ownership of the record. */
typedef void (*USB_HID_FoundCallback)(UsbHidDevice *device);

/* Walks all USB devices. Every candidate the filter takes (no filter: every
 * device) is checked; a usable one becomes a new record handed to onFound
 * (without onFound it is freed). found and rejected (optional) count usable and
 * unusable candidates. Fails only when libusb cannot start or list devices. */
bool USB_HID_FindDevices(int *found, int *rejected, int *error,
                         USB_HID_FoundCallback onFound, USB_HID_FilterCallback filter);

/* Finds the record's device again by bus, port and address, opens it and
 * claims its HID interface. */
bool USB_HID_OpenDevice(UsbHidDevice *device, int *error);

/* Releases and closes an open record, frees it and sets *device to NULL. */
bool USB_HID_CloseDevice(UsbHidDevice **device, int *error);

/* Ends the process's libusb context (no record may be open). */
void USB_HID_CloseContext(void);

/* One interrupt transfer of one report: inputReportSize bytes from the IN
 * endpoint, or outputReportSize bytes to the OUT endpoint. A short transfer is
 * not an error; *transferred tells the count. */
bool USB_HID_Read(UsbHidDevice *device, uint8_t *data, int *transferred,
                  unsigned int timeoutMs, int *error);
bool USB_HID_Write(UsbHidDevice *device, const uint8_t *data, int *transferred,
                   unsigned int timeoutMs, int *error);

/* Feature report (report id 0) of featureReportSize bytes through the HID
 * class requests GET_REPORT and SET_REPORT. */
bool USB_HID_FeatureRead(UsbHidDevice *device, uint8_t *data, int *transferred,
                         unsigned int timeoutMs, int *error);
bool USB_HID_FeatureWrite(UsbHidDevice *device, const uint8_t *data,
                          unsigned int timeoutMs, int *error);

/* Report sizes of a record; any size pointer may be NULL. */
bool USB_HID_GetReportSizes(const UsbHidDevice *device, uint8_t *inputSize,
                            uint8_t *outputSize, uint8_t *featureSize, int *error);

/* Copy of the record's descriptive fields: the handle is left NULL, so the copy
 * cannot be used for transfers. All zero for a NULL record. */
UsbHidDevice USB_HID_GetDevicePublicData(const UsbHidDevice *device);

/* Text of a code of this layer or of libusb. */
const char *USB_HID_getErrorText(int code);

/* Reads the report sizes from a HID report descriptor of `length` bytes:
 * the Report Count in force at the last Input, Output and Feature main item,
 * taken as bytes. Answers 0, or USB_HID_ERROR_REPORT_DESCRIPTOR for a
 * reserved or unknown item, a long item, or a Report Count above 255. */
int USB_HID_ParseReportDescriptor(const uint8_t *descriptor, size_t length,
                                  uint8_t *inputSize, uint8_t *outputSize,
                                  uint8_t *featureSize);

/* Turns a raw string descriptor (length byte, type byte, UTF-16LE units) of
 * `length` received bytes into text by keeping the low byte of each unit.
 * At most textSize - 1 characters are kept; the text is always terminated.
 * Answers false when fewer than the two header bytes were received. */
bool USB_HID_DecodeRawString(const uint8_t *raw, int length, char *text, size_t textSize);

/* The report descriptor length announced by a HID class descriptor found in
 * an interface's extra descriptor bytes, or 0 when there is none. */
size_t USB_HID_ReportDescriptorLength(const uint8_t *extra, int extraLength);

#ifdef __cplusplus
}
#endif

#endif /* LIBUSB_HID_H */
