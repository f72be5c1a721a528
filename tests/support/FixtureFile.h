#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes a fixture file of exactly these bytes into folder and returns its
// path; a test cannot go on without it, so failing to write ends the run.
inline QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}
