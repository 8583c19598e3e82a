/*
 * Builds an ordered list of folders and looks for a document by name in it. searchFolders() takes
 * the override if there is one, else the list that folders() derives from the program's own
 * directory, and callers hand the result to locate(), where the first match wins. The override is
 * shared by the whole process and has no lock.
 */
#include "dialogs/Documents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef VELMORA_DATA_DIR
#define VELMORA_DATA_DIR ""
#endif
#ifndef VELMORA_SOURCE_DOCS_DIR
#define VELMORA_SOURCE_DOCS_DIR ""
#endif

namespace Documents {

const char *const kManual = "manual/index.html";
const char *const kLicensePdf = "KV_Software_License_2018.pdf";
const char *const kLicenseHtml = "License Agreement.htm";

namespace {
QStringList &foldersOverride()
{
    static QStringList folders;
    return folders;
}
} // namespace

QUrl websiteUrl()
{
    return QUrl(QStringLiteral("https://www.korvane.example/"));
}

QUrl driverDownloadUrl()
{
    return QUrl(QStringLiteral("https://www.korvane.example/downloads/hqx01/linux/"));
}

QStringList folders(const QString &programFolder)
{
    QStringList result;
    for (const QString &folder :
         {programFolder.isEmpty() ? QString() : programFolder + QStringLiteral("/../share/velmora"), programFolder,
          QStringLiteral(VELMORA_DATA_DIR), QStringLiteral(VELMORA_SOURCE_DOCS_DIR)}) {
        if (folder.isEmpty())
            continue;
        // "/opt/app/bin/../share/velmora" becomes "/opt/app/share/velmora". Cleaning first lets
        // two spellings of one folder count as duplicates; the earlier position is kept.
        const QString clean = QDir::cleanPath(folder);
        if (!result.contains(clean))
            result.append(clean);
    }
    return result;
}

void setFoldersOverride(const QStringList &list)
{
    foldersOverride() = list;
}

QStringList searchFolders()
{
    if (!foldersOverride().isEmpty())
        return foldersOverride();
    return folders(QCoreApplication::applicationDirPath());
}

QString locate(const QStringList &list, const QString &name, bool *found)
{
    for (const QString &folder : list) {
        const QString path = folder + QLatin1Char('/') + name;
        // A directory of the same name does not count as a hit.
        if (QFileInfo(path).isFile()) {
            if (found)
                *found = true;
            return path;
        }
    }
    if (found)
        *found = false;
    // The caller still gets a path it can show in a message; with no folders at all that is the
    // bare name.
    return list.isEmpty() ? name : list.first() + QLatin1Char('/') + name;
}

} // namespace Documents
