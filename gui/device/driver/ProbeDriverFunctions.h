#pragma once

// One driver family as a table of functions: the simulated probes of this program, or
// a driver library loaded at run time (ProbeDriverBackend.h). KVHQX and KVHQXB have
// the same calls; only KVHQX has initiate, and KVHQXB names its two discovery calls
// findRsrc and getRsrcName.

#include "device/driver/ProbeDriverTypes.h"
#include "device/driver/SimulatedProbeDescription.h"

struct ProbeDriverFunctions {
    ViStatus (*init)(ViRsrc, ViBoolean, ViBoolean, ViPSession) = nullptr;
    ViStatus (*close)(ViSession) = nullptr;
    ViStatus (*identificationQuery)(ViSession, ViChar[], ViChar[], ViChar[], ViChar[]) = nullptr;
    ViStatus (*revisionQuery)(ViSession, ViChar[], ViChar[]) = nullptr;
    ViStatus (*errorMessage)(ViSession, ViStatus, ViChar[]) = nullptr;
    ViStatus (*deviceCount)(ViSession, ViPUInt32) = nullptr;
    ViStatus (*resourceName)(ViSession, ViUInt32, ViChar[]) = nullptr;
    ViStatus (*getTemperatureData)(ViSession, ViInt32, ViInt32, ViPReal64) = nullptr;
    ViStatus (*getHumidityData)(ViSession, ViInt32, ViPReal64) = nullptr;
    ViStatus (*getThermistorExpParams)(ViSession, ViInt32, ViInt32, ViPReal64, ViPReal64, ViPReal64) = nullptr;
    ViStatus (*setThermistorExpParams)(ViSession, ViInt32, ViReal64, ViReal64, ViReal64) = nullptr;
    ViStatus (*initiate)(ViSession) = nullptr;
};

// The family of a revision served by the simulated probe bus.
const ProbeDriverFunctions &simulatedDriverFunctions(ProbeRevision revision);
