#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The file the live log is written to while logging runs. Every append goes straight
// to the operating system, so a record once appended survives the end of the process,
// however abrupt.
class LoggingFile
{
public:
    LoggingFile() = default;
    ~LoggingFile();
    LoggingFile(const LoggingFile &) = delete;
    LoggingFile &operator=(const LoggingFile &) = delete;

    // Creates the file at path, or empties an existing one, for writing; closes a file
    // opened before. Answers false when it cannot, and then no file is open.
    bool open(const QString &path);
    // Opens the file at path for appending, creating it when it is not there (a file
    // moved away by log rotation is left as it is). False when it cannot.
    bool openForAppend(const QString &path);
    bool isOpen() const { return m_file.isOpen(); }
    // Appends bytes as they are and hands them to the operating system before it
    // returns. Answers false when no file is open or not all bytes were written.
    bool append(const QByteArray &bytes);
    void close();
    // Why the last operation failed.
    QString errorString() const { return m_file.errorString(); }
    // Path of the open file (empty while none is open).
    QString path() const { return isOpen() ? m_file.fileName() : QString(); }

private:
    bool openWith(const QString &path, QIODevice::OpenMode mode);

    QFile m_file;
};
