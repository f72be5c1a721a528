#include "domain/School.h"

#include <QChar>

#include <algorithm>
#include <optional>
#include <tuple>

namespace domain {

QString normalizedCode(const QString &code)
{
    // Plain ASCII is its own normal form: the common case costs one pass.
    if (std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return code.trimmed();
    QString text = code.normalized(QString::NormalizationForm_KC);
    // Zero-width spaces and joiners, the byte-order mark, direction marks:
    // nothing the eye sees, yet a second class to the engine.
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return text.trimmed();
}

QString nameKey(const QString &name)
{
    QString key = normalizedCode(name);
    for (QChar &c : key) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return key;
}

namespace {

// A part that is a plain number, leading zeros allowed; nullopt otherwise.
std::optional<int> numberOf(QStringView part)
{
    if (part.isEmpty() || part.size() > 6)
        return std::nullopt;
    int value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

bool classLess(const QString &a, const QString &b)
{
    const auto key = [](const QString &code) {
        const QString normal = normalizedCode(code);
        const qsizetype dot = normal.indexOf(QLatin1Char('.'));
        std::optional<int> grade, form;
        if (dot > 0) {
            grade = numberOf(QStringView(normal).left(dot));
            form = numberOf(QStringView(normal).mid(dot + 1));
        }
        const bool numbered = grade && form;
        return std::tuple(numbered ? 0 : 1, numbered ? *grade : 0, numbered ? *form : 0, nameKey(normal),
                          code);
    };
    return key(a) < key(b);
}

namespace {

QString staleMessage(StaleChange::Part part, const QString &classCode, const QString &teacher)
{
    switch (part) {
    case StaleChange::Part::Week:
        return QStringLiteral("%1班的课程表已被其他电脑修改，请先查看最新内容").arg(classCode);
    case StaleChange::Part::Teachers:
        return QStringLiteral("%1班的任课教师表已被其他电脑修改，请先查看最新内容").arg(classCode);
    case StaleChange::Part::TeacherLessons:
        break;
    case StaleChange::Part::Rules:
        return QStringLiteral("%1 的排课规则已被其他电脑修改，请先查看最新内容").arg(teacher);
    }
    return QStringLiteral("%1 在 %2班 的课已被其他电脑修改，请先查看最新内容").arg(teacher, classCode);
}

} // namespace

StaleChange::StaleChange(Part part, const QString &classCode, const QString &teacher, const QString &path)
    : db::DbError(db::DbError::Kind::Stale,
                  QStringLiteral("class %1%2 changed by another seat")
                      .arg(classCode, teacher.isEmpty() ? QString() : QStringLiteral(" (teacher %1)").arg(teacher)),
                  path)
    , m_part(part)
    , m_classCode(classCode)
    , m_teacher(teacher)
{
    setUserMessage(staleMessage(part, classCode, teacher));
}

} // namespace domain
