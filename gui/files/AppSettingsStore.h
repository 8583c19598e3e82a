#pragma once

#include "files/GuiSettings.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <variant>
#include <vector>

class QSettings;

// Layout of the "AppSettings" group of the settings store and the rules around it:
// every key with its type and default, the default data and configuration folders,
// and the °C form in which temperature settings are stored. No widgets involved.
namespace AppSettingsStore {

// The key whose absence means "ask for the unit" (the store's identity and groups are
// in files/SettingsGroup.h).
extern const char *const kTemperatureUnitKey;

// One key of the group and the field of a GuiSettings record it belongs to.
using FieldRef = std::variant<QString *, bool *, int *, double *>;
struct KeyBinding {
    const char *key;
    FieldRef field;
};

// All keys of the group in the order they are written, bound to the fields of s.
// A default-constructed GuiSettings (with the default folders filled in) holds the
// default of every key; "Temperature Unit" has none (the user is asked).
std::vector<KeyBinding> keyBindings(GuiSettings &s);

// Folder of the user's documents; the override set below, if any, otherwise the
// platform's documents location (backslashes turned into "/").
QString documentsFolder();
// Replaces the documents folder (tests keep their folders out of the user's home);
// an empty path restores the platform's one.
void setDocumentsFolderOverride(const QString &path);

struct DefaultFolders {
    QString data;
    QString config;
};
// documents + "/Korvane/" + applicationName + "/Data" and "/Config", as absolute paths.
DefaultFolders defaultFolders(const QString &documents, const QString &applicationName);
// Creates both folders with all missing parents; failures are ignored.
void createFolders(const DefaultFolders &folders);

// Reads every key but "Temperature Unit" from the group settings is positioned in
// (missing keys keep the value they have in s; a value that does not convert gives
// 0, false or empty). Returns the stored temperature unit, or nothing when the key is
// missing or empty (first start). What was read is sanitized.
std::optional<int> readKeys(QSettings &settings, GuiSettings &s);
// Replaces what the program cannot take by its default: a unit other than 0 … 2, an
// interval, count, duration or choice index outside its box, an offset or a colour
// window outside the sensor's range (or a window whose low is not below its high).
// Names lose the characters the name boxes refuse (beyond Latin-1, control
// characters) and are cut to the length the boxes take.
void sanitize(GuiSettings &s);

// Writes every key, "Temperature Unit" included, from s.
void writeKeys(QSettings &settings, const GuiSettings &s);

// Whether the runtime notice is due for this value of the VISA USB library switch:
// missing, not a number, or 0.
bool visaNoticeNeeded(const QVariant &libraryEnabled);

} // namespace AppSettingsStore
