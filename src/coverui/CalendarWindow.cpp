/*
 * Lets the user edit the school calendar: the term's dates, alternating weeks, the bell times, and
 * the days that are off or taught as another weekday. Loading the form opens the database, offers
 * to add missing tables and fills the fields through load. Changes to special days go to m_days in
 * memory, and showWeek redraws the table from it. Nothing of the calendar is written until save,
 * which checks the bell times, hands everything to the store together with the state last read,
 * and reads that state anew.
 */
#include "coverui/CalendarWindow.h"

#include "cover/Cover.h"
#include "data/AppFolder.h"
#include "data/DbError.h"
#include "data/Week.h"
#include "shell/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace coverui {

using namespace cover;

namespace {

// 0 stands for a day off, any other value for the weekday whose lessons are taught. The combo box
// and the table share this wording.
QString taughtText(int taughtAs)
{
    return taughtAs == 0 ? QStringLiteral("放假") : QStringLiteral("按%1上课").arg(week::weekdayName(taughtAs));
}

QDateEdit *dateEdit(QWidget *parent, const QString &name, const QString &accessible)
{
    // Starts at today, and keeps that date when load finds no valid term date to put in its place.
    auto *edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(name);
    edit->setAccessibleName(accessible);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

} // namespace

CalendarWindow::CalendarWindow()
    : Form(kFormName)
{
    setWindowTitle(title());
    resize(720, 620);

    dtFirst = dateEdit(this, QStringLiteral("dtFirst"), QStringLiteral("学期第一天"));
    dtLast = dateEdit(this, QStringLiteral("dtLast"), QStringLiteral("学期最后一天"));
    chkAlternate = new QCheckBox(QStringLiteral("分单双周"), this);
    chkAlternate->setObjectName(QStringLiteral("chkAlternate"));
    lblWeek = new QLabel(this);
    lblWeek->setObjectName(QStringLiteral("lblWeek"));

    // One row per period, row 0 being period 1. The bell times are held in arrays of ten, so
    // week::kPeriods must not exceed 10.
    tblBells = new QTableWidget(week::kPeriods, 2, this);
    tblBells->setObjectName(QStringLiteral("tblBells"));
    tblBells->setAccessibleName(QStringLiteral("作息时间"));
    tblBells->setHorizontalHeaderLabels({QStringLiteral("开始"), QStringLiteral("结束")});
    QStringList periods;
    for (int p = 1; p <= week::kPeriods; ++p)
        periods << QStringLiteral("第%1节").arg(p);
    tblBells->setVerticalHeaderLabels(periods);
    // Tab then leaves the table for the next control instead of walking through its cells.
    tblBells->setTabKeyNavigation(false);

    tblDays = new QTableWidget(0, 3, this);
    tblDays->setObjectName(QStringLiteral("tblDays"));
    tblDays->setAccessibleName(QStringLiteral("放假与调课"));
    tblDays->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("安排"), QStringLiteral("备注")});
    // The rows mirror m_days and are changed through addDay and removeDay; text typed into a cell
    // would not reach the list.
    tblDays->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblDays->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblDays->horizontalHeader()->setStretchLastSection(true);
    tblDays->setTabKeyNavigation(false);
    dtDay = dateEdit(this, QStringLiteral("dtDay"), QStringLiteral("日期"));
    cboTaught = new QComboBox(this);
    cboTaught->setObjectName(QStringLiteral("cboTaught"));
    cboTaught->setAccessibleName(QStringLiteral("安排"));
    // Each item carries its taughtAs value as data, which addDay reads back, so the wording can
    // change without touching the logic.
    for (int w = 0; w <= week::kWeekdays; ++w)
        cboTaught->addItem(taughtText(w), w);
    txtNote = new QLineEdit(this);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    txtNote->setAccessibleName(QStringLiteral("备注"));
    txtNote->setMinimumWidth(140);
    cmdAddDay = new QPushButton(QStringLiteral("加入"), this);
    cmdAddDay->setObjectName(QStringLiteral("cmdAddDay"));
    cmdRemoveDay = new QPushButton(QStringLiteral("删除"), this);
    cmdRemoveDay->setObjectName(QStringLiteral("cmdRemoveDay"));
    cmdSave = new QPushButton(QStringLiteral("保存"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));

    auto *term = new QHBoxLayout;
    term->addWidget(new QLabel(QStringLiteral("学期从："), this));
    term->addWidget(dtFirst);
    term->addWidget(new QLabel(QStringLiteral("到："), this));
    term->addWidget(dtLast);
    term->addWidget(chkAlternate);
    term->addStretch(1);
    auto *day = new QHBoxLayout;
    day->addWidget(dtDay);
    day->addWidget(cboTaught);
    day->addWidget(txtNote, 1);
    day->addWidget(cmdAddDay);
    day->addWidget(cmdRemoveDay);
    auto *days = new QVBoxLayout;
    days->addWidget(new QLabel(QStringLiteral("放假与调课："), this));
    days->addWidget(tblDays, 1);
    days->addLayout(day);
    auto *middle = new QHBoxLayout;
    middle->addWidget(tblBells, 2);
    middle->addLayout(days, 3);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblWeek, 1);
    bottom->addWidget(cmdSave);
    // Giving the form as parent installs this layout on it; the nested layouts come under its
    // ownership when added.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(term);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    connect(cmdAddDay, &QPushButton::clicked, this, &CalendarWindow::addDay);
    connect(cmdRemoveDay, &QPushButton::clicked, this, &CalendarWindow::removeDay);
    connect(cmdSave, &QPushButton::clicked, this, &CalendarWindow::save);
}

CalendarWindow::~CalendarWindow() = default;

void CalendarWindow::onFormLoad()
{
    shell::BusyPointer busy(this);
    try {
        m_connection.Open(db::windowConnectionString(db::appFolder()));
        CoverStore covers(m_connection);
        // The question is asked only when tables are missing, and createTables runs only after a
        // yes.
        if (!covers.hasTables()
            && shell::MsgBox(this,
                             QStringLiteral("数据库中还没有校历与代课记录表。\n现在把它们加入数据库吗？已有的数据不会改变。"),
                             shell::MsgButtons::YesNo, shell::MsgIcon::Question, title())
                   == shell::vbYes)
            covers.createTables();
        // Asked again because the user may have declined; the window then stays open with its
        // buttons disabled and nothing loaded.
        m_ready = covers.hasTables();
        if (m_ready)
            load();
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("校历不能打开。\n\n") + error.userMessage(), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, title());
        // load may have thrown after m_ready was set to true, so it is reset before the buttons
        // are switched.
        m_ready = false;
    }
    for (QWidget *w : std::initializer_list<QWidget *>{cmdAddDay, cmdRemoveDay, cmdSave})
        w->setEnabled(m_ready);
}

void CalendarWindow::onFormUnload(bool &cancel)
{
    Q_UNUSED(cancel)
    m_connection.Close();
}

// Needs an open connection and existing tables. Database errors are left to onFormLoad, which
// reports them and disables the buttons.
void CalendarWindow::load()
{
    // Kept unchanged while the user edits, because save passes it to the store as the state the
    // edits started from.
    m_asRead = m_store.read();
    const Term term = m_asRead.term;
    if (term.first.isValid())
        dtFirst->setDate(term.first);
    if (term.last.isValid())
        dtLast->setDate(term.last);
    chkAlternate->setChecked(term.alternating);
    const std::array<BellTime, 10> &bells = m_asRead.bells;
    for (int p = 0; p < week::kPeriods; ++p) {
        // A bell that is not set is an invalid QTime, whose text is empty; save turns an empty
        // cell back into an invalid time, so unset bells survive the round trip.
        tblBells->setItem(p, 0, new QTableWidgetItem(bells[p].start.toString(QStringLiteral("HH:mm"))));
        tblBells->setItem(p, 1, new QTableWidgetItem(bells[p].end.toString(QStringLiteral("HH:mm"))));
    }
    // A working copy: adding and removing days must not alter m_asRead.
    m_days = m_asRead.days;
    showWeek();
}

// Rebuilds the table from m_days, row i showing entry i, which removeDay relies on. The week label
// follows the term the store returns, not the date fields, so an edited term shows there only
// after saving.
void CalendarWindow::showWeek()
{
    tblDays->setRowCount(int(m_days.size()));
    for (int i = 0; i < m_days.size(); ++i) {
        const SpecialDay &d = m_days[i];
        tblDays->setItem(i, 0, new QTableWidgetItem(CalendarStore::dateText(d.date)));
        tblDays->setItem(i, 1, new QTableWidgetItem(taughtText(d.taughtAs)));
        tblDays->setItem(i, 2, new QTableWidgetItem(d.note));
    }
    tblDays->resizeColumnToContents(0);
    const Term term = m_store.term();
    const int number = CalendarStore::termWeek(term, QDate::currentDate());
    // Week 0 means today has no week in the term, and the label is left blank.
    lblWeek->setText(number == 0 ? QString()
                                 : QStringLiteral("今天是第%1周 %2").arg(number).arg(
                                       CalendarStore::weekParity(term, QDate::currentDate())));
}

void CalendarWindow::addDay()
{
    SpecialDay day{dtDay->date(), cboTaught->currentData().toInt(), txtNote->text().trimmed()};
    // A date has one entry: adding 2027-05-03 first as a day off and then as a Monday leaves just
    // the Monday, with the new note.
    const auto same = std::find_if(m_days.begin(), m_days.end(), [&](const SpecialDay &d) { return d.date == day.date; });
    if (same != m_days.end())
        *same = day;
    else
        m_days.append(day);
    // Keeps the list in date order after an append, and with it the rows the user sees.
    std::stable_sort(m_days.begin(), m_days.end(), [](const SpecialDay &a, const SpecialDay &b) { return a.date < b.date; });
    txtNote->clear();
    showWeek();
}

void CalendarWindow::removeDay()
{
    const int row = tblDays->currentRow();
    // currentRow is -1 when no cell is current, and then nothing is removed.
    if (row >= 0 && row < m_days.size())
        m_days.removeAt(row);
    showWeek();
}

// Returns true once the calendar is stored. All bell times are parsed before the store is called,
// so a mistyped one stops the save with nothing written and the entries still in place.
bool CalendarWindow::save()
{
    std::array<BellTime, 10> bells{};
    for (int p = 0; p < week::kPeriods; ++p) {
        // Column 0 is the start and column 1 the end of the period.
        for (int c = 0; c < 2; ++c) {
            // A cell that was never filled has no item and counts as empty.
            const QString text = tblBells->item(p, c) ? tblBells->item(p, c)->text().trimmed() : QString();
            // HH wants two digits, so a four-character entry gets a leading zero: "8:00" is read
            // as "08:00". A three-character "8:5" is not padded and is reported.
            const QTime time = QTime::fromString(text.size() == 4 ? QLatin1Char('0') + text : text, QStringLiteral("HH:mm"));
            if (!text.isEmpty() && !time.isValid()) {
                shell::MsgBox(this, QStringLiteral("第%1节的时间“%2”无效，请按 8:00 的样子填写。").arg(p + 1).arg(text),
                              shell::MsgButtons::Ok, shell::MsgIcon::Warning, title());
                // Takes the user to the cell the message was about.
                tblBells->setCurrentCell(p, c);
                return false;
            }
            (c == 0 ? bells[p].start : bells[p].end) = time;
        }
    }
    try {
        m_store.save({dtFirst->date(), dtLast->date(), chkAlternate->isChecked()}, bells, m_days, &m_asRead);
        // The stored state becomes the new starting point; otherwise a second save would still
        // hand over the state from before the first.
        m_asRead = m_store.read();
    } catch (const CalendarError &error) {
        // A CalendarError carries a message that can stand alone, while other database errors get
        // a line saying that the calendar was not saved.
        shell::MsgBox(this, error.message(), shell::MsgButtons::Ok, shell::MsgIcon::Warning, title());
        return false;
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("校历没有保存。\n\n") + error.userMessage(), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, title());
        return false;
    }
    // Brings the week label up to date with the term just stored.
    showWeek();
    return true;
}

} // namespace coverui
