#pragma once

// The documents and addresses the Help menu and the runtime notice open: the manual,
// the licence agreement, the maker's website and the download page for the
// first-revision driver library. No widgets involved.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace Documents {

// The manual, relative to the documents folder.
extern const char *const kManual;
// The licence agreement: a PDF when one is delivered, else the HTML document.
extern const char *const kLicensePdf;
extern const char *const kLicenseHtml;

QUrl websiteUrl();
// Where users of first-revision probes get the driver library they need.
QUrl driverDownloadUrl();

// Folders that may hold the documents, in the order they are searched:
// <program folder>/../share/velmora (an installed program, wherever its prefix), the
// program folder itself (documents delivered beside the program), the data folder of
// the build's install prefix, and the documents of the source tree the program was
// built from (a program run from its build folder). Empty entries are left out.
QStringList folders(const QString &programFolder);
// Replaces the folders searched (tests); an empty list restores the default ones.
void setFoldersOverride(const QStringList &folders);
// The folders in use for this program.
QStringList searchFolders();

// Path of name in the first of folders that holds it; when none does, the path it
// would have in the first folder, and *found (when given) is false.
QString locate(const QStringList &folders, const QString &name, bool *found = nullptr);

} // namespace Documents
