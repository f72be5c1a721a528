/*
 * Views a class, saves a class and counts a teacher's lessons over one connection, opened in the
 * constructor and shared by the methods. Saving replaces the class's rows by delete and insert,
 * teachers first and slots second, while the other two return only a count.
 */
#include "LayerPaths.h"

#include "arrangement/ArrangementWindow.h"
#include "data/Lessons.h"
#include "data/Transaction.h"

namespace {
const auto kSelectSubjects = QStringLiteral("select * from subject");
const arrangement::ArrangementWindow::Statements &sql()
{
    return arrangement::ArrangementWindow::statements();
}
} // namespace

LayerPaths::LayerPaths(const QString &folder)
{
    m_conn.Open(db::windowConnectionString(folder));
}

int LayerPaths::viewClass(const QString &code, const QStringList &subjects)
{
    int found = 0;
    const int count = m_conn.Execute(kSelectSubjects).RecordCount();
    // Stops at the shorter of the table's row count and the list, which keeps subjects.at(i) in
    // range.
    for (int i = 0; i < count && i < subjects.size(); ++i) {
        db::Recordset rs = m_conn.Execute(sql().teacherOfSubject, {code, subjects.at(i)});
        found += rs.eof() ? 0 : int(!rs.text(0).isEmpty());
    }
    for (int slot = 0; slot < 50; ++slot) {
        // Slots run across the week first: slot 7 gives weekday 7 % 5 + 1 = 3 and period 7 / 5 + 1
        // = 2.
        db::Recordset rs = m_conn.Execute(sql().subjectOfSlot, {code, slot % 5 + 1, slot / 5 + 1});
        found += rs.eof() ? 0 : int(!rs.text(0).isEmpty());
    }
    return found;
}

void LayerPaths::saveClass(const QString &code, const QStringList &subjects, const QStringList &teachers,
                           const QStringList &slotSubjects)
{
    {
        // The block ends this transaction's scope before the next one starts on the same
        // connection.
        db::Transaction tx(m_conn);
        m_conn.Execute(sql().deleteTeachers, {code});
        for (int i = 0; i < subjects.size(); ++i)
            m_conn.Execute(sql().insertTeacher, {code, subjects.at(i), teachers.at(i)});
        tx.commit();
    }
    db::Transaction tx(m_conn);
    m_conn.Execute(sql().deleteSlots, {code});
    for (int slot = 0; slot < slotSubjects.size(); ++slot)
        m_conn.Execute(sql().insertSlot, {code, slot % 5 + 1, slot / 5 + 1, slotSubjects.at(slot)});
    tx.commit();
}

int LayerPaths::queryTeacher(const QString &name)
{
    return m_conn.Execute(db::lessonsOfTeacherSql(), {name, name}).RecordCount();
}
