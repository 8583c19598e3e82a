/*
 * Combines two facts, whether the library is in use and whether a matching USB device is present,
 * into one switch value. readLibrarySwitch() gathers them and librarySwitch() decides without
 * touching the system.
 */
#include "dialogs/VisaRuntimeCheck.h"

#include "device/driver/ProbeDriverBackend.h"

#include <libudev.h>

namespace VisaRuntimeCheck {

const char *const kProbeVendorId = "7f3c";
const char *const kFirstRevisionProductId = "80f0";

std::optional<QVariant> librarySwitch(std::optional<bool> firstRevisionProbePlugged, bool firstRevisionLibraryLoaded)
{
    // Checked first: a loaded library gives 1 even when the USB state is unknown.
    if (firstRevisionLibraryLoaded)
        return QVariant(1);
    if (!firstRevisionProbePlugged)
        return std::nullopt;
    return QVariant(*firstRevisionProbePlugged ? 0 : 1);
}

std::optional<bool> firstRevisionProbePlugged()
{
    udev *context = udev_new();
    if (!context)
        return std::nullopt;
    std::optional<bool> plugged;
    if (udev_enumerate *list = udev_enumerate_new(context)) {
        udev_enumerate_add_match_subsystem(list, "usb");
        udev_enumerate_add_match_sysattr(list, "idVendor", kProbeVendorId);
        udev_enumerate_add_match_sysattr(list, "idProduct", kFirstRevisionProductId);
        // A failed scan leaves the answer empty, while a successful scan with no match gives
        // false.
        if (udev_enumerate_scan_devices(list) >= 0)
            plugged = udev_enumerate_get_list_entry(list) != nullptr;
        udev_enumerate_unref(list);
    }
    udev_unref(context);
    return plugged;
}

std::optional<QVariant> readLibrarySwitch()
{
    const bool loaded = ProbeDriverBackend::usesLibrary(ProbeRevision::First);
    // With the library loaded the USB scan is skipped, as its result would not matter.
    return librarySwitch(loaded ? std::optional<bool>() : firstRevisionProbePlugged(), loaded);
}

} // namespace VisaRuntimeCheck
