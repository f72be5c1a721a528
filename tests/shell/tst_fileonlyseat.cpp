// A build without the server engine: tarnwell.ini decides only whether the
// start goes on with dataUse.mdb or stops saying why.
#include "RecordingUi.h"
#include "TestMain.h"

#include "shell/SeatStart.h"

#include <QFile>
#include <QTemporaryDir>

using shell::SeatStart;

class TestFileOnlySeat : public QObject
{
    Q_OBJECT

private slots:
    void noSettingsFileUsesTheFile()
    {
        // The recorder is built before the start runs and is not handed to it, so messages raised
        // during the start are read back from here.
        RecordingUi ui;
        QTemporaryDir dir;
        QCOMPARE(shell::startConfiguredSeat(dir.path()), SeatStart::File);
        QVERIFY(ui.messages.isEmpty());
    }

    void settings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("refused");
        QTest::newRow("sqlite") << QByteArray("[database]\nengine=sqlite\n") << false;
        // Case and the blanks around the value must not matter: " SQLite " has to be read as
        // sqlite.
        QTest::newRow("SQLite, spaced") << QByteArray("[database]\nengine = SQLite \n") << false;
        QTest::newRow("no engine line") << QByteArray("[database]\n") << false;
        // The connection value itself holds an equals sign, and the refusal must come all the
        // same.
        QTest::newRow("postgresql") << QByteArray("[database]\nengine=postgresql\nconnection=service=tarnwell\n") << true;
        QTest::newRow("PostgreSQL") << QByteArray("[database]\nengine=PostgreSQL\n") << true;
        QTest::newRow("unknown engine") << QByteArray("[database]\nengine=oracle\n") << true;
    }
    void settings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, refused);
        RecordingUi ui;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("tarnwell.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        // Closing writes the buffered bytes to disk, so the start, which gets only the folder,
        // reads the complete file.
        file.close();
        const SeatStart seat = shell::startConfiguredSeat(dir.path());
        if (!refused) {
            QCOMPARE(seat, SeatStart::File);
            QVERIFY(ui.messages.isEmpty());
            return;
        }
        QCOMPARE(seat, SeatStart::Failed);
        // A refusal is one message, not a series, and it has to carry three things: the reason,
        // the setting that would work and the native path of the file to edit.
        QCOMPARE(ui.messages.size(), 1);
        const QString text = ui.lastText();
        QVERIFY2(text.contains(QStringLiteral("不含数据库服务器引擎")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("engine=sqlite")), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(file.fileName())), qPrintable(text));
    }
};

TARNWELL_TEST_MAIN(TestFileOnlySeat)
#include "tst_fileonlyseat.moc"
