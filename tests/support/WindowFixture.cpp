#include "WindowFixture.h"

#include "files/AppSettingsStore.h"
#include "files/SettingsGroup.h"

#include <QPushButton>
#include <QTimer>

namespace {
void clearStore()
{
    for (SettingsGroup::Group g : {SettingsGroup::AppSettings, SettingsGroup::DeviceSettings,
                                   SettingsGroup::MainWindow, SettingsGroup::VisaCheck})
        SettingsGroup::clear(g);
}
} // namespace

WindowFixture::WindowFixture() : m_probes(std::make_unique<SimProbeFixture>(QList<SimProbeBuilder>{}))
{
    clearStore();
    // A store that has its unit: no first-start question unless a test wants one.
    store(GuiSettings());
}

WindowFixture::~WindowFixture()
{
    m_access.reset();
    m_window.reset();
    clearStore();
}

void WindowFixture::probes(const QList<SimProbeBuilder> &probes)
{
    m_probes.reset();
    m_probes = std::make_unique<SimProbeFixture>(probes);
}

void WindowFixture::store(const GuiSettings &settings)
{
    SettingsGroup group(SettingsGroup::AppSettings);
    AppSettingsStore::writeKeys(group, settings);
}

GuiSettings WindowFixture::stored() const
{
    SettingsGroup group(SettingsGroup::AppSettings);
    GuiSettings s;
    const std::optional<int> unit = AppSettingsStore::readKeys(group, s);
    s.temperatureUnit = unit ? *unit : -1;
    return s;
}

void WindowFixture::start()
{
    m_window = std::make_unique<VelmoraGUI>();
    m_access = std::make_unique<VelmoraGUITestAccess>(*m_window);
    m_window->acquisitionTimer()->stop();
}

void WindowFixture::quit()
{
    m_access.reset();
    m_window.reset();
}

void WindowFixture::tick(int n)
{
    for (int i = 0; i < n; ++i) {
        m_clock.advanceMs(1000);
        m_window->acquisitionTimerTick();
    }
}

void WindowFixture::startLogging()
{
    if (!ui().StartStopButton->isChecked())
        ui().StartStopButton->click();
    // Logging start restarts the timer; the test keeps driving the ticks.
    m_window->acquisitionTimer()->stop();
}

void WindowFixture::stopLogging()
{
    if (ui().StartStopButton->isChecked())
        ui().StartStopButton->click();
}
