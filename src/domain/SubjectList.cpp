#include "domain/SubjectList.h"

#include "data/Connection.h"
#include "data/Transaction.h"

namespace domain {

namespace {

const auto kDeleteSubjects = QStringLiteral("delete * from subject");
const auto kNameField = QStringLiteral("csjname");

} // namespace

const QString &SubjectList::selectSql()
{
    static const QString sql = QStringLiteral("select * from subject");
    return sql;
}

void SubjectList::read()
{
    m_rows.Open(selectSql(), m_connection, db::CursorType::Static, db::LockType::Optimistic);
}

QStringList SubjectList::names(int limit)
{
    QStringList names;
    if (!m_rows.isOpen() || m_rows.RecordCount() == 0)
        return names;
    m_rows.MoveFirst();
    for (int k = 0; k < limit && !m_rows.eof(); ++k) {
        names << m_rows.text(kNameField);
        m_rows.MoveNext();
    }
    return names;
}

void SubjectList::checkUnchanged()
{
    m_connection.session().lockUnit(QStringLiteral("subject"));
    if (!m_rows.isOpen())
        return;
    QStringList kept;
    if (m_rows.RecordCount() > 0) {
        for (m_rows.MoveFirst(); !m_rows.eof(); m_rows.MoveNext())
            kept << m_rows.text(kNameField);
    }
    QStringList stored;
    db::Recordset now = m_connection.Execute(QStringLiteral("select csjname from subject order by rowid"));
    for (; !now.eof(); now.MoveNext())
        stored << now.text(0);
    if (stored == kept)
        return;
    db::DbError stale(db::DbError::Kind::Stale, QStringLiteral("the subject list was changed by another seat"),
                      m_connection.filePath());
    stale.setUserMessage(QStringLiteral("本学期的课程列表已被其他电脑修改，请先查看最新内容"));
    throw stale;
}

void SubjectList::save(const QStringList &names)
{
    Step step = Step::Begin;
    int index = -1;
    try {
        db::Transaction transaction(m_connection);
        step = Step::Check;
        checkUnchanged();
        step = Step::Delete;
        m_connection.Execute(kDeleteSubjects);
        // The kept rows now mirror the emptied table, so that afterwards they
        // hold exactly the list just written.
        step = Step::Reopen;
        read();
        step = Step::Write;
        for (index = 0; index < names.size(); ++index) {
            m_rows.AddNew();
            m_rows.setValue(kNameField, names.at(index));
            m_rows.Update();
        }
        step = Step::Commit;
        index = -1;
        transaction.commit();
    } catch (const db::DbError &error) {
        // The transaction has rolled back; read the rows again so that the
        // kept rows match the table, not the rows written and undone.
        try {
            read();
        } catch (const db::DbError &) {
            m_rows.Close();
        }
        throw SaveFailure(error, step, index);
    }
}

} // namespace domain
