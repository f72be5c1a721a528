#include "SchoolGenerator.h"

#include "data/Connection.h"
#include "data/Schema.h"
#include "data/Transaction.h"
#include "data/Week.h"

#include <QHash>

School generateSchool(const QString &folder, const SchoolShape &shape)
{
    db::createDatabase(folder);
    db::Connection conn;
    conn.Open(db::windowConnectionString(folder));
    db::Transaction tx(conn);

    School school;
    school.subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"), QStringLiteral("物理"),
                       QStringLiteral("化学"), QStringLiteral("生物"), QStringLiteral("历史"), QStringLiteral("地理"),
                       QStringLiteral("政治"), QStringLiteral("体育")};
    for (int t = 0; t < shape.teachers; ++t) {
        const QString name = QStringLiteral("教师%1").arg(t + 1, 4, 10, QLatin1Char('0'));
        school.teachers << name;
        conn.Execute(QStringLiteral("insert into teacher values (?, ?, ?)"),
                     {name, QString::number(25 + t % 35), QStringLiteral("任教多年。\n第二行。")});
    }
    for (const QString &subject : school.subjects)
        conn.Execute(QStringLiteral("insert into subject values (?)"), {subject});

    // Each teacher keeps one subject; class k of a subject goes to the
    // subject's teachers in turn, and each class's week is the subject list
    // turned by an offset that differs between the classes sharing a teacher
    // (k / perSubject), so a teacher's lessons do not meet; the double
    // bookings below are the only ones while a teacher has at most ten classes.
    const int perSubject = qMax(1, shape.teachers / int(school.subjects.size()));
    QHash<QString, int> lessons;
    int classIndex = 0;
    for (int g = 1; g <= shape.grades; ++g) {
        for (int c = 1; c <= shape.classesPerGrade; ++c, ++classIndex) {
            const QString code = QStringLiteral("%1.%2").arg(g).arg(c);
            school.classCodes << code;
            QStringList teacherOf;
            for (int s = 0; s < school.subjects.size(); ++s) {
                const int t = (s * perSubject + classIndex % perSubject) % shape.teachers;
                teacherOf << school.teachers.at(t);
                conn.Execute(QStringLiteral("insert into trclass values (?, ?, ?)"),
                             {code, school.subjects.at(s), school.teachers.at(t)});
            }
            const int offset = shape.spreadWeeks ? (classIndex / perSubject) % 10 : classIndex % 10;
            for (int slot = 0; slot < week::kSlots; ++slot) {
                const int s = (slot + offset) % 10;
                lessons[teacherOf.at(s)] += 1;
                conn.Execute(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                             {code, week::weekdayOfSlot(slot), week::periodOfSlot(slot), school.subjects.at(s)});
            }
        }
    }
    school.busyTeacher = school.teachers.first();
    for (auto it = lessons.cbegin(); it != lessons.cend(); ++it) {
        if (it.value() > lessons.value(school.busyTeacher))
            school.busyTeacher = it.key();
    }
    // A few real double bookings: three other classes give the busy teacher
    // a lesson in a slot the teacher already teaches.
    auto slotSubjects = conn.Execute(QStringLiteral("select ca.itimew, ca.itimen from trclass t join classarray ca on "
                                             "ca.cclasscode = t.cclasscode and ca.csjname = t.csubject "
                                             "where t.cteacher = ? order by ca.rowid limit 3"),
                              {school.busyTeacher});
    for (int k = 0; !slotSubjects.eof() && k < school.classCodes.size(); ++k, slotSubjects.MoveNext()) {
        const QString other = school.classCodes.at(school.classCodes.size() - 1 - k);
        conn.Execute(QStringLiteral("update classarray set csjname = ? where cclasscode = ? and itimew = ? and itimen = ?"),
                     {QStringLiteral("辅导"), other, slotSubjects.value(0), slotSubjects.value(1)});
        conn.Execute(QStringLiteral("insert into trclass values (?, ?, ?)"), {other, QStringLiteral("辅导"), school.busyTeacher});
        ++school.doubleBookings;
    }
    tx.commit();
    conn.Close();
    return school;
}
