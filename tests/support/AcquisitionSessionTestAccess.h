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
    // The logging state without the start or stop that goes with it.
    AcquisitionSession::State &state() { return s.m_state; }
    QVector<QPointF> &loggedSeries(SENSOR_CHANNEL ch) { return s.m_data.series[ch]; }
    QStringList &loggedRemarks() { return s.m_data.remarks; }
    // Samples changed in place here, as a unit change changes them in the session.
    void dataRewritten()
    {
        s.rewriteStatistics();
        s.bumpGeneration();
    }
    int &tickCount() { return s.m_tickCount; }
    int &ticksSinceSample() { return s.m_ticksSinceSample; }
    int &lastSampleTick() { return s.m_lastSampleTick; }
    int &temperatureUnit() { return s.m_unit; }
    void clearRefreshRequests()
    {
        s.m_refreshAll = false;
        for (bool &requested : s.m_refreshChannel)
            requested = false;
    }
    // Measured setting and offset as they are, with no effect on logged data.
    void setMeasured(SENSOR_CHANNEL ch, bool measured) { s.m_measured[ch] = measured; }
    void setOffset(SENSOR_CHANNEL ch, double offset) { s.m_offset[ch] = s.m_appliedOffset[ch] = offset; }

private:
    AcquisitionSession &s;
};
