#include "Prompt.h"

#include <QApplication>
#include <QFileDialog>

#include <atomic>

namespace {
std::atomic<Prompt *> g_prompt{nullptr};

DialogPrompt &dialogPrompt()
{
    static DialogPrompt prompt;
    return prompt;
}

// A message box must not open under a wait cursor.
class NormalCursor
{
public:
    NormalCursor()
    {
        while (QApplication::overrideCursor()) {
            QApplication::restoreOverrideCursor();
            ++m_popped;
        }
    }
    ~NormalCursor()
    {
        for (int i = 0; i < m_popped; ++i)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }

private:
    int m_popped = 0;
};
} // namespace

Prompt::~Prompt() = default;

Prompt &Prompt::instance()
{
    Prompt *prompt = g_prompt.load();
    return prompt ? *prompt : dialogPrompt();
}

void Prompt::setInstance(Prompt *prompt)
{
    g_prompt.store(prompt);
}

QMessageBox::StandardButton DialogPrompt::message(QWidget *parent, Kind kind, const QString &title,
                                                  const QString &text, QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton)
{
    NormalCursor cursor;
    switch (kind) {
    case Kind::Information:
        return QMessageBox::information(parent, title, text, buttons, defaultButton);
    case Kind::Warning:
        return QMessageBox::warning(parent, title, text, buttons, defaultButton);
    case Kind::Critical:
        return QMessageBox::critical(parent, title, text, buttons, defaultButton);
    case Kind::Question:
        return QMessageBox::question(parent, title, text, buttons, defaultButton);
    }
    return QMessageBox::NoButton;
}

QString DialogPrompt::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, QString *selectedFilter)
{
    NormalCursor cursor;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter);
}

QString DialogPrompt::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, QString *selectedFilter)
{
    NormalCursor cursor;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}
