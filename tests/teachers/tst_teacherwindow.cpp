#include "RecordingUi.h"
#include "TempDatabase.h"
#include "HostileText.h"
#include "TestMain.h"

#include "data/AppFolder.h"
#include "shell/Forms.h"
#include "teachers/DetailsBox.h"
#include "teachers/TeacherRecordWindow.h"
#include "teachers/TeacherWindows.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWheelEvent>

#include <memory>

#include <cstdio>

using teachers::TeacherRecordWindow;

namespace {

struct Teacher
{
    QVariant name, age, info;
};

const Teacher kZhang{QStringLiteral("张三"), QStringLiteral("30"), QStringLiteral("语文教研组\n班主任")};
const Teacher kLi{QStringLiteral("李四"), QVariant(), QVariant()};
const Teacher kWang{QStringLiteral("王五"), QStringLiteral("45"), QStringLiteral("数学")};

const QString kAsk = QStringLiteral("你确定要删除本记录吗？|删除|Q");
const QString kDbError = QStringLiteral("database Error|error|W");
const QString kNoName = QStringLiteral("姓名不得为空|Error|W");
const QString kUnknown = QStringLiteral("Database Error|Error unknown|W");

QString describe(const shell::MessageRequest &m)
{
    QString icon;
    switch (m.icon) {
    case shell::MsgIcon::Warning:
        icon = QStringLiteral("W");
        break;
    case shell::MsgIcon::Question:
        icon = QStringLiteral("Q");
        break;
    case shell::MsgIcon::Information:
        icon = QStringLiteral("I");
        break;
    case shell::MsgIcon::None:
        break;
    }
    // Only the question asks Yes or No.
    if ((m.buttons == shell::MsgButtons::YesNo) != (m.icon == shell::MsgIcon::Question))
        icon += QStringLiteral("?buttons");
    return m.text + QLatin1Char('|') + m.title + QLatin1Char('|') + icon;
}

// A null column reads as "<null>", so that null and empty text differ.
QString cell(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

bool ownEnabled(const QWidget *w)
{
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

} // namespace

class TestTeacherWindow : public QObject
{
    Q_OBJECT

    RecordingUi m_ui;
    std::unique_ptr<TempDatabase> m_db;

    void seed(const QList<Teacher> &teachers)
    {
        for (const Teacher &t : teachers)
            QVERIFY(m_db->exec(QStringLiteral("insert into teacher values (?, ?, ?)"), {t.name, t.age, t.info}));
    }

    TeacherRecordWindow *open()
    {
        return qobject_cast<TeacherRecordWindow *>(shell::forms().show(QStringLiteral("Form1")));
    }

    TeacherRecordWindow *openWith(const QList<Teacher> &teachers)
    {
        seed(teachers);
        return open();
    }

    QStringList storedNames()
    {
        QStringList names;
        for (const QVariantList &row : m_db->rows(QStringLiteral("select cTrName from teacher order by rowid")))
            names << cell(row.at(0));
        return names;
    }

    QList<QStringList> storedRows()
    {
        QList<QStringList> rows;
        for (const QVariantList &row : m_db->rows(QStringLiteral("select * from teacher order by rowid")))
            rows << QStringList{cell(row.at(0)), cell(row.at(1)), cell(row.at(2))};
        return rows;
    }

    QStringList messages() const
    {
        QStringList out;
        for (const shell::MessageRequest &m : m_ui.messages)
            out << describe(m);
        return out;
    }

    static QStringList boxes(TeacherRecordWindow *w)
    {
        return {w->boxText(0), w->boxText(1), w->boxText(2)};
    }

    static QStringList remembered(TeacherRecordWindow *w)
    {
        const auto &r = w->rememberedTexts();
        return {r[0], r[1], r[2]};
    }

    static QString currentName(TeacherRecordWindow *w)
    {
        const db::Recordset &rows = w->teacherRows();
        return rows.hasCurrentRecord() ? rows.text(0) : QString();
    }

    static void click(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Replaces what a box holds, as a user selecting all and typing would.
    static void retype(QWidget *box, const QString &text)
    {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(box, Qt::Key_Return);
            typeText(box, lines.at(i));
        }
    }

    void act(TeacherRecordWindow *w, const QString &action)
    {
        static const QStringList names = {QStringLiteral("add"), QStringLiteral("delete"), QStringLiteral("modify"),
                                          QStringLiteral("save"), QStringLiteral("cancel")};
        static const QStringList arrows = {QStringLiteral("<<"), QStringLiteral("<"), QStringLiteral(">"),
                                           QStringLiteral(">>")};
        if (action == QLatin1String("yes") || action == QLatin1String("no")) {
            m_ui.answerNext(action == QLatin1String("yes") ? shell::vbYes : shell::vbNo);
            click(w->Command2[1]);
        } else if (arrows.contains(action)) {
            click(w->Command1[arrows.indexOf(action)]);
        } else if (action == QLatin1String("query")) {
            click(w->queryComm);
        } else {
            QVERIFY2(names.contains(action), qPrintable(action));
            click(w->Command2[names.indexOf(action)]);
        }
    }

    void checkMode(TeacherRecordWindow *w, bool editing)
    {
        QCOMPARE(w->isEditing(), editing);
        QCOMPARE(w->Frame1->isEnabled(), !editing);
        QCOMPARE(w->Frame3->isEnabled(), editing);
        QVERIFY(w->Frame2->isEnabled());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w->Command2[i]->isEnabled(), !editing);
        for (int i = 3; i < 5; ++i)
            QCOMPARE(w->Command2[i]->isEnabled(), editing);
        // The lookup works in either mode.
        QVERIFY(w->Text1[3]->isEnabled());
        QVERIFY(w->queryComm->isEnabled());
    }

    static QString arrowStates(TeacherRecordWindow *w)
    {
        QString s;
        for (QPushButton *b : w->Command1)
            s += ownEnabled(b) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }

private slots:
    void initTestCase()
    {
        teachers::registerTeacherWindows(shell::forms());
    }

    void init()
    {
        m_ui.reset();
        m_db = std::make_unique<TempDatabase>();
    }

    void cleanup()
    {
        discardAllWindows();
        m_db.reset();
    }

    void controls()
    {
        TeacherRecordWindow *w = openWith({kZhang});
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("Form1"));
        QCOMPARE(w->windowTitle(), QStringLiteral("教员入库"));
        QVERIFY(w->hasFixedSingleBorder());
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));

        const QList<std::pair<QString, QString>> captions = {
            {"Frame1", "导航"},      {"Frame2", "编辑"},       {"Frame3", "浏览"},
            {"Label1(0)", "教职员姓名："}, {"Label1(1)", "年龄："}, {"Label1(2)", "详细信息："},
            {"Command1(0)", "<<"},   {"Command1(1)", "<"},     {"Command1(2)", ">"},  {"Command1(3)", ">>"},
            {"Command2(0)", "添加"}, {"Command2(1)", "删除"}, {"Command2(2)", "修改"},
            {"Command2(3)", "保存"}, {"Command2(4)", "取消"}, {"queryComm", "查询"},
        };
        for (const auto &[name, caption] : captions) {
            QWidget *control = w->findChild<QWidget *>(name);
            QVERIFY2(control, qPrintable(name));
            if (auto *frame = qobject_cast<QGroupBox *>(control))
                QCOMPARE(frame->title(), caption);
            else if (auto *label = qobject_cast<QLabel *>(control))
                QCOMPARE(label->text(), caption);
            else
                QCOMPARE(qobject_cast<QAbstractButton *>(control)->text(), caption);
        }
        for (int k = 0; k < 3; ++k)
            QCOMPARE(w->findChild<QWidget *>(QStringLiteral("Text1(%1)").arg(k))->parentWidget(), w->Frame3);
        QVERIFY(qobject_cast<QPlainTextEdit *>(w->findChild<QWidget *>(QStringLiteral("Text1(2)"))));
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("Text1(3)"))->parentWidget(), w);
        QCOMPARE(w->queryComm->parentWidget(), w);
        QCOMPARE(w->Command1[0]->parentWidget(), w->Frame1);
        QCOMPARE(w->Command2[4]->parentWidget(), w->Frame2);
        // Nothing of the window lies outside it, and the lookup is drawn
        // above the navigation frame it lies in.
        for (QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QVERIFY2(w->rect().contains(child->geometry()), qPrintable(child->objectName()));
        QCOMPARE(w->childAt(w->queryComm->geometry().center()), w->queryComm);
    }

    void buttonsAndModes_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("remembered");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("stored");

        const QStringList none{QString(), QString(), QString()};
        const QStringList zhang{"张三", "30", "语文教研组\n班主任"};
        const QStringList all{"张三", "李四", "王五"};
        const QStringList zhangLast{"李四", "王五", "张三"};
        const QStringList withoutZhang{"李四", "王五"};

        QTest::newRow("load") << true << QStringList{} << false << zhang << zhang << "张三" << QStringList{} << all;
        QTest::newRow("load empty table") << false << QStringList{} << true << none << none << "" << QStringList{}
                                          << QStringList{};
        QTest::newRow("empty table, cancel") << false << QStringList{"cancel"} << false << none << none << ""
                                             << QStringList{kNoName} << QStringList{};
        QTest::newRow("add") << true << QStringList{"add"} << true << none << none << "" << QStringList{} << all;
        QTest::newRow("add, cancel") << true << QStringList{"add", "cancel"} << false << none << none << "张三"
                                     << QStringList{kNoName} << all;
        QTest::newRow("add, save empty") << true << QStringList{"add", "save"} << false << none << none << "张三"
                                         << QStringList{kNoName} << all;
        // The boxes show nobody: Modify finds no teacher to change.
        QTest::newRow("add, cancel, modify") << true << QStringList{"add", "cancel", "modify"} << true << none
                                             << none << "张三" << QStringList{kNoName, kDbError} << all;
        QTest::newRow("modify") << true << QStringList{"modify"} << true << zhang << zhang << "张三"
                                << QStringList{} << all;
        QTest::newRow("modify, cancel") << true << QStringList{"modify", "cancel"} << false << zhang << zhang << "张三"
                                        << QStringList{} << zhangLast;
        QTest::newRow("modify, save") << true << QStringList{"modify", "save"} << false << zhang << zhang << "张三"
                                      << QStringList{} << zhangLast;
        QTest::newRow("delete, yes") << true << QStringList{"yes"} << false << none << none << ""
                                     << QStringList{kAsk} << withoutZhang;
        QTest::newRow("delete, no") << true << QStringList{"no"} << false << zhang << zhang << "张三"
                                    << QStringList{kAsk} << all;
        QTest::newRow("delete twice") << true << QStringList{"yes", "yes"} << false << none << none << ""
                                      << QStringList{kAsk, kAsk, kDbError} << withoutZhang;
        QTest::newRow("delete, modify") << true << QStringList{"yes", "modify"} << true << none << none << ""
                                        << QStringList{kAsk, kDbError} << withoutZhang;
        QTest::newRow("delete, next, modify, cancel")
            << true << QStringList{"yes", ">", "modify", "cancel"} << false << QStringList{"李四", "", ""}
            << QStringList{"李四", "", ""} << "李四" << QStringList{kAsk} << QStringList{"王五", "李四"};
    }

    void buttonsAndModes()
    {
        QFETCH(bool, seeded);
        QFETCH(QStringList, actions);
        if (seeded)
            seed({kZhang, kLi, kWang});
        TeacherRecordWindow *w = open();
        QVERIFY(w);
        for (const QString &action : std::as_const(actions))
            act(w, action);

        QFETCH(bool, editing);
        checkMode(w, editing);
        QTEST(boxes(w), "boxes");
        QTEST(remembered(w), "remembered");
        QTEST(currentName(w), "current");
        QTEST(messages(), "messages");
        QTEST(storedNames(), "stored");
        QCOMPARE(m_ui.unscriptedQuestions, 0);
    }

    void navigationAtTheEnds_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("arrows");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("remembered");

        QTest::newRow("one row: >") << 1 << QStringList{">"} << "" << "1100" << "张三" << "张三";
        QTest::newRow("one row: > <") << 1 << QStringList{">", "<"} << "" << "0011" << "张三" << "张三";
        QTest::newRow("one row: > < >>") << 1 << QStringList{">", "<", ">>"} << "张三" << "0011" << "张三" << "张三";
        QTest::newRow("one row: > < >> >") << 1 << QStringList{">", "<", ">>", ">"} << "" << "1100" << "张三"
                                           << "张三";
        QTest::newRow("one row: > disabled >") << 1 << QStringList{">", ">", ">>"} << "" << "1100" << "张三"
                                               << "张三";
        QTest::newRow("three: < >>") << 3 << QStringList{"<", ">>"} << "王五" << "0011" << "王五" << "王五";
        QTest::newRow("three: < >") << 3 << QStringList{"<", ">"} << "李四" << "1111" << "李四" << "李四";
        QTest::newRow("three: > > >") << 3 << QStringList{">", ">", ">"} << "" << "1100" << "王五" << "王五";
        QTest::newRow("three: > > > <") << 3 << QStringList{">", ">", ">", "<"} << "李四" << "1111" << "李四"
                                        << "李四";
        QTest::newRow("three: >> <<") << 3 << QStringList{">>", "<<"} << "张三" << "1111" << "张三" << "张三";
    }

    void navigationAtTheEnds()
    {
        QFETCH(int, rows);
        QFETCH(QStringList, clicks);
        TeacherRecordWindow *w = openWith(QList<Teacher>{kZhang, kLi, kWang}.mid(0, rows));
        QVERIFY(w);
        QCOMPARE(arrowStates(w), QStringLiteral("1111"));
        for (const QString &c : std::as_const(clicks))
            act(w, c);
        QTEST(w->boxText(0), "shown");
        QTEST(arrowStates(w), "arrows");
        QTEST(currentName(w), "current");
        QTEST(w->rememberedTexts()[0], "remembered");
        if (w->boxText(0).isEmpty()) {
            QVERIFY(w->boxText(1).isEmpty());
            QVERIFY(w->boxText(2).isEmpty());
        }
        QVERIFY(m_ui.messages.isEmpty());
        checkMode(w, false);
    }

    void navigationWithoutRows()
    {
        // An empty table, whose new record was cancelled: the arrows only
        // empty the boxes.
        TeacherRecordWindow *w = open();
        QVERIFY(w);
        act(w, QStringLiteral("cancel"));
        w->setBoxText(1, QStringLiteral("left over"));
        for (QPushButton *arrow : w->Command1) {
            click(arrow);
            QCOMPARE(w->boxText(1), QString());
        }
        QCOMPARE(arrowStates(w), QStringLiteral("1111"));
        QCOMPARE(messages(), QStringList{kNoName});
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from teacher")).toInt(), 0);
    }

    void deleteKeepsThePlace_data()
    {
        QTest::addColumn<QString>("deleteAt");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("arrows");

        QTest::newRow("middle, >") << "李四" << ">" << "王五" << "1111";
        QTest::newRow("middle, <") << "李四" << "<" << "张三" << "1111";
        QTest::newRow("last, >") << "王五" << ">" << "" << "1100";
        QTest::newRow("first, <") << "张三" << "<" << "" << "0011";
    }

    void deleteKeepsThePlace()
    {
        QFETCH(QString, deleteAt);
        QFETCH(QString, then);
        TeacherRecordWindow *w = openWith({kZhang, kLi, kWang});
        QVERIFY(w);
        while (w->boxText(0) != deleteAt)
            act(w, QStringLiteral(">"));
        act(w, QStringLiteral("yes"));
        QVERIFY(!w->teacherRows().hasCurrentRecord());
        act(w, then);
        QTEST(w->boxText(0), "shown");
        QTEST(arrowStates(w), "arrows");
        QVERIFY(!storedNames().contains(deleteAt));
        QCOMPARE(w->teacherRows().RecordCount(), 2);
    }

    void modifySaveMovesTeacherToTheEnd()
    {
        TeacherRecordWindow *w = openWith({kZhang, kLi, kWang});
        QVERIFY(w);
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values ('3.2', '语文', '张三')")));
        act(w, QStringLiteral("modify"));
        retype(w->Text1[0], QStringLiteral("张三丰"));
        retype(w->Text1[1], QString());
        act(w, QStringLiteral("save"));

        QVERIFY(m_ui.messages.isEmpty());
        checkMode(w, false);
        const QStringList saved{"张三丰", "", "语文教研组\n班主任"};
        QCOMPARE(boxes(w), saved);
        QCOMPARE(remembered(w), saved);
        QCOMPARE(storedRows(), (QList<QStringList>{{"李四", "<null>", "<null>"},
                                                   {"王五", "45", "数学"},
                                                   {"张三丰", "<null>", "语文教研组\n班主任"}}));
        // The lessons stay under the old name.
        QCOMPARE(m_db->scalar(QStringLiteral("select cteacher from trclass")).toString(), QStringLiteral("张三"));
        // It is current and last in the browse order.
        QCOMPARE(currentName(w), QStringLiteral("张三丰"));
        act(w, QStringLiteral("<<"));
        QCOMPARE(w->boxText(0), QStringLiteral("李四"));
        act(w, QStringLiteral(">>"));
        QCOMPARE(w->boxText(0), QStringLiteral("张三丰"));
        act(w, QStringLiteral("<"));
        QCOMPARE(w->boxText(0), QStringLiteral("王五"));
    }

    void aRowAnotherCopyChangedIsLeftAlone_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("delete") << QStringLiteral("delete");
        QTest::newRow("modify") << QStringLiteral("modify");
    }
    void aRowAnotherCopyChangedIsLeftAlone()
    {
        // A second copy of the program on the same file changes 张三 while
        // this window still shows the old row.
        QFETCH(QString, step);
        TeacherRecordWindow *w = openWith({kZhang, kLi});
        QVERIFY(w);
        QVERIFY(m_db->exec(QStringLiteral("update teacher set cTrAge = '31' where cTrName = '张三'")));
        const QList<QStringList> theirs{{"张三", "31", "语文教研组\n班主任"}, {"李四", "<null>", "<null>"}};
        m_ui.reset();
        if (step == QLatin1String("delete")) {
            act(w, QStringLiteral("yes"));
        } else {
            act(w, QStringLiteral("modify"));
            retype(w->Text1[1], QStringLiteral("40"));
            act(w, QStringLiteral("save"));
        }
        QCOMPARE(storedRows(), theirs);
        QVERIFY(!m_ui.messages.isEmpty());
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("已被其他电脑或程序修改")), qPrintable(m_ui.lastText()));
        // The window now shows the row as the other copy left it.
        QCOMPARE(boxes(w), (QStringList{"张三", "31", "语文教研组\n班主任"}));
    }

    void cancelOfChangeKeepsEmptyFieldsEmpty()
    {
        // The teacher without age follows one with an age: the age box must
        // be empty, and stay unset in the table after Modify and Cancel.
        TeacherRecordWindow *w = openWith({kZhang, kLi});
        QVERIFY(w);
        act(w, QStringLiteral(">"));
        QCOMPARE(boxes(w), (QStringList{"李四", "", ""}));
        act(w, QStringLiteral("modify"));
        act(w, QStringLiteral("cancel"));
        QCOMPARE(storedRows(), (QList<QStringList>{{"张三", "30", "语文教研组\n班主任"}, {"李四", "<null>", "<null>"}}));
    }

    void cancelOfChangePutsRememberedTextsBack()
    {
        TeacherRecordWindow *w = openWith({kZhang, kLi});
        QVERIFY(w);
        act(w, QStringLiteral("modify"));
        retype(w->Text1[0], QStringLiteral("别人"));
        retype(w->Text1[2], QString());
        act(w, QStringLiteral("cancel"));
        QCOMPARE(boxes(w), (QStringList{"张三", "30", "语文教研组\n班主任"}));
        QCOMPARE(storedRows(), (QList<QStringList>{{"李四", "<null>", "<null>"}, {"张三", "30", "语文教研组\n班主任"}}));
    }

    void saveStoresTextsAsTyped_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("stored"); // empty: refused

        QTest::newRow("name of spaces") << QStringList{"   ", "30", "x"} << QStringList{};
        QTest::newRow("age of spaces") << QStringList{"张三", "   ", ""} << QStringList{"张三", "<null>", "<null>"};
        QTest::newRow("leading space kept") << QStringList{"张三", " 30", ""} << QStringList{"张三", " 30", "<null>"};
        QTest::newRow("name as typed") << QStringList{" 张三 ", "", "a  "} << QStringList{" 张三 ", "<null>", "a  "};
        QTest::newRow("blank details lines") << QStringList{"张三", "", " \n  \n"}
                                             << QStringList{"张三", "<null>", "<null>"};
        QTest::newRow("apostrophes") << QStringList{"O'Brien", "4'5", "it's\n'quoted'"}
                                     << QStringList{"O'Brien", "4'5", "it's\n'quoted'"};
    }

    void saveStoresTextsAsTyped()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, stored);
        TeacherRecordWindow *w = openWith({kWang});
        QVERIFY(w);
        act(w, QStringLiteral("add"));
        for (int k = 0; k < 3; ++k)
            retype(w->Text1[k], typed.at(k));
        act(w, QStringLiteral("save"));

        checkMode(w, false);
        QCOMPARE(boxes(w), typed);
        if (stored.isEmpty()) {
            QCOMPARE(messages(), QStringList{kNoName});
            QCOMPARE(storedRows().size(), 1);
            QCOMPARE(currentName(w), QStringLiteral("王五"));
            QCOMPARE(remembered(w), (QStringList{"", "", ""}));
        } else {
            QVERIFY(m_ui.messages.isEmpty());
            QCOMPARE(storedRows().size(), 2);
            QCOMPARE(storedRows().last(), stored);
            QCOMPARE(remembered(w), typed);
            QCOMPARE(currentName(w), typed.at(0));
        }
    }

    void saveWithoutPendingEditStoresNothing()
    {
        TeacherRecordWindow *w = openWith({kZhang});
        QVERIFY(w);
        act(w, QStringLiteral("yes"));
        act(w, QStringLiteral("modify"));
        retype(w->Text1[0], QStringLiteral("新人"));
        act(w, QStringLiteral("save"));
        QCOMPARE(messages(), (QStringList{kAsk, kDbError, kDbError}));
        QCOMPARE(storedRows().size(), 0);
        checkMode(w, false);
    }

    void longDetailsRoundTrip()
    {
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("第%1行：O'Neil's  notes, 'quoted' \t tab").arg(i);
        const QString details = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');

        {
            TeacherRecordWindow *w = openWith({kWang});
            QVERIFY(w);
            act(w, QStringLiteral("add"));
            retype(w->Text1[0], QStringLiteral("O'Neil"));
            retype(w->Text1[2], details);
            act(w, QStringLiteral("save"));
            QVERIFY(m_ui.messages.isEmpty());
            QCOMPARE(m_db->scalar(QStringLiteral("select cTrInfo from teacher where cTrName = ?"), {"O'Neil"}).toString(),
                     details);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Loaded anew: the text comes back exactly.
        TeacherRecordWindow *w = open();
        QVERIFY(w);
        act(w, QStringLiteral(">>"));
        QCOMPARE(w->boxText(0), QStringLiteral("O'Neil"));
        QCOMPARE(w->detailsBox()->toPlainText(), details);
        QCOMPARE(w->boxText(2), details);
    }

    void untouchedDetailsKeepTheirExactText()
    {
        // Details written elsewhere with CR LF line ends and a no-break
        // space: showing them and storing them again must not alter a byte.
        const QString details = QStringLiteral("第一行\r\n第二行\u00a0结束\r\n");
        TeacherRecordWindow *w = openWith({{QStringLiteral("张三"), QVariant(), details}});
        QVERIFY(w);
        QCOMPARE(w->boxText(2), details);
        act(w, QStringLiteral("modify"));
        act(w, QStringLiteral("save"));
        QCOMPARE(m_db->scalar(QStringLiteral("select cTrInfo from teacher")).toString(), details);

        // Once edited, the box gives what it shows.
        act(w, QStringLiteral("modify"));
        w->detailsBox()->moveCursor(QTextCursor::End);
        typeText(w->Text1[2], QStringLiteral("!"));
        act(w, QStringLiteral("save"));
        QCOMPARE(m_db->scalar(QStringLiteral("select cTrInfo from teacher")).toString(),
                 QStringLiteral("第一行\n第二行\u00a0结束\n!"));
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from teacher")).toInt(), 1);
    }

    void lookupInBrowseMode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("shown");

        const QStringList unchanged{"张三", "30", "语文教研组\n班主任"};
        QTest::newRow("found") << "李四" << QStringList{"李四", "", ""};
        QTest::newRow("first of two") << "赵六" << QStringList{"赵六", "1", "一号"};
        QTest::newRow("letter case ignored") << "smith" << QStringList{"Smith", "", ""};
        QTest::newRow("apostrophe") << "O'Neil" << QStringList{"O'Neil", "50", ""};
        QTest::newRow("not trimmed") << " 李四" << unchanged;
        QTest::newRow("empty box") << "" << unchanged;
        QTest::newRow("nobody") << "无名" << unchanged;
        QTest::newRow("injection stays text") << "x' or '1'='1" << unchanged;
    }

    void lookupInBrowseMode()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, shown);
        TeacherRecordWindow *w = openWith({kZhang,
                                           kLi,
                                           {"赵六", "1", "一号"},
                                           {"Smith", QVariant(), QVariant()},
                                           {"赵六", "2", "二号"},
                                           {"O'Neil", "50", QVariant()}});
        QVERIFY(w);
        act(w, QStringLiteral(">"));
        act(w, QStringLiteral(">"));
        act(w, QStringLiteral(">"));
        act(w, QStringLiteral("<<"));
        retype(w->Text1[3], name);
        act(w, QStringLiteral("query"));

        QCOMPARE(boxes(w), shown);
        QCOMPARE(remembered(w), shown);
        QCOMPARE(currentName(w), shown.at(0));
        QCOMPARE(w->boxText(3), name);
        QVERIFY(m_ui.messages.isEmpty());
        checkMode(w, false);
        QCOMPARE(arrowStates(w), QStringLiteral("1111"));
    }

    void lookupThenDeleteOrModifyActsOnTheTeacherFound()
    {
        TeacherRecordWindow *w = openWith({kZhang, kLi, kWang});
        QVERIFY(w);
        retype(w->Text1[3], QStringLiteral("李四"));
        act(w, QStringLiteral("query"));
        act(w, QStringLiteral("yes"));
        QCOMPARE(storedNames(), (QStringList{"张三", "王五"}));

        retype(w->Text1[3], QStringLiteral("张三"));
        act(w, QStringLiteral("query"));
        act(w, QStringLiteral("modify"));
        retype(w->Text1[1], QStringLiteral("31"));
        act(w, QStringLiteral("save"));
        QCOMPARE(storedRows(), (QList<QStringList>{{"王五", "45", "数学"}, {"张三", "31", "语文教研组\n班主任"}}));
    }

    void editingStartsInTheNameBox_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<QStringList>>("stored");
        QTest::newRow("add") << QStringLiteral("add")
                             << QList<QStringList>{{"张三", "30", "语文教研组\n班主任"}, {"赵六", "<null>", "<null>"}};
        QTest::newRow("modify") << QStringLiteral("modify")
                                << QList<QStringList>{{"张三赵六", "30", "语文教研组\n班主任"}};
    }

    void editingStartsInTheNameBox()
    {
        QFETCH(QString, action);
        TeacherRecordWindow *w = openWith({kZhang});
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        act(w, action);
        QCOMPARE(w->focusWidget(), w->Text1[0]);
        QTest::keyClick(w->Text1[0], Qt::Key_End);
        typeText(w->focusWidget(), QStringLiteral("赵六"));
        act(w, QStringLiteral("save"));
        QVERIFY(m_ui.messages.isEmpty());
        QTEST(storedRows(), "stored");
    }

    void deleteOrModifyWithNoTeacherShownActsOnNone_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::newRow("recovered past the end") << QStringList{">"};
        QTest::newRow("recovered before the start") << QStringList{">", "<"};
        QTest::newRow("refused save of a new teacher") << QStringList{"add", "save"};
    }

    void deleteOrModifyWithNoTeacherShownActsOnNone()
    {
        QFETCH(QStringList, before);
        TeacherRecordWindow *w = openWith({kZhang});
        QVERIFY(w);
        const QList<QStringList> rows = storedRows();
        for (const QString &a : std::as_const(before))
            act(w, a);
        QCOMPARE(boxes(w), (QStringList{"", "", ""}));
        QVERIFY(w->teacherRows().hasCurrentRecord());
        m_ui.reset();

        act(w, QStringLiteral("yes"));
        QCOMPARE(messages(), (QStringList{kAsk, kDbError}));
        QCOMPARE(storedRows(), rows);

        m_ui.reset();
        act(w, QStringLiteral("modify"));
        QCOMPARE(messages(), QStringList{kDbError});
        retype(w->Text1[0], QStringLiteral("赵六"));
        act(w, QStringLiteral("save"));
        QCOMPARE(storedRows(), rows);
        QCOMPARE(w->pendingEdit(), TeacherRecordWindow::PendingEdit::None);

        // Once a teacher shows again, both act on that teacher.
        act(w, ownEnabled(w->Command1[0]) ? QStringLiteral("<<") : QStringLiteral(">>"));
        QCOMPARE(w->boxText(0), QStringLiteral("张三"));
        m_ui.reset();
        act(w, QStringLiteral("yes"));
        QCOMPARE(messages(), QStringList{kAsk});
        QCOMPARE(storedNames(), QStringList{});
    }

    void enterInTheLookupBoxLooksUp()
    {
        TeacherRecordWindow *w = openWith({kZhang, kLi, kWang});
        QVERIFY(w);
        QCOMPARE(w->Text1[3]->accessibleName(), QStringLiteral("查询姓名"));
        retype(w->Text1[3], QStringLiteral("王五"));
        QTest::keyClick(w->Text1[3], Qt::Key_Return);
        QCOMPARE(boxes(w), (QStringList{"王五", "45", "数学"}));
        QCOMPARE(currentName(w), QStringLiteral("王五"));
        QVERIFY(m_ui.messages.isEmpty());
    }

    void longDetailsScrollAndCopyWhileBrowsing()
    {
        QStringList lines;
        for (int k = 1; k <= 60; ++k)
            lines << QStringLiteral("第%1行").arg(k);
        const QString details = lines.join(QLatin1Char('\n'));
        TeacherRecordWindow *w = openWith({{QStringLiteral("张三"), QStringLiteral("30"), details}, kLi});
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        checkMode(w, false);
        QPlainTextEdit *view = w->detailsView;
        QVERIFY(view->isVisible());
        QVERIFY(view->isEnabled());
        QVERIFY(view->isReadOnly());
        QCOMPARE(view->toPlainText(), details);
        QCOMPARE(w->childAt(w->Text1[2]->mapTo(w, w->Text1[2]->rect().center())), view->viewport());

        QScrollBar *bar = view->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const QPoint at = view->viewport()->rect().center();
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        QVERIFY(bar->value() > 0);

        view->selectAll();
        view->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), details);
        // Typing changes nothing.
        typeText(view, QStringLiteral("x"));
        QCOMPARE(view->toPlainText(), details);
        QCOMPARE(w->boxText(2), details);

        // The view follows the teacher shown, and steps aside while editing.
        act(w, QStringLiteral(">"));
        QCOMPARE(view->toPlainText(), QString());
        act(w, QStringLiteral("modify"));
        QVERIFY(!view->isVisible());
        act(w, QStringLiteral("cancel"));
        QVERIFY(view->isVisible());
    }

    void lookupWhileEditing()
    {
        TeacherRecordWindow *w = openWith({kZhang, kLi, kWang});
        QVERIFY(w);
        act(w, QStringLiteral("modify"));
        retype(w->Text1[3], QStringLiteral("李四"));
        act(w, QStringLiteral("query"));

        // The boxes take the teacher found, details box emptied too; the
        // edit still concerns 张三.
        checkMode(w, true);
        QCOMPARE(boxes(w), (QStringList{"李四", "", ""}));
        QCOMPARE(remembered(w), (QStringList{"张三", "30", "语文教研组\n班主任"}));
        QCOMPARE(w->pendingEdit(), TeacherRecordWindow::PendingEdit::Change);
        QCOMPARE(currentName(w), QStringLiteral("张三"));

        retype(w->Text1[3], QStringLiteral("无名"));
        act(w, QStringLiteral("query"));
        QCOMPARE(boxes(w), (QStringList{"李四", "", ""}));

        act(w, QStringLiteral("save"));
        QCOMPARE(storedRows(), (QList<QStringList>{{"李四", "<null>", "<null>"},
                                                   {"王五", "45", "数学"},
                                                   {"李四", "<null>", "<null>"}}));
        QVERIFY(m_ui.messages.isEmpty());
    }

    void lookupWhileAddingStoresTheBoxesAsNewTeacher()
    {
        TeacherRecordWindow *w = openWith({kZhang});
        QVERIFY(w);
        act(w, QStringLiteral("add"));
        retype(w->Text1[3], QStringLiteral("张三"));
        act(w, QStringLiteral("query"));
        QCOMPARE(remembered(w), (QStringList{"", "", ""}));
        retype(w->Text1[1], QStringLiteral("60"));
        act(w, QStringLiteral("save"));
        QCOMPARE(storedRows(),
                 (QList<QStringList>{{"张三", "30", "语文教研组\n班主任"}, {"张三", "60", "语文教研组\n班主任"}}));
    }

    void failedSaveOfChangeLeavesTheOldRowAlone_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("viaCancel");

        const QString failDelete = QStringLiteral(
            "CREATE TRIGGER boom BEFORE DELETE ON teacher WHEN OLD.cTrName = '张三' "
            "BEGIN SELECT RAISE(ABORT, 'forced'); END");
        const QString failInsert = QStringLiteral(
            "CREATE TRIGGER boom BEFORE INSERT ON teacher WHEN NEW.cTrName = '张三' "
            "BEGIN SELECT RAISE(ABORT, 'forced'); END");
        QTest::newRow("delete of the old row fails") << failDelete << false;
        QTest::newRow("delete fails, by Cancel") << failDelete << true;
        QTest::newRow("insert of the new row fails") << failInsert << false;
    }

    void failedSaveOfChangeLeavesTheOldRowAlone()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, viaCancel);
        TeacherRecordWindow *w = openWith({kZhang, kLi, kWang});
        QVERIFY(w);
        QVERIFY(m_db->exec(trigger));
        act(w, QStringLiteral("modify"));
        if (!viaCancel)
            retype(w->Text1[1], QStringLiteral("99"));
        act(w, viaCancel ? QStringLiteral("cancel") : QStringLiteral("save"));

        QCOMPARE(messages(), QStringList{kDbError});
        checkMode(w, false);
        // One row of the teacher, the old one, in its old place.
        QCOMPARE(storedRows(), (QList<QStringList>{{"张三", "30", "语文教研组\n班主任"},
                                                   {"李四", "<null>", "<null>"},
                                                   {"王五", "45", "数学"}}));
        // The rows in hand agree with the table: it is still current, and
        // browsing finds no copy.
        QCOMPARE(w->teacherRows().RecordCount(), 3);
        QCOMPARE(currentName(w), QStringLiteral("张三"));
        QCOMPARE(remembered(w), (QStringList{"张三", "30", "语文教研组\n班主任"}));
        act(w, QStringLiteral(">>"));
        QCOMPARE(w->boxText(0), QStringLiteral("王五"));
        act(w, QStringLiteral("<<"));
        QCOMPARE(w->boxText(0), QStringLiteral("张三"));

        // Once the fault is gone the same change goes through.
        QVERIFY(m_db->exec(QStringLiteral("DROP TRIGGER boom")));
        act(w, QStringLiteral("modify"));
        retype(w->Text1[1], QStringLiteral("99"));
        act(w, QStringLiteral("save"));
        QCOMPARE(storedNames(), (QStringList{"李四", "王五", "张三"}));
        QCOMPARE(w->teacherRows().RecordCount(), 3);
    }

    void failedSaveOfNewRecordStoresNothing()
    {
        TeacherRecordWindow *w = openWith({kZhang, kLi});
        QVERIFY(w);
        QVERIFY(m_db->exec(QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON teacher WHEN NEW.cTrName = 'x' "
                                          "BEGIN SELECT RAISE(ABORT, 'forced'); END")));
        act(w, QStringLiteral(">"));
        act(w, QStringLiteral("add"));
        retype(w->Text1[0], QStringLiteral("x"));
        act(w, QStringLiteral("save"));
        // The statement's own words (its SQL) are not for the office.
        QCOMPARE(messages(), QStringList{kDbError});
        checkMode(w, false);
        QCOMPARE(storedNames(), (QStringList{"张三", "李四"}));
        QCOMPARE(w->teacherRows().RecordCount(), 2);
        // The teacher shown before Add is current again, and shown: not the
        // name that was not stored.
        QCOMPARE(currentName(w), QStringLiteral("李四"));
        QCOMPARE(boxes(w), (QStringList{"李四", "", ""}));
        QCOMPARE(remembered(w), (QStringList{"李四", "", ""}));
    }

    // The database file replaced under the program (a backup copied in):
    // the new teacher is not stored anywhere, the box says why, and the
    // window shows what it really holds.
    void addAfterTheFileWasReplaced_data()
    {
        QTest::addColumn<bool>("byRename");
        QTest::newRow("a copy renamed over it") << true;
        QTest::newRow("the file removed") << false;
    }

    void addAfterTheFileWasReplaced()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows does not let a file the program has open be replaced or removed");
#endif
        QFETCH(bool, byRename);
        seed({kZhang, kLi});
        m_db->closeConnection();
        const QString copy = QDir(m_db->folder()).filePath(QStringLiteral("copy.mdb"));
        QVERIFY(QFile::copy(m_db->filePath(), copy));
        TeacherRecordWindow *w = open();
        QVERIFY(w);
        act(w, QStringLiteral(">"));
        QCOMPARE(boxes(w).at(0), QStringLiteral("李四"));

        if (byRename)
            QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(m_db->filePath()).constData()) == 0);
        else
            QVERIFY(QFile::remove(m_db->filePath()));
        act(w, QStringLiteral("add"));
        retype(w->Text1[0], QStringLiteral("王五"));
        act(w, QStringLiteral("save"));

        QCOMPARE(m_ui.messages.size(), 1);
        const shell::MessageRequest &m = m_ui.messages.first();
        QCOMPARE(m.title, QStringLiteral("error"));
        QCOMPARE(m.icon, shell::MsgIcon::Warning);
        QVERIFY2(m.text.startsWith(QStringLiteral("database Error\n\n")), qPrintable(m.text));
        QVERIFY2(m.text.contains(QStringLiteral("被替换、移走或删除")), qPrintable(m.text));
        QVERIFY2(m.text.contains(QStringLiteral("重新启动")), qPrintable(m.text));
        QVERIFY2(m.text.contains(QDir::toNativeSeparators(m_db->filePath())), qPrintable(m.text));
        checkMode(w, false);
        QCOMPARE(currentName(w), QStringLiteral("李四"));
        QCOMPARE(boxes(w), (QStringList{"李四", "", ""}));
        QCOMPARE(w->teacherRows().RecordCount(), 2);
        discardAllWindows();
        if (byRename)
            QCOMPARE(storedNames(), (QStringList{"张三", "李四"}));
        else
            QVERIFY(!QFileInfo::exists(m_db->filePath()));
    }

    void failedDeleteKeepsTheRow()
    {
        TeacherRecordWindow *w = openWith({kZhang, kLi});
        QVERIFY(w);
        QVERIFY(m_db->exec(QStringLiteral("CREATE TRIGGER boom BEFORE DELETE ON teacher "
                                          "BEGIN SELECT RAISE(ABORT, 'forced'); END")));
        act(w, QStringLiteral("yes"));
        QCOMPARE(messages(), (QStringList{kAsk, kDbError}));
        QCOMPARE(boxes(w).at(0), QStringLiteral("张三"));
        QCOMPARE(currentName(w), QStringLiteral("张三"));
        QCOMPARE(storedNames(), (QStringList{"张三", "李四"}));
    }

    void unreadableDatabaseAtLoad_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("not a database") << QByteArray("this is not a database file at all");
    }

    void unreadableDatabaseAtLoad()
    {
        QFETCH(QByteArray, content);
        m_db = std::make_unique<TempDatabase>(false);
        if (!content.isEmpty()) {
            QFile file(db::databaseFilePath(db::appFolder()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        TeacherRecordWindow *w = open();
        QVERIFY(w);
        QCOMPARE(messages(), QStringList{kDbError});
        checkMode(w, false);
        QCOMPARE(boxes(w), (QStringList{"", "", ""}));

        // Usable, with nothing to act on.
        act(w, QStringLiteral(">"));
        act(w, QStringLiteral("<<"));
        retype(w->Text1[3], QStringLiteral("张三"));
        act(w, QStringLiteral("query"));
        QCOMPARE(messages(), QStringList{kDbError});
        act(w, QStringLiteral("modify"));
        act(w, QStringLiteral("cancel"));
        act(w, QStringLiteral("add"));
        QCOMPARE(messages(), (QStringList{kDbError, kDbError, kNoName, kDbError}));
        checkMode(w, true);
        QVERIFY(w->close());
    }

    void closingDropsThePendingEdit()
    {
        TeacherRecordWindow *w = openWith({kZhang, kLi});
        QVERIFY(w);
        act(w, QStringLiteral("modify"));
        retype(w->Text1[0], QStringLiteral("改了"));
        QVERIFY(w->close());
        QVERIFY(!shell::forms().instance(QStringLiteral("Form1")));
        QCOMPARE(storedNames(), (QStringList{"张三", "李四"}));

        // The next showing reads the table again.
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values ('钱七', null, null)")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w = open();
        QVERIFY(w);
        checkMode(w, false);
        QCOMPARE(w->boxText(0), QStringLiteral("张三"));
        act(w, QStringLiteral(">>"));
        QCOMPARE(w->boxText(0), QStringLiteral("钱七"));

        // An empty table's new record is dropped the same way.
        QVERIFY(m_db->exec(QStringLiteral("delete from teacher")));
        QVERIFY(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w = open();
        QVERIFY(w);
        checkMode(w, true);
        retype(w->Text1[0], QStringLiteral("未存"));
        QVERIFY(w->close());
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from teacher")).toInt(), 0);
        QVERIFY(m_ui.messages.isEmpty());
    }

    void hostileTextThroughEveryBox_data() { addHostileTexts(); }

    void hostileTextThroughEveryBox()
    {
        QFETCH(QString, text);
        QFETCH(bool, paste);
        QFETCH(QString, trimmed);
        // The three texts are stored as typed; only a name of blanks is refused.
        const bool refused = trimmed.isEmpty();
        const QStringList entered{text, text, text};
        seed({kZhang, kWang});
        const QVariant schema = m_db->scalar(QStringLiteral("select count(*) from sqlite_master"));
        const QList<QStringList> before = storedRows();
        QList<QStringList> after = before;
        if (!refused)
            after << entered;

        TeacherRecordWindow *w = open();
        QVERIFY(w);
        act(w, QStringLiteral("add"));
        for (int k = 0; k < 3; ++k)
            enterText(w->Text1[k], text, paste);
        QCOMPARE(boxes(w), entered);
        act(w, QStringLiteral("save"));
        QCOMPARE(messages(), refused ? QStringList{kNoName} : QStringList{});
        QCOMPARE(storedRows(), after);
        QCOMPARE(boxes(w), entered);

        // Read back by a fresh window: the last row is the new teacher.
        QVERIFY(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w = open();
        QVERIFY(w);
        act(w, QStringLiteral(">>"));
        QCOMPARE(boxes(w), refused ? QStringList({"王五", "45", "数学"}) : entered);

        // The lookup box takes the same text and finds the same teacher.
        act(w, QStringLiteral("<<"));
        enterText(w->Text1[3], text, paste);
        QCOMPARE(w->boxText(3), text);
        act(w, QStringLiteral("query"));
        QCOMPARE(boxes(w), refused ? QStringList({"张三", "30", "语文教研组\n班主任"}) : entered);
        QCOMPARE(currentName(w), refused ? QStringLiteral("张三") : text);
        if (!refused) {
            // Stored again from what the boxes show, it is still the same.
            act(w, QStringLiteral("modify"));
            act(w, QStringLiteral("save"));
            QCOMPARE(storedRows(), after);
        }
        QCOMPARE(messages(), refused ? QStringList{kNoName} : QStringList{});
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from sqlite_master")), schema);
    }
};

TARNWELL_TEST_MAIN(TestTeacherWindow)
#include "tst_teacherwindow.moc"
