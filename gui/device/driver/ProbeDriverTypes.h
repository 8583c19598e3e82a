#pragma once

// Types and status codes of the probe driver interface (ProbeDriver.h), shared with
// the driver libraries that implement it.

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
#define KVHQX_ERROR_NOT_SUPPORTED ((ViStatus)0xBFFC0904) // the device has no such function (not a connection error)
#define KVHQX_ERROR_THRESHOLD 0xBFFF0000u               // at or above (unsigned): error

// Errors of the session and the connection (all at or above the threshold).
#define KVHQX_ERROR_INVALID_SESSION ((ViStatus)0xBFFF0001)    // no open session with this handle
#define KVHQX_ERROR_RESOURCE_NOT_FOUND ((ViStatus)0xBFFF0002) // no probe with this resource string
#define KVHQX_ERROR_CONNECTION_LOST ((ViStatus)0xBFFF0003)    // probe removed; the session is dead
#define KVHQX_ERROR_TIMEOUT ((ViStatus)0xBFFF0004)            // probe did not answer in time
#define KVHQX_ERROR_IO ((ViStatus)0xBFFF0005)                 // bus communication failed
#define KVHQX_ERROR_ACCESS ((ViStatus)0xBFFF0006)             // the reading may not be read (permission)

inline bool kvhqxIsError(ViStatus status)
{
    return static_cast<uint32_t>(status) >= KVHQX_ERROR_THRESHOLD;
}

// Attributes of the data and thermistor calls.
enum { KVHQX_ATTR_CURRENT = 0, KVHQX_ATTR_MINIMUM = 1, KVHQX_ATTR_MAXIMUM = 2 };
