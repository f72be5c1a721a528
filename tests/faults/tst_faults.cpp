// The program facing a database file that is wrong, busy, read-only or full:
// it says clearly what is wrong and with which file, keeps running where it
// can, and loses or changes nothing.

#include "RecordingUi.h"
#include "SubjectForm.h"
#include "TempDatabase.h"
#include "TestMain.h"

#include "app/AllWindows.h"
#include "arrangement/ArrangementWindow.h"
#include "data/AppFolder.h"
#include "data/Engine.h"
#include "shell/Forms.h"
#include "shell/SplashWindow.h"
#include "subjects/SubjectListWindow.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <memory>

namespace {

// Every file of the folder with a digest of its bytes.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    // Keyed by bare file name, top level only. Hidden entries are included, so a journal or
    // temporary file left behind shows up as an extra key. A folder cannot be opened as a QFile
    // and is recorded as "dir".
    QMap<QString, QByteArray> state;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        state.insert(QFileInfo(path).fileName(),
                     file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                                    : QByteArray("dir"));
    }
    return state;
}

// Runs a statement on every connection the program's windows hold.
void onProgramConnections(const QString &statement)
{
    // Counts the sessions reached. With none, the statement would have had no effect and the
    // caller would go on testing a fault that was never set up.
    int reached = 0;
    db::forEachOpenSession([&](db::Session &session) {
        // SQLite keeps settings such as max_page_count per connection, so running the statement on
        // the fixture's own connection would not limit the windows.
        db::Query &query = session.run(statement);
        while (query.next()) {
        }
        ++reached;
    });
    QVERIFY2(reached > 0, qPrintable(statement));
}

// Names in rowid order, so a comparison with a list checks the order as well as the content.
QStringList storedSubjects(TempDatabase &fixture)
{
    QStringList names;
    for (const auto &row : fixture.rows(QStringLiteral("select csjname from subject order by rowid")))
        names << row.first().toString();
    return names;
}

} // namespace

// Each test puts one fault into a fresh database, drives the real windows through the shell, and
// then checks three things: what the user was told, what the windows still hold and what is
// stored. Several tests then remove the fault and repeat the same Save.
class TestFaults : public QObject
{
    Q_OBJECT

private:
    RecordingUi m_ui;
    std::unique_ptr<TempDatabase> m_db;

    // A failing QVERIFY returns from this helper only; the calling test runs on, though it is
    // already marked as failed.
    void fillSubjects(const QStringList &names)
    {
        for (const QString &name : names)
            QVERIFY(m_db->exec(QStringLiteral("insert into subject values (?)"), {name}));
    }

private slots:
    // Once is enough for the whole run; the tests ask shell::forms() for windows by name, such as
    // "fmloading" or "Form2".
    void initTestCase() { registerAllWindows(shell::forms()); }

    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        m_ui.reset();
    }

    void cleanup()
    {
        // Windows go before the database, since they may still hold open sessions on its file.
        discardAllWindows();
        m_db.reset();
    }

    void startUpNamesABadFileAndChangesNothing_data()
    {
        // A third form, starting with "drop ", is a statement to run on a good database instead of
        // bytes to write.
        QTest::addColumn<QByteArray>("content"); // "-" for no file, "dir" for a folder in its place
        QTest::addColumn<QString>("says");
        QTest::newRow("missing") << QByteArray("-") << QStringLiteral("找不到数据库文件");
        QTest::newRow("random bytes") << QByteArray::fromHex("00ff13a7e2c45b9d").repeated(128)
                                      << QStringLiteral("不是 Tarnwell 的数据库");
        // Unlike "missing", this creates a file of zero bytes, and the expected message differs
        // accordingly.
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("不是 Tarnwell 的数据库");
        QByteArray jet(4096, '\0');
        // Overwrites bytes 4 to 18, where a Jet file carries its signature. The text is 15
        // characters long, so the size stays 4096.
        jet.replace(4, 15, "Standard Jet DB");
        QTest::newRow("old Jet file") << jet << QStringLiteral("Access (Jet)");
        QTest::newRow("a folder in its place") << QByteArray("dir") << QStringLiteral("无法读取数据库文件");
        QTest::newRow("table missing") << QByteArray("drop table trclass") << QStringLiteral("trclass");
    }

    void startUpNamesABadFileAndChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        if (content.startsWith("drop ")) {
            QVERIFY(m_db->exec(QString::fromLatin1(content)));
            m_db->closeConnection();
        } else {
            // The fixture must start without a database file here: "missing" relies on that, and
            // mkdir would fail if the name were taken.
            m_db = std::make_unique<TempDatabase>(false);
            if (content == "dir") {
                QVERIFY(QDir(m_db->folder()).mkdir(QStringLiteral("dataUse.mdb")));
            } else if (content != "-") {
                // Leaving this block closes the file, which flushes the bytes before folderState()
                // reads them.
                QFile file(m_db->filePath());
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(content);
            }
        }
        const auto before = folderState(m_db->folder());

        QVERIFY(!shell::forms().show(QStringLiteral("fmloading")));
        QCOMPARE(m_ui.messages.size(), 1);
        const QString text = m_ui.messages.first().text;
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(m_db->filePath())), qPrintable(text));
        QCOMPARE(m_ui.messages.first().icon, shell::MsgIcon::Warning);
        QCOMPARE(m_ui.endCalls, 1);
        QCOMPARE(m_ui.lastExitCode, 1);
        QVERIFY(shell::forms().loadedNames().isEmpty());
        // Names are compared along with digests, so creating an empty database in place of the
        // missing one would fail here.
        QCOMPARE(folderState(m_db->folder()), before);
    }

    void lockedByAnotherProgram()
    {
        fillSubjects({"语文", "数学"});
        m_db->closeConnection();
        // Another program holds a write transaction on the file.
        QProcess other;
        other.start(QStringLiteral("sqlite3"), {m_db->filePath()});
        QVERIFY(other.waitForStarted(5000));
        // BEGIN IMMEDIATE takes the write lock at once, not at the first write. The SELECT prints
        // only after the statements before it have run, so its output signals that the lock is
        // held.
        other.write("BEGIN IMMEDIATE;\nINSERT INTO subject VALUES ('未提交');\nSELECT 'holding';\n");
        QVERIFY(other.waitForReadyRead(5000));
        QVERIFY(other.readAll().contains("holding"));

        // Reading goes on: the program starts and opens its windows.
        QVERIFY(shell::forms().show(QStringLiteral("fmloading")));
        QVERIFY(m_ui.messages.isEmpty());
        auto *form = openSubjects();
        QCOMPARE(form->Txt[1]->text(), QStringLiteral("数学"));

        typeSubjects(form, {"英语"});
        form->onCnClicked(1); // waits for the lock as long as it reasonably may, then gives up
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("正被其他程序使用")), qPrintable(m_ui.lastText()));
        QVERIFY(m_ui.lastText().contains(QDir::toNativeSeparators(m_db->filePath())));

        // The uncommitted row is dropped, and waiting for the process to end makes sure the lock
        // is gone before the table is read.
        other.write("ROLLBACK;\n.quit\n");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(5000));
        QCOMPARE(storedSubjects(*m_db), (QStringList{"语文", "数学"}));

        // Once the other program lets go, the same Save goes through.
        m_ui.messages.clear();
        form->onCnClicked(1);
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(storedSubjects(*m_db), QStringList{"英语"});
    }

    void fullDiskKeepsThePreviousSubjects()
    {
        fillSubjects({"语文", "数学", "英语"});
        auto *form = openSubjects();
        // Capping the file at its present size makes any write that needs a new page fail as if
        // the disk were full.
        const int pages = m_db->scalar(QStringLiteral("PRAGMA page_count")).toInt();
        onProgramConnections(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
        QStringList big;
        // Ten different names of 3000 characters, about 90,000 bytes in UTF-8.
        for (int k = 0; k < 10; ++k)
            big << QString(3000, QChar(u'课' + k));
        typeSubjects(form, big);
        form->onCnClicked(1);
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("磁盘空间不足")), qPrintable(m_ui.lastText()));
        QCOMPARE(storedSubjects(*m_db), (QStringList{"语文", "数学", "英语"}));
        QCOMPARE(m_db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

        // With room again, the same Save stores the whole list.
        onProgramConnections(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        m_ui.messages.clear();
        form->onCnClicked(1);
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(storedSubjects(*m_db), big);
    }

    void fullDiskKeepsThePreviousClass()
    {
        fillSubjects({"语文", "数学"});
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values ('林书言', null, null)")));
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values ('3.2', '语文', '林书言')")));
        // Spreads 50 slots over 5 values by 10: slot 7 gives (3, 2) and slot 49 gives (5, 10).
        for (int slot = 0; slot < 50; ++slot)
            QVERIFY(m_db->exec(QStringLiteral("insert into classarray values ('3.2', ?, ?, '语文')"),
                               {slot % 5 + 1, slot / 5 + 1}));
        const auto before = m_db->rows(QStringLiteral("select * from classarray order by rowid"));

        auto *form = shell::forms().load<arrangement::ArrangementWindow>(QStringLiteral("Form2"));
        form->Combo1[0]->setEditText(QStringLiteral("3"));
        form->Combo1[1]->setEditText(QStringLiteral("2"));
        form->onCbClicked(1); // Modify: loads 3.2 and unlocks the lists
        QVERIFY(form->isEditing());
        // Measured after the window has loaded the class, just before the limit is set.
        const int pages = m_db->scalar(QStringLiteral("PRAGMA page_count")).toInt();
        onProgramConnections(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
        // Fifty entries of 2000 characters, about 300,000 bytes in UTF-8, far more than the short
        // names they replace.
        for (int slot = 0; slot < 50; ++slot)
            form->Combo3[slot]->setEditText(QString(2000, QChar(u'数')));
        form->onCbClicked(2);

        QCOMPARE(m_ui.lastText(), QStringLiteral("Error Unknown"));
        QVERIFY(form->timetableChanged()); // Save again finishes the job
        QVERIFY(form->isEditing());
        QCOMPARE(m_db->rows(QStringLiteral("select * from classarray order by rowid")), before);
        QCOMPARE(m_db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

        onProgramConnections(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        form->onCbClicked(2);
        QVERIFY(!form->timetableChanged());
        // SQLite's length() counts characters of text, not bytes, so each stored entry gives 2000.
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from classarray where cclasscode = '3.2' and length(csjname) = 2000"))
                     .toInt(),
                 50);
    }

    void readOnlyDatabase()
    {
        fillSubjects({"语文", "数学"});
        // Permissions are checked when a file is opened; a connection already open would keep its
        // write access.
        m_db->closeConnection();
        QVERIFY(QFile::setPermissions(m_db->filePath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // Asked by opening, not by access(): under Wine the read-only attribute
        // is a mode bit, which binds root no more than on Linux.
        if (QFile probe(m_db->filePath()); probe.open(QIODevice::ReadWrite))
            QSKIP("file permissions do not bind this user (root); the unprivileged run checks this case");
        const auto before = folderState(m_db->folder()).value(QStringLiteral("dataUse.mdb"));

        // The start-up says so, and the program goes on: the data can be read.
        QVERIFY(shell::forms().show(QStringLiteral("fmloading")));
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("只读")), qPrintable(m_ui.lastText()));
        QVERIFY(m_ui.lastText().contains(QDir::toNativeSeparators(m_db->filePath())));
        // Unlike the bad files above, a read-only one must not end the program.
        QCOMPARE(m_ui.endCalls, 0);

        auto *form = openSubjects();
        QCOMPARE(form->Txt[0]->text(), QStringLiteral("语文"));
        typeSubjects(form, {"英语"});
        form->onCnClicked(1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("只读")), qPrintable(m_ui.lastText()));
        QCOMPARE(storedSubjects(*m_db), (QStringList{"语文", "数学"}));
        // Closing the windows first lets the digest also catch anything written while they shut
        // down.
        discardAllWindows();
        QCOMPARE(folderState(m_db->folder()).value(QStringLiteral("dataUse.mdb")), before);
    }
};

TARNWELL_TEST_MAIN(TestFaults)
#include "tst_faults.moc"
