#pragma once

// A main window started on simulated probes with a manual clock and a scripted prompt,
// and the preferred probe as the settings store holds it.

#include "ManualClockScope.h"
#include "ScriptedPrompt.h"
#include "SimProbeFixture.h"
#include "VelmoraGUITestAccess.h"

#include "app/VelmoraGUI.h"
#include "device/DeviceRules.h"
#include "device/InstanceCheck.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

class DeviceWindowTest : public ::testing::Test
{
protected:
    static constexpr const char *kDisconnectTitle = "Temperature Sensor Probe GUI - Disconnect Warning";
    static constexpr const char *kLostText =
        "The connection to the device was lost!\nCheck USB-connection.\n\nYou can save some measurement and/or\n"
        "configuration data before trying to reconnect.\n";

    static QSettings *deviceStore()
    {
        auto *settings = new QSettings(QStringLiteral("Korvane GmbH"), QStringLiteral("Temperature Sensor Probe HQX 01"));
        settings->beginGroup(QStringLiteral("DeviceSettings"));
        return settings;
    }
    static void setPreferredSerial(const QString &serial)
    {
        std::unique_ptr<QSettings> store(deviceStore());
        if (serial.isNull())
            store->remove(QStringLiteral("Device Serial Number"));
        else
            store->setValue(QStringLiteral("Device Serial Number"), serial);
    }
    static QVariant preferredSerial()
    {
        std::unique_ptr<QSettings> store(deviceStore());
        return store->value(QStringLiteral("Device Serial Number"));
    }

    void SetUp() override { setPreferredSerial(QString()); }
    void TearDown() override
    {
        window.reset();
        InstanceCheck::setProcessLister(InstanceCheck::listOnlyThisProcess);
        setPreferredSerial(QString());
    }

    // Puts probes on the bus and constructs the window (which connects on its own).
    void start(const QList<SimProbeBuilder> &list)
    {
        probes = std::make_unique<SimProbeFixture>(list);
        window = std::make_unique<VelmoraGUI>();
        access = std::make_unique<VelmoraGUITestAccess>(*window);
    }

    // The same from a description text (see docs/simulated-probes.md).
    void startFromDescription(const QByteArray &description)
    {
        probes = std::make_unique<SimProbeFixture>(description);
        window = std::make_unique<VelmoraGUI>();
        access = std::make_unique<VelmoraGUITestAccess>(*window);
    }

    int count(const char *title, const QString &text = QString()) const
    {
        int n = 0;
        for (const ScriptedPrompt::Message &m : prompt.messages()) {
            if (m.title == QLatin1String(title) && (text.isNull() || m.text == text))
                ++n;
        }
        return n;
    }

    ManualClockScope clock;
    ScriptedPrompt prompt;
    std::unique_ptr<SimProbeFixture> probes;
    std::unique_ptr<VelmoraGUI> window;
    std::unique_ptr<VelmoraGUITestAccess> access;
};
