#pragma once

// The probe driver interface: two function families with one calling convention,
// KVHQX_* for first-revision probes and KVHQXB_* for revision B. Every call after
// init passes the session handle init returned and answers a ViStatus:
// 0 success, at or above 0xBFFF0000 (taken unsigned) an error, anything else a
// completion code. Text buffers hold 256 characters.
//
// Behind the interface sits the simulated probe bus (SimulatedProbeBus.h).

#include <cstdint>

typedef int32_t ViStatus;
typedef uint32_t ViSession;
typedef uint32_t ViUInt32;
typedef int32_t ViInt32;
typedef int16_t ViInt16;
typedef uint16_t ViBoolean;
typedef double ViReal64;
typedef double *ViPReal64;
typedef char ViChar;
typedef char *ViString;
typedef const char *ViRsrc;
typedef ViSession *ViPSession;
typedef ViInt32 *ViPInt32;
typedef ViUInt32 *ViPUInt32;

#define VI_NULL 0
#define VI_SUCCESS 0
#define VI_TRUE 1
#define VI_FALSE 0

// Status codes the callers tell apart.
#define KVHQX_WARN_OVERFLOW ((ViStatus)0x3FFC0901)     // reading above the sensor's range
#define KVHQX_WARN_NOT_READY ((ViStatus)0x3FFC0902)    // no new value this time
#define KVHQX_WARN_NO_VALUE ((ViStatus)0x3FFC0903)     // sensor answered no value
#define KVHQX_ERROR_NOT_VALID ((ViStatus)0xBFFC08FB)   // value not valid (not a connection error)
#define KVHQX_ERROR_PARAMETER ((ViStatus)0xBFFC04F6)   // invalid channel or parameter
#define KVHQX_ERROR_THRESHOLD 0xBFFF0000u               // at or above (unsigned): error

// Errors of the session and the connection (all at or above the threshold).
#define KVHQX_ERROR_INVALID_SESSION ((ViStatus)0xBFFF0001)    // no open session with this handle
#define KVHQX_ERROR_RESOURCE_NOT_FOUND ((ViStatus)0xBFFF0002) // no probe with this resource string
#define KVHQX_ERROR_CONNECTION_LOST ((ViStatus)0xBFFF0003)    // probe removed; the session is dead
#define KVHQX_ERROR_TIMEOUT ((ViStatus)0xBFFF0004)            // probe did not answer in time
#define KVHQX_ERROR_IO ((ViStatus)0xBFFF0005)                 // bus communication failed

inline bool kvhqxIsError(ViStatus status)
{
    return static_cast<uint32_t>(status) >= KVHQX_ERROR_THRESHOLD;
}

// Attributes of the data and thermistor calls.
enum { KVHQX_ATTR_CURRENT = 0, KVHQX_ATTR_MINIMUM = 1, KVHQX_ATTR_MAXIMUM = 2 };

// First revision.
ViStatus KVHQX_init(ViRsrc resourceName, ViBoolean idQuery, ViBoolean reset, ViPSession session);
ViStatus KVHQX_close(ViSession session);
ViStatus KVHQX_identificationQuery(ViSession session, ViChar manufacturer[], ViChar deviceName[],
                                   ViChar serialNumber[], ViChar firmwareRevision[]);
ViStatus KVHQX_revisionQuery(ViSession session, ViChar driverRevision[], ViChar firmwareRevision[]);
ViStatus KVHQX_errorMessage(ViSession session, ViStatus status, ViChar message[]);
ViStatus KVHQX_getDeviceCount(ViSession session, ViPUInt32 count);
ViStatus KVHQX_getDeviceResourceString(ViSession session, ViUInt32 index, ViChar resource[]);
ViStatus KVHQX_getTemperatureData(ViSession session, ViInt32 channel, ViInt32 attribute, ViPReal64 value);
ViStatus KVHQX_getHumidityData(ViSession session, ViInt32 attribute, ViPReal64 value);
ViStatus KVHQX_getThermistorExpParams(ViSession session, ViInt32 channel, ViInt32 attribute, ViPReal64 r0,
                                      ViPReal64 t0, ViPReal64 beta);
ViStatus KVHQX_setThermistorExpParams(ViSession session, ViInt32 channel, ViReal64 r0, ViReal64 t0,
                                      ViReal64 beta);
ViStatus KVHQX_initiate(ViSession session);

// Revision B.
ViStatus KVHQXB_init(ViRsrc resourceName, ViBoolean idQuery, ViBoolean reset, ViPSession session);
ViStatus KVHQXB_close(ViSession session);
ViStatus KVHQXB_identificationQuery(ViSession session, ViChar manufacturer[], ViChar deviceName[],
                                    ViChar serialNumber[], ViChar firmwareRevision[]);
ViStatus KVHQXB_revisionQuery(ViSession session, ViChar driverRevision[], ViChar firmwareRevision[]);
ViStatus KVHQXB_errorMessage(ViSession session, ViStatus status, ViChar message[]);
ViStatus KVHQXB_findRsrc(ViSession session, ViPUInt32 count);
ViStatus KVHQXB_getRsrcName(ViSession session, ViUInt32 index, ViChar resource[]);
ViStatus KVHQXB_getTemperatureData(ViSession session, ViInt32 channel, ViInt32 attribute, ViPReal64 value);
ViStatus KVHQXB_getHumidityData(ViSession session, ViInt32 attribute, ViPReal64 value);
ViStatus KVHQXB_getThermistorExpParams(ViSession session, ViInt32 channel, ViInt32 attribute, ViPReal64 r0,
                                       ViPReal64 t0, ViPReal64 beta);
ViStatus KVHQXB_setThermistorExpParams(ViSession session, ViInt32 channel, ViReal64 r0, ViReal64 t0,
                                       ViReal64 beta);
