#include "app/CommandLine.h"

#include "app/VelmoraGUI.h"

#include <QCommandLineParser>

#include <cstring>

namespace CommandLine {

bool asksForText(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

QString versionText()
{
    return QStringLiteral("VelmoraGUI %1\n").arg(VelmoraGUI::readApplicationVersion());
}

Parsed parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Desktop program for the HQX01 USB temperature and humidity probe: live values, gauges,\n"
                       "logging with statistics, graphs, a value table and data files.\n\n"
                       "Qt's own options (-platform, -style, -reverse, -geometry, ...) are passed on to Qt.\n"
                       "Environment: VELMORA_SIM_PROBES (simulated probes), VELMORA_KVHQX_LIBRARY and\n"
                       "VELMORA_KVHQXB_LIBRARY (probe driver libraries)."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Errors (Qt's options, anything unknown) do not matter here.
    parser.parse(arguments);

    Parsed parsed;
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        parsed.request = Request::Help;
        parsed.output = parser.helpText();
    } else if (parser.isSet(version)) {
        parsed.request = Request::Version;
        parsed.output = versionText();
    }
    return parsed;
}

} // namespace CommandLine
