#include "files/LoggingFile.h"

LoggingFile::~LoggingFile()
{
    close();
}

bool LoggingFile::open(const QString &path)
{
    return openWith(path, QIODevice::Truncate);
}

bool LoggingFile::openForAppend(const QString &path)
{
    return openWith(path, QIODevice::Append);
}

bool LoggingFile::openWith(const QString &path, QIODevice::OpenMode mode)
{
    close();
    if (path.isEmpty())
        return false;
    m_file.setFileName(path);
    // Unbuffered: every write is a write to the operating system, no copy stays behind
    // in the process.
    if (!m_file.open(QIODevice::WriteOnly | mode | QIODevice::Unbuffered)) {
        m_file.setFileName(QString());
        return false;
    }
    return true;
}

bool LoggingFile::append(const QByteArray &bytes)
{
    if (!m_file.isOpen())
        return false;
    const qint64 written = m_file.write(bytes);
    const bool flushed = m_file.flush();
    return written == bytes.size() && flushed;
}

void LoggingFile::close()
{
    if (m_file.isOpen())
        m_file.close();
}
