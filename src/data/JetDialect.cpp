#include "data/JetDialect.h"

#include <QHash>
#include <QRegularExpression>

namespace db {

namespace {

const QRegularExpression &deleteStarRe()
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*delete\s+\*\s+from\s+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// select <columns> from <one table> [where <condition>] [;]
const QRegularExpression &singleTableSelectRe()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*select\s+(.+?)\s+from\s+([A-Za-z_][A-Za-z0-9_]*)\s*(\bwhere\b.*?)?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

const QRegularExpression &orderByRe()
{
    static const QRegularExpression re(QStringLiteral(R"(\border\s+by\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString translate(const QString &sql)
{
    QString out = sql;
    out.replace(deleteStarRe(), QStringLiteral("delete from "));

    const auto m = singleTableSelectRe().match(out);
    if (m.hasMatch() && !orderByRe().match(out).hasMatch()) {
        QString body = out.trimmed();
        if (body.endsWith(QLatin1Char(';')))
            body.chop(1);
        out = body + QStringLiteral(" order by rowid");
    }
    return out;
}

} // namespace

QString toSqliteDialect(const QString &jetSql)
{
    // The same few statements run again and again: translate each once.
    static QHash<QString, QString> cache;
    auto it = cache.constFind(jetSql);
    if (it != cache.constEnd())
        return it.value();
    const QString translated = translate(jetSql);
    cache.insert(jetSql, translated);
    return translated;
}

QString singleTableOfSelectAll(const QString &sql)
{
    const auto m = singleTableSelectRe().match(sql);
    if (!m.hasMatch() || m.captured(1).trimmed() != QLatin1String("*"))
        return {};
    return m.captured(2);
}

} // namespace db
