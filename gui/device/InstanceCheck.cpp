#include "device/InstanceCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace InstanceCheck {
namespace {
constexpr int kPrefixLength = 8;

std::mutex g_mutex;
ProcessLister g_lister;

QString readComm(const QString &pidDir)
{
    QFile comm(pidDir + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}
} // namespace

bool listProcFs(QStringList *names)
{
    if (!names)
        return false;
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        return false;
    names->clear();
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toUInt(&isPid);
        if (!isPid)
            continue;
        const QString pidDir = proc.filePath(entry);
        QString name = readComm(pidDir);
        if (name.isEmpty())
            name = QFileInfo(QFileInfo(pidDir + QStringLiteral("/exe")).symLinkTarget()).fileName();
        // A process that ended while we looked leaves no name.
        if (!name.isEmpty())
            names->append(name);
    }
    return !names->isEmpty();
}

bool listOnlyThisProcess(QStringList *names)
{
    if (!names)
        return false;
    *names = QStringList{ownExecutableName()};
    return true;
}

void setProcessLister(ProcessLister lister)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lister = std::move(lister);
}

bool runningProcessNames(QStringList *names)
{
    ProcessLister lister;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        lister = g_lister;
    }
    return lister ? lister(names) : listProcFs(names);
}

QString ownExecutableName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName();
}

int countInstances(const QStringList &names, const QString &ownName)
{
    const QString prefix = ownName.left(kPrefixLength);
    if (prefix.isEmpty())
        return 0;
    int count = 0;
    for (const QString &name : names) {
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            ++count;
    }
    return count;
}

} // namespace InstanceCheck
