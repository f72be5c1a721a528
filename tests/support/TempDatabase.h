#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

// A fresh, empty dataUse.mdb in a temporary folder, made the way the
// creator tool makes it, with the program's folder pointed at it. Fixture
// rows go in and come out through a connection of the test's own.
class TempDatabase
{
public:
    // create = false leaves the folder without a database file.
    explicit TempDatabase(bool create = true);
    ~TempDatabase();

    QString folder() const { return m_dir.path(); }
    QString filePath() const;

    // Runs one statement with bound values; fails the test on error
    // (returns false so callers can QVERIFY it).
    bool exec(const QString &sql, const QVariantList &params = {});
    // Rows of a select, each as a list of values (nulls stay null).
    QList<QVariantList> rows(const QString &sql, const QVariantList &params = {});
    // The single value of a select, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    // Closes the test's own connection (for tests that replace the file).
    void closeConnection();

private:
    QString connectionName() const;
    QTemporaryDir m_dir;
    bool m_connected = false;
    int m_id;
};
