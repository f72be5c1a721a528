#include "data/pg/PgDialect.h"

#include "data/Schema.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace pg {

namespace {

struct KnownNames
{
    QHash<QString, QString> columns;     // lower case -> spelling in the tables
    QHash<QString, QStringList> tables;  // lower case table -> its columns
};

const KnownNames &knownNames()
{
    static const KnownNames names = [] {
        KnownNames n;
        for (const db::TableShape &shape : db::expectedTables()) {
            n.tables.insert(shape.name.toLower(), shape.columns);
            for (const QString &column : shape.columns)
                n.columns.insert(column.toLower(), column);
        }
        return n;
    }();
    return names;
}

// Applies fn to the stretches of text outside quotes and joins the result.
template<typename Fn>
QString outsideQuotes(const QString &sql, Fn fn)
{
    QString out;
    QString plain;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            out += fn(plain);
            plain.clear();
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
        } else {
            plain += c;
            ++i;
        }
    }
    out += fn(plain);
    return out;
}

const QRegularExpression &selectStarRe()
{
    static const QRegularExpression re(QStringLiteral(R"(^(\s*select\s+(?:rowid\s*,\s*|id\s*,\s*)?)\*(\s+from\s+([A-Za-z_][A-Za-z0-9_]*)\b))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &charListRe()
{
    static const QRegularExpression re(QStringLiteral(R"(\bchar\s*\(\s*(\d+(?:\s*,\s*\d+)*)\s*\))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString translatePlain(const QString &text)
{
    static const QRegularExpression rowidRe(QStringLiteral(R"(\browid\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nocaseRe(QStringLiteral(R"(\bcollate\s+nocase\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trimRe(QStringLiteral(R"(\btrim\s*\()"), QRegularExpression::CaseInsensitiveOption);

    QString out = text;
    out.replace(rowidRe, QStringLiteral("id"));
    out.replace(nocaseRe, QStringLiteral("collate ") + QLatin1String(kCaseBlindCollation));
    out.replace(trimRe, QStringLiteral("btrim("));

    QString result;
    qsizetype last = 0;
    auto it = charListRe().globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        result += out.mid(last, m.capturedStart() - last);
        QStringList parts;
        for (const QString &code : m.captured(1).split(QLatin1Char(',')))
            parts << QStringLiteral("chr(%1)").arg(code.trimmed());
        result += QLatin1Char('(') + parts.join(QStringLiteral(" || ")) + QLatin1Char(')');
        last = m.capturedEnd();
    }
    result += out.mid(last);
    return result;
}

QString numberParameters(const QString &sql)
{
    int next = 0;
    return outsideQuotes(sql, [&next](const QString &plain) {
        QString out;
        out.reserve(plain.size() + 8);
        for (const QChar c : plain) {
            if (c == QLatin1Char('?'))
                out += QLatin1Char('$') + QString::number(++next);
            else
                out += c;
        }
        return out;
    });
}

// A select from one school table that asks for no order reads in the order
// the rows were stored; one that aggregates has no rows to order.
QString withStorageOrder(const QString &sql)
{
    static const QRegularExpression oneTableRe(
        QStringLiteral(R"(^\s*select\s+(.+?)\s+from\s+([A-Za-z_][A-Za-z0-9_]*)\s*(\bwhere\b.*?)?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression orderRe(QStringLiteral(R"(\b(order\s+by|group\s+by|limit)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression aggregateRe(QStringLiteral(R"(\b(count|sum|min|max|avg|string_agg)\s*\()"),
                                                QRegularExpression::CaseInsensitiveOption);
    const auto m = oneTableRe.match(sql);
    if (!m.hasMatch() || !isSchoolTable(m.captured(2)) || orderRe.match(sql).hasMatch()
        || aggregateRe.match(m.captured(1)).hasMatch())
        return sql;
    QString body = sql.trimmed();
    if (body.endsWith(QLatin1Char(';')))
        body.chop(1);
    return body + QStringLiteral(" order by id");
}

QString translateOnce(const QString &sql)
{
    static const QRegularExpression deleteStarRe(QStringLiteral(R"(^\s*delete\s+\*\s+from\s+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(deleteStarRe, QStringLiteral("delete from "));
    out = outsideQuotes(out, translatePlain);
    out = withStorageOrder(out);
    return numberParameters(out);
}

QString listColumns(const QString &sql)
{
    const auto m = selectStarRe().match(sql);
    if (!m.hasMatch())
        return sql;
    const auto table = knownNames().tables.constFind(m.captured(3).toLower());
    if (table == knownNames().tables.constEnd())
        return sql;
    return m.captured(1) + table->join(QStringLiteral(", ")) + m.captured(2) + sql.mid(m.capturedEnd());
}

} // namespace

QString PgDialect::translate(const QString &sql) const
{
    static QMutex mutex;
    static QHash<QString, QString> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(sql);
    if (it != cache.constEnd())
        return it.value();
    const QString translated = translateOnce(sql);
    cache.insert(sql, translated);
    return translated;
}

QString PgDialect::serverSql(const QString &sql) const
{
    return listColumns(translate(sql));
}

QString PgDialect::caseBlind(const QString &expression) const
{
    return expression + QStringLiteral(" collate ") + QLatin1String(kCaseBlindCollation);
}

QString PgDialect::trimmed(const QString &expression) const
{
    // Exactly the characters QString::trimmed() removes.
    return QStringLiteral("btrim(%1, E'\\t\\n\\u000b\\f\\r \\u0085\\u00a0\\u1680\\u2000\\u2001\\u2002\\u2003\\u2004"
                          "\\u2005\\u2006\\u2007\\u2008\\u2009\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000')")
        .arg(expression);
}

QString canonicalColumnName(const QString &name)
{
    return knownNames().columns.value(name.toLower(), name);
}

bool isSchoolTable(const QString &name)
{
    return knownNames().tables.contains(name.toLower());
}

} // namespace pg
