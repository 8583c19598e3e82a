#pragma once

#include <QUrl>

// Every URL and document the program hands to the desktop goes through
// UrlOpener::instance(). The real opener asks the desktop (QDesktopServices); tests
// install one that records the URLs and answers as scripted.
class UrlOpener
{
public:
    virtual ~UrlOpener();

    // True when the desktop took the URL (a browser or viewer was started).
    virtual bool open(const QUrl &url) = 0;

    static UrlOpener &instance();
    // Installs opener (not owned); nullptr restores the desktop opener.
    static void setInstance(UrlOpener *opener);
};

class DesktopUrlOpener : public UrlOpener
{
public:
    bool open(const QUrl &url) override;
};
