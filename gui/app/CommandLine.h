#pragma once

// The program's own command-line options, --help and --version. Everything else on
// the command line belongs to Qt (-platform, -style, …), which takes it when the
// application object is built; unknown arguments are ignored.

#include <QString>
#include <QStringList>

namespace CommandLine {

enum class Request { Run, Help, Version };

struct Parsed {
    Request request = Request::Run;
    // Text for standard output (help or version), empty for Run.
    QString output;
};

// Whether the arguments ask only for a text (help or version), so that the program
// can answer without a display.
bool asksForText(int argc, char **argv);

// Parses arguments (the program name first). Needs an application object for the
// program name in the usage line.
Parsed parse(const QStringList &arguments);

// "VelmoraGUI <version>".
QString versionText();

} // namespace CommandLine
