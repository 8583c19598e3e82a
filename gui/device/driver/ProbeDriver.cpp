// The driver functions the program calls: each hands the call to the implementation
// that serves its family now (ProbeDriverBackend.h).
#include "device/driver/ProbeDriver.h"

#include "device/driver/ProbeDriverBackend.h"

namespace {

// Looks the table up on every call instead of keeping it, so a switch between library and
// simulator takes effect with the next call. Session handles are not tracked here: one obtained
// before such a switch would go to the other implementation, so the choice has to be settled
// before init.
const ProbeDriverFunctions &first()
{
    return ProbeDriverBackend::functions(ProbeRevision::First);
}

// The table has the same type as the first family's, but resolve looks up initiate only for that
// family, so the member is not to be called through revB.
const ProbeDriverFunctions &revB()
{
    return ProbeDriverBackend::functions(ProbeRevision::B);
}

} // namespace

// Arguments and status pass through unchanged, as in the functions below; the implementation
// decides what an unknown resource leads to.
ViStatus KVHQX_init(ViRsrc resourceName, ViBoolean idQuery, ViBoolean reset, ViPSession session)
{
    return first().init(resourceName, idQuery, reset, session);
}

ViStatus KVHQX_close(ViSession session)
{
    return first().close(session);
}

// The arrays carry no length, so each must have the size the header gives; a shorter one cannot be
// noticed here.
ViStatus KVHQX_identificationQuery(ViSession session, ViChar manufacturer[], ViChar deviceName[],
                                   ViChar serialNumber[], ViChar firmwareRevision[])
{
    return first().identificationQuery(session, manufacturer, deviceName, serialNumber, firmwareRevision);
}

ViStatus KVHQX_revisionQuery(ViSession session, ViChar driverRevision[], ViChar firmwareRevision[])
{
    return first().revisionQuery(session, driverRevision, firmwareRevision);
}

ViStatus KVHQX_errorMessage(ViSession session, ViStatus status, ViChar message[])
{
    return first().errorMessage(session, status, message);
}

// getDeviceCount here and findRsrc in revision B end in the same table member, deviceCount.
ViStatus KVHQX_getDeviceCount(ViSession session, ViPUInt32 count)
{
    return first().deviceCount(session, count);
}

ViStatus KVHQX_getDeviceResourceString(ViSession session, ViUInt32 index, ViChar resource[])
{
    return first().resourceName(session, index, resource);
}

// channel and attribute are both ViInt32, so the compiler does not notice when they are swapped.
ViStatus KVHQX_getTemperatureData(ViSession session, ViInt32 channel, ViInt32 attribute, ViPReal64 value)
{
    return first().getTemperatureData(session, channel, attribute, value);
}

ViStatus KVHQX_getHumidityData(ViSession session, ViInt32 attribute, ViPReal64 value)
{
    return first().getHumidityData(session, attribute, value);
}

ViStatus KVHQX_getThermistorExpParams(ViSession session, ViInt32 channel, ViInt32 attribute, ViPReal64 r0,
                                      ViPReal64 t0, ViPReal64 beta)
{
    return first().getThermistorExpParams(session, channel, attribute, r0, t0, beta);
}

// Takes no attribute, unlike the getter, and passes all three values in one call. r0, t0 and beta
// share one type, so only their order tells them apart.
ViStatus KVHQX_setThermistorExpParams(ViSession session, ViInt32 channel, ViReal64 r0, ViReal64 t0,
                                      ViReal64 beta)
{
    return first().setThermistorExpParams(session, channel, r0, t0, beta);
}

// Exists only in this family; there is no KVHQXB counterpart.
ViStatus KVHQX_initiate(ViSession session)
{
    return first().initiate(session);
}

ViStatus KVHQXB_init(ViRsrc resourceName, ViBoolean idQuery, ViBoolean reset, ViPSession session)
{
    return revB().init(resourceName, idQuery, reset, session);
}

ViStatus KVHQXB_close(ViSession session)
{
    return revB().close(session);
}

ViStatus KVHQXB_identificationQuery(ViSession session, ViChar manufacturer[], ViChar deviceName[],
                                    ViChar serialNumber[], ViChar firmwareRevision[])
{
    return revB().identificationQuery(session, manufacturer, deviceName, serialNumber, firmwareRevision);
}

ViStatus KVHQXB_revisionQuery(ViSession session, ViChar driverRevision[], ViChar firmwareRevision[])
{
    return revB().revisionQuery(session, driverRevision, firmwareRevision);
}

ViStatus KVHQXB_errorMessage(ViSession session, ViStatus status, ViChar message[])
{
    return revB().errorMessage(session, status, message);
}

ViStatus KVHQXB_findRsrc(ViSession session, ViPUInt32 count)
{
    return revB().deviceCount(session, count);
}

// Named differently from the first family's getDeviceResourceString, but with the same parameters
// and the same table member, resourceName.
ViStatus KVHQXB_getRsrcName(ViSession session, ViUInt32 index, ViChar resource[])
{
    return revB().resourceName(session, index, resource);
}

ViStatus KVHQXB_getTemperatureData(ViSession session, ViInt32 channel, ViInt32 attribute, ViPReal64 value)
{
    return revB().getTemperatureData(session, channel, attribute, value);
}

ViStatus KVHQXB_getHumidityData(ViSession session, ViInt32 attribute, ViPReal64 value)
{
    return revB().getHumidityData(session, attribute, value);
}

ViStatus KVHQXB_getThermistorExpParams(ViSession session, ViInt32 channel, ViInt32 attribute, ViPReal64 r0,
                                       ViPReal64 t0, ViPReal64 beta)
{
    return revB().getThermistorExpParams(session, channel, attribute, r0, t0, beta);
}

ViStatus KVHQXB_setThermistorExpParams(ViSession session, ViInt32 channel, ViReal64 r0, ViReal64 t0,
                                       ViReal64 beta)
{
    return revB().setThermistorExpParams(session, channel, r0, t0, beta);
}
