#include "RecordingUi.h"
#include "TempDatabase.h"
#include "HostileText.h"
#include "TestMain.h"

#include "shell/Forms.h"
#include "shell/MainMenuWindow.h"
#include "shell/ShellWindows.h"
#include "shell/Twips.h"
#include "subjects/SubjectListWindow.h"
#include "subjects/SubjectWindows.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using subjects::SubjectListWindow;

namespace {

QStringList padToTen(QStringList texts)
{
    while (texts.size() < SubjectListWindow::kBoxCount)
        texts << QString();
    return texts;
}

QStringList boxTexts(const SubjectListWindow *w)
{
    QStringList texts;
    for (const QLineEdit *box : w->Txt)
        texts << box->text();
    return texts;
}

// Types as a user would: plain keys for Latin letters, an input method's
// commit for Chinese characters. The input method writes into the widget
// that has the focus, which a disabled box never gets.
void typeInto(QWidget *box, const QString &text)
{
    box->setFocus(Qt::MouseFocusReason);
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(box, ch.toLatin1());
        } else {
            QWidget *target = QApplication::focusWidget();
            if (!target)
                continue;
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QCoreApplication::sendEvent(target, &commit);
        }
    }
}

// Replaces a box's text: select all, delete, type.
void retype(QLineEdit *box, const QString &text)
{
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    typeInto(box, text);
}

} // namespace

class TestSubjects : public QObject
{
    Q_OBJECT

private:
    RecordingUi m_ui;
    std::unique_ptr<TempDatabase> m_db;

    void fixture(bool createFile = true) { m_db = std::make_unique<TempDatabase>(createFile); }

    void storeSubjects(const QVariantList &names)
    {
        for (const QVariant &name : names)
            QVERIFY(m_db->exec(QStringLiteral("insert into subject (csjname) values (?)"), {name}));
    }

    QStringList storedSubjects()
    {
        QStringList names;
        for (const QVariantList &row : m_db->rows(QStringLiteral("select csjname from subject order by rowid")))
            names << row.at(0).toString();
        return names;
    }

    SubjectListWindow *openWindow()
    {
        auto *w = qobject_cast<SubjectListWindow *>(shell::forms().show(QStringLiteral("Form4")));
        // Typing goes to the active window's focused box.
        if (w && !QTest::qWaitForWindowActive(w))
            qWarning("Form4 did not become the active window");
        return w;
    }

    SubjectListWindow *reopenWindow()
    {
        shell::forms().unload(QStringLiteral("Form4"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return openWindow();
    }

    static void verifyBrowseMode(const SubjectListWindow *w)
    {
        QVERIFY(!w->Frame1->isEnabled());
        QVERIFY(w->cn[0]->isEnabled());
        QVERIFY(!w->cn[1]->isEnabled());
        QVERIFY(!w->cn[2]->isEnabled());
    }

    static void verifyEditingMode(const SubjectListWindow *w)
    {
        QVERIFY(w->Frame1->isEnabled());
        QVERIFY(!w->cn[0]->isEnabled());
        QVERIFY(w->cn[1]->isEnabled());
        QVERIFY(w->cn[2]->isEnabled());
    }

private slots:
    void initTestCase()
    {
        shell::registerShellWindows(shell::forms());
        subjects::registerSubjectWindows(shell::forms());
    }

    void cleanup()
    {
        discardAllWindows();
        m_ui.reset();
        m_db.reset();
    }

    void layout()
    {
        fixture();
        SubjectListWindow *w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("Form4"));
        QCOMPARE(w->windowTitle(), QStringLiteral("课程设置"));
        QVERIFY(w->hasFixedSingleBorder());
        QCOMPARE(w->size(), shell::twipsRect(0, 0, 5310, 3120).size());

        QCOMPARE(w->Frame1->title(), QStringLiteral("请在下面填写相关课程  (最多10门)"));
        QCOMPARE(w->Frame1->geometry(), shell::twipsRect(120, 120, 3255, 2895));
        QCOMPARE(w->Frame2->geometry(), shell::twipsRect(3600, 120, 1575, 2895));
        QVERIFY(!qobject_cast<QGroupBox *>(w->Frame2));

        const int tops[] = {240, 720, 1200, 1680, 2160};
        for (int k = 0; k < 10; ++k) {
            QLineEdit *box = w->findChild<QLineEdit *>(QStringLiteral("Txt(%1)").arg(k));
            QCOMPARE(box, w->Txt[k]);
            QCOMPARE(box->parentWidget(), w->Frame1);
            QCOMPARE(box->geometry(), shell::twipsRect(k < 5 ? 240 : 1800, tops[k % 5], 1095, 375));
        }

        const QString captions[] = {QStringLiteral("修改"), QStringLiteral("保存"), QStringLiteral("取消")};
        const int buttonTops[] = {360, 1200, 2040};
        for (int i = 0; i < 3; ++i) {
            QPushButton *button = w->findChild<QPushButton *>(QStringLiteral("cn(%1)").arg(i));
            QCOMPARE(button, w->cn[i]);
            QCOMPARE(button->parentWidget(), w->Frame2);
            QCOMPARE(button->text(), captions[i]);
            QCOMPARE(button->geometry(), shell::twipsRect(240, buttonTops[i], 1095, 495));
        }
    }

    void loadFillsBoxesInTableOrder_data()
    {
        QTest::addColumn<QVariantList>("stored");
        QTest::addColumn<QStringList>("boxes");

        QTest::newRow("empty table") << QVariantList() << padToTen({});
        QTest::newRow("three rows") << QVariantList{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")}
                                    << padToTen({QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")});
        QVariantList twelve;
        QStringList firstTen;
        for (int i = 1; i <= 12; ++i) {
            twelve << QStringLiteral("课%1").arg(i);
            if (i <= 10)
                firstTen << QStringLiteral("课%1").arg(i);
        }
        QTest::newRow("twelve rows show the first ten") << twelve << firstTen;
        QTest::newRow("null name shows as empty")
            << QVariantList{QStringLiteral("语文"), QVariant(), QStringLiteral("物理")}
            << padToTen({QStringLiteral("语文"), QString(), QStringLiteral("物理")});
    }

    void loadFillsBoxesInTableOrder()
    {
        QFETCH(QVariantList, stored);
        QFETCH(QStringList, boxes);
        fixture();
        storeSubjects(stored);

        SubjectListWindow *w = openWindow();
        QVERIFY(w);
        QCOMPARE(boxTexts(w), boxes);
        for (int k = 0; k < 10; ++k)
            QCOMPARE(w->rememberedText(k), boxes.at(k));
        verifyBrowseMode(w);
        QVERIFY(m_ui.messages.isEmpty());
    }

    void saveWritesTrimmedNonBlankBoxesInOrder_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("boxes 0, 2 and 7")
            << padToTen({QStringLiteral("语文"), {}, QStringLiteral("数学"), {}, {}, {}, {}, QStringLiteral("英语")})
            << QStringList{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};
        QTest::newRow("blanks and surrounding spaces")
            << padToTen({QStringLiteral("   "), QStringLiteral("  物理 "), {}, QStringLiteral(" 化 学")})
            << QStringList{QStringLiteral("物理"), QStringLiteral("化 学")};
        QTest::newRow("duplicates kept")
            << padToTen({QStringLiteral("数学"), QStringLiteral("数学"), {}, {}, {}, QStringLiteral("数学")})
            << QStringList{QStringLiteral("数学"), QStringLiteral("数学"), QStringLiteral("数学")};
        QTest::newRow("all blank") << padToTen({QStringLiteral(" "), {}, QStringLiteral("  ")}) << QStringList();
        QTest::newRow("apostrophe") << padToTen({QStringLiteral("Rock'n'Roll"), QStringLiteral("O'Brien's")})
                                    << QStringList{QStringLiteral("Rock'n'Roll"), QStringLiteral("O'Brien's")};
        QStringList ten;
        for (int i = 0; i < 10; ++i)
            ten << QStringLiteral("第%1课").arg(i);
        QTest::newRow("all ten") << ten << ten;
    }

    void saveWritesTrimmedNonBlankBoxesInOrder()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, expected);
        fixture();
        storeSubjects({QStringLiteral("旧课甲"), QStringLiteral("旧课乙")});

        SubjectListWindow *w = openWindow();
        QVERIFY(w);
        QTest::mouseClick(w->cn[0], Qt::LeftButton);
        verifyEditingMode(w);
        for (int k = 0; k < 10; ++k)
            retype(w->Txt[k], typed.at(k));
        QCOMPARE(boxTexts(w), typed);
        QTest::mouseClick(w->cn[1], Qt::LeftButton);

        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(storedSubjects(), expected);
        QCOMPARE(boxTexts(w), typed);             // as typed, spaces and all
        QCOMPARE(w->rememberedText(0), QStringLiteral("旧课甲"));
        QCOMPARE(w->subjectRows().RecordCount(), int(expected.size()));
        verifyBrowseMode(w);

        w = reopenWindow();
        QVERIFY(w);
        QCOMPARE(boxTexts(w), padToTen(expected));
    }

    void saveOfTwelveRowsKeepsOnlyTheTenShown()
    {
        fixture();
        QVariantList twelve;
        QStringList firstTen;
        for (int i = 1; i <= 12; ++i) {
            twelve << QStringLiteral("课%1").arg(i);
            if (i <= 10)
                firstTen << QStringLiteral("课%1").arg(i);
        }
        storeSubjects(twelve);

        SubjectListWindow *w = openWindow();
        QVERIFY(w);
        QCOMPARE(boxTexts(w), firstTen);
        w->cn[0]->click();
        w->cn[1]->click();
        QCOMPARE(storedSubjects(), firstTen);
        QVERIFY(m_ui.messages.isEmpty());
    }

    void cancelRestoresListAsLoaded()
    {
        fixture();
        storeSubjects({QStringLiteral("语文"), QStringLiteral("数学")});
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values (?, ?, ?)"),
                           {QStringLiteral("3.2"), QStringLiteral("语文"), QStringLiteral("张三")}));
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                           {QStringLiteral("3.2"), 1, 1, QStringLiteral("语文")}));
        const QStringList loaded = padToTen({QStringLiteral("语文"), QStringLiteral("数学")});

        SubjectListWindow *w = openWindow();
        QVERIFY(w);
        // Browsing: the boxes take no typing.
        typeInto(w->Txt[2], QStringLiteral("体育"));
        typeInto(w->Txt[3], QStringLiteral("PE"));
        QCOMPARE(boxTexts(w), loaded);

        // Edits given up without a save write nothing.
        QTest::mouseClick(w->cn[0], Qt::LeftButton);
        retype(w->Txt[0], QStringLiteral("音乐"));
        QTest::mouseClick(w->cn[2], Qt::LeftButton);
        QCOMPARE(boxTexts(w), loaded);
        verifyBrowseMode(w);
        QCOMPARE(storedSubjects(), (QStringList{QStringLiteral("语文"), QStringLiteral("数学")}));

        // After a save, Cancel still goes back to the list as loaded.
        QTest::mouseClick(w->cn[0], Qt::LeftButton);
        retype(w->Txt[0], QStringLiteral("英语"));
        QTest::mouseClick(w->cn[1], Qt::LeftButton);
        QTest::mouseClick(w->cn[0], Qt::LeftButton);
        QTest::mouseClick(w->cn[2], Qt::LeftButton);
        QCOMPARE(boxTexts(w), loaded);
        verifyBrowseMode(w);
        QCOMPARE(storedSubjects(), (QStringList{QStringLiteral("英语"), QStringLiteral("数学")}));

        // The lessons keep the name they were written with.
        QCOMPARE(m_db->scalar(QStringLiteral("select csubject from trclass")).toString(), QStringLiteral("语文"));
        QCOMPARE(m_db->scalar(QStringLiteral("select csjname from classarray")).toString(), QStringLiteral("语文"));

        w = reopenWindow();
        QCOMPARE(boxTexts(w), padToTen({QStringLiteral("英语"), QStringLiteral("数学")}));
        QVERIFY(m_ui.messages.isEmpty());
    }

    void closingWhileEditingWritesNothing()
    {
        fixture();
        storeSubjects({QStringLiteral("语文")});
        SubjectListWindow *w = openWindow();
        QVERIFY(w);
        w->cn[0]->click();
        retype(w->Txt[0], QStringLiteral("英语"));
        retype(w->Txt[1], QStringLiteral("数学"));
        w->close();
        QCOMPARE(shell::forms().instance(QStringLiteral("Form4")), nullptr);
        QCOMPARE(storedSubjects(), QStringList{QStringLiteral("语文")});

        w = openWindow();
        QCOMPARE(boxTexts(w), padToTen({QStringLiteral("语文")}));
        verifyBrowseMode(w);
    }

    void focusFollowsTheMode()
    {
        fixture();
        storeSubjects({QStringLiteral("语文")});
        SubjectListWindow *w = openWindow();
        QVERIFY(w);
        QTest::keyClick(w->cn[0], Qt::Key_Space);
        verifyEditingMode(w);
        QCOMPARE(QApplication::focusWidget(), w->Txt[0]);
        typeText(QApplication::focusWidget(), QStringLiteral("文"));
        QCOMPARE(w->Txt[0]->text(), QStringLiteral("语文文"));
        w->cn[1]->setFocus();
        QTest::keyClick(w->cn[1], Qt::Key_Space);
        verifyBrowseMode(w);
        QCOMPARE(storedSubjects(), QStringList{QStringLiteral("语文文")});
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused, w->cn[0]);
        QTest::keyClick(focused, Qt::Key_Space);
        verifyEditingMode(w);
        QCOMPARE(QApplication::focusWidget(), w->Txt[0]);
    }

    void longNamesAreShownAndStoredWhole()
    {
        fixture();
        const QString longName(40000, QChar(0x8BFE));
        storeSubjects({longName, QStringLiteral("数学")});
        SubjectListWindow *w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->Txt[0]->text(), longName);
        w->cn[0]->click();
        retype(w->Txt[1], QStringLiteral("英语"));
        w->cn[1]->click();
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(storedSubjects(), (QStringList{longName, QStringLiteral("英语")}));
    }

    void failingSaveKeepsOldList_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("whatFailed");

        const QString badInsert = QStringLiteral(
            "CREATE TRIGGER boom BEFORE INSERT ON subject WHEN NEW.csjname = '坏课' "
            "BEGIN SELECT RAISE(ABORT, 'forced'); END");
        QTest::newRow("first insert fails")
            << badInsert << padToTen({QStringLiteral("坏课"), QStringLiteral("数学")})
            << QStringLiteral("第 1 个框中的课程“坏课”");
        QTest::newRow("insert fails after two were written")
            << badInsert << padToTen({QStringLiteral("语文"), QStringLiteral("数学"), {}, QStringLiteral(" 坏课 ")})
            << QStringLiteral("第 4 个框中的课程“坏课”");
        QTest::newRow("delete fails")
            << QStringLiteral("CREATE TRIGGER boom BEFORE DELETE ON subject BEGIN SELECT RAISE(ABORT, 'forced'); END")
            << padToTen({QStringLiteral("历史")}) << QStringLiteral("删除原有的课程列表");
    }

    void failingSaveKeepsOldList()
    {
        QFETCH(QString, trigger);
        QFETCH(QStringList, typed);
        QFETCH(QString, whatFailed);
        fixture();
        const QStringList old{QStringLiteral("旧课甲"), QStringLiteral("旧课乙"), QStringLiteral("旧课丙")};
        storeSubjects({old.at(0), old.at(1), old.at(2)});
        QVERIFY(m_db->exec(trigger));

        SubjectListWindow *w = openWindow();
        QVERIFY(w);
        w->cn[0]->click();
        for (int k = 0; k < 10; ++k)
            retype(w->Txt[k], typed.at(k));
        w->cn[1]->click();

        QCOMPARE(storedSubjects(), old);
        QCOMPARE(m_ui.messages.size(), 1);
        const shell::MessageRequest &box = m_ui.messages.first();
        QCOMPARE(box.icon, shell::MsgIcon::Warning);
        QCOMPARE(box.buttons, shell::MsgButtons::Ok);
        QCOMPARE(box.title, QStringLiteral("课程设置"));
        QVERIFY2(box.text.contains(whatFailed), qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("forced")), qPrintable(box.text));
        // The office reads what failed and the engine's words; the statement
        // is only in the folded details.
        QVERIFY2(!box.text.contains(QStringLiteral("insert into"), Qt::CaseInsensitive)
                     && !box.text.contains(QStringLiteral("delete "), Qt::CaseInsensitive)
                     && !box.text.contains(QStringLiteral("subject (")),
                 qPrintable(box.text));
        QVERIFY2(box.details.contains(QStringLiteral(" subject"), Qt::CaseInsensitive), qPrintable(box.details));
        // Still editing, with what was typed, and the kept rows match the table.
        verifyEditingMode(w);
        QCOMPARE(boxTexts(w), typed);
        QCOMPARE(w->subjectRows().RecordCount(), int(old.size()));

        // Once the cause is gone, the same window saves exactly the new list.
        QVERIFY(m_db->exec(QStringLiteral("DROP TRIGGER boom")));
        w->cn[1]->click();
        QCOMPARE(m_ui.messages.size(), 1);
        QStringList expected;
        for (const QString &text : typed) {
            if (!text.trimmed().isEmpty())
                expected << text.trimmed();
        }
        QCOMPARE(storedSubjects(), expected);
        QCOMPARE(w->subjectRows().RecordCount(), int(expected.size()));
        verifyBrowseMode(w);
    }

    void unreadableDatabaseWarnsAndStaysUsable_data()
    {
        QTest::addColumn<QByteArray>("fileContent");
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("not a database") << QByteArray("this is not a database file at all, just some words.");
    }

    void unreadableDatabaseWarnsAndStaysUsable()
    {
        QFETCH(QByteArray, fileContent);
        fixture(false);
        if (!fileContent.isEmpty()) {
            QFile file(m_db->filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileContent);
        }

        SubjectListWindow *w = openWindow();
        QVERIFY(w);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages.first().icon, shell::MsgIcon::Warning);
        QVERIFY2(m_ui.messages.first().text.contains(QStringLiteral("dataUse.mdb")), qPrintable(m_ui.lastText()));
        QCOMPARE(boxTexts(w), padToTen({}));
        verifyBrowseMode(w);

        w->cn[0]->click();
        retype(w->Txt[0], QStringLiteral("语文"));
        w->cn[1]->click();
        QCOMPARE(m_ui.messages.size(), 2);
        QCOMPARE(m_ui.messages.last().icon, shell::MsgIcon::Warning);
        QVERIFY(m_ui.lastText().contains(QStringLiteral("没有保存")));
        verifyEditingMode(w);

        w->cn[2]->click();
        QCOMPARE(boxTexts(w), padToTen({}));
        verifyBrowseMode(w);

        // The file is left exactly as it was.
        QFile file(m_db->filePath());
        if (fileContent.isEmpty()) {
            QVERIFY(!file.exists());
        } else {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), fileContent);
        }
    }

    void menuEntryOpensTheWindow()
    {
        fixture();
        storeSubjects({QStringLiteral("语文")});
        auto *menu = qobject_cast<shell::MainMenuWindow *>(shell::forms().show(QStringLiteral("fmStart")));
        QVERIFY(menu);
        menu->Combo1->setCurrentIndex(menu->Combo1->findText(QStringLiteral("本学期课程设置")));
        QTest::mouseClick(menu->Command1, Qt::LeftButton);

        auto *w = shell::forms().instance<SubjectListWindow>(QStringLiteral("Form4"));
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->Txt[0]->text(), QStringLiteral("语文"));
        menu->onTimer1Tick();
    }

    void hostileTextThroughEveryBox_data() { addHostileTexts(); }

    void hostileTextThroughEveryBox()
    {
        QFETCH(QString, text);
        QFETCH(bool, paste);
        QFETCH(QString, trimmed);
        fixture();
        storeSubjects({QStringLiteral("旧课甲"), QStringLiteral("旧课乙")});
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values ('张三', '30', null)")));
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values ('1.1', '旧课甲', '张三')")));
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values ('1.1', 1, 1, '旧课甲')")));
        const QStringList others{"teacher", "trclass", "classarray", "tempCT", "tempTT"};
        const QList<QVariantList> before = allRows(*m_db, others);
        const QVariant schema = m_db->scalar(QStringLiteral("select count(*) from sqlite_master"));

        SubjectListWindow *w = openWindow();
        QVERIFY(w);
        QTest::mouseClick(w->cn[0], Qt::LeftButton);
        for (QLineEdit *box : w->Txt)
            enterText(box, text, paste);
        const QStringList typed(SubjectListWindow::kBoxCount, text);
        QCOMPARE(boxTexts(w), typed);
        QTest::mouseClick(w->cn[1], Qt::LeftButton);

        // Each box gives one subject, trimmed; a box of blanks gives none.
        const QStringList expected =
            trimmed.isEmpty() ? QStringList() : QStringList(SubjectListWindow::kBoxCount, trimmed);
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(storedSubjects(), expected);
        QCOMPARE(boxTexts(w), typed);
        verifyBrowseMode(w);

        w = reopenWindow();
        QVERIFY(w);
        QCOMPARE(boxTexts(w), padToTen(expected));
        QCOMPARE(allRows(*m_db, others), before);
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from sqlite_master")), schema);
        QVERIFY(m_ui.messages.isEmpty());
    }
};

TARNWELL_TEST_MAIN(TestSubjects)
#include "tst_subjects.moc"
