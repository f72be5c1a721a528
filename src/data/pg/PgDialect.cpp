#include "data/pg/PgDialect.h"

#include "data/Schema.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>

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

// Where the quoted text opening at i ends (the index of its closing quote,
// or the end of the statement): a quote doubled stands for itself, and in
// E'...' a backslash escapes the next character.
qsizetype closingQuote(const QString &sql, qsizetype i, bool escapes = false)
{
    const QChar quote = sql.at(i);
    const qsizetype n = sql.size();
    qsizetype j = i + 1;
    while (j < n) {
        if (escapes && sql.at(j) == u'\\') {
            j += 2;
            continue;
        }
        if (sql.at(j) == quote) {
            if (j + 1 < n && sql.at(j + 1) == quote) {
                j += 2;
                continue;
            }
            break;
        }
        ++j;
    }
    return j;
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
            const qsizetype j = closingQuote(sql, i);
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

// ----------------------------------------------------------------------
// The same text on the server as in the file. The school's columns keep
// their case-blind collation tarnwell_ci, so that the indexes answer, but
// that collation (ICU, secondary strength) also takes full-width digits for
// plain ones, ignores invisible format characters and folds the case of
// every alphabet; SQLite's NOCASE folds A-Z alone. PostgreSQL 15 offers no
// collation that folds only A-Z, and lower() under the "C" collation does
// exactly that. So every equality on a text of the school is said twice: as
// written (the index finds the candidates) and on both sides lowered under
// "C" (which keeps apart what the file keeps apart). Since what NOCASE
// takes as equal the collation takes as equal too, the pair means NOCASE.
// A grouping on such a text groups by the lowered text as well.

struct Token
{
    enum Kind { Word, Param, Text, Open, Close, Comma, Operator, Other };
    Kind kind;
    qsizetype begin;
    qsizetype end; // one past the last character
};

QList<Token> tokenize(const QString &sql)
{
    QList<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        if (c == u'\'' || c == u'"') {
            // E'...' escapes with backslashes; both kinds double their quote.
            const bool escapes = c == u'\'' && !tokens.isEmpty() && tokens.last().end == i
                                 && tokens.last().kind == Token::Word && tokens.last().end - tokens.last().begin == 1
                                 && sql.at(i - 1).toLower() == u'e';
            i = qMin(closingQuote(sql, i, escapes) + 1, n);
            if (escapes) {
                tokens.last().end = i;
                tokens.last().kind = Token::Text;
            } else {
                tokens.append({c == u'"' ? Token::Word : Token::Text, start, i});
            }
            continue;
        }
        if (c == u'$' && i + 1 < n && sql.at(i + 1).isDigit()) {
            i += 2;
            while (i < n && sql.at(i).isDigit())
                ++i;
            tokens.append({Token::Param, start, i});
            continue;
        }
        if (isWordChar(c)) {
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            tokens.append({Token::Word, start, i});
            continue;
        }
        if (QStringLiteral("=<>!|:+-*/").contains(c)) {
            while (i < n && QStringLiteral("=<>!|:").contains(sql.at(i)))
                ++i;
            if (i == start)
                ++i;
            tokens.append({Token::Operator, start, i});
            continue;
        }
        ++i;
        tokens.append({c == u'(' ? Token::Open : c == u')' ? Token::Close : c == u',' ? Token::Comma : Token::Other,
                       start, i});
    }
    return tokens;
}

bool isTextColumn(QStringView word)
{
    const qsizetype dot = word.lastIndexOf(u'.');
    const QString name = word.mid(dot + 1).toString().toLower();
    // The school's integer columns are the i... ones (itimew, itimen).
    return !name.startsWith(u'i') && knownNames().columns.contains(name);
}

class TextEquality
{
public:
    explicit TextEquality(const QString &sql) : m_sql(sql), m_tokens(tokenize(sql)) {}

    QString rewritten()
    {
        qsizetype from = 0;
        qsizetype setFrom = -1, setTo = -1;
        if (!m_tokens.isEmpty() && word(0) == u"update") {
            for (qsizetype t = 0; t < m_tokens.size(); ++t) {
                if (setFrom < 0 && word(t) == u"set")
                    setFrom = t;
                else if (setFrom >= 0 && word(t) == u"where") {
                    setTo = t;
                    break;
                }
            }
            if (setFrom >= 0 && setTo < 0)
                setTo = m_tokens.size();
        }
        for (qsizetype t = from; t < m_tokens.size(); ++t) {
            if (t > setFrom && t < setTo)
                continue;
            comparisonAt(t);
            groupingAt(t);
        }
        std::sort(m_edits.begin(), m_edits.end(), [](const Edit &a, const Edit &b) { return a.begin > b.begin; });
        QString out = m_sql;
        qsizetype limit = out.size() + 1;
        for (const Edit &e : m_edits) {
            if (e.end > limit)
                continue; // overlaps an edit already made: left as written
            out.replace(e.begin, e.end - e.begin, e.text);
            limit = e.begin;
        }
        return out;
    }

private:
    struct Operand
    {
        qsizetype first = -1; // tokens
        qsizetype last = -1;
        qsizetype coreLast = -1; // before a collate clause
    };
    struct Edit
    {
        qsizetype begin;
        qsizetype end;
        QString text;
    };

    QString word(qsizetype t) const
    {
        if (t < 0 || t >= m_tokens.size() || m_tokens.at(t).kind != Token::Word)
            return {};
        return m_sql.mid(m_tokens.at(t).begin, m_tokens.at(t).end - m_tokens.at(t).begin).toLower();
    }
    QString text(qsizetype first, qsizetype last) const
    {
        return m_sql.mid(m_tokens.at(first).begin, m_tokens.at(last).end - m_tokens.at(first).begin);
    }
    Token::Kind kind(qsizetype t) const { return m_tokens.at(t).kind; }

    static bool isKeyword(const QString &w)
    {
        static const QStringList keywords{QStringLiteral("select"), QStringLiteral("from"),   QStringLiteral("where"),
                                          QStringLiteral("and"),    QStringLiteral("or"),     QStringLiteral("not"),
                                          QStringLiteral("on"),     QStringLiteral("when"),   QStringLiteral("then"),
                                          QStringLiteral("else"),   QStringLiteral("case"),   QStringLiteral("exists"),
                                          QStringLiteral("in"),     QStringLiteral("by"),     QStringLiteral("set"),
                                          QStringLiteral("having"), QStringLiteral("is"),     QStringLiteral("distinct"),
                                          QStringLiteral("join"),   QStringLiteral("as"),     QStringLiteral("collate")};
        return keywords.contains(w);
    }

    qsizetype matchingOpen(qsizetype close) const
    {
        int depth = 0;
        for (qsizetype t = close; t >= 0; --t) {
            if (kind(t) == Token::Close)
                ++depth;
            else if (kind(t) == Token::Open && --depth == 0)
                return t;
        }
        return -1;
    }
    qsizetype matchingClose(qsizetype open) const
    {
        int depth = 0;
        for (qsizetype t = open; t < m_tokens.size(); ++t) {
            if (kind(t) == Token::Open)
                ++depth;
            else if (kind(t) == Token::Close && --depth == 0)
                return t;
        }
        return -1;
    }

    // The operand that ends at token last (a column, parameter, text, call
    // or parenthesis, with a collate clause); first < 0 when there is none.
    Operand operandEndingAt(qsizetype last) const
    {
        Operand o;
        if (last < 0)
            return o;
        o.last = last;
        qsizetype core = last;
        if (last >= 2 && kind(last) == Token::Word && word(last - 1) == u"collate")
            core = last - 2;
        if (core < 0)
            return {};
        o.coreLast = core;
        if (kind(core) == Token::Close) {
            const qsizetype open = matchingOpen(core);
            if (open < 0)
                return {};
            o.first = open;
            if (open > 0 && kind(open - 1) == Token::Word && !isKeyword(word(open - 1)))
                o.first = open - 1;
        } else if (kind(core) == Token::Word || kind(core) == Token::Param || kind(core) == Token::Text) {
            if (kind(core) == Token::Word && isKeyword(word(core)))
                return {};
            o.first = core;
        } else {
            return {};
        }
        return o;
    }
    Operand operandStartingAt(qsizetype first) const
    {
        Operand o;
        if (first >= m_tokens.size())
            return o;
        qsizetype core = -1;
        if (kind(first) == Token::Open) {
            core = matchingClose(first);
        } else if (kind(first) == Token::Word && first + 1 < m_tokens.size() && kind(first + 1) == Token::Open
                   && !isKeyword(word(first))) {
            core = matchingClose(first + 1);
        } else if (kind(first) == Token::Word || kind(first) == Token::Param || kind(first) == Token::Text) {
            if (kind(first) == Token::Word && isKeyword(word(first)))
                return o;
            core = first;
        }
        if (core < 0)
            return o;
        o.first = first;
        o.coreLast = core;
        o.last = core;
        if (core + 2 < m_tokens.size() && word(core + 1) == u"collate" && kind(core + 2) == Token::Word)
            o.last = core + 2;
        return o;
    }

    bool mentionsText(const Operand &o) const
    {
        for (qsizetype t = o.first; t <= o.coreLast; ++t) {
            if (kind(t) == Token::Word && isTextColumn(QStringView(m_sql).mid(m_tokens.at(t).begin,
                                                                               m_tokens.at(t).end - m_tokens.at(t).begin)))
                return true;
        }
        return false;
    }
    // A row value: what this rewrite makes, never what the program writes.
    bool isRow(const Operand &o) const
    {
        if (word(o.first) == u"row" || word(o.first) == u"lower")
            return true;
        if (kind(o.first) != Token::Open)
            return false;
        int depth = 0;
        for (qsizetype t = o.first; t <= o.coreLast; ++t) {
            if (kind(t) == Token::Open)
                ++depth;
            else if (kind(t) == Token::Close)
                --depth;
            else if (kind(t) == Token::Comma && depth == 1)
                return true;
        }
        return false;
    }
    QString lowered(const Operand &o) const
    {
        return QStringLiteral("lower(%1 collate \"C\")").arg(text(o.first, o.coreLast));
    }

    void comparisonAt(qsizetype t)
    {
        QString op;
        qsizetype opLast = t;
        if (kind(t) == Token::Operator) {
            op = m_sql.mid(m_tokens.at(t).begin, m_tokens.at(t).end - m_tokens.at(t).begin);
            if (op != u"=" && op != u"<>" && op != u"!=" && op != u"<" && op != u"<=" && op != u">" && op != u">=")
                return;
        } else if (word(t) == u"is") {
            if (word(t + 1) == u"not" && word(t + 2) == u"distinct" && word(t + 3) == u"from") {
                op = QStringLiteral("is not distinct from");
                opLast = t + 3;
            } else if (word(t + 1) == u"distinct" && word(t + 2) == u"from") {
                op = QStringLiteral("is distinct from");
                opLast = t + 2;
            } else {
                return;
            }
        } else {
            return;
        }
        const Operand left = operandEndingAt(t - 1);
        const Operand right = operandStartingAt(opLast + 1);
        if (left.first < 0 || right.first < 0 || isRow(left) || isRow(right)
            || !(mentionsText(left) || mentionsText(right)))
            return;
        const QString l = text(left.first, left.last);
        const QString r = text(right.first, right.last);
        QString replaced;
        if (op == u"<>" || op == u"!=" || op == u"is distinct from")
            replaced = QStringLiteral("row(%1) %2 row(%3)").arg(lowered(left), op, lowered(right));
        else
            replaced = QStringLiteral("row(%1, %2) %3 row(%4, %5)").arg(l, lowered(left), op, r, lowered(right));
        m_edits.append({m_tokens.at(left.first).begin, m_tokens.at(right.last).end, replaced});
    }

    // A group by or order by: each text item is followed by its lowered
    // form (in the same direction), so that texts the collation takes as
    // one but the file keeps apart are grouped apart, and ordered the same
    // way everywhere (the collation's order, then the lowered text's), which
    // the ranges above follow too.
    void groupingAt(qsizetype t)
    {
        const bool ordering = word(t) == u"order";
        if ((word(t) != u"group" && !ordering) || word(t + 1) != u"by")
            return;
        static const QStringList ends{QStringLiteral("having"), QStringLiteral("order"),  QStringLiteral("limit"),
                                      QStringLiteral("union"),  QStringLiteral("window"), QStringLiteral("offset")};
        qsizetype item = t + 2;
        while (item < m_tokens.size()) {
            // One item: up to the next comma at this depth.
            qsizetype last = item;
            int depth = 0;
            for (; last < m_tokens.size(); ++last) {
                const Token::Kind k = kind(last);
                if (k == Token::Open)
                    ++depth;
                else if (k == Token::Close && --depth < 0)
                    break;
                else if (depth == 0 && (k == Token::Comma || ends.contains(word(last))))
                    break;
            }
            const qsizetype stop = last;
            --last;
            QString direction;
            if (ordering && last > item && (word(last) == u"asc" || word(last) == u"desc")) {
                direction = QLatin1Char(' ') + word(last);
                --last;
            }
            if (last < item)
                return;
            Operand o = operandEndingAt(last);
            if (o.first == item && !isRow(o) && mentionsText(o)) {
                const QString key = lowered(o);
                // Already followed by its lowered key (a statement translated before).
                const qsizetype next = stop + 1;
                const bool keyed = stop < m_tokens.size() && kind(stop) == Token::Comma && word(next) == u"lower"
                                   && m_sql.mid(m_tokens.at(next).begin).startsWith(key);
                const qsizetype after = direction.isEmpty() ? last : last + 1;
                if (!keyed)
                    m_edits.append({m_tokens.at(after).end, m_tokens.at(after).end, QStringLiteral(", ") + key + direction});
            }
            if (stop >= m_tokens.size() || kind(stop) != Token::Comma)
                return;
            item = stop + 1;
        }
    }

    const QString &m_sql;
    QList<Token> m_tokens;
    QList<Edit> m_edits;
};

// "select distinct a, b from ... [where ...]" is "select a, b from ...
// [where ...] group by a, b": said so, the grouping of a text takes its
// lowered form too, as above. Only a select without a grouping of its own.
QString distinctAsGrouping(const QString &sql)
{
    const QList<Token> tokens = tokenize(sql);
    const auto word = [&](qsizetype t) {
        if (t < 0 || t >= tokens.size() || tokens.at(t).kind != Token::Word)
            return QString();
        return sql.mid(tokens.at(t).begin, tokens.at(t).end - tokens.at(t).begin).toLower();
    };
    struct Edit
    {
        qsizetype begin;
        qsizetype end;
        QString text;
    };
    QList<Edit> edits;
    for (qsizetype t = 0; t + 1 < tokens.size(); ++t) {
        if (word(t) != u"select" || word(t + 1) != u"distinct")
            continue;
        // The select items, up to the from at this depth.
        QStringList items;
        qsizetype itemStart = t + 2;
        qsizetype from = -1;
        int depth = 0;
        qsizetype u = t + 2;
        for (; u < tokens.size(); ++u) {
            const Token::Kind k = tokens.at(u).kind;
            if (k == Token::Open)
                ++depth;
            else if (k == Token::Close && --depth < 0)
                break;
            else if (depth == 0 && (k == Token::Comma || word(u) == u"from")) {
                qsizetype last = u - 1;
                // "expression as alias": the grouping names the expression.
                if (last - 1 >= itemStart && word(last - 1) == u"as")
                    last -= 2;
                if (last < itemStart)
                    break;
                items << sql.mid(tokens.at(itemStart).begin, tokens.at(last).end - tokens.at(itemStart).begin);
                itemStart = u + 1;
                if (word(u) == u"from") {
                    from = u;
                    break;
                }
            }
        }
        if (from < 0 || items.isEmpty())
            continue;
        // The end of this select's where clause.
        depth = 0;
        qsizetype end = from + 1;
        bool grouped = false;
        for (; end < tokens.size(); ++end) {
            const Token::Kind k = tokens.at(end).kind;
            if (k == Token::Open)
                ++depth;
            else if (k == Token::Close && --depth < 0)
                break;
            else if (depth == 0) {
                const QString w = word(end);
                if (w == u"group" || w == u"having" || w == u"window") {
                    grouped = true;
                    break;
                }
                if (w == u"order" || w == u"limit" || w == u"union" || w == u"offset" || w == u"returning")
                    break;
            }
        }
        if (grouped)
            continue;
        qsizetype before = end - 1;
        if (tokens.at(before).kind == Token::Other && sql.at(tokens.at(before).begin) == u';')
            --before;
        edits.append({tokens.at(before).end, tokens.at(before).end,
                      QStringLiteral(" group by ") + items.join(QStringLiteral(", "))});
        edits.append({tokens.at(t + 1).begin, tokens.at(t + 2).begin, QString()});
    }
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.begin > b.begin; });
    QString out = sql;
    for (const Edit &e : edits)
        out.replace(e.begin, e.end - e.begin, e.text);
    return out;
}

QString withExactTextEquality(const QString &sql)
{
    return TextEquality(distinctAsGrouping(sql)).rewritten();
}

QString translateOnce(const QString &sql)
{
    static const QRegularExpression deleteStarRe(QStringLiteral(R"(^\s*delete\s+\*\s+from\s+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(deleteStarRe, QStringLiteral("delete from "));
    out = outsideQuotes(out, translatePlain);
    out = withStorageOrder(out);
    return withExactTextEquality(numberParameters(out));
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
