#pragma once

#include "app/Prompt.h"

#include <QList>
#include <QStringList>

#include <functional>

// A prompt for tests: records every question and answers from a script.
// Message boxes without a scripted answer get their default button (or, when none
// is given, the first of Ok, Yes, Save, Open); file dialogs without one are cancelled.
// Installs itself on construction and restores the previous prompt on destruction.
class ScriptedPrompt : public Prompt
{
public:
    struct Message {
        Kind kind;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };
    struct FileRequest {
        bool save;
        QString caption;
        QString dir;
        QString filter;
        QString preselectedFilter;
    };

    ScriptedPrompt();
    ~ScriptedPrompt() override;

    void answerMessage(QMessageBox::StandardButton button) { m_messageAnswers.append(button); }
    // selectedFilter, when not empty, is what the dialog reports as chosen filter.
    void answerFile(const QString &path, const QString &selectedFilter = QString())
    {
        m_fileAnswers.append({path, selectedFilter});
    }

    // Runs while a message box is "open", as the events of its own event loop would
    // (a timer firing, say).
    void whileMessageOpen(std::function<void()> action) { m_whileOpen = std::move(action); }

    const QList<Message> &messages() const { return m_messages; }
    const QList<FileRequest> &fileRequests() const { return m_files; }
    QStringList titles() const;
    void clear();

    QMessageBox::StandardButton message(QWidget *parent, Kind kind, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                         QString *selectedFilter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                         QString *selectedFilter) override;

private:
    QString file(bool save, const QString &caption, const QString &dir, const QString &filter,
                 QString *selectedFilter);

    struct FileAnswer {
        QString path;
        QString filter;
    };
    Prompt *m_previous = nullptr;
    std::function<void()> m_whileOpen;
    QList<QMessageBox::StandardButton> m_messageAnswers;
    QList<FileAnswer> m_fileAnswers;
    QList<Message> m_messages;
    QList<FileRequest> m_files;
};
