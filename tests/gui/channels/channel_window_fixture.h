#pragma once

// A main window for the channel-settings tests: without a probe, or connected on its
// own to one simulated probe, with a manual clock, a scripted prompt and the
// acquisition timer stopped (tests drive the ticks themselves).

#include "ManualClockScope.h"
#include "ScriptedPrompt.h"
#include "SimProbeFixture.h"
#include "VelmoraGUITestAccess.h"

#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

class ChannelWindowTest : public ::testing::Test
{
protected:
    // Every window starts from an empty settings store (the test program's own), so
    // that no unit, name or preferred probe stored by an earlier window carries over.
    static void clearStoredSettings()
    {
        QSettings(QStringLiteral("Korvane GmbH"), QStringLiteral("Temperature Sensor Probe HQX 01")).clear();
    }

    void SetUp() override { clearStoredSettings(); }
    void TearDown() override
    {
        window.reset();
        clearStoredSettings();
    }

    void startWithoutProbe() { start(QList<SimProbeBuilder>{}); }
    void startWithProbe(const SimProbeBuilder &probe)
    {
        start(QList<SimProbeBuilder>{probe});
        ASSERT_NE(window->currentDevice().handle, HANDLE_NONE);
    }

    SetupPanel *panel() const { return window->setupPanel(); }
    Ui::VelmoraGUIClass &ui() { return window->form(); }
    QDoubleSpinBox *panelBox(const QString &name) const { return panel()->findChild<QDoubleSpinBox *>(name); }
    QString panelLabel(const QString &name) const
    {
        const QLabel *label = panel()->findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
    }

    // n samples per channel at x = 0 … n-1 with distinct values.
    void fillSeries(int n)
    {
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
            QVector<QPointF> &series = access->loggedSeries(static_cast<SENSOR_CHANNEL>(ch));
            series.clear();
            for (int i = 0; i < n; ++i)
                series.append(QPointF(i, 10.0 * ch + 0.37 * i - 3.0));
        }
    }

    ManualClockScope clock;
    ScriptedPrompt prompt;
    std::unique_ptr<SimProbeFixture> probes;
    std::unique_ptr<VelmoraGUI> window;
    std::unique_ptr<VelmoraGUITestAccess> access;

private:
    void start(const QList<SimProbeBuilder> &list)
    {
        probes = std::make_unique<SimProbeFixture>(list);
        window = std::make_unique<VelmoraGUI>();
        access = std::make_unique<VelmoraGUITestAccess>(*window);
        window->acquisitionTimer()->stop();
    }
};
