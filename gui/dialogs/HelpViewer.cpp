/*
 * Wraps a text browser in a window with buttons for going back, returning to the first page and
 * closing. showDocument() loads a local file and brings the window up; from then on the browser's
 * own signals keep the title and the Back button in step with the page.
 */
#include "dialogs/HelpViewer.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpViewer::HelpViewer(QWidget *parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    resize(860, 680);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setOpenExternalLinks(true);

    auto *back = new QPushButton(tr("Back"), this);
    back->setObjectName(QStringLiteral("helpBackButton"));
    // There is no history yet; backwardAvailable switches the button from here on.
    back->setEnabled(false);
    auto *home = new QPushButton(tr("Contents"), this);
    home->setObjectName(QStringLiteral("helpHomeButton"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);

    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(home, &QPushButton::clicked, m_browser, &QTextBrowser::home);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    // The Close button has the reject role. Hiding keeps the viewer and its history for the next
    // showDocument().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] { setWindowTitle(m_browser->documentTitle()); });

    auto *bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(home);
    bar->addStretch();
    bar->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addLayout(bar);
}

void HelpViewer::showDocument(const QString &path)
{
    m_browser->setSource(QUrl::fromLocalFile(path));
    // Read after setSource(), because the title comes from the loaded document.
    setWindowTitle(m_browser->documentTitle());
    // If the window is already open behind others, show() changes nothing and the next two calls
    // bring it forward.
    show();
    raise();
    activateWindow();
}
