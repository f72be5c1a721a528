#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// The files a process has mapped, from /proc/<pid>/maps ("self" for this one).
inline QStringList mappedFiles(const QString &pid = QStringLiteral("self"))
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList files;
    if (!maps.open(QIODevice::ReadOnly))
        return files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash >= 0 && !files.contains(QString::fromUtf8(line.mid(slash))))
            files << QString::fromUtf8(line.mid(slash));
    }
    return files;
}

// Those of the files whose name holds any of the parts.
inline QStringList mappedAmong(const QStringList &files, const QStringList &parts)
{
    QStringList found;
    for (const QString &file : files) {
        const QString name = file.section(QLatin1Char('/'), -1);
        for (const QString &part : parts) {
            if (name.contains(part))
                found << file;
        }
    }
    return found;
}

// What a seat on the file must never map before it is used: the server
// engine, the solver and the workbook/calendar writers, their modules and the
// libraries behind them.
inline const QStringList kLoadedOnlyWhenUsed{QStringLiteral("libtarnwell-server"), QStringLiteral("libtarnwell-solver"),
                                             QStringLiteral("libtarnwell-writers"), QStringLiteral("libpq.so"),
                                             QStringLiteral("libgecode"), QStringLiteral("libxlsxwriter"),
                                             QStringLiteral("libical.so"), QStringLiteral("libcrypto.so")};
