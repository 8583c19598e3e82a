#pragma once

// Which implementation serves each driver family: a probe driver library loaded at run
// time, or the simulated probe bus of this program.
//
// At start (loadAtStart) the layer looks, for each revision, for a shared library that
// exports the family's functions with C linkage (KVHQX_init, …):
//   1. the file named by the environment variable VELMORA_KVHQX_LIBRARY (first revision)
//      or VELMORA_KVHQXB_LIBRARY (revision B), when it is set and not empty;
//   2. otherwise libKVHQX.so / libKVHQXB.so in the first folder of searchPath() that
//      holds one.
// Without a library, or when the library cannot be loaded or lacks a function, the
// family runs on the simulated probes; every outcome is reported by one trace line.

#include "device/driver/ProbeDriverFunctions.h"

#include <QString>
#include <QStringList>

namespace ProbeDriverBackend {

// "KVHQX" or "KVHQXB".
QString familyName(ProbeRevision revision);
// "libKVHQX.so" or "libKVHQXB.so".
QString libraryFileName(ProbeRevision revision);
// "VELMORA_KVHQX_LIBRARY" or "VELMORA_KVHQXB_LIBRARY".
QString libraryVariable(ProbeRevision revision);
// Folders searched for the libraries, in order: the driver folder of the program's
// installation (<program folder>/../lib/velmora/drivers), /usr/local/lib/velmora/drivers,
// /usr/lib/velmora/drivers.
QStringList searchPath();

// Outcome of choosing a family's implementation.
struct Choice {
    bool library = false;     // true: served by the library at path
    QString path;             // library file tried (empty when none was found)
    QString problem;          // why a library that was tried is not used
    QStringList missing;      // functions the library lacks
};

// Chooses both families as described above and writes the trace lines.
void loadAtStart();
// Serves the family from the library at path; on failure (trace line) from the
// simulated probes.
Choice loadLibrary(ProbeRevision revision, const QString &path);
// Serves the family from the simulated probes again.
void useSimulator(ProbeRevision revision);

// The functions that serve the family now.
const ProbeDriverFunctions &functions(ProbeRevision revision);
bool usesLibrary(ProbeRevision revision);
// For people: "Library <path>" or "Simulated probes".
QString describe(ProbeRevision revision);
// The trace line of a choice.
QString traceLine(ProbeRevision revision, const Choice &choice);

} // namespace ProbeDriverBackend
