#pragma once

// Single-instance check: how many processes run a program whose executable name starts
// like ours. The process listing sits behind a replaceable function so that tests (which
// run many test programs side by side) decide what is running.

#include <QString>
#include <QStringList>

#include <functional>

namespace InstanceCheck {

// Fills names with the executable name of every running process; false when the
// processes cannot be listed.
typedef std::function<bool(QStringList *names)> ProcessLister;

// The real listing: every process of /proc with the name from /proc/<pid>/comm
// (falling back to the base name of /proc/<pid>/exe).
bool listProcFs(QStringList *names);

// A listing that holds only this process.
bool listOnlyThisProcess(QStringList *names);

// Installs the listing used from now on; an empty function restores listProcFs.
void setProcessLister(ProcessLister lister);

// Runs the installed listing.
bool runningProcessNames(QStringList *names);

// Base name of this program's executable.
QString ownExecutableName();

// Number of names that start with the first 8 characters of ownName (all of it when
// shorter), ignoring case; 0 for an empty ownName.
int countInstances(const QStringList &names, const QString &ownName);

} // namespace InstanceCheck
