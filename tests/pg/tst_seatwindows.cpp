// The program on a server seat, driven as the office would: start-up from
// tarnwell.ini, a class saved meanwhile by another seat, a look-only seat.
#include "PgTestServer.h"
#include "RecordingUi.h"
#include "TestMain.h"
#include "UserTyping.h"
#include "app/AllWindows.h"
#include "arrangement/ArrangementWindow.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/ServerSeat.h"
#include "data/pg/PgSchema.h"
#include "domain/ClassArrangement.h"
#include "planningui/ClassPlanDialog.h"
#include "planningui/PlanningCommands.h"
#include "query/TeacherQueryWindow.h"
#include "shell/Forms.h"
#include "shell/SeatNotes.h"
#include "subjects/SubjectListWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Rows = QList<QVariantList>;

} // namespace

class TestSeatWindows : public QObject
{
    Q_OBJECT

    RecordingUi m_ui;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<pgtest::ScratchDatabase> m_server;

    void settings(const QString &connection)
    {
        QFile ini(QDir(m_folder->path()).filePath(QStringLiteral("tarnwell.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[database]\nengine=postgresql\nconnection=" + connection.toUtf8() + "\n");
    }
    void exec(const QString &sql)
    {
        auto admin = pg::PgSession::open(m_server->conninfo());
        admin->execute(sql);
    }
    Rows stored(const QString &sql)
    {
        auto admin = pg::PgSession::open(m_server->conninfo());
        pg::PgQuery &q = admin->run(sql);
        Rows rows;
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < q.columnCount(); ++c)
                row << q.value(c);
            rows << row;
        }
        return rows;
    }
    bool startUp() { return shell::forms().show(QStringLiteral("fmloading")) != nullptr; }

private slots:
    void initTestCase() { registerAllWindows(shell::forms()); }
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        db::setAppFolder(m_folder->path());
        m_server = std::make_unique<pgtest::ScratchDatabase>(QStringLiteral("seatwin"));
        exec(QStringLiteral("insert into subject (csjname) values ('语文'), ('数学'); "
                            "insert into teacher (cTrName, cTrAge, cTrInfo) values ('张伟', '', '')"));
    }
    void cleanup()
    {
        shell::forms().discardAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        db::useServerDatabase(QString(), QString());
        shell::seatNotes().stop();
        db::setAppFolder(QString());
        m_ui.reset();
        m_server.reset();
        m_folder.reset();
    }

    void anUnreachableServerEndsStartUpNamingIt()
    {
        settings(QStringLiteral("host=127.0.0.1 port=1 dbname=school user=office connect_timeout=5"));
        startUp();
        QCOMPARE(m_ui.messages.size(), 1);
        const QString text = m_ui.lastText();
        QVERIFY2(text.contains(QStringLiteral("127.0.0.1:1")) && text.contains(QStringLiteral("tarnwell.ini")), qPrintable(text));
        QCOMPARE(m_ui.endCalls, 1);
        QCOMPARE(m_ui.lastExitCode, 1);
        QVERIFY(!db::usesServerDatabase());
        // Nothing was made: no file beside the program, no window opened.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{QStringLiteral("tarnwell.ini")});
        QVERIFY(shell::forms().loadedNames().isEmpty() || !shell::forms().instance(QStringLiteral("Form1")));
    }

    void aSchoolWithoutTablesEndsStartUp()
    {
        pgtest::ScratchDatabase empty(QStringLiteral("seatempty"), false);
        settings(empty.conninfo());
        startUp();
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("tarnwell-pgadmin")), qPrintable(m_ui.lastText()));
        QCOMPARE(m_ui.lastExitCode, 1);
    }

    void aClassSavedMeanwhileIsRefusedAndTheEditsStay()
    {
        settings(m_server->conninfo());
        QVERIFY(startUp());
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        QVERIFY(db::usesServerDatabase());

        auto *w = qobject_cast<arrangement::ArrangementWindow *>(shell::forms().show(QStringLiteral("Form2")));
        QVERIFY(w);
        retypeAsUser(w->Combo1[0]->lineEdit(), QStringLiteral("3"));
        retypeAsUser(w->Combo1[1]->lineEdit(), QStringLiteral("2"));
        QTest::mouseClick(w->cb[arrangement::ArrangementWindow::View], Qt::LeftButton);
        QTest::mouseClick(w->cb[arrangement::ArrangementWindow::Modify], Qt::LeftButton);
        QVERIFY(w->isEditing());
        retypeAsUser(w->Combo3[0]->lineEdit(), QStringLiteral("数学"));

        // Another seat saves class 3.2 meanwhile.
        {
            db::Connection other;
            other.Open(db::windowConnectionString(db::appFolder()));
            domain::ClassArrangement theirs(other);
            theirs.load(QStringLiteral("3.2"), {});
            domain::ClassArrangement::Week cells;
            cells[0] = QStringLiteral("语文");
            theirs.saveTimetable(QStringLiteral("3.2"), cells);
        }
        m_ui.reset();
        QTest::mouseClick(w->cb[arrangement::ArrangementWindow::Save], Qt::LeftButton);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.lastText(), QStringLiteral("3.2班的课程表已被其他电脑修改，请先查看最新内容"));
        QVERIFY(w->isEditing());
        QCOMPARE(w->Combo3[0]->currentText(), QStringLiteral("数学"));
        QCOMPARE(stored(QStringLiteral("select itimew, itimen, csjname from classarray order by id")),
                 (Rows{{1, 1, QStringLiteral("语文")}}));
    }

    // 课时设置 on a server seat: the plan table made with the office's
    // consent, the plan saved and read back in the order of the subjects.
    void aClassPlanIsKeptOnTheServer()
    {
        exec(QStringLiteral("insert into trclass (cclasscode, csubject, cteacher) values ('3.2', '数学', '张伟')"));
        settings(m_server->conninfo());
        QVERIFY(startUp());
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        auto *w = qobject_cast<arrangement::ArrangementWindow *>(shell::forms().show(QStringLiteral("Form2")));
        QVERIFY(w);
        retypeAsUser(w->Combo1[0]->lineEdit(), QStringLiteral("3"));
        retypeAsUser(w->Combo1[1]->lineEdit(), QStringLiteral("2"));
        QTest::mouseClick(w->cb[arrangement::ArrangementWindow::View], Qt::LeftButton);
        planningui::PlanningCommands *planning = planningui::PlanningCommands::of(*w);
        QVERIFY(planning);
        const auto openPlan = [&] {
            QTest::mouseClick(planning->planButton(), Qt::LeftButton);
            return w->findChild<planningui::ClassPlanDialog *>();
        };
        m_ui.reset();
        m_ui.answerNext(shell::vbYes);
        planningui::ClassPlanDialog *dialog = openPlan();
        QVERIFY(dialog);
        QCOMPARE(m_ui.messages.size(), 1); // the consent to the table
        QCOMPARE(dialog->LabelSubject[0]->text(), QStringLiteral("语文"));
        dialog->SpinWeekly[0]->setValue(6);
        dialog->SpinWeekly[1]->setValue(5);
        dialog->SpinPerDay[1]->setValue(1);
        m_ui.reset();
        QTest::mouseClick(dialog->cmdSave, Qt::LeftButton);
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        QCOMPARE(stored(QStringLiteral("select csjname, nweekly, nperday from classplan where cclasscode = '3.2' order by id")),
                 (Rows{{QStringLiteral("语文"), 6, 2}, {QStringLiteral("数学"), 5, 1}}));
        delete dialog;

        dialog = openPlan();
        QVERIFY(dialog);
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        QCOMPARE(dialog->SpinWeekly[0]->value(), 6);
        QCOMPARE(dialog->SpinWeekly[1]->value(), 5);
        QCOMPARE(dialog->SpinPerDay[1]->value(), 1);
    }

    // A server that stops answering: 查看 gives up after the program's
    // limit with the window's own failure message instead of freezing, and
    // the same window shows the class once the server answers again.
    void aSilentServerDoesNotFreezeTheWindow()
    {
#ifdef Q_OS_WIN
        QSKIP("a Windows program cannot stop the Linux test server's processes (no POSIX signals)");
#else
        settings(m_server->conninfo());
        QVERIFY(startUp());
        auto *w = qobject_cast<arrangement::ArrangementWindow *>(shell::forms().show(QStringLiteral("Form2")));
        QVERIFY(w);
        retypeAsUser(w->Combo1[0]->lineEdit(), QStringLiteral("3"));
        retypeAsUser(w->Combo1[1]->lineEdit(), QStringLiteral("2"));
        QTest::mouseClick(w->cb[arrangement::ArrangementWindow::View], Qt::LeftButton);
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        exec(QStringLiteral("insert into classarray (cclasscode, itimew, itimen, csjname) values ('3.2', 1, 1, '数学')"));
        {
            // Every server process of this program stops, past the limit.
            std::vector<std::unique_ptr<pgtest::StoppedBackend>> stopped;
            const Rows mine = stored(QStringLiteral("select pid from pg_stat_activity where application_name = 'tarnwell %1'")
                                         .arg(QCoreApplication::applicationPid()));
            QVERIFY(!mine.isEmpty());
            for (const QVariantList &row : mine)
                stopped.push_back(std::make_unique<pgtest::StoppedBackend>(row.at(0).toLongLong(), 60));
            QTest::mouseClick(w->cb[arrangement::ArrangementWindow::View], Qt::LeftButton);
            QCOMPARE(m_ui.messages.size(), 1);
            // The window's own words, and that the server did not answer.
            QVERIFY2(m_ui.lastText().startsWith(QStringLiteral("Error Unknown")) && m_ui.lastText().contains(QStringLiteral("没有回应")),
                     qPrintable(m_ui.lastText()));
            QCOMPARE(w->Combo3[0]->currentText(), QString());
        }
        m_ui.reset();
        QTest::mouseClick(w->cb[arrangement::ArrangementWindow::View], Qt::LeftButton);
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        QCOMPARE(w->Combo3[0]->currentText(), QStringLiteral("数学"));
#endif
    }

    // 教职员带课查询 on a server that stops answering: the query ends after
    // the limit saying so, where a failing read used to end it silently.
    void aSilentServerIsNamedByTheTeacherQuery()
    {
#ifdef Q_OS_WIN
        QSKIP("a Windows program cannot stop the Linux test server's processes (no POSIX signals)");
#else
        settings(m_server->conninfo());
        QVERIFY(startUp());
        auto *w = qobject_cast<query::TeacherQueryWindow *>(shell::forms().show(QStringLiteral("Form3")));
        QVERIFY(w);
        retypeAsUser(w->Combo1->lineEdit(), QStringLiteral("张伟"));
        {
            std::vector<std::unique_ptr<pgtest::StoppedBackend>> stopped;
            const Rows mine = stored(QStringLiteral("select pid from pg_stat_activity where application_name = 'tarnwell %1'")
                                         .arg(QCoreApplication::applicationPid()));
            QVERIFY(!mine.isEmpty());
            for (const QVariantList &row : mine)
                stopped.push_back(std::make_unique<pgtest::StoppedBackend>(row.at(0).toLongLong(), 60));
            m_ui.reset();
            QTest::mouseClick(w->Command1, Qt::LeftButton);
            QCOMPARE(m_ui.messages.size(), 1);
            QVERIFY2(m_ui.lastText().contains(QStringLiteral("没有回应")), qPrintable(m_ui.lastText()));
        }
#endif
    }

    void aViewingWindowIsToldOfAnotherSeatsChange()
    {
        settings(m_server->conninfo());
        QVERIFY(startUp());
        auto *w = qobject_cast<arrangement::ArrangementWindow *>(shell::forms().show(QStringLiteral("Form2")));
        QVERIFY(w);
        retypeAsUser(w->Combo1[0]->lineEdit(), QStringLiteral("3"));
        retypeAsUser(w->Combo1[1]->lineEdit(), QStringLiteral("2"));
        QTest::mouseClick(w->cb[arrangement::ArrangementWindow::View], Qt::LeftButton);
        const auto note = [w] { return w->findChild<QMessageBox *>(QStringLiteral("seatNote")); };

        // The window's own seat saving, and another seat saving another class:
        // no note. The other seat stays connected, as a seat does: a notice
        // counts only while the server can say its sender may change the table.
        auto otherSeat = pg::PgSession::open(m_server->conninfo() + QStringLiteral(" application_name='other seat'"));
        otherSeat->execute(QStringLiteral("insert into classarray (cclasscode, itimew, itimen, csjname) values ('3.1', 1, 1, '语文')"));
        // Another seat saves the class on show: a note, nothing reloaded, no box to answer.
        otherSeat->execute(QStringLiteral("insert into classarray (cclasscode, itimew, itimen, csjname) values ('3.2', 1, 1, '数学')"));
        QTRY_VERIFY(note() && note()->isVisible());
        QCOMPARE(note()->text(), QStringLiteral("3.2班的课程安排已被其他电脑修改，按“查看”可看到最新内容。"));
        QVERIFY(!note()->isModal());
        QCOMPARE(w->Combo3[0]->currentText(), QString());
        QVERIFY(m_ui.messages.isEmpty());
    }

    void aLookOnlySeatSaysSoAndEveryChangeFails()
    {
        {
            auto admin = pg::PgSession::open(m_server->conninfo());
            pg::createLookOnlyRole(*admin, QStringLiteral("seatwin_viewer"));
        }
        settings(m_server->asUser(QStringLiteral("seatwin_viewer")));
        QVERIFY(startUp());
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("只能查看")), qPrintable(m_ui.lastText()));
        QCOMPARE(m_ui.endCalls, 0);

        auto *w = qobject_cast<subjects::SubjectListWindow *>(shell::forms().show(QStringLiteral("Form4")));
        QVERIFY(w);
        QCOMPARE(w->Txt[0]->text(), QStringLiteral("语文"));
        m_ui.reset();
        QTest::mouseClick(w->cn[subjects::SubjectListWindow::Modify], Qt::LeftButton);
        retypeAsUser(w->Txt[2], QStringLiteral("英语"));
        QTest::mouseClick(w->cn[subjects::SubjectListWindow::Save], Qt::LeftButton);
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("只能查看")), qPrintable(m_ui.lastText()));
        QCOMPARE(w->Txt[2]->text(), QStringLiteral("英语"));
        QCOMPARE(stored(QStringLiteral("select csjname from subject order by id")),
                 (Rows{{QStringLiteral("语文")}, {QStringLiteral("数学")}}));
    }
};

TARNWELL_TEST_MAIN(TestSeatWindows)
#include "tst_seatwindows.moc"
