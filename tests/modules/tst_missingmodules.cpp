// The program without its modules beside it (this test has none beside
// it): a seat on a server says it cannot load the engine and ends with
// status 1; 自动排课 says it cannot run and changes nothing; everything
// else goes on; a workbook or calendar export says the writers are missing
// and writes nothing.
#include "ProcessMaps.h"
#include "RecordingUi.h"
#include "TempDatabase.h"
#include "TestMain.h"
#include "UserTyping.h"

#include "app/AllWindows.h"
#include "arrangement/ArrangementWindow.h"
#include "planningui/ClassPlanDialog.h"
#include "planningui/PlanningCommands.h"
#include "planningui/SolveProgressDialog.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/ServerSeat.h"
#include "data/pg/ServerModule.h"
#include "export/CalendarSettings.h"
#include "export/IcsExport.h"
#include "export/SchoolTimetable.h"
#include "export/XlsxExport.h"
#include "planning/ClassPlanStore.h"
#include "planning/Solver.h"
#include "shell/Forms.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

using arrangement::ArrangementWindow;

class TestMissingModules : public QObject
{
    Q_OBJECT

    RecordingUi m_ui;

    static QString besideTest(const QString &file)
    {
        return QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).filePath(file));
    }

private slots:
    void initTestCase() { registerAllWindows(shell::forms()); }
    void cleanup()
    {
        discardAllWindows();
        m_ui.reset();
    }

    void serverSeatEndsStartUpNamingTheModule()
    {
        TempDatabase school;
        QFile ini(QDir(school.folder()).filePath(QStringLiteral("tarnwell.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[database]\nengine=postgresql\nconnection=host=127.0.0.1 port=1 dbname=school user=office\n");
        ini.close();
        QVERIFY(!QFile::exists(pg::serverModulePath()));

        shell::forms().show(QStringLiteral("fmloading"));
        QCOMPARE(m_ui.messages.size(), 1);
        const QString text = m_ui.lastText();
        QVERIFY2(text.contains(QStringLiteral("无法载入数据库服务器组件")), qPrintable(text));
        QVERIFY2(text.contains(besideTest(QStringLiteral("libtarnwell-server.so"))), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("engine=sqlite")), qPrintable(text));
        QCOMPARE(m_ui.endCalls, 1);
        QCOMPARE(m_ui.lastExitCode, 1);
        QVERIFY(!db::usesServerDatabase());
        QVERIFY(!shell::forms().instance(QStringLiteral("Form1")));
        QCOMPARE(mappedAmong(mappedFiles(), kLoadedOnlyWhenUsed), QStringList());
    }

    // The real executable copied without the module, on a display of its
    // own: the box comes before any window, OK ends the program with status
    // 1, and the server was never reached (no libpq loaded, nothing made).
    void realProgramWithoutTheEngineEndsWithStatusOne()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || xdotool.isEmpty())
            QSKIP("needs Xvfb and xdotool");
        QProcess display;
        display.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1280x1024x24")});
        QVERIFY(display.waitForStarted());
        QByteArray number;
        QTRY_VERIFY_WITH_TIMEOUT((number += display.readAllStandardOutput()).contains('\n'), 30000);
        const QString name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

        TempDatabase school;
        const QDir folder(school.folder());
        QVERIFY(QFile::copy(QStringLiteral(TARNWELL_EXE), folder.filePath(QStringLiteral("tarnwell"))));
        QFile::setPermissions(folder.filePath(QStringLiteral("tarnwell")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile ini(folder.filePath(QStringLiteral("tarnwell.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[database]\nengine=postgresql\nconnection=host=127.0.0.1 port=1 dbname=school user=office\n");
        ini.close();
        const QString trace = folder.filePath(QStringLiteral("paint-trace.txt"));
        QStringList made = folder.entryList(QDir::Files) << QStringLiteral("paint-trace.txt");
        made.sort();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TARNWELL_TRACE_PAINT"), trace);
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder.path());
        program.start(folder.filePath(QStringLiteral("tarnwell")), {});
        QVERIFY(program.waitForStarted());
        // A window with no name of its own: the box.
        QList<QByteArray> box;
        const auto boxPainted = [&] {
            QFile file(trace);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray &line : file.readAll().split('\n')) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() == 6 && fields.at(1) == "-")
                    box = fields;
            }
            return !box.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(boxPainted() || program.state() == QProcess::NotRunning, 30000);
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(mappedAmong(mappedFiles(QString::number(program.processId())), kLoadedOnlyWhenUsed), QStringList());

        // OK, as the office presses it.
        const int x = box.at(2).toInt() + box.at(4).toInt() / 2;
        const int y = box.at(3).toInt() + box.at(5).toInt() / 2;
        QProcess press;
        press.setProcessEnvironment(env);
        press.start(xdotool, {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                              QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(press.waitForFinished(30000));
        QVERIFY(program.waitForFinished(30000));
        display.kill();
        display.waitForFinished();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QFile traced(trace);
        QVERIFY(traced.open(QIODevice::ReadOnly));
        QVERIFY2(!traced.readAll().contains(" fmStart "), "the menu was shown");
        QStringList after = folder.entryList(QDir::Files);
        after.sort();
        QCOMPARE(after, made);
    }

    void solveSaysWhyAndSearchesNothing()
    {
        const QString why = planning::solverUnavailable();
        QVERIFY2(why.contains(QStringLiteral("无法运行自动排课")), qPrintable(why));
        QVERIFY2(why.contains(besideTest(QStringLiteral("libtarnwell-solver.so"))), qPrintable(why));
        planning::SolverInput input;
        input.classes.append(planning::ClassInput{});
        input.classes.first().code = QStringLiteral("3.2");
        const planning::SolveResult result = planning::solve(input);
        QVERIFY(!result.proposed());
        QVERIFY(result.proposals.isEmpty());
        QCOMPARE(result.unmetText(), why);
    }

    void exportsSayTheWritersAreMissingAndWriteNothing()
    {
        exporting::ClassWeek week;
        week.code = QStringLiteral("3.2");
        week.subjects[0] = QStringLiteral("数学");
        week.teachers.append({QStringLiteral("数学"), QStringLiteral("张三")});
        const exporting::SchoolTimetable school =
            exporting::SchoolTimetable::fromParts({week}, {QStringLiteral("张三")});
        const QList<exporting::TeacherWeek> teachers = school.teachersWithLessons();
        QCOMPARE(teachers.size(), 1);
        exporting::CalendarSettings settings;
        settings.setTerm(QDate(2027, 2, 22), QDate(2027, 6, 30));

        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString book = out.filePath(QStringLiteral("全校课程.xlsx"));
        const QString calendar = out.filePath(QStringLiteral("课表-张三.ics"));
        QFile old(calendar); // a calendar exported before stays as it was
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        old.close();

        const exporting::ExportResult xlsx = exporting::writeSchoolXlsx(school, book);
        QCOMPARE(xlsx.status, exporting::ExportResult::Status::Failed);
        QVERIFY2(xlsx.message.contains(QStringLiteral("无法写出 Excel 工作簿或日历文件")), qPrintable(xlsx.message));
        QVERIFY2(xlsx.message.contains(besideTest(QStringLiteral("libtarnwell-writers.so"))), qPrintable(xlsx.message));
        QVERIFY2(xlsx.message.contains(QStringLiteral("不在程序的文件夹中")), qPrintable(xlsx.message));
        const exporting::ExportResult ics = exporting::writeTeacherIcs(teachers.first(), settings, calendar);
        QCOMPARE(ics.status, exporting::ExportResult::Status::Failed);
        QCOMPARE(ics.message, xlsx.message);
        QVERIFY(exporting::teacherCalendar(teachers.first(), settings).isEmpty());

        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("课表-张三.ics")});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"));
        QCOMPARE(mappedAmong(mappedFiles(), kLoadedOnlyWhenUsed), QStringList());
    }

    // 自动排课 for the class in the window, and for its grade from 课时设置.
    void autoArrangeSaysItCannotRunAndWritesNothing()
    {
        TempDatabase school;
        for (const QString &name : {QStringLiteral("语文"), QStringLiteral("数学")})
            QVERIFY(school.exec(QStringLiteral("insert into subject values (?)"), {name}));
        QVERIFY(school.exec(QStringLiteral("insert into teacher values ('张三', '', '')")));
        QVERIFY(school.exec(QStringLiteral("insert into trclass values ('3.2', '语文', '张三')")));
        QVERIFY(school.exec(QStringLiteral("insert into trclass values ('3.2', '数学', '张三')")));
        QVERIFY(school.exec(QStringLiteral("insert into classarray values ('3.2', 1, 1, '数学')")));
        {
            db::Connection conn;
            conn.Open(db::windowConnectionString(school.folder()));
            planning::ClassPlanStore store(conn);
            store.createTable();
            store.savePlan(QStringLiteral("3.2"), {{QStringLiteral("语文"), 4, 1}, {QStringLiteral("数学"), 3, 1}});
        }
        const auto stored = [&school] {
            return school.rows(QStringLiteral("select * from classarray order by rowid"));
        };
        const QList<QVariantList> before = stored();

        auto *w = qobject_cast<ArrangementWindow *>(shell::forms().show(ArrangementWindow::kFormName));
        QVERIFY(w);
        retype(w->Combo1[0], QStringLiteral("3"));
        retype(w->Combo1[1], QStringLiteral("2"));
        QTest::mouseClick(w->cb[ArrangementWindow::View], Qt::LeftButton);
        QTest::mouseClick(w->cb[ArrangementWindow::Modify], Qt::LeftButton);
        QVERIFY(w->isEditing());
        auto *commands = planningui::PlanningCommands::of(*w);
        QVERIFY(commands);
        QVERIFY(commands->autoButton()->isEnabled());
        m_ui.reset();

        QTest::mouseClick(commands->autoButton(), Qt::LeftButton);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.lastText(), planning::solverUnavailable());
        QCOMPARE(m_ui.messages.last().title, QStringLiteral("自动排课"));
        QVERIFY(!w->timetableChanged());
        int filled = 0;
        for (const QComboBox *slot : w->Combo3)
            filled += slot->currentText().isEmpty() ? 0 : 1;
        QCOMPARE(filled, 1);

        m_ui.reset();
        QTest::mouseClick(commands->planButton(), Qt::LeftButton);
        auto *plan = w->findChild<planningui::ClassPlanDialog *>();
        QVERIFY(plan);
        QTest::mouseClick(plan->cmdPropose, Qt::LeftButton);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.lastText(), planning::solverUnavailable());
        QVERIFY(!plan->findChild<planningui::SolveProgressDialog *>());
        QVERIFY(plan->cmdPropose->isEnabled());
        QCOMPARE(stored(), before);
        QCOMPARE(mappedAmong(mappedFiles(), kLoadedOnlyWhenUsed), QStringList());
    }
};

TARNWELL_TEST_MAIN(TestMissingModules)
#include "tst_missingmodules.moc"
