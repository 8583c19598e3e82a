#include "files/SettingsGroup.h"

namespace SettingsIdentity {
QString organizationName()
{
    return QStringLiteral("Korvane GmbH");
}
QString organizationDomain()
{
    return QStringLiteral("korvane.example");
}
QString applicationName()
{
    return QStringLiteral("Temperature Sensor Probe HQX 01");
}
} // namespace SettingsIdentity

SettingsGroup::SettingsGroup(Group group)
    : QSettings(SettingsIdentity::organizationName(), SettingsIdentity::applicationName())
{
    beginGroup(groupName(group));
}

QString SettingsGroup::groupName(Group group)
{
    switch (group) {
    case AppSettings:
        return QStringLiteral("AppSettings");
    case DeviceSettings:
        return QStringLiteral("DeviceSettings");
    case MainWindow:
        return QStringLiteral("MainWindow");
    case VisaCheck:
        return QStringLiteral("VisaCheck");
    }
    return QString();
}

void SettingsGroup::clear(Group group)
{
    QSettings store(SettingsIdentity::organizationName(), SettingsIdentity::applicationName());
    store.remove(groupName(group));
}
