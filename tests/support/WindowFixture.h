#pragma once

// The main window as a test meets it: an empty settings store (or one the test fills
// first), simulated probes, a manual clock, scripted prompts and the acquisition timer
// stopped so that the test drives the ticks.
//
//   WindowFixture f;
//   f.probes(SimProbeBuilder::revisionB("SIM1").constant(1, 21.0));
//   f.start();
//   f.tick(3);
//
// or, for tests of the acquisition itself, a window that reads through a session the
// test opened on the probe, with every counter fresh:
//
//   f.open(SimProbeBuilder::revisionB("SIM1").constant(1, 21.0));

#include "ManualClockScope.h"
#include "ScriptedPrompt.h"
#include "SimProbeFixture.h"
#include "VelmoraGUITestAccess.h"

#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"
#include "files/GuiSettings.h"

#include <QList>
#include <QVariant>

#include <memory>

class QDoubleSpinBox;

class WindowFixture
{
public:
    // Starts from an empty settings store with °C chosen, and no probe.
    WindowFixture();
    ~WindowFixture();

    // The probes the next start finds (none until this is called).
    void probes(const QList<SimProbeBuilder> &probes);
    void probes(const SimProbeBuilder &probe) { probes(QList<SimProbeBuilder>{probe}); }
    // Probes from a description text exactly as given (also to try broken ones).
    void probes(const QByteArray &description);
    SimProbeFixture &probeBus() { return *m_probes; }

    // Stored settings the next start reads (temperatures in °C).
    void store(const GuiSettings &settings);
    // A store without any setting, as at the very first start (the unit is asked for).
    void clearStore();
    // What the store holds now (after a window has saved it, say).
    GuiSettings stored() const;
    // The preferred probe as the device settings hold it (a null serial removes it).
    static void setPreferredSerial(const QString &serial);
    static QVariant preferredSerial();

    // Constructs the window, which connects on its own to a probe it finds. Unless the
    // test asks to see the acquisition timer as the window leaves it, the timer is
    // stopped so that the test drives the ticks.
    enum TimerMode { TestDrivesTicks, TimerAsLeft };
    void start(TimerMode timer = TestDrivesTicks);
    // The same with this one probe on the bus; a test failure when the window does not
    // connect to it.
    void startOn(const SimProbeBuilder &probe);
    // Starts the window on probe and then has it read through a session opened here,
    // with the probe's read counts, the tick counters and the channel states fresh: all
    // four channels measured and displayed, no offsets, °C, interval 1 without
    // averaging, manual logging control and no logging path.
    void open(const SimProbeBuilder &probe, DeviceTypes deviceType = DEVICE_TYPE_HQX01B);
    // Destroys the window, which saves its settings.
    void quit();

    // n acquisition ticks, one second apart, as the timer would run them.
    void tick(int n = 1);
    // Start and stop logging as the button does.
    void startLogging();
    void stopLogging();
    // The logging box as the user sets it.
    void configure(int interval, bool averaging, int loggingControl = LoggingManual);

    // The logged series of a channel; a test may put samples there as logging would.
    SampleSeries &series(SENSOR_CHANNEL ch) { return m_access->session().loggedSeries(ch); }

    // A spin box and the text of a label of the settings dialog, by object name.
    QDoubleSpinBox *panelBox(const QString &objectName);
    QString panelLabel(const QString &objectName);
    // The unit chosen in the settings dialog, as the user chooses it.
    void chooseUnit(int unit);
    // A click on a button or check box of the settings dialog, as the user makes it.
    void clickInPanel(const QString &objectName);

    // The bar gauge the user sees for a channel, and the colour its bar is painted with
    // (the colour of the part below the top of its scale).
    QwtThermo &gauge(SENSOR_CHANNEL ch) { return *m_access->gauges().gauge(ch); }
    QColor barColour(SENSOR_CHANNEL ch);

    // How many message boxes with this title (and this text, when given) were shown.
    int messageCount(const QString &title, const QString &text = QString()) const;

    VelmoraGUI &window() { return *m_window; }
    VelmoraGUITestAccess &access() { return *m_access; }
    Ui::VelmoraGUIClass &ui() { return m_window->form(); }
    SetupPanel &panel() { return *m_window->setupPanel(); }
    ScriptedPrompt &prompt() { return m_prompt; }
    const ScriptedPrompt &prompt() const { return m_prompt; }
    ManualClock &clock() { return m_clock; }
    bool hasWindow() const { return m_window != nullptr; }

    // n samples logged from the connected probe, one a second and without averaging (the
    // first at the start of logging); a test failure when the session then holds others.
    void logSamples(int n);
    // The connected device as the status bar names it (its right-most field).
    QString deviceFieldText();
    // The devices the window's latest discovery found, as the device dialog lists them
    // (resource, kind, name, connected and serial of each).
    DeviceList listedDevices();
    // Device > Connect Device and a double click on the device with this serial, as the
    // user switches; a test failure when the dialog does not list it.
    void chooseDevice(const QString &serial);
    // Whether the window holds logged data the user has not saved, as the user finds out:
    // Clear asks first. The question is answered Cancel, so the data stay (and the
    // window, having warned once, asks no more); without a question Clear clears.
    bool asksBeforeClearing();
    // The two plots of the graph page as the user sees them, temperature above humidity.
    QwtPlot *temperaturePlot() { return graphPagePlot(0); }
    QwtPlot *humidityPlot() { return graphPagePlot(1); }
    // The fields of the status bar as the user sees them: the file field, then the
    // channels' fields (1, 3, 4, 2 from left to right) and the device field.
    QLabel *fileStatusField();
    QPushButton *statusField(SENSOR_CHANNEL ch);
    QPushButton *deviceField();

private:
    // The plot at index in the graph page's layout.
    QwtPlot *graphPagePlot(int index);

    ManualClockScope m_clock;
    ScriptedPrompt m_prompt;
    std::unique_ptr<SimProbeFixture> m_probes;
    std::unique_ptr<VelmoraGUI> m_window;
    std::unique_ptr<VelmoraGUITestAccess> m_access;
};
