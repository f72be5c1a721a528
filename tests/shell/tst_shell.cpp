#include "RecordingUi.h"
#include "TempDatabase.h"
#include "HostileText.h"
#include "TestMain.h"

#include "data/AppFolder.h"
#include "shell/Form.h"
#include "shell/Forms.h"
#include "shell/MainMenuWindow.h"
#include "shell/ShellWindows.h"
#include "shell/SplashWindow.h"
#include "shell/Twips.h"
#include "shell/UiServices.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

// Stands in for the task windows: counts how often each is loaded and unloaded.
class ProbeForm : public shell::Form
{
public:
    explicit ProbeForm(const QString &name)
        : Form(name)
    {
        setClientSizeTw(7170, 5310);
    }
    static inline QHash<QString, int> loads;
    static inline QHash<QString, int> unloads;

protected:
    void onFormLoad() override { ++loads[formName()]; }
    void onFormUnload(bool &) override { ++unloads[formName()]; }
};

const QStringList kTaskWindows = {"Form1", "Form2", "Form3", "Form4", "Form5", "Form6", "frmAbout"};

} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private:
    RecordingUi m_ui;
    std::unique_ptr<TempDatabase> m_db;

    shell::MainMenuWindow *openMenu()
    {
        return qobject_cast<shell::MainMenuWindow *>(shell::forms().show(QStringLiteral("fmStart")));
    }

    void choose(shell::MainMenuWindow *menu, const QString &text)
    {
        menu->Combo1->clearEditText();
        typeText(menu->Combo1->lineEdit(), text);
        QCOMPARE(menu->Combo1->currentText(), text);
        QTest::mouseClick(menu->Command1, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        shell::registerShellWindows(shell::forms());
        for (const QString &name : kTaskWindows)
            shell::forms().registerForm(name, [name] { return new ProbeForm(name); });
    }

    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        m_ui.reset();
        ProbeForm::loads.clear();
        ProbeForm::unloads.clear();
    }

    void cleanup()
    {
        discardAllWindows();
        m_db.reset();
    }

    void menuOpensTheWindowOfTheMatchingEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("window");
        const QStringList entries = shell::MainMenuWindow::operations();
        for (int i = 0; i < entries.size(); ++i)
            QTest::addRow("entry %d", i) << entries.at(i) << shell::MainMenuWindow::operationWindows().at(i);
        QTest::newRow("blanks around") << QStringLiteral("   排课管理  ") << QStringLiteral("Form2");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks only") << QStringLiteral("   ") << QString();
        QTest::newRow("near miss") << QStringLiteral("排课管") << QString();
        QTest::newRow("blank inside") << QStringLiteral("排课 管理") << QString();
        QTest::newRow("longer") << QStringLiteral("排课管理表") << QString();
    }

    void menuOpensTheWindowOfTheMatchingEntry()
    {
        QFETCH(QString, typed);
        QFETCH(QString, window);
        shell::MainMenuWindow *menu = openMenu();
        QVERIFY(menu);
        QCOMPARE(menu->Combo1->count(), 6);
        QCOMPARE(menu->Combo1->currentText(), QString());
        choose(menu, typed);

        if (window.isEmpty()) {
            QCOMPARE(m_ui.messages.size(), 1);
            QCOMPARE(m_ui.messages.first().text, QStringLiteral("请选择一正确的操作项"));
            QCOMPARE(m_ui.messages.first().title, QStringLiteral("操作"));
            QCOMPARE(m_ui.messages.first().icon, shell::MsgIcon::Information);
            QCOMPARE(m_ui.messages.first().buttons, shell::MsgButtons::Ok);
            QCOMPARE(shell::forms().loadedNames(), QStringList{"fmStart"});
        } else {
            QVERIFY(m_ui.messages.isEmpty());
            QVERIFY(shell::forms().instance(window));
            QVERIFY(shell::forms().instance(window)->isVisible());
            QCOMPARE(ProbeForm::loads.value(window), 1);
            QCOMPARE(shell::forms().loadedNames().size(), 2);
        }
    }

    void hostileTextInTheMenuOpensNothing_data() { addHostileTexts(); }

    void hostileTextInTheMenuOpensNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, paste);
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values ('张三', '30', null)")));
        const QStringList tables{"teacher", "subject", "trclass", "classarray", "tempCT", "tempTT"};
        const QList<QVariantList> before = allRows(*m_db, tables);
        const QVariant schema = m_db->scalar(QStringLiteral("select count(*) from sqlite_master"));

        shell::MainMenuWindow *menu = openMenu();
        QVERIFY(menu);
        enterText(menu->Combo1->lineEdit(), text, paste);
        QCOMPARE(menu->Combo1->currentText(), text);
        QTest::mouseClick(menu->Command1, Qt::LeftButton);

        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages.first().text, QStringLiteral("请选择一正确的操作项"));
        QCOMPARE(m_ui.messages.first().title, QStringLiteral("操作"));
        QCOMPARE(m_ui.messages.first().icon, shell::MsgIcon::Information);
        QCOMPARE(shell::forms().loadedNames(), QStringList{"fmStart"});
        QVERIFY(ProbeForm::loads.isEmpty());
        // The list keeps its six entries and the text stays as entered.
        QCOMPARE(menu->Combo1->count(), 6);
        QCOMPARE(menu->Combo1->currentText(), text);
        QCOMPARE(allRows(*m_db, tables), before);
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from sqlite_master")), schema);
    }

    void enterInTheListActsAsOk()
    {
        shell::MainMenuWindow *menu = openMenu();
        menu->Combo1->setFocus();
        typeText(menu->Combo1->lineEdit(), QStringLiteral("本学期课程设置"));
        QTest::keyClick(menu->Combo1->lineEdit(), Qt::Key_Return);
        QVERIFY(shell::forms().instance(QStringLiteral("Form4")));
        // The typed text is not added to the list.
        QCOMPARE(menu->Combo1->count(), 6);
    }

    void pickedEntryOpensItsWindow()
    {
        shell::MainMenuWindow *menu = openMenu();
        menu->Combo1->setCurrentIndex(5);
        QTest::mouseClick(menu->Command1, Qt::LeftButton);
        QVERIFY(shell::forms().instance(QStringLiteral("Form6")));
    }

    void openWindowIsBroughtToFrontNotLoadedAgain()
    {
        shell::MainMenuWindow *menu = openMenu();
        choose(menu, QStringLiteral("教职员带课查询"));
        shell::Form *first = shell::forms().instance(QStringLiteral("Form3"));
        QVERIFY(first);
        choose(menu, QStringLiteral("教职员带课查询"));
        QCOMPARE(shell::forms().instance(QStringLiteral("Form3")), first);
        QCOMPARE(ProbeForm::loads.value(QStringLiteral("Form3")), 1);

        // Closed, it is loaded anew the next time.
        QVERIFY(first->close());
        QCOMPARE(ProbeForm::unloads.value(QStringLiteral("Form3")), 1);
        QVERIFY(!shell::forms().instance(QStringLiteral("Form3")));
        choose(menu, QStringLiteral("教职员带课查询"));
        QCOMPARE(ProbeForm::loads.value(QStringLiteral("Form3")), 2);

        // The About box button goes through the same registry.
        QTest::mouseClick(menu->Command2, Qt::LeftButton);
        QTest::mouseClick(menu->Command2, Qt::LeftButton);
        QCOMPARE(ProbeForm::loads.value(QStringLiteral("frmAbout")), 1);
    }

    void busyPointerShowsForOneTick()
    {
        shell::MainMenuWindow *menu = openMenu();
        choose(menu, QStringLiteral("nothing"));
        // The box does not stop the pointer's timer.
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(menu->cursor().shape(), Qt::WaitCursor);
        QVERIFY(menu->Timer1->isActive());
        QCOMPARE(menu->Timer1->interval(), 1000);
        menu->onTimer1Tick();
        QVERIFY(!menu->Timer1->isActive());
        QCOMPARE(menu->cursor().shape(), Qt::ArrowCursor);
    }

    void exitQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no keeps everything") << shell::vbNo;
        QTest::newRow("yes ends everything") << shell::vbYes;
    }

    void exitQuestion()
    {
        QFETCH(int, answer);
        shell::MainMenuWindow *menu = openMenu();
        choose(menu, QStringLiteral("排课管理"));
        m_ui.messages.clear();
        m_ui.answerNext(answer);
        const bool closed = menu->close();

        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages.first().text, QStringLiteral("你确定要退出本系统"));
        QCOMPARE(m_ui.messages.first().title, QStringLiteral("退出"));
        QCOMPARE(m_ui.messages.first().icon, shell::MsgIcon::Question);
        QCOMPARE(m_ui.messages.first().buttons, shell::MsgButtons::YesNo);
        // The other windows' unload handlers never run either way.
        QCOMPARE(ProbeForm::unloads.value(QStringLiteral("Form2")), 0);
        if (answer == shell::vbNo) {
            QVERIFY(!closed);
            QCOMPARE(m_ui.endCalls, 0);
            QVERIFY(menu->isVisible());
            QCOMPARE(shell::forms().loadedNames(), (QStringList{"Form2", "fmStart"}));
        } else {
            QCOMPARE(m_ui.endCalls, 1);
            QCOMPARE(m_ui.lastExitCode, 0);
            QVERIFY(shell::forms().loadedNames().isEmpty());
        }
    }

    void splashPreparesTheTeacherWindowThenShowsTheMenu()
    {
        auto *splash = qobject_cast<shell::SplashWindow *>(shell::forms().show(QStringLiteral("fmloading")));
        QVERIFY(splash);
        QVERIFY(splash->isVisible());
        QCOMPARE(splash->cursor().shape(), Qt::WaitCursor);
        QVERIFY(splash->Timer1->isActive());
        QCOMPARE(splash->Timer1->interval(), 1000);
        QCOMPARE(splash->Label1->text(), QStringLiteral("数据初始化中,请等待..."));

        shell::Form *teachers = shell::forms().instance(QStringLiteral("Form1"));
        QVERIFY(teachers);
        QVERIFY(!teachers->isVisible());
        QCOMPARE(ProbeForm::loads.value(QStringLiteral("Form1")), 1);
        QCOMPARE(splash->ImgBg->size(), teachers->frameGeometry().size());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const int expectedLeft = (shell::pixelsToTwipsX(screen.width()) - teachers->widthTw()) / 2;
        QVERIFY(qAbs(teachers->leftTw() - expectedLeft) <= 15);

        splash->onTimer1Tick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shell::forms().instance(QStringLiteral("fmloading")));
        QVERIFY(shell::forms().instance(QStringLiteral("fmStart")));
        QVERIFY(shell::forms().instance(QStringLiteral("fmStart"))->isVisible());
        QCOMPARE(m_ui.beeps, 1);
        // The teacher window stays loaded and hidden; showing it runs no load again.
        QVERIFY(!teachers->isVisible());
        shell::forms().show(QStringLiteral("Form1"));
        QCOMPARE(ProbeForm::loads.value(QStringLiteral("Form1")), 1);
    }

    void splashPicture_data()
    {
        QTest::addColumn<bool>("withPicture");
        QTest::newRow("picture") << true;
        QTest::newRow("no picture: plain grey") << false;
    }

    void splashPicture()
    {
        QFETCH(bool, withPicture);
        if (withPicture) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(QColor(10, 100, 200));
            QVERIFY(picture.save(QDir(m_db->folder()).filePath(QStringLiteral("back.jpg")), "JPG"));
        }
        auto *splash = qobject_cast<shell::SplashWindow *>(shell::forms().show(QStringLiteral("fmloading")));
        QVERIFY(splash);
        QCOMPARE(splash->ImgBg->pixmap().isNull(), !withPicture);
        QVERIFY(splash->Timer1->isActive());
        QVERIFY(m_ui.messages.isEmpty());
    }

    void startUpWithABadDatabaseSaysWhichFileAndEnds()
    {
        m_db = std::make_unique<TempDatabase>(false);
        QVERIFY(!shell::forms().show(QStringLiteral("fmloading")));
        QCOMPARE(m_ui.messages.size(), 1);
        const shell::MessageRequest &box = m_ui.messages.first();
        QCOMPARE(box.icon, shell::MsgIcon::Warning);
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(m_db->filePath())), qPrintable(box.text));
        QVERIFY(box.text.contains(QStringLiteral("tarnwell-createdb")));
        QCOMPARE(m_ui.endCalls, 1);
        QCOMPARE(m_ui.lastExitCode, 1);
        QVERIFY(shell::forms().loadedNames().isEmpty());
        QCOMPARE(ProbeForm::loads.value(QStringLiteral("Form1")), 0);
        QVERIFY(!QFile::exists(m_db->filePath()));
    }

    void messageBoxWithoutTitleCarriesTheApplicationTitle()
    {
        shell::MsgBox(nullptr, QStringLiteral("Error Unknown"));
        QCOMPARE(m_ui.messages.last().title, QStringLiteral("工程1"));
        QCOMPARE(m_ui.messages.last().icon, shell::MsgIcon::None);
        m_ui.answerNext(shell::vbYes);
        QCOMPARE(shell::MsgBox(nullptr, QStringLiteral("?"), shell::MsgButtons::YesNo, shell::MsgIcon::Question),
                 shell::vbYes);
        QCOMPARE(shell::MsgBox(nullptr, QStringLiteral("?"), shell::MsgButtons::YesNo, shell::MsgIcon::Question),
                 shell::vbNo);
    }

    void frameBringsBackEachChildsOwnState()
    {
        QGroupBox frame;
        auto *own = new QPushButton(&frame);
        auto *off = new QPushButton(&frame);
        off->setEnabled(false);
        frame.setEnabled(false);
        QVERIFY(!own->isEnabled());
        QVERIFY(!off->isEnabled());
        frame.setEnabled(true);
        QVERIFY(own->isEnabled());
        QVERIFY(!off->isEnabled());
        // A child changed while its frame is disabled keeps that change.
        frame.setEnabled(false);
        off->setEnabled(true);
        QVERIFY(!off->isEnabled());
        frame.setEnabled(true);
        QVERIFY(off->isEnabled());
    }

    void comboReportsTypedAndPickedText()
    {
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems({"语文", "数学"});
        combo.setCurrentIndex(-1);
        QSignalSpy changes(&combo, &QComboBox::editTextChanged);
        QTest::keyClicks(combo.lineEdit(), QStringLiteral("x"));
        QCOMPARE(changes.size(), 1);
        QTest::keyClick(&combo, Qt::Key_Down); // picks the next entry
        QVERIFY(changes.size() >= 2);
        QCOMPARE(changes.last().first().toString(), combo.currentText());
        QVERIFY(combo.currentText() == QStringLiteral("语文") || combo.currentText() == QStringLiteral("数学"));
    }

    void twipsFollowTheLogicalResolution()
    {
        const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
        QCOMPARE(shell::twipsToPixelsX(1440), qRound(dpi));
        QCOMPARE(shell::pixelsToTwipsX(shell::twipsToPixelsX(4770)) / 15, 4770 / 15);
        shell::MainMenuWindow *menu = openMenu();
        QCOMPARE(menu->size(), QSize(shell::twipsToPixelsX(4770), shell::twipsToPixelsY(2580)));
        QCOMPARE(menu->windowTitle(), QStringLiteral("Tarnwell"));
        QCOMPARE(shell::vbColor(0x00FF8080), QColor(0x80, 0x80, 0xFF));
    }
};

TARNWELL_TEST_MAIN(TestShell)
#include "tst_shell.moc"
