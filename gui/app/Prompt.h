#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Every message box and file dialog of the program goes through Prompt::instance().
// The real prompt shows Qt's dialogs; tests install one that records what was asked
// and answers as scripted.
class Prompt
{
public:
    enum class Kind { Information, Warning, Critical, Question };

    virtual ~Prompt();

    // A modal standard message box; returns the button chosen.
    virtual QMessageBox::StandardButton message(QWidget *parent, Kind kind, const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;

    // File dialogs; an empty result means cancelled. selectedFilter may be null;
    // when given it holds the filter to preselect and receives the one chosen.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, QString *selectedFilter = nullptr) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, QString *selectedFilter = nullptr) = 0;

    static Prompt &instance();
    // Installs prompt (not owned); nullptr restores the dialog prompt.
    static void setInstance(Prompt *prompt);

    // Shorthands for the standard boxes.
    static QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
    {
        return instance().message(parent, Kind::Information, title, text, buttons, defaultButton);
    }
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
    {
        return instance().message(parent, Kind::Warning, title, text, buttons, defaultButton);
    }
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
    {
        return instance().message(parent, Kind::Critical, title, text, buttons, defaultButton);
    }
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
    {
        return instance().message(parent, Kind::Question, title, text, buttons, defaultButton);
    }
};

// Shows Qt's standard message boxes and file dialogs.
class DialogPrompt : public Prompt
{
public:
    QMessageBox::StandardButton message(QWidget *parent, Kind kind, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                         QString *selectedFilter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                         QString *selectedFilter) override;
};
