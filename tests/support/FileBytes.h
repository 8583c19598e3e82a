#pragma once

// A file's bytes as the tests read them back, and bytes as failure messages show them.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

// The whole file, or empty when it cannot be opened.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// As a string, which failure messages show as escaped text.
inline std::string text(const QByteArray &bytes)
{
    return bytes.toStdString();
}
