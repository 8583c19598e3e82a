#pragma once

#include <QDialog>

class QTextBrowser;

// The program's own document viewer, for when the desktop cannot open a browser: shows
// an HTML document with its pictures and follows its links; links to other sites are
// handed to the desktop.
class HelpViewer : public QDialog
{
    Q_OBJECT

public:
    explicit HelpViewer(QWidget *parent = nullptr);

    // Loads the document at path and brings the viewer to the front.
    void showDocument(const QString &path);

    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser = nullptr;
};
