#pragma once

// The probe driver interface: two function families with one calling convention,
// KVHQX_* for first-revision probes and KVHQXB_* for revision B. Every call after
// init passes the session handle init returned and answers a ViStatus:
// 0 success, at or above 0xBFFF0000 (taken unsigned) an error, anything else a
// completion code. Text buffers hold 256 characters.
//
// Behind the interface sits a driver library loaded at run time or the simulated
// probe bus (ProbeDriverBackend.h).

#include "device/driver/ProbeDriverTypes.h"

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
