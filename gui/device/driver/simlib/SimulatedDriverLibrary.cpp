// The simulated probe bus as a probe driver library: both families exported with C
// linkage under the names a driver library has, so that the program can load it like
// one (ProbeDriverBackend.h). Built as a shared library for tests and trials; every
// other symbol of it stays hidden.
#include "device/driver/ProbeDriverFunctions.h"

// C linkage keeps the plain name, so a lookup of "KVHQX_init" finds the function without C++ name
// mangling. Default visibility keeps it in the dynamic symbol table when the build hides
// everything else. A new entry point that lacks this prefix still compiles, but a lookup by its
// plain name fails.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Every KVHQX_ function fetches its table here and every KVHQXB_ function uses revB(), so the
// revision passed to simulatedDriverFunctions() is what separates the two families.
const ProbeDriverFunctions &first()
{
    return simulatedDriverFunctions(ProbeRevision::First);
}
const ProbeDriverFunctions &revB()
{
    return simulatedDriverFunctions(ProbeRevision::B);
}
} // namespace

// The wrappers keep no state and check nothing: arguments, output pointers and the returned status
// pass straight through to the table's function.
EXPORT ViStatus KVHQX_init(ViRsrc r, ViBoolean q, ViBoolean reset, ViPSession s) { return first().init(r, q, reset, s); }
EXPORT ViStatus KVHQX_close(ViSession s) { return first().close(s); }
EXPORT ViStatus KVHQX_identificationQuery(ViSession s, ViChar m[], ViChar d[], ViChar n[], ViChar f[])
{
    return first().identificationQuery(s, m, d, n, f);
}
EXPORT ViStatus KVHQX_revisionQuery(ViSession s, ViChar d[], ViChar f[]) { return first().revisionQuery(s, d, f); }
EXPORT ViStatus KVHQX_errorMessage(ViSession s, ViStatus st, ViChar m[]) { return first().errorMessage(s, st, m); }
// The families name the device list calls differently: this one and KVHQXB_findRsrc both end in
// deviceCount, and KVHQX_getDeviceResourceString and KVHQXB_getRsrcName both end in resourceName.
EXPORT ViStatus KVHQX_getDeviceCount(ViSession s, ViPUInt32 c) { return first().deviceCount(s, c); }
EXPORT ViStatus KVHQX_getDeviceResourceString(ViSession s, ViUInt32 i, ViChar r[]) { return first().resourceName(s, i, r); }
EXPORT ViStatus KVHQX_getTemperatureData(ViSession s, ViInt32 c, ViInt32 a, ViPReal64 v)
{
    return first().getTemperatureData(s, c, a, v);
}
EXPORT ViStatus KVHQX_getHumidityData(ViSession s, ViInt32 a, ViPReal64 v) { return first().getHumidityData(s, a, v); }
EXPORT ViStatus KVHQX_getThermistorExpParams(ViSession s, ViInt32 c, ViInt32 a, ViPReal64 r0, ViPReal64 t0, ViPReal64 b)
{
    return first().getThermistorExpParams(s, c, a, r0, t0, b);
}
// r0, t0 and b share one type and are forwarded by position, so swapping two of them would still
// compile and would set wrong parameters.
EXPORT ViStatus KVHQX_setThermistorExpParams(ViSession s, ViInt32 c, ViReal64 r0, ViReal64 t0, ViReal64 b)
{
    return first().setThermistorExpParams(s, c, r0, t0, b);
}
// Exported for this family alone; the KVHQXB_ functions below have no counterpart that forwards to
// initiate.
EXPORT ViStatus KVHQX_initiate(ViSession s) { return first().initiate(s); }

EXPORT ViStatus KVHQXB_init(ViRsrc r, ViBoolean q, ViBoolean reset, ViPSession s) { return revB().init(r, q, reset, s); }
EXPORT ViStatus KVHQXB_close(ViSession s) { return revB().close(s); }
EXPORT ViStatus KVHQXB_identificationQuery(ViSession s, ViChar m[], ViChar d[], ViChar n[], ViChar f[])
{
    return revB().identificationQuery(s, m, d, n, f);
}
EXPORT ViStatus KVHQXB_revisionQuery(ViSession s, ViChar d[], ViChar f[]) { return revB().revisionQuery(s, d, f); }
EXPORT ViStatus KVHQXB_errorMessage(ViSession s, ViStatus st, ViChar m[]) { return revB().errorMessage(s, st, m); }
EXPORT ViStatus KVHQXB_findRsrc(ViSession s, ViPUInt32 c) { return revB().deviceCount(s, c); }
EXPORT ViStatus KVHQXB_getRsrcName(ViSession s, ViUInt32 i, ViChar r[]) { return revB().resourceName(s, i, r); }
EXPORT ViStatus KVHQXB_getTemperatureData(ViSession s, ViInt32 c, ViInt32 a, ViPReal64 v)
{
    return revB().getTemperatureData(s, c, a, v);
}
EXPORT ViStatus KVHQXB_getHumidityData(ViSession s, ViInt32 a, ViPReal64 v) { return revB().getHumidityData(s, a, v); }
EXPORT ViStatus KVHQXB_getThermistorExpParams(ViSession s, ViInt32 c, ViInt32 a, ViPReal64 r0, ViPReal64 t0, ViPReal64 b)
{
    return revB().getThermistorExpParams(s, c, a, r0, t0, b);
}
EXPORT ViStatus KVHQXB_setThermistorExpParams(ViSession s, ViInt32 c, ViReal64 r0, ViReal64 t0, ViReal64 b)
{
    return revB().setThermistorExpParams(s, c, r0, t0, b);
}
