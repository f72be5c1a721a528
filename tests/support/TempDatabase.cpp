#include "TempDatabase.h"

#include "data/AppFolder.h"
#include "data/Schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
int g_fixtures = 0;
}

TempDatabase::TempDatabase(bool create)
    : m_id(++g_fixtures)
{
    if (create)
        db::createDatabase(m_dir.path());
    db::setAppFolder(m_dir.path());
}

TempDatabase::~TempDatabase()
{
    closeConnection();
    if (db::appFolder() == m_dir.path())
        db::setAppFolder(QString());
}

QString TempDatabase::filePath() const
{
    return db::databaseFilePath(m_dir.path());
}

QString TempDatabase::connectionName() const
{
    return QStringLiteral("fixture-%1").arg(m_id);
}

void TempDatabase::closeConnection()
{
    if (!m_connected)
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(connectionName(), false);
        database.close();
    }
    QSqlDatabase::removeDatabase(connectionName());
    m_connected = false;
}

static QSqlQuery runQuery(const QString &name, const QString &path, bool &connected, const QString &sql,
                          const QVariantList &params, bool &ok)
{
    if (!connected) {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        database.open();
        connected = true;
    }
    QSqlQuery query(QSqlDatabase::database(name));
    ok = query.prepare(sql);
    if (ok) {
        for (qsizetype i = 0; i < params.size(); ++i)
            query.bindValue(int(i), params.at(i));
        ok = query.exec();
    }
    if (!ok)
        qWarning("fixture statement failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query;
}

bool TempDatabase::exec(const QString &sql, const QVariantList &params)
{
    bool ok = false;
    runQuery(connectionName(), filePath(), m_connected, sql, params, ok);
    return ok;
}

QList<QVariantList> TempDatabase::rows(const QString &sql, const QVariantList &params)
{
    bool ok = false;
    QSqlQuery query = runQuery(connectionName(), filePath(), m_connected, sql, params, ok);
    QList<QVariantList> result;
    while (ok && query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        result << row;
    }
    return result;
}

QVariant TempDatabase::scalar(const QString &sql, const QVariantList &params)
{
    const auto result = rows(sql, params);
    if (result.isEmpty() || result.first().isEmpty())
        return {};
    return result.first().first();
}
