// Twenty seats on one server school, each its own connection on a thread of
// its own, saving random classes and the subject list as fast as they can.
// Afterwards: each class's rows are one seat's version, every save either
// went through or was refused and said so, and the saves that went through
// form one unbroken chain per unit -- no two were based on the same version,
// which is what a lost update would look like.
#include "PgTestServer.h"
#include "data/Connection.h"
#include "data/ServerSeat.h"
#include "data/pg/PgEngine.h"
#include "domain/ClassArrangement.h"
#include "domain/SubjectList.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QtTest>

#include <random>
#include <thread>

namespace {

using domain::ClassArrangement;

constexpr int kSeats = 20;
#ifdef Q_OS_WIN
// Under Wine every statement also crosses Wine's sockets and server, several
// times slower: fewer operations per seat, the same twenty seats meeting on
// the same few classes, finish within the bound on a two-core machine.
constexpr int kOperationsPerSeat = 400;
#else
constexpr int kOperationsPerSeat = 1500;
#endif
constexpr int kClasses = 6; // few, so that seats often meet on one
// A safety bound, not a measure: the run stops early if it is ever reached.
constexpr qint64 kTimeBoundMs = 60000;

struct Save
{
    QString unit;   // "3.2 timetable", "3.2 teachers", "subjects"
    QString basedOn; // the version the seat read before saving
    QString wrote;
};

struct Tally
{
    QMutex lock;
    QList<Save> saved;
    int refused = 0;
    int otherFailures = 0;
    QStringList failureTexts;
};

QString classOf(int index)
{
    return QStringLiteral("%1.%2").arg(index / 3 + 1).arg(index % 3 + 1);
}

// The version a class's rows hold: the tag every row carries, "" for none,
// "mixed" when rows of two versions stand side by side.
QString versionOf(const ClassArrangement::Rows &rows, int column)
{
    QString tag;
    for (const QVariantList &row : rows) {
        const QString t = row.at(column).toString().section(QLatin1Char('#'), 0, 0);
        if (!tag.isEmpty() && t != tag)
            return QStringLiteral("mixed");
        tag = t;
    }
    return tag;
}

QString versionOfSubjects(const QStringList &names)
{
    return versionOf([&] {
        ClassArrangement::Rows rows;
        for (const QString &n : names)
            rows << QVariantList{n};
        return rows;
    }(), 0);
}

void runSeat(const QString &description, int seat, quint32 seed, Tally &tally, const QElapsedTimer &clock)
{
    std::mt19937 random(seed + quint32(seat));
    db::Connection connection;
    connection.Open(description);
    ClassArrangement arrangement(connection);
    domain::SubjectList subjects(connection);
    const QStringList subjectNames{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};

    for (int op = 0; op < kOperationsPerSeat && clock.elapsed() < kTimeBoundMs; ++op) {
        const QString tag = QStringLiteral("s%1o%2").arg(seat).arg(op);
        const int kind = int(random() % 5);
        const QString classCode = classOf(int(random() % kClasses));
        Save save;
        try {
            if (kind == 0) {
                save.unit = QStringLiteral("subjects");
                subjects.read();
                save.basedOn = versionOfSubjects(subjects.names(10));
                QStringList names;
                for (int k = 0; k < 1 + int(random() % 4); ++k)
                    names << tag + QStringLiteral("#%1").arg(k);
                save.wrote = tag;
                subjects.save(names);
            } else if (kind <= 2) {
                save.unit = classCode + QStringLiteral(" timetable");
                arrangement.remember(classCode);
                save.basedOn = versionOf(arrangement.storedTimetable(classCode), 2);
                ClassArrangement::Week cells;
                for (int k = 0; k < 1 + int(random() % 8); ++k)
                    cells[int(random() % week::kSlots)] = tag + QStringLiteral("#%1").arg(k);
                save.wrote = tag;
                arrangement.saveTimetable(classCode, cells);
            } else {
                save.unit = classCode + QStringLiteral(" teachers");
                arrangement.remember(classCode);
                save.basedOn = versionOf(arrangement.storedTeachers(classCode), 1);
                QStringList teachers;
                for (int k = 0; k < subjectNames.size(); ++k)
                    teachers << (random() % 3 ? tag + QStringLiteral("#%1").arg(k) : QString());
                if (teachers.join(QString()).isEmpty())
                    teachers[0] = tag + QStringLiteral("#0");
                save.wrote = tag;
                arrangement.saveTeachers(classCode, subjectNames, teachers);
            }
            const QMutexLocker locker(&tally.lock);
            tally.saved << save;
        } catch (const db::DbError &e) {
            const QMutexLocker locker(&tally.lock);
            if (e.kind() == db::DbError::Kind::Stale && e.userMessage().contains(QStringLiteral("已被其他电脑修改"))) {
                ++tally.refused;
            } else {
                ++tally.otherFailures;
                tally.failureTexts << QString::fromUtf8(e.what());
            }
        }
    }
}

} // namespace

class TestSeatsLoad : public QObject
{
    Q_OBJECT

private slots:
    void twentySeatsSaveAtOnce()
    {
        pg::installServerEngine();
        pgtest::ScratchDatabase school(QStringLiteral("load"));
        const QString description = QStringLiteral("provider=PostgreSQL; server=") + school.conninfo();
        const quint32 seed = qEnvironmentVariableIsSet("TARNWELL_LOAD_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("TARNWELL_LOAD_SEED"))
                                 : 20261222u;

        Tally tally;
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> seats;
        for (int seat = 0; seat < kSeats; ++seat)
            seats.emplace_back([&, seat] { runSeat(description, seat, seed, tally, clock); });
        for (std::thread &t : seats)
            t.join();
        const qint64 elapsed = clock.elapsed();

        QVERIFY2(tally.otherFailures == 0, qPrintable(tally.failureTexts.join(QLatin1Char('\n'))));
        const int attempted = int(tally.saved.size()) + tally.refused;
        QVERIFY(elapsed < kTimeBoundMs); // every seat finished its operations
        QCOMPARE(attempted, kSeats * kOperationsPerSeat);

        // Per unit, the saves that went through chain from the empty start to
        // what is stored now, each based on the one before it.
        db::Connection check;
        check.Open(description);
        ClassArrangement arrangement(check);
        domain::SubjectList subjects(check);
        subjects.read();
        QHash<QString, QString> storedVersion;
        storedVersion.insert(QStringLiteral("subjects"), versionOfSubjects(subjects.names(10)));
        for (int c = 0; c < kClasses; ++c) {
            const QString code = classOf(c);
            storedVersion.insert(code + QStringLiteral(" timetable"), versionOf(arrangement.storedTimetable(code), 2));
            storedVersion.insert(code + QStringLiteral(" teachers"), versionOf(arrangement.storedTeachers(code), 1));
        }
        int units = 0;
        for (auto it = storedVersion.cbegin(); it != storedVersion.cend(); ++it) {
            QVERIFY2(it.value() != QLatin1String("mixed"), qPrintable(it.key()));
            QHash<QString, QString> next; // version -> the save based on it
            int count = 0;
            for (const Save &s : std::as_const(tally.saved)) {
                if (s.unit != it.key())
                    continue;
                ++count;
                QVERIFY2(!next.contains(s.basedOn),
                         qPrintable(QStringLiteral("%1: two saves went through on version '%2' (%3, %4)")
                                        .arg(s.unit, s.basedOn, next.value(s.basedOn), s.wrote)));
                next.insert(s.basedOn, s.wrote);
            }
            QString version;
            int steps = 0;
            while (next.contains(version)) {
                version = next.value(version);
                ++steps;
            }
            QCOMPARE(steps, count);
            QCOMPARE(version, it.value());
            units += count > 0;
        }
        // Every classarray row of the school belongs to one of the classes saved.
        QCOMPARE(check.Execute(QStringLiteral("select count(*) from classarray where cclasscode not in "
                                              "('1.1', '1.2', '1.3', '2.1', '2.2', '2.3')"))
                     .value(0)
                     .toLongLong(),
                 0LL);

        qInfo("load: %d seats, %d saves in %lld ms (seed %u): %d went through, %d refused as changed meanwhile, "
              "%d other failures; %d units saved; %.0f saves/s",
              kSeats, attempted, elapsed, seed, int(tally.saved.size()), tally.refused, tally.otherFailures, units,
              attempted * 1000.0 / qMax<qint64>(1, elapsed));
        QVERIFY(tally.refused > 0); // the seats did meet
    }
};

QTEST_GUILESS_MAIN(TestSeatsLoad)
#include "tst_seatsload.moc"
