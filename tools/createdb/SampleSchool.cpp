#include "SampleSchool.h"

#include "data/Connection.h"
#include "data/Transaction.h"

#include <QStringList>

namespace {

// Names of our own invention.
const QStringList kTeachers = {
    QStringLiteral("林书言"), QStringLiteral("周明远"), QStringLiteral("陈雨桐"), QStringLiteral("赵文博"),
    QStringLiteral("孙晓岚"), QStringLiteral("吴志诚"), QStringLiteral("郑佳怡"), QStringLiteral("何立群"),
    QStringLiteral("高思源"), QStringLiteral("许静安"), QStringLiteral("唐一鸣"), QStringLiteral("冯若溪"),
};

const QStringList kSubjects = {
    QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"), QStringLiteral("物理"),
    QStringLiteral("化学"), QStringLiteral("生物"), QStringLiteral("历史"), QStringLiteral("地理"),
    QStringLiteral("政治"), QStringLiteral("体育"),
};

const QStringList kAges = {
    QStringLiteral("45"), QStringLiteral("38"), QStringLiteral("29"), QStringLiteral("51"),
    QStringLiteral("33"), QStringLiteral("42"), QStringLiteral("27"), QStringLiteral("48"),
    QStringLiteral("36"), QStringLiteral("31"), QStringLiteral("25"), QStringLiteral("40"),
};

struct SampleClass
{
    QString code;
    int offset; // the week is the subject list turned by this many slots
};

} // namespace

void fillSampleSchool(const QString &folder)
{
    db::Connection conn;
    conn.Open(db::windowConnectionString(folder));
    db::Transaction tx(conn);

    for (int i = 0; i < kTeachers.size(); ++i) {
        const QString info = QStringLiteral("%1老师，任教%2。\n办公室：教学楼 %3 层。")
                                 .arg(kTeachers.at(i).left(1), kSubjects.value(i, QStringLiteral("语文、英语")))
                                 .arg(i % 4 + 1);
        conn.Execute(QStringLiteral("insert into teacher values (?, ?, ?)"), {kTeachers.at(i), kAges.at(i), info});
    }
    for (const QString &subject : kSubjects)
        conn.Execute(QStringLiteral("insert into subject values (?)"), {subject});

    // Each subject has its own teacher, so no two classes clash; class 3.2
    // gives two subjects to the younger colleagues.
    const QList<SampleClass> classes = {{QStringLiteral("1.1"), 0}, {QStringLiteral("1.2"), 3},
                                        {QStringLiteral("2.1"), 6}, {QStringLiteral("3.2"), 1}};
    for (const SampleClass &c : classes) {
        for (int s = 0; s < kSubjects.size(); ++s) {
            QString teacher = kTeachers.at(s);
            if (c.code == QLatin1String("3.2") && s == 0)
                teacher = kTeachers.at(10);
            if (c.code == QLatin1String("3.2") && s == 2)
                teacher = kTeachers.at(11);
            conn.Execute(QStringLiteral("insert into trclass values (?, ?, ?)"), {c.code, kSubjects.at(s), teacher});
        }
        for (int slot = 0; slot < 50; ++slot) {
            QString subject = kSubjects.at((slot + c.offset) % kSubjects.size());
            // The one real double booking: 周明远 teaches 数学 in 1.1 and 1.2
            // on Tuesday, period 1.
            if (c.code == QLatin1String("1.2") && slot == 1)
                subject = kSubjects.at(1);
            conn.Execute(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                         {c.code, slot % 5 + 1, slot / 5 + 1, subject});
        }
    }
    tx.commit();
    conn.Close();
}
