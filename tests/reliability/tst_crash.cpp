// A save cut off by SIGKILL at any moment leaves the database sound and each
// saved unit as it was before that save or as that save made it, never in
// between. A child (crash_saver) saves through the real window in a loop;
// the test kills it many times at random moments and looks at the file after
// every kill.
//
// The moments are random but seeded; the seed is printed, and setting
// TARNWELL_CRASH_SEED to it replays the same delays.

#include "SaveRounds.h"
#include "TempDatabase.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr int kSubjects = 10;
constexpr int kSlots = 50;
constexpr int kPeriods = 10;
constexpr int kRuns = 30;
// Long enough for several rounds, so the kill falls anywhere in a round.
constexpr int kMaxDelayMs = 150;
// A child under the sanitizers takes seconds to start; the random delay only
// begins once it has saved for the first time.
constexpr int kFirstCommitTimeoutMs = 60000;

using Rows = QList<QVariantList>;

// What a unit holds after a kill: the round that wrote it, or a fault.
struct Reading
{
    QString fault;
    QList<int> rounds; // one per table that is whole on its own
};

// The second class's timetable leaves every third slot free, so that the
// report rounds also write blank cells.
QString otherClassSlot(int slot)
{
    return slot % 3 == 0 ? QString() : QStringLiteral("乙-%1").arg(slot);
}

QString otherClassTeacher(int row)
{
    return QStringLiteral("乙师-%1").arg(row);
}

// The ten work-table rows a fill of the class writes, as (period, w1..w5).
Rows workTableOf(const QString &classCode)
{
    Rows rows;
    for (int period = 1; period <= kPeriods; ++period) {
        QVariantList row{period};
        for (int weekday = 1; weekday <= 5; ++weekday) {
            const int slot = (period - 1) * 5 + weekday - 1;
            QString subject = classCode == saverounds::kClass ? saverounds::slotText(0, slot) : otherClassSlot(slot);
            row << (subject.isEmpty() ? QStringLiteral(" ") : subject);
        }
        rows << row;
    }
    return rows;
}

// The round stamped into text by the given maker (text of round r, index i);
// nullopt when the text is no round's text for that index.
template <class Maker>
std::optional<int> roundOf(const QString &text, int index, Maker maker)
{
    static const QRegularExpression stamp(QStringLiteral("^\\D+(\\d+)-\\d+$"));
    const auto match = stamp.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int round = match.captured(1).toInt();
    if (maker(round, index) != text)
        return std::nullopt;
    return round;
}

} // namespace

class CrashTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        bool given = false;
        m_seed = qEnvironmentVariableIntValue("TARNWELL_CRASH_SEED", &given);
        if (!given)
            m_seed = QRandomGenerator::global()->bounded(1000000);
        qInfo("kill moments seeded with %u (replay: TARNWELL_CRASH_SEED=%u)", m_seed, m_seed);
        QVERIFY2(QFileInfo(QStringLiteral(CRASH_SAVER)).isExecutable(), CRASH_SAVER);
    }

    void cleanup()
    {
        // Before the folder goes: a child must never outlive its test.
        if (m_child) {
            if (m_child->state() != QProcess::NotRunning) {
                m_child->kill();
                m_child->waitForFinished(10000);
            }
            m_child.reset();
        }
        m_db.reset();
    }

    void killDuringSave_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("class arrangement") << QStringLiteral("class");
        QTest::newRow("subject list") << QStringLiteral("subjects");
        QTest::newRow("class report fill") << QStringLiteral("report");
    }

    void killDuringSave()
    {
        QFETCH(QString, mode);
        m_db = std::make_unique<TempDatabase>();
        makeSchool();
        QVERIFY(!QTest::currentTestFailed());
        const Reading initial = read(mode);
        QVERIFY2(initial.fault.isEmpty(), qPrintable(initial.fault));
        for (int round : initial.rounds)
            QCOMPARE(round, 0);
        m_db->closeConnection();

        QRandomGenerator random(m_seed);
        int nextRound = 1;
        int committed = 0;
        int caughtAfterCommit = 0; // kills that fell between a commit and its report
        for (int run = 0; run < kRuns; ++run) {
            const int delayMs = int(random.bounded(kMaxDelayMs + 1));
            const QString where = QStringLiteral("%1, run %2 of %3, kill %4 ms after the first commit, seed %5: ")
                                      .arg(mode)
                                      .arg(run + 1)
                                      .arg(kRuns)
                                      .arg(delayMs)
                                      .arg(m_seed);

            const int lastReported = startAndKill(mode, nextRound, delayMs, where);
            if (QTest::currentTestFailed())
                return;
            committed += lastReported - nextRound + 1;

            // The round last reported had committed; the next may have too.
            const int floor = lastReported;
            const int ceiling = lastReported + 1;
            QCOMPARE(m_db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            const Reading after = read(mode);
            QVERIFY2(after.fault.isEmpty(), qPrintable(where + after.fault));
            for (int stamp : after.rounds) {
                const bool known = matchesRound(mode, stamp, floor) || matchesRound(mode, stamp, ceiling);
                QVERIFY2(known, qPrintable(where + QStringLiteral("holds round %1, expected %2 or %3")
                                                       .arg(stamp)
                                                       .arg(floor)
                                                       .arg(ceiling)));
            }
            if (std::any_of(after.rounds.cbegin(), after.rounds.cend(),
                            [&](int stamp) { return matchesRound(mode, stamp, ceiling); }))
                ++caughtAfterCommit;
            m_db->closeConnection();
            nextRound = ceiling + 1;
        }
        qInfo("%s: %d kills, %d rounds committed, %d kills after a commit before its report", qPrintable(mode),
              kRuns, committed, caughtAfterCommit);
        QVERIFY(committed >= kRuns);
    }

private:
    // Starts the child at the given round, lets it commit once, waits the
    // delay and kills it. Returns the last round it reported committed.
    int startAndKill(const QString &mode, int firstRound, int delayMs, const QString &where)
    {
        m_child = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_child->setProcessEnvironment(environment);
        m_child->start(QStringLiteral(CRASH_SAVER), {m_db->folder(), mode, QString::number(firstRound)});
        if (!m_child->waitForStarted(10000)) {
            QTest::qFail(qPrintable(where + m_child->errorString()), __FILE__, __LINE__);
            return -1;
        }

        QByteArray output;
        QElapsedTimer startup;
        startup.start();
        while (!output.contains(saverounds::kCommitted) && startup.elapsed() < kFirstCommitTimeoutMs
               && m_child->state() == QProcess::Running) {
            m_child->waitForReadyRead(int(kFirstCommitTimeoutMs - startup.elapsed()));
            output += m_child->readAllStandardOutput();
        }
        if (!output.contains(saverounds::kCommitted)) {
            QTest::qFail(qPrintable(where + QStringLiteral("no commit from the child: ")
                                    + QString::fromLocal8Bit(m_child->readAllStandardError())),
                         __FILE__, __LINE__);
            return -1;
        }

        // Waiting on the child also notices it ending by itself.
        if (m_child->waitForFinished(delayMs) || m_child->state() != QProcess::Running) {
            QTest::qFail(qPrintable(where + QStringLiteral("the child ended by itself (exit %1): ")
                                                .arg(m_child->exitCode())
                                    + QString::fromLocal8Bit(m_child->readAllStandardError())),
                         __FILE__, __LINE__);
            return -1;
        }
        m_child->kill();
        if (!m_child->waitForFinished(10000) || m_child->exitStatus() != QProcess::CrashExit) {
            QTest::qFail(qPrintable(where + QStringLiteral("the child did not die by the kill")), __FILE__,
                         __LINE__);
            return -1;
        }
        output += m_child->readAllStandardOutput();
        m_child.reset();

        // Only whole lines count: a report cut off by the kill says nothing.
        int last = -1;
        const QList<QByteArray> lines = output.split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            if (!line.startsWith(saverounds::kCommitted))
                continue;
            const int round = line.mid(qsizetype(sizeof saverounds::kCommitted) - 1).toInt();
            if (round != (last < 0 ? firstRound : last + 1)) {
                QTest::qFail(qPrintable(where + QStringLiteral("reports out of order: ") + QString::fromUtf8(output)),
                             __FILE__, __LINE__);
                return -1;
            }
            last = round;
        }
        return last;
    }

    // The school the rounds start from, all of it round 0: ten subjects, a
    // few teachers, the first class fully arranged, a second class partly,
    // and the work table filled for the first class.
    void makeSchool()
    {
        for (int k = 0; k < kSubjects; ++k)
            QVERIFY(m_db->exec(QStringLiteral("insert into subject values (?)"), {saverounds::subjectText(0, k)}));
        for (const char *name : {"张老师", "李老师", "王老师"})
            QVERIFY(m_db->exec(QStringLiteral("insert into teacher values (?, '40', '')"), {QString::fromUtf8(name)}));
        for (int i = 0; i < kSubjects; ++i) {
            const QString subject = saverounds::subjectText(0, i);
            QVERIFY(m_db->exec(QStringLiteral("insert into trclass values (?, ?, ?)"),
                               {saverounds::kClass, subject, saverounds::teacherText(0, i)}));
            QVERIFY(m_db->exec(QStringLiteral("insert into trclass values (?, ?, ?)"),
                               {saverounds::kOtherClass, subject, otherClassTeacher(i)}));
        }
        for (int slot = 0; slot < kSlots; ++slot) {
            const QVariantList place{slot % 5 + 1, slot / 5 + 1};
            QVERIFY(m_db->exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                               QVariantList{saverounds::kClass} + place + QVariantList{saverounds::slotText(0, slot)}));
            if (!otherClassSlot(slot).isEmpty())
                QVERIFY(m_db->exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                                   QVariantList{saverounds::kOtherClass} + place + QVariantList{otherClassSlot(slot)}));
        }
        for (const QVariantList &row : workTableOf(saverounds::kClass))
            QVERIFY(m_db->exec(QStringLiteral("insert into tempCT values (?, ?, ?, ?, ?, ?)"), row));
        m_otherTeachers = classRows(QStringLiteral("trclass"), saverounds::kOtherClass);
        m_otherSlots = classRows(QStringLiteral("classarray"), saverounds::kOtherClass);
    }

    Rows classRows(const QString &table, const QString &classCode)
    {
        return m_db->rows(QStringLiteral("select * from %1 where cclasscode = ? order by rowid").arg(table),
                          {classCode});
    }

    // A report round is known by its class only: the two classes alternate.
    static bool matchesRound(const QString &mode, int stamp, int round)
    {
        if (mode == QLatin1String("report"))
            return stamp == round % 2;
        return stamp == round;
    }

    Reading read(const QString &mode)
    {
        if (mode == QLatin1String("class"))
            return readClass();
        if (mode == QLatin1String("subjects"))
            return readSubjects();
        return readWorkTable();
    }

    // Each of the class's two tables is committed on its own, so each must
    // be one round's, whole; they may differ by the round in between.
    Reading readClass()
    {
        Reading reading;
        const Rows teachers = classRows(QStringLiteral("trclass"), saverounds::kClass);
        if (teachers.size() != kSubjects)
            return {QStringLiteral("trclass holds %1 rows of the class").arg(teachers.size()), {}};
        std::optional<int> teacherRound;
        for (int i = 0; i < kSubjects; ++i) {
            const QVariantList &row = teachers.at(i);
            const auto round = roundOf(row.at(2).toString(), i, saverounds::teacherText);
            if (row.at(1).toString() != saverounds::subjectText(0, i) || !round
                || round != teacherRound.value_or(*round))
                return {QStringLiteral("trclass row %1 is (%2, %3), rows of several rounds or none")
                            .arg(i)
                            .arg(row.at(1).toString(), row.at(2).toString()),
                        {}};
            teacherRound = round;
        }
        reading.rounds << *teacherRound;

        const Rows slotRows = classRows(QStringLiteral("classarray"), saverounds::kClass);
        if (slotRows.size() != kSlots)
            return {QStringLiteral("classarray holds %1 rows of the class").arg(slotRows.size()), {}};
        std::optional<int> slotRound;
        for (int i = 0; i < kSlots; ++i) {
            const QVariantList &row = slotRows.at(i);
            const auto round = roundOf(row.at(3).toString(), i, saverounds::slotText);
            if (row.at(1).toInt() != i % 5 + 1 || row.at(2).toInt() != i / 5 + 1 || !round
                || round != slotRound.value_or(*round))
                return {QStringLiteral("classarray row %1 is (%2, %3, %4), rows of several rounds or none")
                            .arg(i)
                            .arg(row.at(1).toInt())
                            .arg(row.at(2).toInt())
                            .arg(row.at(3).toString()),
                        {}};
            slotRound = round;
        }
        reading.rounds << *slotRound;

        if (classRows(QStringLiteral("trclass"), saverounds::kOtherClass) != m_otherTeachers
            || classRows(QStringLiteral("classarray"), saverounds::kOtherClass) != m_otherSlots)
            return {QStringLiteral("the class nobody saved has changed"), {}};
        return reading;
    }

    Reading readSubjects()
    {
        const Rows names = m_db->rows(QStringLiteral("select csjname from subject order by rowid"));
        if (names.size() != kSubjects)
            return {QStringLiteral("subject holds %1 rows").arg(names.size()), {}};
        std::optional<int> listRound;
        for (int k = 0; k < kSubjects; ++k) {
            const auto round = roundOf(names.at(k).at(0).toString(), k, saverounds::subjectText);
            if (!round || round != listRound.value_or(*round))
                return {QStringLiteral("subject row %1 is %2, rows of several rounds or none")
                            .arg(k)
                            .arg(names.at(k).at(0).toString()),
                        {}};
            listRound = round;
        }
        return {{}, {*listRound}};
    }

    // Whole means the ten rows of one class, periods 1 to 10 in order.
    Reading readWorkTable()
    {
        const Rows rows = m_db->rows(QStringLiteral("select iTimeN, w1, w2, w3, w4, w5 from tempCT order by rowid"));
        Rows stored = rows;
        for (QVariantList &row : stored) {
            if (!row.isEmpty())
                row[0] = row.at(0).toInt();
            for (qsizetype c = 1; c < row.size(); ++c)
                row[c] = row.at(c).toString();
        }
        if (stored == workTableOf(saverounds::kClass))
            return {{}, {0}};
        if (stored == workTableOf(saverounds::kOtherClass))
            return {{}, {1}};
        QStringList shown;
        for (const QVariantList &row : rows) {
            QStringList cells;
            for (const QVariant &cell : row)
                cells << cell.toString();
            shown << cells.join(QLatin1Char('|'));
        }
        return {QStringLiteral("tempCT is not one class's ten periods: %1").arg(shown.join(QStringLiteral("; "))), {}};
    }

    quint32 m_seed = 0;
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<QProcess> m_child;
    Rows m_otherTeachers;
    Rows m_otherSlots;
};

TARNWELL_TEST_MAIN(CrashTest)
#include "tst_crash.moc"
