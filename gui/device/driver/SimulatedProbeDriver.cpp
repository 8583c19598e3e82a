// The two driver families over the simulated probe bus.
#include "device/driver/ProbeDriverFunctions.h"

#include "device/driver/ProbeStatusText.h"
#include "device/driver/SimulatedProbeBus.h"

#include <QString>

// Both families are thin: they map their channel selectors to channel numbers
// and hand the call to the simulated probe bus with the family's revision.

namespace {

constexpr ProbeRevision kFirst = ProbeRevision::First;
constexpr ProbeRevision kB = ProbeRevision::B;

SimulatedProbeBus &bus()
{
    return SimulatedProbeBus::instance();
}

// Channel read by a temperature selector: first revision 1, 2, 3, revision B 11, 12, 13
// for channels 1, 3, 4. 0 for any other selector.
int temperatureChannel(ProbeRevision revision, ViInt32 selector)
{
    switch (selector - (revision == kFirst ? 0 : 10)) {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 4;
    default:
        return 0;
    }
}

// Channel addressed by a thermistor selector: first revision 3, 4, revision B 12, 13.
int thermistorChannel(ProbeRevision revision, ViInt32 selector)
{
    const ViInt32 th1 = revision == kFirst ? 3 : 12;
    if (selector == th1)
        return 3;
    if (selector == th1 + 1)
        return 4;
    return 0;
}

ViStatus errorMessage(ViStatus status, ViChar message[])
{
    if (!message)
        return KVHQX_ERROR_PARAMETER;
    SimulatedProbeBus::copyText(probeStatusText(status), message);
    return VI_SUCCESS;
}

ViStatus temperature(ProbeRevision revision, ViSession session, ViInt32 selector, ViInt32 attribute,
                     ViPReal64 value)
{
    return bus().read(revision, session, temperatureChannel(revision, selector), attribute, value);
}

ViStatus getThermistor(ProbeRevision revision, ViSession session, ViInt32 selector, ViInt32 attribute,
                       ViPReal64 r0, ViPReal64 t0, ViPReal64 beta)
{
    return bus().getThermistor(revision, session, thermistorChannel(revision, selector), attribute, r0, t0, beta);
}

ViStatus setThermistor(ProbeRevision revision, ViSession session, ViInt32 selector, ViReal64 r0, ViReal64 t0,
                       ViReal64 beta)
{
    return bus().setThermistor(revision, session, thermistorChannel(revision, selector),
                               ThermistorParams{r0, t0, beta});
}

// First revision. The id query and reset flags of init change nothing on the bus.

ViStatus simKVHQX_init(ViRsrc resourceName, ViBoolean, ViBoolean, ViPSession session)
{
    return bus().init(kFirst, resourceName, session);
}

ViStatus simKVHQX_close(ViSession session)
{
    return bus().close(kFirst, session);
}

ViStatus simKVHQX_identificationQuery(ViSession session, ViChar manufacturer[], ViChar deviceName[],
                                   ViChar serialNumber[], ViChar firmwareRevision[])
{
    return bus().identification(kFirst, session, manufacturer, deviceName, serialNumber, firmwareRevision);
}

ViStatus simKVHQX_revisionQuery(ViSession session, ViChar driverRevision[], ViChar firmwareRevision[])
{
    return bus().revisions(kFirst, session, driverRevision, firmwareRevision);
}

ViStatus simKVHQX_errorMessage(ViSession, ViStatus status, ViChar message[])
{
    return errorMessage(status, message);
}

ViStatus simKVHQX_getDeviceCount(ViSession, ViPUInt32 count)
{
    return bus().deviceCount(kFirst, count);
}

ViStatus simKVHQX_getDeviceResourceString(ViSession, ViUInt32 index, ViChar resource[])
{
    return bus().resourceAt(kFirst, index, resource);
}

ViStatus simKVHQX_getTemperatureData(ViSession session, ViInt32 channel, ViInt32 attribute, ViPReal64 value)
{
    return temperature(kFirst, session, channel, attribute, value);
}

ViStatus simKVHQX_getHumidityData(ViSession session, ViInt32 attribute, ViPReal64 value)
{
    return bus().read(kFirst, session, 2, attribute, value);
}

ViStatus simKVHQX_getThermistorExpParams(ViSession session, ViInt32 channel, ViInt32 attribute, ViPReal64 r0,
                                      ViPReal64 t0, ViPReal64 beta)
{
    return getThermistor(kFirst, session, channel, attribute, r0, t0, beta);
}

ViStatus simKVHQX_setThermistorExpParams(ViSession session, ViInt32 channel, ViReal64 r0, ViReal64 t0,
                                      ViReal64 beta)
{
    return setThermistor(kFirst, session, channel, r0, t0, beta);
}

ViStatus simKVHQX_initiate(ViSession session)
{
    return bus().initiate(kFirst, session);
}

// Revision B.

ViStatus simKVHQXB_init(ViRsrc resourceName, ViBoolean, ViBoolean, ViPSession session)
{
    return bus().init(kB, resourceName, session);
}

ViStatus simKVHQXB_close(ViSession session)
{
    return bus().close(kB, session);
}

ViStatus simKVHQXB_identificationQuery(ViSession session, ViChar manufacturer[], ViChar deviceName[],
                                    ViChar serialNumber[], ViChar firmwareRevision[])
{
    return bus().identification(kB, session, manufacturer, deviceName, serialNumber, firmwareRevision);
}

ViStatus simKVHQXB_revisionQuery(ViSession session, ViChar driverRevision[], ViChar firmwareRevision[])
{
    return bus().revisions(kB, session, driverRevision, firmwareRevision);
}

ViStatus simKVHQXB_errorMessage(ViSession, ViStatus status, ViChar message[])
{
    return errorMessage(status, message);
}

ViStatus simKVHQXB_findRsrc(ViSession, ViPUInt32 count)
{
    return bus().deviceCount(kB, count);
}

ViStatus simKVHQXB_getRsrcName(ViSession, ViUInt32 index, ViChar resource[])
{
    return bus().resourceAt(kB, index, resource);
}

ViStatus simKVHQXB_getTemperatureData(ViSession session, ViInt32 channel, ViInt32 attribute, ViPReal64 value)
{
    return temperature(kB, session, channel, attribute, value);
}

ViStatus simKVHQXB_getHumidityData(ViSession session, ViInt32 attribute, ViPReal64 value)
{
    return bus().read(kB, session, 2, attribute, value);
}

ViStatus simKVHQXB_getThermistorExpParams(ViSession session, ViInt32 channel, ViInt32 attribute, ViPReal64 r0,
                                       ViPReal64 t0, ViPReal64 beta)
{
    return getThermistor(kB, session, channel, attribute, r0, t0, beta);
}

ViStatus simKVHQXB_setThermistorExpParams(ViSession session, ViInt32 channel, ViReal64 r0, ViReal64 t0,
                                       ViReal64 beta)
{
    return setThermistor(kB, session, channel, r0, t0, beta);
}

} // namespace

const ProbeDriverFunctions &simulatedDriverFunctions(ProbeRevision revision)
{
    static const ProbeDriverFunctions first = [] {
        ProbeDriverFunctions f;
        f.init = simKVHQX_init;
        f.close = simKVHQX_close;
        f.identificationQuery = simKVHQX_identificationQuery;
        f.revisionQuery = simKVHQX_revisionQuery;
        f.errorMessage = simKVHQX_errorMessage;
        f.deviceCount = simKVHQX_getDeviceCount;
        f.resourceName = simKVHQX_getDeviceResourceString;
        f.getTemperatureData = simKVHQX_getTemperatureData;
        f.getHumidityData = simKVHQX_getHumidityData;
        f.getThermistorExpParams = simKVHQX_getThermistorExpParams;
        f.setThermistorExpParams = simKVHQX_setThermistorExpParams;
        f.initiate = simKVHQX_initiate;
        return f;
    }();
    static const ProbeDriverFunctions b = [] {
        ProbeDriverFunctions f;
        f.init = simKVHQXB_init;
        f.close = simKVHQXB_close;
        f.identificationQuery = simKVHQXB_identificationQuery;
        f.revisionQuery = simKVHQXB_revisionQuery;
        f.errorMessage = simKVHQXB_errorMessage;
        f.deviceCount = simKVHQXB_findRsrc;
        f.resourceName = simKVHQXB_getRsrcName;
        f.getTemperatureData = simKVHQXB_getTemperatureData;
        f.getHumidityData = simKVHQXB_getHumidityData;
        f.getThermistorExpParams = simKVHQXB_getThermistorExpParams;
        f.setThermistorExpParams = simKVHQXB_setThermistorExpParams;
        return f;
    }();
    return revision == ProbeRevision::First ? first : b;
}
