#include "LayerPaths.h"

#include "data/Lessons.h"
#include "data/Transaction.h"

namespace {
// The arrangement window's statements, as it writes them.
const auto kSelectSubjects = QStringLiteral("select * from subject");
const auto kTeacherOfSubject =
    QStringLiteral("select cteacher from trclass where cclasscode = ? and csubject = ? order by rowid limit 1");
const auto kSubjectOfSlot = QStringLiteral(
    "select csjname from classarray where cclasscode = ? and itimew = ? and itimen = ? order by rowid limit 1");
const auto kDeleteTeachers = QStringLiteral("delete * from trclass where cclasscode = ?");
const auto kInsertTeacher = QStringLiteral("insert into trclass (cclasscode, csubject, cteacher) values (?, ?, ?)");
const auto kDeleteSlots = QStringLiteral("delete * from classarray where cclasscode = ?");
const auto kInsertSlot =
    QStringLiteral("insert into classarray (cclasscode, itimew, itimen, csjname) values (?, ?, ?, ?)");
} // namespace

LayerPaths::LayerPaths(const QString &folder)
{
    m_conn.Open(db::windowConnectionString(folder));
}

int LayerPaths::viewClass(const QString &code, const QStringList &subjects)
{
    int found = 0;
    const int count = m_conn.Execute(kSelectSubjects).RecordCount();
    for (int i = 0; i < count && i < subjects.size(); ++i) {
        db::Recordset rs = m_conn.Execute(kTeacherOfSubject, {code, subjects.at(i)});
        found += rs.eof() ? 0 : int(!rs.text(0).isEmpty());
    }
    for (int slot = 0; slot < 50; ++slot) {
        db::Recordset rs = m_conn.Execute(kSubjectOfSlot, {code, slot % 5 + 1, slot / 5 + 1});
        found += rs.eof() ? 0 : int(!rs.text(0).isEmpty());
    }
    return found;
}

void LayerPaths::saveClass(const QString &code, const QStringList &subjects, const QStringList &teachers,
                           const QStringList &slotSubjects)
{
    {
        db::Transaction tx(m_conn);
        m_conn.Execute(kDeleteTeachers, {code});
        for (int i = 0; i < subjects.size(); ++i)
            m_conn.Execute(kInsertTeacher, {code, subjects.at(i), teachers.at(i)});
        tx.commit();
    }
    db::Transaction tx(m_conn);
    m_conn.Execute(kDeleteSlots, {code});
    for (int slot = 0; slot < slotSubjects.size(); ++slot)
        m_conn.Execute(kInsertSlot, {code, slot % 5 + 1, slot / 5 + 1, slotSubjects.at(slot)});
    tx.commit();
}

int LayerPaths::queryTeacher(const QString &name)
{
    return m_conn.Execute(db::lessonsOfTeacherSql(), {name, name}).RecordCount();
}
