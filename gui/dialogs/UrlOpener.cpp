/*
 * Hands out the current opener: the one installed, or else a desktop opener created on first use.
 */
#include "dialogs/UrlOpener.h"

#include <QDesktopServices>

#include <atomic>

namespace {
std::atomic<UrlOpener *> g_opener{nullptr};
} // namespace

UrlOpener::~UrlOpener() = default;

UrlOpener &UrlOpener::instance()
{
    static DesktopUrlOpener desktop;
    UrlOpener *opener = g_opener.load();
    return opener ? *opener : desktop;
}

void UrlOpener::setInstance(UrlOpener *opener)
{
    // Only the pointer is kept, so reset it before opener is destroyed.
    g_opener.store(opener);
}

bool DesktopUrlOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
