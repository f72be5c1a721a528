/*
 * Drives the about window with clicks, key presses and direct registry reads, then checks what it
 * launches, which messages it raises and whether it stays open. Typically a test fills the
 * in-memory registry, opens the window by form name and swaps its program launcher, file check or
 * URL opener for lambdas that record the call and answer as the data row says. The registry and
 * the recorded messages are shared by all tests, so cleanup empties both after every row.
 */
#include "MemoryRegistry.h"
#include "RecordingUi.h"
#include "TestMain.h"

#include "shell/AboutWindow.h"
#include "shell/Forms.h"
#include "shell/MainMenuWindow.h"
#include "shell/ShellWindows.h"

#include <QPushButton>
#include <QUrl>

using shell::AboutWindow;
using shell::RegistryRoot;

namespace {

// PATH under this key names the tool in full. MSINFO under the key below names only a folder, in
// which the window looks for MSINFO32.EXE.
const QString kSysInfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");

// b0 is the lowest byte: dword(1, 2, 3, 4) stands for 0x04030201, which is 67305985. The explicit
// length keeps zero bytes, where a C string would end at the first one.
QByteArray dword(quint8 b0, quint8 b1, quint8 b2, quint8 b3)
{
    const char bytes[4] = {char(b0), char(b1), char(b2), char(b3)};
    return QByteArray(bytes, 4);
}

// The closing NUL is part of the stored data and counts towards its size, so a text of n bytes
// takes n + 1.
QByteArray text(const QString &value)
{
    return value.toLocal8Bit() + '\0';
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void getKeyValue_data();
    void getKeyValue();
    void startSysInfo_data();
    void startSysInfo();
    void noSystemInformationOnThisPlatform();
    void keys_data();
    void keys();
    void menuOpensOneBox();
    void mailLink_data();
    void mailLink();

private:
    AboutWindow *openAbout();

    RecordingUi m_ui;
    MemoryRegistry m_registry;
};

// Windows are shown by form name in the tests, so the names have to be registered once before the
// first test runs.
void TestAbout::initTestCase()
{
    shell::registerShellWindows(shell::forms());
}

// Runs after every data row. Windows go before the registry is cleared because they hold a plain
// pointer to it, and a key closed after clear() would upset the open count. The last check fails
// the row if a top-level window is still left over, since it could disturb the next one.
void TestAbout::cleanup()
{
    discardAllWindows();
    m_ui.reset();
    m_registry.clear();
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
}

// Returns null if the form is not an AboutWindow, so callers check the result before use. The
// registry is set only after the window is shown, which is early enough because the tests press
// the button later.
AboutWindow *TestAbout::openAbout()
{
    auto *about = qobject_cast<AboutWindow *>(shell::forms().show(QStringLiteral("frmAbout")));
    if (about)
        about->setRegistry(&m_registry);
    return about;
}

void TestAbout::getKeyValue_data()
{
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<bool>("valueExists");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    // Must equal the text getKeyValue() starts with. It is not empty, so a row can tell text that
    // was left alone from text that was cleared.
    const QString in = QStringLiteral("caller's text");
    // The path takes 20 bytes, its NUL one and the junk four, hence 25. The length has to be
    // given, or QByteArray would stop at the NUL and the row would test nothing.
    QTest::newRow("text ends at its NUL")
        << true << true << shell::kRegSz << QByteArray("C:\\Info\\msinfo32.exe\0junk", 25) << true
        << QStringLiteral("C:\\Info\\msinfo32.exe");
    QTest::newRow("text without a NUL") << true << true << shell::kRegSz << QByteArray("abc") << true
                                        << QStringLiteral("abc");
    QTest::newRow("empty text replaces the caller's") << true << true << shell::kRegSz << QByteArray(1, '\0')
                                                      << true << QString();
    QTest::newRow("text in the system's code page")
        << true << true << shell::kRegSz << text(QStringLiteral("D:\\工具")) << true << QStringLiteral("D:\\工具");
    QTest::newRow("number") << true << true << shell::kRegDword << dword(42, 0, 0, 0) << true
                            << QStringLiteral("42");
    QTest::newRow("number is little-endian") << true << true << shell::kRegDword << dword(1, 2, 3, 4) << true
                                             << QStringLiteral("67305985");
    // The same four bytes read as an unsigned number would give 4294967295.
    QTest::newRow("number is signed") << true << true << shell::kRegDword << dword(0xff, 0xff, 0xff, 0xff)
                                      << true << QStringLiteral("-1");
    QTest::newRow("smallest number") << true << true << shell::kRegDword << dword(0, 0, 0, 0x80) << true
                                     << QStringLiteral("-2147483648");
    // This type and binary count as found although no text is converted, so the result is true and
    // the caller's text stays.
    QTest::newRow("expandable text keeps the caller's") << true << true << shell::kRegExpandSz
                                                        << QByteArray("x\0", 2) << true << in;
    QTest::newRow("binary keeps the caller's") << true << true << shell::kRegBinary << dword(1, 2, 3, 4)
                                               << true << in;
    // 1023 letters and the NUL make 1024 bytes, the largest value that can be read. One more
    // letter in the next row makes the read fail, and a failed read also clears the caller's text.
    QTest::newRow("1024 bytes fit") << true << true << shell::kRegSz << (QByteArray(1023, 'a') + '\0') << true
                                    << QString(1023, QLatin1Char('a'));
    QTest::newRow("1025 bytes do not") << true << true << shell::kRegSz << (QByteArray(1024, 'a') + '\0')
                                       << false << QString();
    // The size limit comes before the type: a small binary value is found, a large one is not.
    QTest::newRow("large binary does not either") << true << true << shell::kRegBinary << QByteArray(2000, 'b')
                                                  << false << QString();
    QTest::newRow("no such value") << true << false << shell::kRegSz << QByteArray() << false << QString();
    QTest::newRow("no such key") << false << false << shell::kRegSz << QByteArray() << false << QString();
}

void TestAbout::getKeyValue()
{
    QFETCH(bool, keyExists);
    QFETCH(bool, valueExists);
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, found);
    QFETCH(QString, expected);

    const QString key = QStringLiteral("SOFTWARE\\Tarnwell Test");
    // setValue creates the key as well, so addKey is needed only for a key without the value.
    if (valueExists)
        m_registry.setValue(RegistryRoot::LocalMachine, key, QStringLiteral("Where"), type, data);
    else if (keyExists)
        m_registry.addKey(RegistryRoot::LocalMachine, key);

    // Lives on the stack and is never shown, so it is gone before cleanup counts the top-level
    // windows.
    AboutWindow about;
    about.setRegistry(&m_registry);
    QString value = QStringLiteral("caller's text");
    QCOMPARE(about.GetKeyValue(RegistryRoot::LocalMachine, key, QStringLiteral("Where"), value), found);
    QCOMPARE(value, expected);

    // Keys are opened for reading only, and always closed again.
    for (quint32 access : std::as_const(m_registry.openedWith))
        QCOMPARE(access, shell::kRegKeyRead);
    // A missing key leaves no entry, and the loop above would then pass without checking anything.
    // The count proves that an existing key was opened exactly once, even when the value is
    // missing.
    QCOMPARE(m_registry.openedWith.size(), keyExists ? 1 : 0);
    QCOMPARE(m_registry.openKeys, 0);
}

void TestAbout::startSysInfo_data()
{
    QTest::addColumn<quint32>("pathType"); // 0: no such value
    QTest::addColumn<QByteArray>("pathData");
    QTest::addColumn<QString>("folder"); // empty: no such value
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QStringList>("launches");
    QTest::addColumn<bool>("unavailable");

    const QString tool = QStringLiteral("C:\\Info\\msinfo32.exe");
    const QString shared = QStringLiteral("C:\\Shared");
    const QString sharedTool = QStringLiteral("C:\\Shared\\MSINFO32.EXE");

    // The tool named by PATH is not in the list of existing files, so this row also shows that it
    // is launched without the file check having a say.
    QTest::newRow("PATH names the tool") << shell::kRegSz << text(tool) << shared << QStringList{sharedTool}
                                         << QStringList() << QStringList{tool} << false;
    // A failed launch ends the attempt: the shared folder holds a tool that would start, yet only
    // the first program is tried.
    QTest::newRow("PATH tool fails to start, no second try")
        << shell::kRegSz << text(tool) << shared << QStringList{sharedTool} << QStringList{tool}
        << QStringList{tool} << true;
    // The read succeeds but yields no text, so PATH counts as found. The folder is not asked and
    // nothing is launched, although the tool is there.
    QTest::newRow("PATH of another type is found but empty")
        << shell::kRegBinary << dword(1, 2, 3, 4) << shared << QStringList{sharedTool} << QStringList()
        << QStringList() << true;
    // 1100 letters and the NUL make 1101 bytes, over the limit of 1024. The read fails just as for
    // a missing value, and that is what leads on to the folder.
    QTest::newRow("PATH too large: the folder is asked")
        << shell::kRegSz << text(QString(1100, QLatin1Char('p'))) << shared << QStringList{sharedTool}
        << QStringList() << QStringList{sharedTool} << false;
    QTest::newRow("folder holds the tool") << quint32(0) << QByteArray() << shared << QStringList{sharedTool}
                                           << QStringList() << QStringList{sharedTool} << false;
    QTest::newRow("folder without the tool") << quint32(0) << QByteArray() << shared
                                             << QStringList{QStringLiteral("C:\\Shared\\other.exe")}
                                             << QStringList() << QStringList() << true;
    QTest::newRow("folder tool fails to start") << quint32(0) << QByteArray() << shared << QStringList{sharedTool}
                                                << QStringList{sharedTool} << QStringList{sharedTool} << true;
    // The file exists, but without a folder in the registry its path is never formed.
    QTest::newRow("nothing in the registry") << quint32(0) << QByteArray() << QString() << QStringList{sharedTool}
                                             << QStringList() << QStringList() << true;
}

void TestAbout::startSysInfo()
{
    QFETCH(quint32, pathType);
    QFETCH(QByteArray, pathData);
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(QStringList, failing);
    QFETCH(QStringList, launches);
    QFETCH(bool, unavailable);

    // Type 0 and an empty folder leave the value out altogether, which differs from storing an
    // empty one: a PATH that is found but empty stops the search.
    if (pathType != 0)
        m_registry.setValue(RegistryRoot::LocalMachine, kSysInfoKey, QStringLiteral("PATH"), pathType, pathData);
    if (!folder.isEmpty())
        m_registry.setValue(RegistryRoot::LocalMachine, kLocationKey, QStringLiteral("MSINFO"), shell::kRegSz,
                            text(folder));

    AboutWindow *about = openAbout();
    QVERIFY(about);
    QStringList started;
    // The lambdas refer to locals of this test, while the window lives on until cleanup. The
    // button may therefore be pressed only while this function runs.
    about->setProgramLauncher([&](const QString &program) {
        started << program;
        return !failing.contains(program);
    });
    about->setFileCheck([&](const QString &path) { return files.contains(path); });

    QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);

    // Compares order and number too, so a second attempt or a repeated launch fails the row.
    QCOMPARE(started, launches);
    if (unavailable) {
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages.first().text, QStringLiteral("此时系统信息不可用"));
        QCOMPARE(m_ui.messages.first().buttons, shell::MsgButtons::Ok);
        QCOMPARE(m_ui.messages.first().icon, shell::MsgIcon::None);
        QCOMPARE(m_ui.messages.first().title, QStringLiteral("工程1"));
    } else {
        QCOMPARE(m_ui.messages.size(), 0);
    }
    QCOMPARE(m_registry.openKeys, 0);
    QVERIFY(about->isVisible());
}

// Leaves out openAbout() on purpose, so the window keeps the registry it comes with instead of the
// one in memory.
void TestAbout::noSystemInformationOnThisPlatform()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has a registry of its own");
#else
    auto *about = qobject_cast<AboutWindow *>(shell::forms().show(QStringLiteral("frmAbout")));
    QVERIFY(about);
    QStringList started;
    about->setProgramLauncher([&](const QString &program) {
        started << program;
        return true;
    });
    // With every file present and every launch succeeding, any folder read from a registry would
    // lead to a launch. An empty list therefore shows that nothing was read.
    about->setFileCheck([](const QString &) { return true; });

    QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);

    QVERIFY(started.isEmpty());
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastText(), QStringLiteral("此时系统信息不可用"));
    QCOMPARE(m_ui.messages.first().icon, shell::MsgIcon::None);
#endif
}

void TestAbout::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("sysInfo");

    // Key and modifiers travel as int because QFETCH needs the exact type of the column. keys()
    // casts them back.
    const int none = Qt::NoModifier;
    QTest::newRow("Return on OK") << "cmdOK" << int(Qt::Key_Return) << none << true << false;
    QTest::newRow("Enter on OK") << "cmdOK" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << false;
    QTest::newRow("Escape on OK") << "cmdOK" << int(Qt::Key_Escape) << none << true << false;
    // Return presses the button that has the focus, not OK, so the window stays open. Escape
    // closes it from either button.
    QTest::newRow("Return on system information") << "cmdSysInfo" << int(Qt::Key_Return) << none << false << true;
    QTest::newRow("Escape on system information") << "cmdSysInfo" << int(Qt::Key_Escape) << none << true << false;
    QTest::newRow("Alt+S") << "cmdOK" << int(Qt::Key_S) << int(Qt::AltModifier) << false << true;
}

void TestAbout::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);
    QFETCH(bool, sysInfo);

    AboutWindow *about = openAbout();
    QVERIFY(about);
    QStringList started;
    about->setProgramLauncher([&](const QString &program) {
        started << program;
        return true;
    });
    // A widget gets the application's focus only in the active window, so without this wait the
    // focus check below could fail at random.
    QVERIFY(QTest::qWaitForWindowActive(about));
    auto *button = about->findChild<QPushButton *>(focus);
    QVERIFY(button);
    button->setFocus();
    QCOMPARE(QApplication::focusWidget(), button);

    // The window may close during the key press. The guard turns null if it is deleted, which
    // makes it possible to check that before using the window again.
    const QPointer<AboutWindow> guard(about);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Closing takes the window out of the form list at once, but the object itself is deleted
    // later. That is why the guard must still be set and the window can be asked whether it is
    // visible.
    QCOMPARE(shell::forms().instance(QStringLiteral("frmAbout")) == nullptr, closes);
    QVERIFY(guard);
    QCOMPARE(guard->isVisible(), !closes);
    // With an empty registry, pressing the system information button says
    // so; an access key presses the button after its brief pressed look.
    if (sysInfo) {
        QTRY_COMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.lastText(), QStringLiteral("此时系统信息不可用"));
    } else {
        QCOMPARE(m_ui.messages.size(), 0);
    }
    QVERIFY(started.isEmpty());
}

void TestAbout::menuOpensOneBox()
{
    auto *menu = qobject_cast<shell::MainMenuWindow *>(shell::forms().show(QStringLiteral("fmStart")));
    QVERIFY(menu);
    QTest::mouseClick(menu->Command2, Qt::LeftButton);
    // A QPointer, because the test later has to see that this very window was deleted.
    QPointer<AboutWindow> first = shell::forms().instance<AboutWindow>(QStringLiteral("frmAbout"));
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("关于本程序"));

    // Modeless: the menu can be used while the box is open, and pressing
    // the button again brings the same box to the front.
    QVERIFY(!first->isModal());
    // Brings the menu to the front first. Otherwise the box could still be active from the first
    // press, and the later check would pass without the second press doing anything. Activation
    // goes through the window system and may take a while, hence the retrying comparison.
    menu->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), menu);
    QTest::mouseClick(menu->Command2, Qt::LeftButton);
    QCOMPARE(shell::forms().instance<AboutWindow>(QStringLiteral("frmAbout")), first.data());
    QTRY_COMPARE(QApplication::activeWindow(), first.data());
    // The form list gives one window per name, so a second box could go unnoticed there. Counting
    // the visible windows finds it.
    int boxes = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        boxes += qobject_cast<AboutWindow *>(window) && window->isVisible() ? 1 : 0;
    QCOMPARE(boxes, 1);

    // OK unloads it; the next press makes a fresh one.
    QTest::mouseClick(first->cmdOK, Qt::LeftButton);
    QVERIFY(!shell::forms().instance(QStringLiteral("frmAbout")));
    QVERIFY(!first->isVisible());
    // Deletion is put off until the event loop runs, which does not happen by itself here. Sending
    // the posted delete events now lets the next check see the first box gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QTest::mouseClick(menu->Command2, Qt::LeftButton);
    // Not compared with the first box by address, since a new object may be given the same memory.
    // The first one is already deleted, so this has to be a new one.
    AboutWindow *second = shell::forms().instance<AboutWindow>(QStringLiteral("frmAbout"));
    QVERIFY(second);
    QVERIFY(second->isVisible());
    QVERIFY(menu->isVisible());
}

void TestAbout::mailLink_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("mail program opens") << true;
    QTest::newRow("no mail program") << false;
}

void TestAbout::mailLink()
{
    QFETCH(bool, opens);

    AboutWindow *about = openAbout();
    QVERIFY(about);
    QList<QUrl> asked;
    about->setUrlOpener([&](const QUrl &url) {
        asked << url;
        return opens;
    });
    // The address shown and the one mailed to are separate constants. The label is checked against
    // the first, the link against the second.
    QVERIFY(about->Label1->text().endsWith(QString::fromLatin1(shell::contact::kShownAddress)));

    QTest::mouseClick(about->Label1, Qt::LeftButton);

    // Holds for both rows: the opener is asked once, and a refusal leads to no second try.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().scheme(), QStringLiteral("mailto"));
    QCOMPARE(asked.first().path(), QString::fromLatin1(shell::contact::kMailAddress));
    // On a refusal the warning must contain the shown address, so the user can still write to it
    // by hand.
    if (opens) {
        QVERIFY(m_ui.messages.isEmpty());
    } else {
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages.first().icon, shell::MsgIcon::Warning);
        QCOMPARE(m_ui.messages.first().buttons, shell::MsgButtons::Ok);
        QVERIFY(m_ui.messages.first().text.contains(QString::fromLatin1(shell::contact::kShownAddress)));
    }
    // A click on the contact line goes nowhere else.
    QVERIFY(about->isVisible());
}

TARNWELL_TEST_MAIN(TestAbout)
#include "tst_about.moc"
