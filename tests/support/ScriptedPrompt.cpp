#include "ScriptedPrompt.h"

ScriptedPrompt::ScriptedPrompt() : m_previous(&Prompt::instance())
{
    Prompt::setInstance(this);
}

ScriptedPrompt::~ScriptedPrompt()
{
    Prompt::setInstance(m_previous);
}

QStringList ScriptedPrompt::titles() const
{
    QStringList result;
    for (const Message &m : m_messages)
        result << m.title;
    return result;
}

void ScriptedPrompt::clear()
{
    m_messages.clear();
    m_files.clear();
    m_messageAnswers.clear();
    m_fileAnswers.clear();
}

QMessageBox::StandardButton ScriptedPrompt::message(QWidget *, Kind kind, const QString &title,
                                                    const QString &text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    m_messages.append({kind, title, text, buttons, defaultButton});
    if (m_whileOpen)
        m_whileOpen();
    if (!m_messageAnswers.isEmpty())
        return m_messageAnswers.takeFirst();
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Save, QMessageBox::Open})
        if (buttons & b)
            return b;
    return QMessageBox::NoButton;
}

QString ScriptedPrompt::file(bool save, const QString &caption, const QString &dir, const QString &filter,
                             QString *selectedFilter)
{
    m_files.append({save, caption, dir, filter, selectedFilter ? *selectedFilter : QString()});
    if (m_fileAnswers.isEmpty())
        return QString();
    FileAnswer answer = m_fileAnswers.takeFirst();
    if (selectedFilter && !answer.filter.isEmpty())
        *selectedFilter = answer.filter;
    return answer.path;
}

QString ScriptedPrompt::openFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter,
                                     QString *selectedFilter)
{
    return file(false, caption, dir, filter, selectedFilter);
}

QString ScriptedPrompt::saveFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter,
                                     QString *selectedFilter)
{
    return file(true, caption, dir, filter, selectedFilter);
}
