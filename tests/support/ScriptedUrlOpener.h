#pragma once

#include "dialogs/UrlOpener.h"

#include <QList>
#include <QUrl>

// An URL opener for tests: records every URL and answers as told (by default: the
// desktop could not open it). Installs itself on construction and restores the
// previous opener on destruction.
class ScriptedUrlOpener : public UrlOpener
{
public:
    explicit ScriptedUrlOpener(bool accept = false) : m_accept(accept), m_previous(&UrlOpener::instance())
    {
        UrlOpener::setInstance(this);
    }
    ~ScriptedUrlOpener() override { UrlOpener::setInstance(m_previous); }

    bool open(const QUrl &url) override
    {
        m_urls.append(url);
        return m_accept;
    }
    void setAccept(bool accept) { m_accept = accept; }
    const QList<QUrl> &urls() const { return m_urls; }

private:
    bool m_accept;
    UrlOpener *m_previous;
    QList<QUrl> m_urls;
};
