// The About box against the real Windows registry, program start and URL
// handler. run_about_windows.sh writes each case's keys with `reg add`
// before it runs that case alone; the stand-in tool marks that it started.
#include "RecordingUi.h"
#include "TestMain.h"

#include "shell/AboutWindow.h"
#include "shell/Forms.h"
#include "shell/ShellWindows.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

using shell::AboutWindow;
using shell::RegistryRoot;

namespace {

// Set by the driving script: where it put the stand-in tool and the folders.
QString caseFolder()
{
    // The '/' added by the helpers below needs forward slashes, so the script's backslashes are
    // turned here. An unset variable gives an empty string, which initTestCase() refuses before
    // any case can look for marks in the wrong place.
    return QDir::fromNativeSeparators(qEnvironmentVariable("TARNWELL_REGTEST_DIR"));
}

QString startedMark(const QString &program)
{
    return caseFolder() + QLatin1Char('/') + program + QStringLiteral(".started");
}

QString startedCommandLine(const QString &program)
{
    QFile file(startedMark(program));
    // A mark that cannot be opened gives an empty command line, so a contains() check on the
    // result fails instead of crashing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The tool writes the raw UTF-16 units of its command line, with no mark in front and no
    // closing NUL, so the length has to come from the file size: 40 bytes are 20 units.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

// Read under CurrentUser, while the cases that start programs read the tool's location under
// LocalMachine.
const QString kTestKey = QStringLiteral("Software\\Tarnwell tests\\About");

} // namespace

class TestAboutWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // Each needs the keys run_about_windows.sh writes for it.
    void pathValueStartsTheProgram();
    void fallbackFolderWithTheProgram();
    void fallbackFolderWithoutTheProgram();
    void valueOver1024BytesIsUnreadable();
    void nonTextValueStartsNothing();
    void nothingFoundSaysSo();
    void valuesAsTheRegistryHoldsThem_data();
    void valuesAsTheRegistryHoldsThem();
    void mailLinkGoesToTheUrlHandler();
    void mailLinkWithoutHandlerSaysSo();

private:
    AboutWindow *openAbout();
    void expectUnavailable();
    void expectNothingStarted();

    // Collects the message boxes. The cases compare the exact number of messages, so cleanup() has
    // to empty it between tests.
    RecordingUi m_ui;
};

void TestAboutWindows::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip every case, so a start without the script
    // ends here with this hint.
    QVERIFY2(!caseFolder().isEmpty(), "run through run_about_windows.sh, which writes the registry keys");
    QVERIFY(QDir(caseFolder()).exists());
    // openAbout() asks for the form by name, so the windows have to be registered before the first
    // case.
    shell::registerShellWindows(shell::forms());
}

void TestAboutWindows::cleanup()
{
    // Windows go first, then the recording is emptied, so a message raised while a window closes
    // does not count in the next case.
    discardAllWindows();
    m_ui.reset();
}

AboutWindow *TestAboutWindows::openAbout()
{
    // Null when nothing is shown under that name or the form is of another class, which is why
    // each case verifies the pointer before using it.
    return qobject_cast<AboutWindow *>(shell::forms().show(QStringLiteral("frmAbout")));
}

void TestAboutWindows::expectUnavailable()
{
    // The count is compared first, because first() needs an entry. A failed check leaves only this
    // helper, and the calling test goes on to its next line.
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastText(), QStringLiteral("此时系统信息不可用"));
    QCOMPARE(m_ui.messages.first().icon, shell::MsgIcon::None);
}

void TestAboutWindows::expectNothingStarted()
{
    // A started program writes its mark at once; the box is shown only after
    // the start was refused, so by now nothing can still be on its way.
    QVERIFY(!QFile::exists(startedMark(QStringLiteral("msinfo/sysinfo.exe"))));
    QVERIFY(!QFile::exists(startedMark(QStringLiteral("tools/MSINFO32.EXE"))));
}

void TestAboutWindows::pathValueStartsTheProgram()
{
    AboutWindow *about = openAbout();
    QVERIFY(about);
    QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);
    // The tool runs as a process of its own, so its mark appears some time after the click. The
    // check is repeated for up to 20 seconds and ends as soon as the file is there.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(startedMark(QStringLiteral("msinfo/sysinfo.exe"))), 20000);
    QVERIFY(m_ui.messages.isEmpty());
    // Once PATH has named a program that starts, the fallback folder must not be tried as well.
    QVERIFY(!QFile::exists(startedMark(QStringLiteral("tools/MSINFO32.EXE"))));
}

void TestAboutWindows::fallbackFolderWithTheProgram()
{
    AboutWindow *about = openAbout();
    QVERIFY(about);
    about->StartSysInfo();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(startedMark(QStringLiteral("tools/MSINFO32.EXE"))), 20000);
    QVERIFY(m_ui.messages.isEmpty());
}

void TestAboutWindows::fallbackFolderWithoutTheProgram()
{
    AboutWindow *about = openAbout();
    QVERIFY(about);
    QString folder;
    // Reads the fallback value first and checks that its folder exists. The refusal below is then
    // caused by the tool missing from the folder, not by a missing value or folder.
    QVERIFY(about->GetKeyValue(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                               QStringLiteral("MSINFO"), folder));
    QVERIFY2(QDir(folder).exists(), qPrintable(folder));
    about->StartSysInfo();
    expectUnavailable();
    expectNothingStarted();
}

void TestAboutWindows::valueOver1024BytesIsUnreadable()
{
    AboutWindow *about = openAbout();
    QVERIFY(about);
    // The marker text shows what a failed read does to the caller's string: it is emptied, not
    // left alone.
    QString path = QStringLiteral("kept?");
    QVERIFY(!about->GetKeyValue(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                QStringLiteral("PATH"), path));
    QVERIFY(path.isEmpty());
    // Unreadable counts as not there: the fallback folder's tool starts.
    about->StartSysInfo();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(startedMark(QStringLiteral("tools/MSINFO32.EXE"))), 20000);
    QVERIFY(m_ui.messages.isEmpty());
    QVERIFY(!QFile::exists(startedMark(QStringLiteral("msinfo/sysinfo.exe"))));
}

void TestAboutWindows::nonTextValueStartsNothing()
{
    AboutWindow *about = openAbout();
    QVERIFY(about);
    // The value is there, so the fallback folder (which holds the tool) is
    // not asked; a binary value names no program.
    about->StartSysInfo();
    expectUnavailable();
    expectNothingStarted();
}

void TestAboutWindows::nothingFoundSaysSo()
{
    AboutWindow *about = openAbout();
    QVERIFY(about);
    QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);
    expectUnavailable();
    expectNothingStarted();
    // A failed start must leave the About box open.
    QVERIFY(about->isVisible());
}

void TestAboutWindows::valuesAsTheRegistryHoldsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("value");

    QTest::newRow("text") << "Text" << true << "C:\\Program Files\\工具\\a.exe";
    // This row and the next sit on both sides of the limit: 1023 characters and a closing NUL make
    // 1024, one character more makes 1025.
    QTest::newRow("1023 characters fit") << "Fits" << true << QString(1023, QLatin1Char('x'));
    QTest::newRow("1024 characters do not") << "TooLong" << false << QString();
    QTest::newRow("number") << "Number" << true << "-2";
    // The call reports success yet leaves the text untouched, so a true result alone does not mean
    // that a text was delivered.
    QTest::newRow("binary keeps the caller's text") << "Binary" << true << "kept?";
    QTest::newRow("no such value") << "Missing" << false << QString();
}

void TestAboutWindows::valuesAsTheRegistryHoldsThem()
{
    QFETCH(QString, name);
    QFETCH(bool, readable);
    QFETCH(QString, value);
    AboutWindow *about = openAbout();
    QVERIFY(about);
    // Starting from a marker keeps three outcomes apart: the text is replaced, left as it was
    // (binary), or emptied (missing or too long).
    QString read = QStringLiteral("kept?");
    QCOMPARE(about->GetKeyValue(RegistryRoot::CurrentUser, kTestKey, name, read), readable);
    QCOMPARE(read, value);
}

void TestAboutWindows::mailLinkGoesToTheUrlHandler()
{
    AboutWindow *about = openAbout();
    QVERIFY(about);
    about->onLabel1Clicked();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(startedMark(QStringLiteral("mail/mailer.exe"))), 20000);
    QVERIFY(m_ui.messages.isEmpty());
    // The mark only proves that the handler ran. The command line it holds shows that the link was
    // handed over too.
    QVERIFY2(startedCommandLine(QStringLiteral("mail/mailer.exe")).contains(QStringLiteral("mailto:")),
             qPrintable(startedCommandLine(QStringLiteral("mail/mailer.exe"))));
}

void TestAboutWindows::mailLinkWithoutHandlerSaysSo()
{
    AboutWindow *about = openAbout();
    QVERIFY(about);
    about->onLabel1Clicked();
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastText(), AboutWindow::mailFailedMessage());
    // A failed mail link warns with an icon, unlike the system information message, which has
    // none.
    QCOMPARE(m_ui.messages.first().icon, shell::MsgIcon::Warning);
}

TARNWELL_TEST_MAIN(TestAboutWindows)
#include "tst_about_windows.moc"
