#pragma once

#include "measurement/AcquisitionSession.h"

// Presets and reads the session's inner state for window tests that need a state the
// probe would take long to produce (a running sum, a tick count, logged samples).
// Samples added here are taken into the statistics when they are next asked for;
// samples changed in place, after dataRewritten().
class AcquisitionSessionTestAccess
{
public:
    explicit AcquisitionSessionTestAccess(AcquisitionSession &session) : s(session) {}

    ChannelState &channel(SENSOR_CHANNEL ch) { return s.m_channels[ch]; }
    bool isMeasured(SENSOR_CHANNEL ch) const { return s.isMeasured(ch); }
    bool isLogging() const { return s.isLogging(); }
    // The logging state without the start or stop that goes with it.
    AcquisitionSession::State &state() { return s.m_state; }
    LoggedData &loggedData() { return s.m_data; }
    QVector<QPointF> &loggedSeries(SENSOR_CHANNEL ch) { return s.m_data.series[ch]; }
    QStringList &loggedRemarks() { return s.m_data.remarks; }
    // Samples changed in place here, as a unit change changes them in the session.
    void dataRewritten()
    {
        s.rewriteStatistics();
        s.bumpGeneration();
    }
    const LoggedStatistics &statistics() const { return s.statistics(); }
    int &tickCount() { return s.m_tickCount; }
    int &ticksSinceSample() { return s.m_ticksSinceSample; }
    int &lastSampleTick() { return s.m_lastSampleTick; }
    int &targetSampleCount() { return s.m_targetSampleCount; }
    int &temperatureUnit() { return s.m_unit; }
    QString &tickMessage() { return s.m_tickMessage; }
    // The name of external channel 0 or 1 in status texts.
    QString &loggedExtName(int index) { return s.m_statusName[CHANNEL_EXT_TEMPERATURE_1 + index]; }
    double &appliedOffset(SENSOR_CHANNEL ch) { return s.m_appliedOffset[ch]; }
    void requestLiveRefresh() { s.requestLiveRefresh(); }
    void requestLiveRefresh(SENSOR_CHANNEL ch) { s.requestLiveRefresh(ch); }
    void clearRefreshRequests()
    {
        s.m_refreshAll = false;
        for (bool &requested : s.m_refreshChannel)
            requested = false;
    }
    // Measured setting and offset as they are, with no effect on logged data.
    void setMeasured(SENSOR_CHANNEL ch, bool measured) { s.m_measured[ch] = measured; }
    void setOffset(SENSOR_CHANNEL ch, double offset) { s.m_offset[ch] = s.m_appliedOffset[ch] = offset; }
    bool refreshRequested(SENSOR_CHANNEL ch) const { return s.m_refreshAll || s.m_refreshChannel[ch]; }

private:
    AcquisitionSession &s;
};
