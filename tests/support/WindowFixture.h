#pragma once

// The main window as a test meets it: an empty settings store (or one the test fills
// first), simulated probes, a manual clock, scripted prompts and the acquisition timer
// stopped so that the test drives the ticks.
//
//   WindowFixture f;
//   f.probes(SimProbeBuilder::revisionB("SIM1").constant(1, 21.0));
//   f.start();
//   f.tick(3);

#include "ManualClockScope.h"
#include "ScriptedPrompt.h"
#include "SimProbeFixture.h"
#include "VelmoraGUITestAccess.h"

#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"
#include "files/GuiSettings.h"

#include <QList>

#include <memory>

class WindowFixture
{
public:
    // Starts from an empty settings store with °C chosen, and no probe.
    WindowFixture();
    ~WindowFixture();

    // The probes the next start finds (none until this is called).
    void probes(const QList<SimProbeBuilder> &probes);
    void probes(const SimProbeBuilder &probe) { probes(QList<SimProbeBuilder>{probe}); }
    SimProbeFixture &probeBus() { return *m_probes; }

    // Stored settings the next start reads (temperatures in °C).
    void store(const GuiSettings &settings);
    // What the store holds now (after a window has saved it, say).
    GuiSettings stored() const;

    void start();
    // Destroys the window, which saves its settings.
    void quit();

    // n acquisition ticks, one second apart, as the timer would run them.
    void tick(int n = 1);
    // Start and stop logging as the button does.
    void startLogging();
    void stopLogging();

    VelmoraGUI &window() { return *m_window; }
    VelmoraGUITestAccess &access() { return *m_access; }
    Ui::VelmoraGUIClass &ui() { return m_window->form(); }
    SetupPanel &panel() { return *m_window->setupPanel(); }
    ScriptedPrompt &prompt() { return m_prompt; }
    ManualClock &clock() { return m_clock; }
    bool hasWindow() const { return m_window != nullptr; }

private:
    ManualClockScope m_clock;
    ScriptedPrompt m_prompt;
    std::unique_ptr<SimProbeFixture> m_probes;
    std::unique_ptr<VelmoraGUI> m_window;
    std::unique_ptr<VelmoraGUITestAccess> m_access;
};
