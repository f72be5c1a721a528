#include "DatabaseFiles.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <unistd.h>

QStringList contentsOf(const QString &path, QString *integrity)
{
    static int counter = 0;
    const QString name = QStringLiteral("contents-%1").arg(++counter);
    QStringList rows;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!database.open())
            return {QStringLiteral("cannot open: ") + database.lastError().text()};
        QSqlQuery query(database);
        if (integrity) {
            *integrity = query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next() ? query.value(0).toString()
                                                                                             : query.lastError().text();
        }
        for (const QString table : {"teacher", "subject", "trclass", "classarray"}) {
            if (!query.exec(QStringLiteral("select * from %1 order by rowid").arg(table))) {
                rows << QStringLiteral("cannot read %1").arg(table);
                continue;
            }
            while (query.next()) {
                QStringList values{table};
                for (int i = 0; i < query.record().count(); ++i)
                    values << (query.value(i).isNull() ? QStringLiteral("<null>") : query.value(i).toString());
                rows << values.join(QLatin1Char('|'));
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

QString integrityOf(const QString &path)
{
    QString result;
    contentsOf(path, &result);
    return result;
}

bool runOn(const QString &path, const QString &sql)
{
    static int counter = 0;
    const QString name = QStringLiteral("change-%1").arg(++counter);
    bool ok = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        ok = database.open() && QSqlQuery(database).exec(sql);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool permissionsBindUs(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) != 0;
}
