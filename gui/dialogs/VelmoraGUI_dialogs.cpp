// Auxiliary dialogs of the main window: the About box, the runtime notice for
// first-revision probes, the manual, the maker's website and the licence agreement.
#include "app/VelmoraGUI.h"

#include "app/Prompt.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/Documents.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/UrlOpener.h"
#include "dialogs/VISACheck.h"

#include <QUrl>
#include <QtDebug>

void VelmoraGUI::showAboutDialog()
{
    if (m_aboutDialog)
        m_aboutDialog->show();
}

void VelmoraGUI::showVisaRuntimeNotice()
{
    if (!m_visaCheck)
        m_visaCheck = new VISACheck(this);
    if (m_visaCheck->isShowMessageChecked())
        m_visaCheck->show();
}

void VelmoraGUI::openDocument(const QString &path)
{
    if (UrlOpener::instance().open(QUrl::fromLocalFile(path)))
        return;
    // No browser could be started: help must work all the same.
    if (!m_helpViewer)
        m_helpViewer = new HelpViewer(this);
    m_helpViewer->showDocument(path);
}

void VelmoraGUI::showHelp()
{
    bool found = false;
    const QString path =
        Documents::locate(Documents::searchFolders(), QString::fromLatin1(Documents::kManual), &found);
    if (!found) {
        qDebug("VelmoraGUI: no manual at %s", qUtf8Printable(path));
        return;
    }
    openDocument(path);
}

void VelmoraGUI::visitKorvaneWebsite()
{
    if (!UrlOpener::instance().open(Documents::websiteUrl()))
        Prompt::warning(this, tr("SERVICE NOT FOUND"), tr("Unable to open the website"));
}

void VelmoraGUI::viewLicenseClicked()
{
    const QStringList folders = Documents::searchFolders();
    bool found = false;
    const QString pdf = Documents::locate(folders, QString::fromLatin1(Documents::kLicensePdf), &found);
    // Only a document that exists is handed over: the desktop reports success as soon
    // as it has started a viewer, whatever the viewer then finds.
    if (found && UrlOpener::instance().open(QUrl::fromLocalFile(pdf)))
        return;
    const QString html = Documents::locate(folders, QString::fromLatin1(Documents::kLicenseHtml), &found);
    if (found) {
        openDocument(html);
        return;
    }
    Prompt::warning(this, tr("Service Not Found"),
                    tr("%1 '%2'").arg(tr("Unable to Open the Licence File"), html));
}
