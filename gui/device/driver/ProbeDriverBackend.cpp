/*
 * Decides for each probe family whether calls go to a driver library opened with dlopen or to the
 * simulated probes. loadAtStart picks a path from an environment variable or the search folders,
 * loadLibrary opens it and resolves the functions, and a complete table is published through an
 * atomic pointer. functions reads that pointer on each call and falls back to the simulator when
 * it is null. Loading belongs to one thread, before probes are used.
 */
#include "device/driver/ProbeDriverBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <atomic>
#include <memory>
#include <vector>
#include <type_traits>
#include <dlfcn.h>

namespace ProbeDriverBackend {
namespace {

int index(ProbeRevision revision)
{
    return revision == ProbeRevision::First ? 0 : 1;
}

// A null functions pointer means the family is simulated. The tables sit behind unique_ptr, so
// growth of the vector does not move them.
struct Served {
    std::atomic<const ProbeDriverFunctions *> functions{nullptr};
    // Every table handed out stays (a caller may still hold a pointer into one); kept
    // here so that they remain owned rather than lost when another one takes over.
    std::vector<std::unique_ptr<const ProbeDriverFunctions>> tables;
    // Written only by the thread that loads (at start, before any probe is used).
    QString libraryPath;
};

Served &served(ProbeRevision revision)
{
    static Served families[2];
    return families[index(revision)];
}

// Looks every function of the family up in handle; names the ones missing.
ProbeDriverFunctions resolve(void *handle, ProbeRevision revision, QStringList *missing)
{
    const QString family = familyName(revision);
    // Builds names such as KVHQX_init and records each missing one instead of stopping, so the
    // trace line can list them all.
    auto lookUp = [&](auto &slot, const char *name) {
        const QByteArray symbol = (family + QLatin1Char('_') + QLatin1String(name)).toLatin1();
        void *address = dlsym(handle, symbol.constData());
        if (!address)
            missing->append(QString::fromLatin1(symbol));
        // dlsym returns a bare address; the cast gives it the type of the table member, which must
        // therefore match the library's function exactly.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
    };
    const bool first = revision == ProbeRevision::First;
    ProbeDriverFunctions f;
    lookUp(f.init, "init");
    lookUp(f.close, "close");
    lookUp(f.identificationQuery, "identificationQuery");
    lookUp(f.revisionQuery, "revisionQuery");
    lookUp(f.errorMessage, "errorMessage");
    lookUp(f.deviceCount, first ? "getDeviceCount" : "findRsrc");
    lookUp(f.resourceName, first ? "getDeviceResourceString" : "getRsrcName");
    lookUp(f.getTemperatureData, "getTemperatureData");
    lookUp(f.getHumidityData, "getHumidityData");
    lookUp(f.getThermistorExpParams, "getThermistorExpParams");
    lookUp(f.setThermistorExpParams, "setThermistorExpParams");
    if (first)
        lookUp(f.initiate, "initiate");
    return f;
}

void report(ProbeRevision revision, const Choice &choice)
{
    // Printed through "%s" below, so a percent sign in a path is not read as a format.
    const QByteArray line = traceLine(revision, choice).toUtf8();
    if (choice.problem.isEmpty())
        qDebug("%s", line.constData());
    else
        qWarning("%s", line.constData());
}

} // namespace

// Symbol prefix, library file name and environment variable all derive from this text.
QString familyName(ProbeRevision revision)
{
    return revision == ProbeRevision::First ? QStringLiteral("KVHQX") : QStringLiteral("KVHQXB");
}

QString libraryFileName(ProbeRevision revision)
{
    return QStringLiteral("lib%1.so").arg(familyName(revision));
}

QString libraryVariable(ProbeRevision revision)
{
    return QStringLiteral("VELMORA_%1_LIBRARY").arg(familyName(revision));
}

QStringList searchPath()
{
    QStringList folders;
    const QString programFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    for (const QString &folder :
         {programFolder.isEmpty() ? QString() : programFolder + QStringLiteral("/../lib/velmora/drivers"),
          QStringLiteral("/usr/local/lib/velmora/drivers"), QStringLiteral("/usr/lib/velmora/drivers")}) {
        if (folder.isEmpty())
            continue;
        // Cleaning removes the ".." so that duplicates compare equal: for a program in /usr/bin
        // the first folder equals the last, is listed once and comes before /usr/local.
        const QString clean = QDir::cleanPath(folder);
        if (!folders.contains(clean))
            folders.append(clean);
    }
    return folders;
}

const ProbeDriverFunctions &functions(ProbeRevision revision)
{
    // Acquire pairs with the release store in loadLibrary, so a thread that sees the pointer also
    // sees the filled table.
    const ProbeDriverFunctions *f = served(revision).functions.load(std::memory_order_acquire);
    return f ? *f : simulatedDriverFunctions(revision);
}

bool usesLibrary(ProbeRevision revision)
{
    return served(revision).functions.load(std::memory_order_acquire) != nullptr;
}

QString describe(ProbeRevision revision)
{
    return usesLibrary(revision) ? QStringLiteral("Library %1").arg(served(revision).libraryPath)
                                 : QStringLiteral("Simulated probes");
}

void useSimulator(ProbeRevision revision)
{
    // The old table stays in tables, so calls already under way through it keep a valid pointer.
    served(revision).functions.store(nullptr, std::memory_order_release);
    served(revision).libraryPath.clear();
}

Choice loadLibrary(ProbeRevision revision, const QString &path)
{
    Choice choice;
    choice.path = path;
    // Falling back first means that each early return below leaves the family simulated.
    useSimulator(revision);

    // RTLD_LOCAL: the library's own symbols stay out of the program's namespace.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message when read, so it is called once and its result kept.
        const char *error = dlerror();
        choice.problem = error ? QString::fromLocal8Bit(error) : QStringLiteral("unknown loader error");
        report(revision, choice);
        return choice;
    }
    const ProbeDriverFunctions resolved = resolve(handle, revision, &choice.missing);
    if (!choice.missing.isEmpty()) {
        choice.problem = QStringLiteral("functions missing");
        // Possible because the resolved addresses were never published.
        dlclose(handle);
        report(revision, choice);
        return choice;
    }
    // The table and the library stay for the rest of the run: a caller may hold a
    // pointer into either at any time.
    served(revision).libraryPath = path;
    Served &family = served(revision);
    // Stored before the pointer is published, so the table already has its lasting address and
    // owner.
    family.tables.push_back(std::make_unique<const ProbeDriverFunctions>(resolved));
    family.functions.store(family.tables.back().get(), std::memory_order_release);
    choice.library = true;
    report(revision, choice);
    return choice;
}

void loadAtStart()
{
    for (ProbeRevision revision : {ProbeRevision::First, ProbeRevision::B}) {
        const QByteArray variable = libraryVariable(revision).toLatin1();
        const QString named = qEnvironmentVariable(variable.constData());
        // A named library is final: if it fails to load, the search folders are not tried. In the
        // same way, only the first existing candidate is tried below.
        if (!named.isEmpty()) {
            loadLibrary(revision, named);
            continue;
        }
        QString found;
        for (const QString &folder : searchPath()) {
            const QString candidate = folder + QLatin1Char('/') + libraryFileName(revision);
            if (QFileInfo::exists(candidate)) {
                found = candidate;
                break;
            }
        }
        if (!found.isEmpty()) {
            loadLibrary(revision, found);
            continue;
        }
        useSimulator(revision);
        report(revision, Choice());
    }
}

QString traceLine(ProbeRevision revision, const Choice &choice)
{
    const QString prefix = QStringLiteral("Probe driver %1: ").arg(familyName(revision));
    // The order of the tests matters: an empty path means no library was tried, and since
    // loadLibrary also sets problem when functions are missing, that case has to be told apart
    // before the general load failure.
    if (choice.library)
        return prefix + QStringLiteral("library %1").arg(choice.path);
    if (choice.path.isEmpty()) {
        return prefix + QStringLiteral("simulated probes (no %1 in %2, %3 not set)")
                            .arg(libraryFileName(revision), searchPath().join(QStringLiteral(", ")),
                                 libraryVariable(revision));
    }
    if (!choice.missing.isEmpty()) {
        return prefix + QStringLiteral("library %1 lacks %2; using simulated probes")
                            .arg(choice.path, choice.missing.join(QStringLiteral(", ")));
    }
    return prefix + QStringLiteral("cannot load library %1 (%2); using simulated probes").arg(choice.path, choice.problem);
}

} // namespace ProbeDriverBackend
