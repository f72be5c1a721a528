// What the user sees first: the splash drawn before the database file is
// looked at, and the program's icon, held once and in small sizes.

#include "RecordingUi.h"
#include "TempDatabase.h"
#include "TestMain.h"

#include "app/AllWindows.h"
#include "domain/DataEnv.h"
#include "shell/Appearance.h"
#include "shell/Forms.h"
#include "shell/Form.h"
#include "shell/SplashWindow.h"
#include "shell/StartupBackup.h"
#include "backup/Backup.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QSemaphore>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

// One log of what happened, in order: the busy pointer, the splash's first
// paint, the teacher window being built, each message box.
QStringList g_happened;

class LoggingUi : public RecordingUi
{
public:
    int messageBox(QWidget *parent, const shell::MessageRequest &request) override
    {
        g_happened << QStringLiteral("message");
        return RecordingUi::messageBox(parent, request);
    }
    void setBusyPointer(QWidget *window, bool busy) override
    {
        if (busy)
            g_happened << QStringLiteral("hourglass");
        RecordingUi::setBusyPointer(window, busy);
    }
};

// Watches the whole application. It plays an X server that maps a window
// while the program is busy: the splash's first expose arrives only after the
// event loop has woken twice more, so one pass of it does not draw the splash.
class StartWatch : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !m_heldBack) {
            if (auto *window = qobject_cast<QWindow *>(watched); window && isSplash(window)) {
                m_heldBack = true;
                m_window = window;
                m_wakes = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this,
                                  [this] { deliverLate(); });
                return true;
            }
        }
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("fmloading")
            && !g_happened.contains(QStringLiteral("splash painted")))
            g_happened << QStringLiteral("splash painted");
        if (event->type() == QEvent::ChildAdded && watched->objectName() == QLatin1String("Form1")
            && !g_happened.contains(QStringLiteral("teacher window built")))
            g_happened << QStringLiteral("teacher window built");
        return false;
    }

private:
    static bool isSplash(QWindow *window)
    {
        const auto widgets = QApplication::topLevelWidgets();
        return std::any_of(widgets.cbegin(), widgets.cend(), [window](const QWidget *widget) {
            return widget->windowHandle() == window && widget->objectName() == QLatin1String("fmloading");
        });
    }

    void deliverLate()
    {
        if (++m_wakesSeen < 2)
            return;
        disconnect(m_wakes);
        if (m_window) {
            QExposeEvent late(QRegion(QRect(QPoint(), m_window->size())));
            QCoreApplication::sendEvent(m_window, &late);
        }
    }

    bool m_heldBack = false;
    QPointer<QWindow> m_window;
    QMetaObject::Connection m_wakes;
    int m_wakesSeen = 0;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempDatabase> m_db;
    LoggingUi m_ui;

private slots:
    void initTestCase() { registerAllWindows(shell::forms()); }

    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        m_ui.reset();
        g_happened.clear();
    }

    void cleanup()
    {
        shell::setDailyBackupHook({});
        discardAllWindows();
        domain::DataEnv::release();
        m_db.reset();
    }

    // The file is looked at (quick check, journal, spellings) only once the
    // splash and its hourglass are on the screen; then it goes on as ever.
    void splashIsDrawnBeforeTheFileIsLookedAt_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("starts");
        QTest::newRow("a good file: the teacher window is built after")
            << QStringLiteral("good")
            << QStringList{"hourglass", "splash painted", "teacher window built"} << true;
        QTest::newRow("a damaged file: refused after")
            << QStringLiteral("damaged") << QStringList{"hourglass", "splash painted", "message"} << false;
        QTest::newRow("two spellings: refused after")
            << QStringLiteral("two spellings") << QStringList{"hourglass", "splash painted", "message"} << false;
    }

    void splashIsDrawnBeforeTheFileIsLookedAt()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        QFETCH(bool, starts);
        m_db->closeConnection();
        if (file == QLatin1String("damaged")) {
            QFile damaged(m_db->filePath());
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            QVERIFY(damaged.seek(0));
            QVERIFY(damaged.write(QByteArray(4096, 'x')) == 4096);
        } else if (file == QLatin1String("two spellings")) {
            const QString other = QDir(m_db->folder()).filePath(QStringLiteral("DataUse.mdb"));
            // Where names ignore case, the copy finds its target already there.
            const bool copied = QFile::copy(m_db->filePath(), other);
            if (!copied && QFileInfo::exists(other))
                QSKIP("the file system ignores the case of names: one file only");
            QVERIFY(copied);
            if (QDir(m_db->folder()).entryList(QDir::Files).size() < 2)
                QSKIP("the file system ignores the case of names: one file only");
        }

        StartWatch watch;
        qApp->installEventFilter(&watch);
        auto *splash = qobject_cast<shell::SplashWindow *>(shell::forms().show(QStringLiteral("fmloading")));
        qApp->removeEventFilter(&watch);

        QCOMPARE(g_happened, expected);
        QCOMPARE(splash != nullptr, starts);
        QCOMPARE(m_ui.endCalls, starts ? 0 : 1);
        if (starts) {
            QVERIFY(m_ui.messages.isEmpty());
            QVERIFY(splash->Timer1->isActive());
            QCOMPARE(splash->cursor().shape(), Qt::WaitCursor);
            QVERIFY(shell::forms().instance(QStringLiteral("Form1")));
        } else {
            QCOMPARE(m_ui.messages.size(), 1);
            QVERIFY2(m_ui.lastText().contains(QDir::toNativeSeparators(m_db->filePath())), qPrintable(m_ui.lastText()));
        }
    }

    // The day's copy is taken behind the menu: the menu is up while the copy
    // is held back, and the copy is still made and checked once let go; a copy
    // that cannot be made is said over the menu when that is known.
    void theDaysCopyIsTakenBehindTheMenu_data()
    {
        QTest::addColumn<bool>("folderBlocked");
        QTest::newRow("the copy is made") << false;
        QTest::newRow("the copy cannot be made") << true;
    }

    void theDaysCopyIsTakenBehindTheMenu()
    {
        QFETCH(bool, folderBlocked);
        const QString today = backup::dailyBackupPath(m_db->filePath(), QDate::currentDate());
        if (folderBlocked) {
            // A file where the folder would be: no copy can be written.
            QFile blocker(backup::backupsFolder(m_db->filePath()));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // Held until let go, or (were the copy taken before the menu) for a
        // while, so that such a start ends and fails rather than hangs.
        QSemaphore letGo;
        shell::setDailyBackupHook([&letGo] { letGo.tryAcquire(1, 30000); });

        auto *splash = qobject_cast<shell::SplashWindow *>(shell::forms().show(QStringLiteral("fmloading")));
        QVERIFY(splash);
        splash->onTimer1Tick();
        shell::Form *menu = shell::forms().instance(QStringLiteral("fmStart"));
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        QVERIFY(shell::dailyBackupRunning());
        QVERIFY(!QFileInfo::exists(today));
        QVERIFY(m_ui.messages.isEmpty());

        letGo.release();
        if (folderBlocked) {
            // Said by the window thread on its own, with nothing waiting for it.
            QTRY_COMPARE(m_ui.messages.size(), 1);
            QCOMPARE(m_ui.messages.first().title, QStringLiteral("自动备份"));
            QVERIFY2(m_ui.lastText().contains(QStringLiteral("程序照常运行")), qPrintable(m_ui.lastText()));
            QVERIFY(!shell::dailyBackupRunning());
            QVERIFY(!QFileInfo::exists(today));
        } else {
            shell::finishDailyBackup();
            QVERIFY(!shell::dailyBackupRunning());
            QVERIFY(QFileInfo::exists(today));
            QCOMPARE(backup::checkBackup(today), QString());
            QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        }
        QVERIFY(menu->isVisible());
    }

    // One icon for every window, in the sizes title and task bars use; the
    // large picture beside the program is not what each window carries.
    void oneSmallIconForEveryWindow()
    {
        QImage picture(256, 256, QImage::Format_ARGB32);
        picture.fill(QColor(200, 30, 30));
        QVERIFY(picture.save(shell::appIconPath(), "PNG"));

        const QIcon first = shell::appIcon();
        const QIcon again = shell::appIcon();
        QCOMPARE(first.cacheKey(), again.cacheKey());
        const QList<QSize> sizes = first.availableSizes();
        QVERIFY(!sizes.isEmpty());
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(32, 32)));
        for (const QSize &size : sizes)
            QVERIFY2(size.width() <= 64 && size.height() <= 64, qPrintable(QStringLiteral("%1").arg(size.width())));
        QCOMPARE(first.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(200, 30, 30));

        // A folder without the picture: no icon, and no stale one from before.
        QVERIFY(QFile::remove(shell::appIconPath()));
        TempDatabase other;
        QVERIFY(shell::appIcon().isNull());
    }
};

TARNWELL_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
