#include "planning/RuleStore.h"

#include "planning/ClassPlanStore.h"

#include "data/AddedTables.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/ServerSeat.h"
#include "data/Transaction.h"

#include <algorithm>

namespace planning {

namespace {

const QStringList kTables{QStringLiteral("teacherrule"), QStringLiteral("subjectrule"), QStringLiteral("classrule"),
                          QStringLiteral("blockrule")};

// Ordered by the name and then the row's own columns, never by the engine's
// row number: the same statements read a server's tables.
const auto kTeacherRows =
    QStringLiteral("select cteacher, cweek, nmaxday, nmaxgaps from teacherrule order by cteacher, cweek, nmaxday, nmaxgaps");
const auto kDeleteTeacher = QStringLiteral("delete * from teacherrule where cteacher = ?");
const auto kInsertTeacher =
    QStringLiteral("insert into teacherrule (cteacher, cweek, nmaxday, nmaxgaps) values (?, ?, ?, ?)");
const auto kSubjectRows =
    QStringLiteral("select csjname, ipart, ndoubles, lapart from subjectrule order by csjname, ipart, ndoubles, lapart");
const auto kDeleteSubject = QStringLiteral("delete * from subjectrule where csjname = ?");
const auto kInsertSubject =
    QStringLiteral("insert into subjectrule (csjname, ipart, ndoubles, lapart) values (?, ?, ?, ?)");
const auto kClassRows = QStringLiteral("select cclasscode, lnoholes from classrule order by cclasscode, lnoholes");
const auto kDeleteClass = QStringLiteral("delete * from classrule where cclasscode = ?");
const auto kInsertClass = QStringLiteral("insert into classrule (cclasscode, lnoholes) values (?, ?)");
const auto kBlockRows =
    QStringLiteral("select cgroup, csjname, cweek from blockrule order by cgroup, csjname, cweek");
const auto kDeleteBlock = QStringLiteral("delete * from blockrule where cgroup = ?");
const auto kInsertBlock = QStringLiteral("insert into blockrule (cgroup, csjname, cweek) values (?, ?, ?)");

constexpr QChar kFree = u'0', kRatherNot = u'1', kNever = u'2';
constexpr int kMostDoubles = 5;

QString weekText(const BusyWeek &never, const BusyWeek &ratherNot = {})
{
    QString text(kSlots, kFree);
    for (int s = 0; s < kSlots; ++s) {
        if (never.test(s))
            text[s] = kNever;
        else if (ratherNot.test(s))
            text[s] = kRatherNot;
    }
    return text;
}

void readWeek(const QString &text, BusyWeek &never, BusyWeek *ratherNot = nullptr)
{
    for (int s = 0; s < kSlots && s < text.size(); ++s) {
        if (text.at(s) == kNever)
            never.set(s);
        else if (text.at(s) == kRatherNot && ratherNot)
            ratherNot->set(s);
    }
}

TeacherRules teacherOfRow(const db::Recordset &rs)
{
    TeacherRules rules;
    readWeek(rs.text(1), rules.unavailable, &rules.ratherNot);
    rules.maxPerDay = rs.value(2).isNull() ? 0 : rs.value(2).toInt();
    rules.maxGapsADay = rs.value(3).isNull() ? -1 : rs.value(3).toInt();
    return rules;
}

SubjectRules subjectOfRow(const db::Recordset &rs)
{
    SubjectRules rules;
    const int part = rs.value(1).toInt();
    rules.part = part == 1 ? DayPart::Morning : part == 2 ? DayPart::Afternoon : DayPart::Any;
    rules.doubles = rs.value(2).toInt();
    rules.notOnConsecutiveDays = rs.value(3).toInt() != 0;
    return rules;
}

int partNumber(DayPart part)
{
    return part == DayPart::Morning ? 1 : part == DayPart::Afternoon ? 2 : 0;
}

bool sameGroup(const std::optional<BlockedSlots> &a, const std::optional<BlockedSlots> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    QStringList left, right;
    for (const QString &s : a->subjects)
        left << foldName(s);
    for (const QString &s : b->subjects)
        right << foldName(s);
    left.sort();
    right.sort();
    return foldName(a->name) == foldName(b->name) && left == right && a->when == b->when;
}

QString slotName(int slot)
{
    return week::weekdayName(weekdayOfSlot(slot)) + QStringLiteral("第%1节").arg(periodOfSlot(slot));
}

// Under the rule's own lock: two seats changing the same teacher's rules
// take turns, and the second sees the first one's rows.
void lockRule(db::Connection &connection, const QString &kind, const QString &name)
{
    connection.session().lockUnit(QStringLiteral("rule:%1:").arg(kind) + foldName(name));
}

[[noreturn]] void refuseStale(db::Connection &connection, const QString &name)
{
    throw domain::StaleChange(domain::StaleChange::Part::Rules, {}, name, connection.filePath());
}

// A rule's rows by the name key, the first stored spelling of a name
// standing for it, as the rules are read everywhere.
template<typename Rules, typename FromRow>
QHash<QString, Rules> rulesByName(db::Connection &connection, const QString &statement, FromRow fromRow)
{
    QHash<QString, Rules> all;
    db::Recordset rs = connection.Execute(statement);
    for (; !rs.eof(); rs.MoveNext()) {
        const QString key = foldName(rs.text(0));
        if (!key.isEmpty() && !all.contains(key))
            all.insert(key, fromRow(rs));
    }
    return all;
}

// Inside a save: the rule of one name as stored now, and every stored
// spelling of that name, which the save replaces.
template<typename Rules, typename FromRow>
std::pair<Rules, QStringList> storedRule(db::Connection &connection, const QString &statement, const QString &name,
                                         FromRow fromRow)
{
    std::pair<Rules, QStringList> stored;
    db::Recordset rs = connection.Execute(statement);
    for (; !rs.eof(); rs.MoveNext()) {
        if (foldName(rs.text(0)) != foldName(name))
            continue;
        if (stored.second.isEmpty())
            stored.first = fromRow(rs);
        stored.second << rs.text(0);
    }
    return stored;
}

// A seat that may not read the rules (a look-only role on a server whose
// office added them after the role was made) arranges and looks as without them.
template<typename Read>
auto unlessRefused(Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const db::DbError &error) {
        if (error.kind() == db::DbError::Kind::ReadOnly)
            return {};
        throw;
    }
}

} // namespace

RuleStore::RuleStore(db::Connection &connection)
    : m_connection(connection)
{
}

const QStringList &RuleStore::tableNames()
{
    return kTables;
}

bool RuleStore::hasTables() const
{
    // Once there, the tables stay: each later read asks the engine no more.
    if (m_hasTables)
        return true;
    for (const QString &table : kTables) {
        if (m_connection.session().columnsOf(table).isEmpty())
            return false;
    }
    m_hasTables = true;
    return true;
}

void RuleStore::createTables()
{
    const bool onServer = !db::serverOf(m_connection.connectionString()).isNull();
    db::Transaction transaction(m_connection);
    for (const QString &sql : db::createStatementsFor(kTables, onServer))
        m_connection.Execute(sql);
    transaction.commit();
}

void RuleStore::requireTables() const
{
    if (!hasTables()) {
        db::DbError error(db::DbError::Kind::SchemaMismatch, QStringLiteral("rule tables missing"),
                          m_connection.filePath());
        error.setUserMessage(QStringLiteral("数据库中还没有存放排课规则的表。"));
        throw error;
    }
}

QHash<QString, TeacherRules> RuleStore::allTeacherRules() const
{
    return unlessRefused([&] {
        if (!hasTables())
            return QHash<QString, TeacherRules>();
        return rulesByName<TeacherRules>(m_connection, kTeacherRows, teacherOfRow);
    });
}

TeacherRules RuleStore::teacherRules(const QString &teacher) const
{
    return allTeacherRules().value(foldName(teacher));
}

void RuleStore::saveTeacherRules(const QString &teacher, const TeacherRules &asRead, const TeacherRules &rules)
{
    const QString name = domain::normalizedCode(teacher);
    if (name.isEmpty())
        throw PlanError(QStringLiteral("请先选定一位教师。"));
    if (rules.maxPerDay < 0 || rules.maxPerDay > kPeriods)
        throw PlanError(QStringLiteral("%1：每天最多节数应在 1 到 %2 之间（0 表示不限）。").arg(name).arg(kPeriods));
    if (rules.maxGapsADay < -1 || rules.maxGapsADay > kPeriods - 2)
        throw PlanError(QStringLiteral("%1：每天最多空节应在 0 到 %2 之间。").arg(name).arg(kPeriods - 2));
    if ((rules.unavailable & rules.ratherNot).any())
        throw PlanError(QStringLiteral("%1：同一节不能既是“不上课”又是“尽量不排”。").arg(name));
    requireTables();

    db::Transaction transaction(m_connection);
    lockRule(m_connection, QStringLiteral("teacher"), name);
    const auto [now, stored] = storedRule<TeacherRules>(m_connection, kTeacherRows, name, teacherOfRow);
    if (now != asRead)
        refuseStale(m_connection, name);
    for (const QString &spelling : stored)
        m_connection.Execute(kDeleteTeacher, {spelling});
    if (rules != TeacherRules())
        m_connection.Execute(kInsertTeacher, {name, weekText(rules.unavailable, rules.ratherNot), rules.maxPerDay,
                                              rules.maxGapsADay});
    transaction.commit();
}

QHash<QString, SubjectRules> RuleStore::allSubjectRules() const
{
    return unlessRefused([&] {
        if (!hasTables())
            return QHash<QString, SubjectRules>();
        return rulesByName<SubjectRules>(m_connection, kSubjectRows, subjectOfRow);
    });
}

SubjectRules RuleStore::subjectRules(const QString &subject) const
{
    return allSubjectRules().value(foldName(subject));
}

void RuleStore::saveSubjectRules(const QString &subject, const SubjectRules &asRead, const SubjectRules &rules)
{
    const QString name = domain::normalizedCode(subject);
    if (name.isEmpty())
        throw PlanError(QStringLiteral("请先选定一个科目。"));
    if (rules.doubles < 0 || rules.doubles > kMostDoubles)
        throw PlanError(QStringLiteral("%1：每周连堂应在 0 到 %2 次之间。").arg(name).arg(kMostDoubles));
    requireTables();

    db::Transaction transaction(m_connection);
    lockRule(m_connection, QStringLiteral("subject"), name);
    const auto [now, stored] = storedRule<SubjectRules>(m_connection, kSubjectRows, name, subjectOfRow);
    if (now != asRead)
        refuseStale(m_connection, name);
    for (const QString &spelling : stored)
        m_connection.Execute(kDeleteSubject, {spelling});
    if (rules != SubjectRules())
        m_connection.Execute(kInsertSubject,
                             {name, partNumber(rules.part), rules.doubles, rules.notOnConsecutiveDays ? 1 : 0});
    transaction.commit();
}

QSet<QString> RuleStore::noHolesClasses() const
{
    return unlessRefused([&] {
        QSet<QString> keys;
        if (!hasTables())
            return keys;
        QSet<QString> seen;
        db::Recordset rs = m_connection.Execute(kClassRows);
        for (; !rs.eof(); rs.MoveNext()) {
            const QString key = foldName(rs.text(0));
            if (seen.contains(key))
                continue;
            seen.insert(key);
            if (rs.value(1).toInt() != 0)
                keys.insert(key);
        }
        return keys;
    });
}

bool RuleStore::noHoles(const QString &classCode) const
{
    return noHolesClasses().contains(foldName(classCode));
}

void RuleStore::saveNoHoles(const QString &classCode, bool asRead, bool noHoles)
{
    const QString code = domain::normalizedCode(classCode);
    if (code.isEmpty())
        throw PlanError(QStringLiteral("请先选择年级和班级。"));
    requireTables();

    db::Transaction transaction(m_connection);
    lockRule(m_connection, QStringLiteral("class"), code);
    QStringList stored;
    bool now = false;
    db::Recordset rs = m_connection.Execute(kClassRows);
    for (; !rs.eof(); rs.MoveNext()) {
        if (foldName(rs.text(0)) != foldName(code))
            continue;
        if (stored.isEmpty())
            now = rs.value(1).toInt() != 0;
        stored << rs.text(0);
    }
    rs.Close();
    if (now != asRead)
        refuseStale(m_connection, code + QStringLiteral("班"));
    for (const QString &spelling : std::as_const(stored))
        m_connection.Execute(kDeleteClass, {spelling});
    if (noHoles)
        m_connection.Execute(kInsertClass, {code, 1});
    transaction.commit();
}

QList<BlockedSlots> RuleStore::blockedGroups() const
{
    return unlessRefused([&] {
        QList<BlockedSlots> groups;
        if (!hasTables())
            return groups;
        db::Recordset rs = m_connection.Execute(kBlockRows);
        for (; !rs.eof(); rs.MoveNext()) {
            const QString name = rs.text(0).trimmed();
            if (name.isEmpty())
                continue;
            if (groups.isEmpty() || foldName(groups.last().name) != foldName(name)) {
                BlockedSlots group;
                group.name = name;
                readWeek(rs.text(2), group.when);
                groups.append(group);
            }
            const QString subject = rs.text(1).trimmed();
            if (!subject.isEmpty())
                groups.last().subjects << subject;
        }
        return groups;
    });
}

std::optional<BlockedSlots> RuleStore::groupNamed(const QString &name) const
{
    for (const BlockedSlots &group : blockedGroups()) {
        if (foldName(group.name) == foldName(name))
            return group;
    }
    return std::nullopt;
}

void RuleStore::saveBlocked(const QString &groupName, const std::optional<BlockedSlots> &asRead,
                            const std::optional<BlockedSlots> &group)
{
    const QString name = domain::normalizedCode(groupName);
    if (name.isEmpty())
        throw PlanError(QStringLiteral("请先填写这组时间的名称（如“数学教研活动”）。"));
    QStringList subjects;
    if (group) {
        for (const QString &subject : group->subjects) {
            const QString s = subject.trimmed();
            if (!s.isEmpty() && !std::any_of(subjects.cbegin(), subjects.cend(),
                                             [&](const QString &t) { return foldName(t) == foldName(s); }))
                subjects << s;
        }
        if (subjects.isEmpty())
            throw PlanError(QStringLiteral("%1：请至少选一个科目。").arg(name));
        if (group->when.none())
            throw PlanError(QStringLiteral("%1：请至少选一节。").arg(name));
    }
    requireTables();

    db::Transaction transaction(m_connection);
    lockRule(m_connection, QStringLiteral("group"), name);
    const std::optional<BlockedSlots> now = groupNamed(name);
    if (!sameGroup(now, asRead))
        refuseStale(m_connection, name);
    if (now)
        m_connection.Execute(kDeleteBlock, {now->name});
    if (group) {
        for (const QString &subject : std::as_const(subjects))
            m_connection.Execute(kInsertBlock, {name, subject, weekText(group->when)});
    }
    transaction.commit();
}

QString RuleStore::closedReason(const QString &teacher, const QStringList &subjectsTaught, int slot,
                                const TeacherRules &rules, const QList<BlockedSlots> &blocked)
{
    if (slot < 0 || slot >= kSlots)
        return {};
    if (rules.unavailable.test(slot))
        return QStringLiteral("%1 %2不上课").arg(teacher.trimmed(), slotName(slot));
    for (const BlockedSlots &group : blocked) {
        if (!group.when.test(slot))
            continue;
        for (const QString &subject : group.subjects) {
            for (const QString &taught : subjectsTaught) {
                if (foldName(taught) == foldName(subject))
                    return QStringLiteral("%1 %2不上课（%3）").arg(teacher.trimmed(), slotName(slot), group.name);
            }
        }
    }
    return {};
}

} // namespace planning
