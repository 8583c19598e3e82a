#pragma once

// What the start-up runtime check means on Linux.
//
// There is no VISA runtime here: the part first-revision probes need besides this
// program is their driver library (libKVHQX.so, see ProbeDriverBackend.h). The check
// answers the question the runtime notice is about, "does a first-revision probe
// lack what it needs?", in the form of the runtime's USB library switch:
//   - 0 (notice due): a first-revision probe is plugged in and no first-revision
//     driver library is loaded;
//   - 1 (nothing missing): the library is loaded, or no first-revision probe is
//     plugged in, so users of revision-B probes and of the simulated probes are not
//     bothered;
//   - nothing (no answer, no notice): the USB devices cannot be listed.
// The notice's own "ShowMessage" switch still decides whether it is shown.

#include <QString>
#include <QVariant>

#include <optional>

namespace VisaRuntimeCheck {

// USB ids (four lower-case hex digits) of first-revision probes.
extern const char *const kProbeVendorId;
extern const char *const kFirstRevisionProductId;

std::optional<QVariant> librarySwitch(std::optional<bool> firstRevisionProbePlugged,
                                      bool firstRevisionLibraryLoaded);

// Whether a first-revision probe is plugged in, from udev's list of USB devices;
// nothing when the list cannot be read.
std::optional<bool> firstRevisionProbePlugged();

// The switch for this system: the probes plugged in and the library in use.
std::optional<QVariant> readLibrarySwitch();

} // namespace VisaRuntimeCheck
