#include "export/XlsxExport.h"

namespace exporting {

namespace {

const QString kInvalidSheetCharacters = QStringLiteral("[]:*?/\\");
constexpr int kMaxSheetName = 31;

QString truncated(const QString &name, int characters)
{
    // Counted in characters, so a surrogate pair is never split.
    QString out;
    int count = 0;
    for (qsizetype i = 0; i < name.size() && count < characters; ++i, ++count) {
        out += name.at(i);
        if (name.at(i).isHighSurrogate() && i + 1 < name.size())
            out += name.at(++i);
    }
    return out;
}

int characterCount(const QString &s)
{
    return int(s.toUcs4().size());
}

} // namespace

QString SheetNames::take(const QString &wanted)
{
    QString base;
    for (const QChar ch : wanted)
        base += kInvalidSheetCharacters.contains(ch) || ch.category() == QChar::Other_Control ? QLatin1Char('_') : ch;
    base = base.trimmed();
    while (base.startsWith(QLatin1Char('\'')))
        base.remove(0, 1);
    while (base.endsWith(QLatin1Char('\'')))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("Sheet");
    QString name = truncated(base, kMaxSheetName);
    for (int n = 2; m_taken.contains(name.toCaseFolded()); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        name = truncated(base, kMaxSheetName - characterCount(suffix)) + suffix;
    }
    m_taken.insert(name.toCaseFolded());
    return name;
}

} // namespace exporting
