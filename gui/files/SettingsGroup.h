#pragma once

#include <QSettings>
#include <QString>

// Where the program keeps its settings: one store, addressed by the organization and
// application names, with one group per concern. Every reader and writer of the store
// (the window, the settings store rules, the device and geometry code, the tests)
// opens its group through this class, so the names exist once.
namespace SettingsIdentity {
QString organizationName();
QString organizationDomain();
QString applicationName();
} // namespace SettingsIdentity

class SettingsGroup : public QSettings
{
public:
    enum Group { AppSettings, DeviceSettings, MainWindow, VisaCheck };

    explicit SettingsGroup(Group group);

    static QString groupName(Group group);
    // Removes every key of the group (tests start from an empty store this way).
    static void clear(Group group);
};
