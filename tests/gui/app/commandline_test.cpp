// The desktop program's own options: --help and --version; everything else is left
// to Qt.
#include "app/CommandLine.h"
#include "app/VelmoraGUI.h"

#include <gtest/gtest.h>

#include <vector>

// Checks how the program's arguments are sorted into running, printing the help or printing the
// version. parse() takes a whole argument list and returns the request with its text, while
// asksForText() takes a raw argc and argv and says only whether a text is wanted. Each test runs a
// table of argument lists through one of the two, and the first also looks into the texts
// themselves.
TEST(CommandLineOptions, HelpVersionOrRun)
{
    const struct {
        QStringList arguments;
        CommandLine::Request request;
    } cases[] = {
        {{"VelmoraGUI"}, CommandLine::Request::Run},
        {{"VelmoraGUI", "--help"}, CommandLine::Request::Help},
        {{"VelmoraGUI", "-h"}, CommandLine::Request::Help},
        {{"VelmoraGUI", "--version"}, CommandLine::Request::Version},
        {{"VelmoraGUI", "-v"}, CommandLine::Request::Version},
        // Qt's options and unknown ones are no error and change nothing.
        {{"VelmoraGUI", "-platform", "offscreen"}, CommandLine::Request::Run},
        {{"VelmoraGUI", "--unknown", "file.dat"}, CommandLine::Request::Run},
        {{"VelmoraGUI", "-style", "Fusion", "--version"}, CommandLine::Request::Version},
    };
    for (const auto &c : cases) {
        const CommandLine::Parsed parsed = CommandLine::parse(c.arguments);
        EXPECT_EQ(parsed.request, c.request) << qPrintable(c.arguments.join(' '));
        // Compares two booleans: the output is empty for Run and filled for Help and Version.
        EXPECT_EQ(parsed.output.isEmpty(), c.request == CommandLine::Request::Run);
    }

    const QString help = CommandLine::parse({"VelmoraGUI", "--help"}).output;
    EXPECT_TRUE(help.contains(QStringLiteral("--version")));
    EXPECT_TRUE(help.contains(QStringLiteral("VELMORA_KVHQXB_LIBRARY")));
    // Compared whole, line end included; the number comes from the program, so it may change
    // freely.
    EXPECT_EQ(CommandLine::parse({"VelmoraGUI", "--version"}).output,
              QStringLiteral("VelmoraGUI %1\n").arg(VelmoraGUI::readApplicationVersion()));
}

TEST(CommandLineOptions, TextOnlyRequestsAreRecognisedBeforeQtStarts)
{
    // Arguments match as a whole: "--helpful" begins with "--help" and still asks for nothing.
    const struct {
        std::vector<const char *> argv;
        bool textOnly;
    } cases[] = {
        {{"VelmoraGUI"}, false},
        {{"VelmoraGUI", "--help"}, true},
        {{"VelmoraGUI", "-platform", "xcb", "--version"}, true},
        {{"VelmoraGUI", "--helpful"}, false},
        {{"VelmoraGUI", "-style", "Fusion"}, false},
    };
    for (const auto &c : cases) {
        std::vector<char *> argv;
        // The strings are literals, so the function called must not write through argv.
        for (const char *a : c.argv)
            argv.push_back(const_cast<char *>(a));
        EXPECT_EQ(CommandLine::asksForText(static_cast<int>(argv.size()), argv.data()), c.textOnly) << c.argv.back();
    }
}
