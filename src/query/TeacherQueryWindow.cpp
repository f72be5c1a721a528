#include "query/TeacherQueryWindow.h"

#include "data/AppFolder.h"
#include "data/Lessons.h"
#include "data/DbError.h"
#include "query/LineControl.h"
#include "shell/NameCompleter.h"
#include "shell/Twips.h"
#include "shell/UiServices.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <exception>

namespace query {

namespace {

const QColor kCellWhite(255, 255, 255);
const QColor kDoubleBooked(200, 255, 255);

// Tops of the period rows within the timetable frame: the two wider gaps
// hold the thick lines that split the day after periods 4 and 8.
constexpr std::array<int, 10> kRowTops = {840, 1200, 1560, 1920, 2400, 2760, 3120, 3480, 4080, 4440};
constexpr std::array<int, 5> kColumnLines = {600, 1680, 2880, 4080, 5280};

QString indexed(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

QComboBox *newCombo(const QString &name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    shell::keepTextAsTyped(combo);
    return combo;
}

// Left unfilled, so that the timetable frame's face runs on unbroken
// between the rows.
QFrame *newBorderlessFrame(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

} // namespace

const QString &TeacherQueryWindow::staffNamesSql()
{
    static const QString sql = QStringLiteral("select ctrname from teacher");
    return sql;
}

const QString &TeacherQueryWindow::lessonsOfTeacherSql()
{
    return db::lessonsOfTeacherSql();
}

TeacherQueryWindow::TeacherQueryWindow()
    : Form(QStringLiteral("Form3"))
{
    using shell::placeTw;
    const QColor face = shell::vbColor(shell::kActiveBorder);

    setWindowTitle(QStringLiteral("课程查询"));
    shell::setBackColor(this, face);
    setClientSizeTw(7215, 7260);
    setFixedSingleBorder();
    setDesignPositionTw(4290, 900);

    Frame1 = new QGroupBox(QStringLiteral("输入数据"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    shell::setBackColor(Frame1, face);
    placeTw(Frame1, 240, 120, 6735, 2055);

    Label1 = new QLabel(QStringLiteral("教职员姓名："), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeTw(Label1, 240, 480, 1095, 255);

    Combo1 = newCombo(QStringLiteral("Combo1"), Frame1);
    // The staff list can be long: part of a name finds it, and the box keeps
    // what was typed until a name is picked.
    shell::offerNameSuggestions(Combo1);
    shell::showWholeEntries(Combo1);
    Combo1->setAccessibleName(QStringLiteral("教职员姓名"));
    placeTw(Combo1, 1560, 360, 1095, 300);

    Command1 = new QPushButton(QStringLiteral("查询"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    shell::setBackColor(Command1, face);
    placeTw(Command1, 3120, 360, 1095, 375);

    const QString options[2] = {QStringLiteral("任课班级"), QStringLiteral("任课科目")};
    for (int i = 0; i < 2; ++i) {
        Opn[i] = new QRadioButton(options[i], Frame1);
        Opn[i]->setObjectName(indexed("Opn", i));
        placeTw(Opn[i], 360 + 1440 * i, 1080, 1095, 375);
        // Marked by mouse, keyboard or a screen reader alike.
        connect(Opn[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                onOpnClicked(i);
        });
    }

    Frame3 = new QGroupBox(QStringLiteral("课程表"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    shell::setBackColor(Frame3, face);
    placeTw(Frame3, 240, 2280, 6735, 4815);

    Frame5 = newBorderlessFrame(QStringLiteral("Frame5"), Frame3);
    placeTw(Frame5, 120, 240, 6495, 495);

    const QString heads[6] = {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                              QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("课节")};
    for (int j = 0; j < 6; ++j) {
        Label4[j] = new QLabel(heads[j], Frame5);
        Label4[j]->setObjectName(indexed("Label4", j));
        if (j < 5)
            placeTw(Label4[j], 840 + 1200 * j, 240, 735, 255);
        else
            placeTw(Label4[j], 120, 240, 495, 255);
    }
    for (int k = 0; k < 5; ++k) {
        Line1[k] = new LineControl(kColumnLines[k], 120, kColumnLines[k], 480, 1, Frame5);
        Line1[k]->setObjectName(indexed("Line1", k));
    }

    for (int r = 0; r < 10; ++r) {
        Frame4[r] = newBorderlessFrame(indexed("Frame4", r), Frame3);
        placeTw(Frame4[r], 120, kRowTops[r], 6495, 330);

        Label3[r] = new QLabel(QStringLiteral("n"), Frame4[r]);
        Label3[r]->setObjectName(indexed("Label3", r));
        Label3[r]->setAlignment(Qt::AlignCenter);
        placeTw(Label3[r], 120, 0, 375, 255);

        for (int c = 0; c < 5; ++c) {
            const int i = 5 * r + c;
            Combo3[i] = newCombo(indexed("Combo3", i), Frame4[r]);
            placeTw(Combo3[i], 600 + 1200 * c, 0, 1095, 315);
            Combo3[i]->setAccessibleName(QStringLiteral("星期%1 第%2节").arg(QStringLiteral("一二三四五").at(c)).arg(r + 1));
        }
    }

    Line2[0] = new LineControl(120, 2280, 6600, 2280, 5, Frame3);
    Line2[0]->setObjectName(indexed("Line2", 0));
    Line2[1] = new LineControl(120, 3840, 6600, 3840, 6, Frame3);
    Line2[1]->setObjectName(indexed("Line2", 1));

    connect(Command1, &QPushButton::clicked, this, &TeacherQueryWindow::onCommand1Clicked);
}

TeacherQueryWindow::~TeacherQueryWindow() = default;

void TeacherQueryWindow::onFormLoad()
{
    shell::BusyPointer busy(this);
    try {
        m_connection.Open(db::windowConnectionString(db::appFolder()));
        m_nameRows = m_connection.Execute(staffNamesSql());
        for (int r = 0; r < 10; ++r)
            Label3[r]->setText(QString::number(r + 1));
        // As stored: duplicates and surrounding blanks stay, so the list
        // mirrors the staff table row for row.
        for (; !m_nameRows.eof(); m_nameRows.MoveNext())
            Combo1->addItem(m_nameRows.text(0));
        Combo1->setCurrentIndex(-1);
        Combo1->clearEditText();
        ResetGrid();
        m_shownItem = 0;
    } catch (const std::exception &) {
        shell::MsgBox(this, QStringLiteral("Error Unknown"));
    }
}

void TeacherQueryWindow::onFormUnload(bool &cancel)
{
    Q_UNUSED(cancel)
    m_queryRows.Close();
    m_nameRows.Close();
    m_connection.Close();
}

void TeacherQueryWindow::ResetGrid()
{
    for (QComboBox *cell : Combo3) {
        // The query path runs this every time: leave a white cell's palette be.
        if (shell::backColor(cell) != kCellWhite)
            shell::setBackColor(cell, kCellWhite);
        cell->clear();
        cell->clearEditText();
        cell->setVisible(false);
    }
}

void TeacherQueryWindow::onCommand1Clicked()
{
    shell::BusyPointer busy(this);
    runQuery();
}

void TeacherQueryWindow::onOpnClicked(int index)
{
    shell::BusyPointer busy(this);
    m_shownItem = index;
    runQuery();
}

void TeacherQueryWindow::runQuery()
{
    ResetGrid();
    const QString name = Combo1->currentText().trimmed();
    if (name.isEmpty()) {
        shell::MsgBox(this, QStringLiteral("请输入或选择一教职员姓名"), shell::MsgButtons::Ok,
                      shell::MsgIcon::Information, QStringLiteral("查询输入"));
        return;
    }

    // A failing step ends the query quietly; the cells filled so far stay.
    try {
        m_queryRows = m_connection.Execute(lessonsOfTeacherSql(), {name, name});
        if (m_queryRows.RecordCount() == 0) {
            shell::MsgBox(this, QStringLiteral("没有得到相关数据，请检查"), shell::MsgButtons::Ok,
                          shell::MsgIcon::Information, QStringLiteral("数据捕捉"));
            return;
        }
        for (; !m_queryRows.eof(); m_queryRows.MoveNext()) {
            const int weekday = m_queryRows.value(2).toInt();
            const int period = m_queryRows.value(3).toInt();
            const int slot = period * 5 + weekday - 6;
            if (slot < 0 || slot >= int(Combo3.size()))
                return;
            QComboBox *cell = Combo3[slot];
            cell->setVisible(true);
            cell->addItem(m_queryRows.text(0) + QStringLiteral("班"));
            cell->addItem(m_queryRows.text(1));
            cell->setCurrentIndex(m_shownItem);
        }
    } catch (const db::DbError &) {
        return;
    }

    for (QComboBox *cell : Combo3) {
        if (cell->count() > 2) {
            shell::setBackColor(cell, kDoubleBooked);
            cell->addItem(QStringLiteral("注意有重课"));
        }
    }
}

} // namespace query
