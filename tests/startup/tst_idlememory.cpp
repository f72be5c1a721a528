// What the idle program gives back once a window has opened: the pages its
// database sessions read; the window keeps what it shows.
#include "RecordingUi.h"
#include "TempDatabase.h"
#include "TestMain.h"

#include "app/AllWindows.h"
#include "app/FreedMemory.h"
#include "shell/Form.h"
#include "shell/Forms.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <sqlite3.h>

class TestIdleMemory : public QObject
{
    Q_OBJECT

    // Runs the event loop as the program does, so that it may go idle.
    static void idleFor(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

private slots:
    void initTestCase()
    {
        registerAllWindows(shell::forms());
        returnFreedMemoryAfterWindowChanges(qApp);
    }
    void cleanup() { discardAllWindows(); }

    void aWindowOpenedThenIdleKeepsNoReadPages()
    {
        RecordingUi ui;
        TempDatabase school;
        QVERIFY(school.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                                           "insert into teacher select '教师' || i, i % 60, ? from n"),
                            {QString(300, QLatin1Char('x'))}));
        idleFor(50);

        // The teacher records window reads every record at load.
        auto *window = shell::forms().show(QStringLiteral("Form1"));
        QVERIFY(window);
        const sqlite3_int64 loaded = sqlite3_memory_used();
        idleFor(200);
        QVERIFY2(sqlite3_memory_used() < loaded - 200 * 1024,
                 qPrintable(QStringLiteral("%1 → %2 bytes").arg(loaded).arg(sqlite3_memory_used())));
        QVERIFY(ui.messages.isEmpty());
        const auto *name = window->findChild<QLineEdit *>(QStringLiteral("Text1(0)"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("教师1"));
    }
};

TARNWELL_TEST_MAIN(TestIdleMemory)
#include "tst_idlememory.moc"
