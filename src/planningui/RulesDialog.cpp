/*
 * Edits the scheduling rules of teachers, subjects, one class and activity groups, on a tab page
 * each, over one RuleStore. A page is loaded from the store into its widgets and into a baseline,
 * the rules as they were read. A save hands the store that baseline together with the values on
 * show, and the baseline is then renewed. A StaleChange makes the page load again, while another
 * failure is reported and leaves the edits standing. Choosing another teacher or subject, or
 * closing, first goes through keepEdits, which is told whether the shown values still equal the
 * baseline.
 */
#include "planningui/RulesDialog.h"

#include "planning/ClassPlanStore.h"
#include "planningui/AvailabilityGrid.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "domain/School.h"
#include "shell/Controls.h"
#include "shell/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace planningui {

namespace {

const auto kTitle = QStringLiteral("排课规则");

// The minimum doubles as "no rule": at that value the box shows the text in none instead of a
// number, and value() still gives the minimum. With a range of 0 to 5 and 不要, a value of 0 reads
// 不要 and 1 reads as a number.
QSpinBox *makeSpin(QWidget *parent, const QString &name, int minimum, int maximum, const QString &none)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(minimum, maximum);
    spin->setSpecialValueText(none);
    spin->setValue(minimum);
    return spin;
}

// A page that scrolls where the screen is too small for it (a large scale
// on a small screen); its controls stay where they are.
QScrollArea *scrolled(QWidget *page)
{
    // Made without a parent, since addTab takes the area over; setWidget in turn makes the area
    // the owner of the page.
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(page);
    return area;
}

QComboBox *makeCombo(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}

} // namespace

// Static, so that it can run before a dialog exists. Tables already there give true without a
// question. The one try covers the check as well as the creation, so a DbError from either is
// shown and gives false.
bool RulesDialog::ensureTables(QWidget *parent, db::Connection &connection)
{
    try {
        planning::RuleStore store(connection);
        if (store.hasTables())
            return true;
        // The rule tables are the feature's own: they come only with consent.
        if (shell::MsgBox(parent,
                          QStringLiteral("数据库中还没有存放排课规则的表。\n现在添加吗？原有的数据不会改变。"),
                          shell::MsgButtons::YesNo, shell::MsgIcon::Question, kTitle)
            != shell::vbYes)
            return false;
        store.createTables();
        return true;
    } catch (const db::DbError &error) {
        shell::MsgBox(parent, QStringLiteral("无法添加排课规则的表。\n\n") + error.userMessage(),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        return false;
    }
}

// Builds the pages first, then connects the signals, then loads the values; the loading steps
// write into widgets of all the pages, so these must exist by then. The connection is held by
// reference and has to outlive the dialog.
RulesDialog::RulesDialog(db::Connection &connection, const QStringList &staff, const QStringList &subjects,
                         const QString &classCode, const QString &teacher, QWidget *parent)
    : QDialog(parent)
    , m_connection(connection)
    , m_store(connection)
    , m_classCode(domain::normalizedCode(classCode))
{
    setObjectName(QStringLiteral("RulesDialog"));
    setWindowTitle(kTitle);
    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));

    // A teacher's week.
    auto *teacherPage = new QWidget;
    ComboTeacher = makeCombo(teacherPage, QStringLiteral("ComboTeacher"), staff);
    ComboTeacher->setAccessibleName(QStringLiteral("教师"));
    // The labels stand in the order of SlotState: Free is 0, RatherNot 1, Never 2. The grid is
    // read and filled by these numbers, so a change of order here needs the same change in the
    // enum.
    GridTeacher = new AvailabilityGrid({QStringLiteral("可上课"), QStringLiteral("尽量不排"), QStringLiteral("不上课")},
                                       teacherPage);
    GridTeacher->setObjectName(QStringLiteral("GridTeacher"));
    GridTeacher->setAccessibleName(QStringLiteral("可上课的时间"));
    SpinMaxDay = makeSpin(teacherPage, QStringLiteral("SpinMaxDay"), 0, planning::kPeriods, QStringLiteral("不限"));
    // Here 0 is a real limit, no gap at all, so "no limit" has to be -1. The upper end is the most
    // a day can hold: lessons in the first and the last period leave kPeriods - 2 periods between
    // them.
    SpinMaxGaps = makeSpin(teacherPage, QStringLiteral("SpinMaxGaps"), -1, planning::kPeriods - 2, QStringLiteral("不限"));
    cmdSaveTeacher = shell::makeButton(teacherPage, QStringLiteral("cmdSaveTeacher"), QStringLiteral("保存"));
    auto *hint = new QLabel(QStringLiteral("单击一节（或按空格）在 可上课、尽量不排、不上课 之间切换。"), teacherPage);
    hint->setWordWrap(true);
    auto *teacherForm = new QFormLayout;
    teacherForm->addRow(QStringLiteral("教师："), ComboTeacher);
    teacherForm->addRow(QStringLiteral("每天最多节数："), SpinMaxDay);
    teacherForm->addRow(QStringLiteral("每天最多空节："), SpinMaxGaps);
    auto *teacherLayout = new QVBoxLayout(teacherPage);
    teacherLayout->addLayout(teacherForm);
    teacherLayout->addWidget(hint);
    teacherLayout->addWidget(GridTeacher, 0, Qt::AlignHCenter);
    teacherLayout->addWidget(cmdSaveTeacher, 0, Qt::AlignRight);
    Tabs->addTab(scrolled(teacherPage), QStringLiteral("教师"));

    // A subject's wishes, in every class.
    auto *subjectPage = new QWidget;
    ComboSubject = makeCombo(subjectPage, QStringLiteral("ComboSubject"), subjects);
    // The positions carry the meaning: shownSubjectRules and showSubject translate 0, 1 and 2 to
    // and from DayPart.
    ComboPart = makeCombo(subjectPage, QStringLiteral("ComboPart"),
                          {QStringLiteral("不限"), QStringLiteral("上午（第1-4节）"), QStringLiteral("下午（第5-8节）")});
    SpinDoubles = makeSpin(subjectPage, QStringLiteral("SpinDoubles"), 0, 5, QStringLiteral("不要"));
    // The suffix is left out at the minimum, where the special text stands: 0 shows 不要, 2 shows "2
    // 次".
    SpinDoubles->setSuffix(QStringLiteral(" 次"));
    CheckApart = new QCheckBox(QStringLiteral("不排在相邻的两天"), subjectPage);
    CheckApart->setObjectName(QStringLiteral("CheckApart"));
    cmdSaveSubject = shell::makeButton(subjectPage, QStringLiteral("cmdSaveSubject"), QStringLiteral("保存"));
    auto *subjectForm = new QFormLayout;
    subjectForm->addRow(QStringLiteral("科目："), ComboSubject);
    subjectForm->addRow(QStringLiteral("尽量排在："), ComboPart);
    subjectForm->addRow(QStringLiteral("每周连堂："), SpinDoubles);
    subjectForm->addRow(QString(), CheckApart);
    auto *subjectLayout = new QVBoxLayout(subjectPage);
    subjectLayout->addLayout(subjectForm);
    subjectLayout->addStretch(1);
    subjectLayout->addWidget(cmdSaveSubject, 0, Qt::AlignRight);
    Tabs->addTab(scrolled(subjectPage), QStringLiteral("科目"));

    // The class's holes.
    if (!m_classCode.isEmpty()) {
        // Without a class, ComboHoles and cmdSaveClass stay null, and the code that connects,
        // loads or closes tests for that before it touches them.
        auto *classPage = new QWidget;
        ComboHoles = makeCombo(classPage, QStringLiteral("ComboHoles"),
                               {QStringLiteral("尽量不留空节"), QStringLiteral("不许留空节（从第1节起连续上课）")});
        cmdSaveClass = shell::makeButton(classPage, QStringLiteral("cmdSaveClass"), QStringLiteral("保存"));
        auto *classForm = new QFormLayout;
        classForm->addRow(QStringLiteral("%1班：").arg(m_classCode), ComboHoles);
        auto *classLayout = new QVBoxLayout(classPage);
        classLayout->addLayout(classForm);
        classLayout->addStretch(1);
        classLayout->addWidget(cmdSaveClass, 0, Qt::AlignRight);
        Tabs->addTab(scrolled(classPage), QStringLiteral("本班"));
    }

    // A subject group's blocked slots.
    auto *groupPage = new QWidget;
    // Starts empty; fillGroups puts the stored names in at the end of the constructor and again
    // after a save or a removal.
    ComboGroup = makeCombo(groupPage, QStringLiteral("ComboGroup"), {});
    ComboGroup->setEditable(true);
    ComboGroup->setAccessibleName(QStringLiteral("活动名称"));
    ListGroupSubjects = new QListWidget(groupPage);
    ListGroupSubjects->setObjectName(QStringLiteral("ListGroupSubjects"));
    ListGroupSubjects->setAccessibleName(QStringLiteral("参加的科目"));
    for (const QString &subject : subjects) {
        auto *item = new QListWidgetItem(subject, ListGroupSubjects);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item draws its box only once it has a check state, so the state is set even for an
        // unticked subject.
        item->setCheckState(Qt::Unchecked);
    }
    // Two states here, so the activity is state 1; showGroup and saveGroup pass that number to the
    // grid.
    GridGroup = new AvailabilityGrid({QStringLiteral("可上课"), QStringLiteral("活动")}, groupPage);
    GridGroup->setObjectName(QStringLiteral("GridGroup"));
    GridGroup->setAccessibleName(QStringLiteral("活动时间"));
    cmdSaveGroup = shell::makeButton(groupPage, QStringLiteral("cmdSaveGroup"), QStringLiteral("保存"));
    cmdRemoveGroup = shell::makeButton(groupPage, QStringLiteral("cmdRemoveGroup"), QStringLiteral("删除"));
    auto *groupForm = new QFormLayout;
    groupForm->addRow(QStringLiteral("活动："), ComboGroup);
    auto *groupRow = new QHBoxLayout;
    groupRow->addWidget(ListGroupSubjects, 1);
    groupRow->addWidget(GridGroup);
    auto *groupButtons = new QHBoxLayout;
    groupButtons->addStretch(1);
    groupButtons->addWidget(cmdRemoveGroup);
    groupButtons->addWidget(cmdSaveGroup);
    auto *groupLayout = new QVBoxLayout(groupPage);
    groupLayout->addLayout(groupForm);
    groupLayout->addWidget(new QLabel(QStringLiteral("这些科目的老师在标“活动”的节次不排课。"), groupPage));
    groupLayout->addLayout(groupRow);
    groupLayout->addLayout(groupButtons);
    Tabs->addTab(scrolled(groupPage), QStringLiteral("教研活动"));

    cmdClose = shell::makeButton(this, QStringLiteral("cmdClose"), QStringLiteral("关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Tabs, 1);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);

    // Connected after the combos got their items: addItems on an empty combo selects the first
    // one, and that signal would otherwise start a load in the middle of the construction.
    connect(ComboTeacher, &QComboBox::currentIndexChanged, this, &RulesDialog::teacherChosen);
    connect(ComboSubject, &QComboBox::currentIndexChanged, this, &RulesDialog::subjectChosen);
    connect(ComboGroup, &QComboBox::currentIndexChanged, this, &RulesDialog::showGroup);
    connect(cmdSaveTeacher, &QPushButton::clicked, this, [this] { saveTeacher(); });
    connect(cmdSaveSubject, &QPushButton::clicked, this, [this] { saveSubject(); });
    if (cmdSaveClass)
        connect(cmdSaveClass, &QPushButton::clicked, this, [this] { saveClass(); });
    connect(cmdSaveGroup, &QPushButton::clicked, this, [this] { saveGroup(); });
    connect(cmdRemoveGroup, &QPushButton::clicked, this, [this] { removeGroup(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    // Names are compared by nameKey, not letter by letter. A teacher not found in staff falls back
    // to the first entry, and an empty staff list gives -1, which leaves the combo without a
    // choice.
    const int shown = [&] {
        for (int i = 0; i < staff.size(); ++i) {
            if (domain::nameKey(staff.at(i)) == domain::nameKey(teacher))
                return i;
        }
        return staff.isEmpty() ? -1 : 0;
    }();
    {
        // With the signal let through, a changed index would load the teacher here and the call of
        // showTeacher below would load the same one again.
        const QSignalBlocker blocker(ComboTeacher);
        ComboTeacher->setCurrentIndex(shown);
    }
    showTeacher();
    showSubject();
    try {
        // A failed read leaves the combo at its first entry and m_holesRead false. The two agree,
        // so closing does not take the failure for an edit.
        if (ComboHoles) {
            m_holesRead = m_store.noHoles(m_classCode);
            ComboHoles->setCurrentIndex(m_holesRead ? 1 : 0);
        }
    } catch (const std::exception &error) {
        report(error);
    }
    fillGroups({});
}

// The dialog deletes itself when closed, so the returned pointer must not be used after that. The
// call comes back at once, with the dialog still open.
RulesDialog *RulesDialog::openOver(QWidget *parent, db::Connection &connection, const QStringList &staff,
                                   const QStringList &subjects, const QString &classCode, const QString &teacher)
{
    auto *dialog = new RulesDialog(connection, staff, subjects, classCode, teacher, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

RulesDialog::~RulesDialog() = default;

// Runs at each show. The window grows by what the largest page lacks and never gives up size for
// it; then it is cut to the screen and moved inside. A window of 500 x 400 showing a page of 460 x
// 300, with a largest hint of 480 x 420, wants 520 x 520.
void RulesDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every page whole where the screen has room, and the title bar and
    // 关闭 on the screen where it has not.
    QSize page;
    // The hint is taken from the page inside the scroll area, not from the area, whose own hint
    // does not stand for the full page. Width and height are collected apart and may come from
    // different pages.
    for (int i = 0; i < Tabs->count(); ++i) {
        if (const auto *area = qobject_cast<QScrollArea *>(Tabs->widget(i)))
            page = page.expandedTo(area->widget()->sizeHint());
    }
    const QSize shownPage = Tabs->currentWidget()->size();
    QSize wanted(width() + qMax(0, page.width() - shownPage.width()), height() + qMax(0, page.height() - shownPage.height()));
    const QScreen *shown = screen();
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    // Height of the title bar and borders. Where the frame is not yet known both geometries are
    // equally high, and the style's title bar height plus a fixed allowance stands in.
    const int frame = frameGeometry().height() > geometry().height()
                          ? frameGeometry().height() - geometry().height()
                          : style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 16;
    wanted = wanted.boundedTo(QSize(area.width() - 16, area.height() - frame));
    if (wanted != size())
        resize(wanted);
    QPoint at = pos();
    // right() is the last pixel inside the area, hence the + 1: on a screen from 0 to 1919 a
    // window 600 wide may start at 1320 at most. The outer qMax is applied last, so the left and
    // top edges win if the window does not fit. The height needs the frame too, because pos()
    // counts it and height() does not.
    at.setX(qMax(area.left(), qMin(at.x(), area.right() + 1 - width())));
    at.setY(qMax(area.top(), qMin(at.y(), area.bottom() + 1 - height() - frame)));
    if (at != pos())
        move(at);
}

// Returns false in every case, so that a save can report and refuse in one statement. A PlanError
// brings its complete text; a DbError gets a heading before its message; anything else gets the
// general sentence only.
bool RulesDialog::report(const std::exception &error)
{
    QString text;
    if (const auto *plan = dynamic_cast<const planning::PlanError *>(&error))
        text = plan->message();
    else if (const auto *dbError = dynamic_cast<const db::DbError *>(&error))
        text = QStringLiteral("规则没有保存。\n\n") + dbError->userMessage();
    else
        text = QStringLiteral("规则没有保存。");
    shell::MsgBox(this, text, shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
    return false;
}

// Gives the widgets' values in the form the store uses, so that they can be compared directly with
// m_teacherRead. The comparison relies on the widgets holding whatever was loaded: a stored value
// outside a spin box's range would be clamped and look like an edit.
planning::TeacherRules RulesDialog::shownTeacherRules() const
{
    planning::TeacherRules rules;
    rules.unavailable = GridTeacher->slotsIn(Never);
    rules.ratherNot = GridTeacher->slotsIn(RatherNot);
    rules.maxPerDay = SpinMaxDay->value();
    rules.maxGapsADay = SpinMaxGaps->value();
    return rules;
}

planning::SubjectRules RulesDialog::shownSubjectRules() const
{
    planning::SubjectRules rules;
    // Neither 1 nor 2 means Any, which also covers a combo with no selection (-1).
    rules.part = ComboPart->currentIndex() == 1   ? planning::DayPart::Morning
                 : ComboPart->currentIndex() == 2 ? planning::DayPart::Afternoon
                                                  : planning::DayPart::Any;
    rules.doubles = SpinDoubles->value();
    rules.notOnConsecutiveDays = CheckApart->isChecked();
    return rules;
}

// True means the caller may go on. Nothing changed, or nobody shown, passes without a question. 否
// gives true and leaves it to the caller to replace the values or close; 是 gives the result of
// save, which runs in that case only.
bool RulesDialog::keepEdits(const QString &name, bool changed, const std::function<bool()> &save)
{
    if (!changed || name.isEmpty())
        return true;
    const int answer = shell::MsgBox(this, QStringLiteral("%1 的规则改过，还没有保存。现在保存吗？").arg(name),
                                     shell::MsgButtons::YesNo, shell::MsgIcon::Question, kTitle);
    // A save refused (said why) keeps the edits on show.
    return answer != shell::vbYes || save();
}

// By now the combo already stands on the new teacher, while the page and m_teacherShown still
// belong to the former one. That is why saveTeacher goes by m_teacherShown and not by the combo's
// text.
void RulesDialog::teacherChosen()
{
    if (!keepEdits(m_teacherShown, shownTeacherRules() != m_teacherRead, [this] { return saveTeacher(); })) {
        // Back to the teacher whose edits stay on show.
        const QSignalBlocker blocker(ComboTeacher);
        // Unblocked, this would call teacherChosen again and repeat the question about the same
        // edits.
        ComboTeacher->setCurrentIndex(ComboTeacher->findText(m_teacherShown));
        return;
    }
    showTeacher();
}

void RulesDialog::showTeacher()
{
    m_teacherShown = ComboTeacher->currentText();
    // Cleared before the read: if it fails, or no teacher is chosen, the page shows default rules
    // and not those of the teacher before.
    m_teacherRead = {};
    try {
        if (!m_teacherShown.isEmpty())
            m_teacherRead = m_store.teacherRules(m_teacherShown);
    } catch (const std::exception &error) {
        report(error);
    }
    GridTeacher->clearAll();
    GridTeacher->setSlotsIn(RatherNot, m_teacherRead.ratherNot);
    GridTeacher->setSlotsIn(Never, m_teacherRead.unavailable);
    SpinMaxDay->setValue(m_teacherRead.maxPerDay);
    SpinMaxGaps->setValue(m_teacherRead.maxGapsADay);
}

// Hands over what was read as well as what is wanted. After a success the new rules become the
// baseline, so keepEdits sees no change any more. After StaleChange the page is loaded again and
// the edits on it are gone; after another error both the edits and the baseline stay, and the save
// can be tried again.
bool RulesDialog::saveTeacher()
{
    const planning::TeacherRules rules = shownTeacherRules();
    try {
        m_store.saveTeacherRules(m_teacherShown, m_teacherRead, rules);
        m_teacherRead = rules;
        return true;
    } catch (const domain::StaleChange &error) {
        report(error);
        showTeacher();
        return false;
    } catch (const std::exception &error) {
        return report(error);
    }
}

// The same course as teacherChosen: the page is still that of m_subjectShown when the question is
// asked, and the combo is set back with its signal blocked if the save is refused.
void RulesDialog::subjectChosen()
{
    if (!keepEdits(m_subjectShown, shownSubjectRules() != m_subjectRead, [this] { return saveSubject(); })) {
        const QSignalBlocker blocker(ComboSubject);
        ComboSubject->setCurrentIndex(ComboSubject->findText(m_subjectShown));
        return;
    }
    showSubject();
}

void RulesDialog::showSubject()
{
    m_subjectShown = ComboSubject->currentText();
    m_subjectRead = {};
    try {
        if (!m_subjectShown.isEmpty())
            m_subjectRead = m_store.subjectRules(m_subjectShown);
    } catch (const std::exception &error) {
        report(error);
    }
    // The reverse of the translation in shownSubjectRules. The two must agree, or a subject just
    // loaded would count as edited: Afternoon selects 2, and 2 is read back as Afternoon.
    ComboPart->setCurrentIndex(m_subjectRead.part == planning::DayPart::Morning     ? 1
                               : m_subjectRead.part == planning::DayPart::Afternoon ? 2
                                                                                     : 0);
    SpinDoubles->setValue(m_subjectRead.doubles);
    CheckApart->setChecked(m_subjectRead.notOnConsecutiveDays);
}

// Saves under m_subjectShown, which can differ from the combo while subjectChosen is asking.
// Errors are handled as in saveTeacher.
bool RulesDialog::saveSubject()
{
    const planning::SubjectRules rules = shownSubjectRules();
    try {
        m_store.saveSubjectRules(m_subjectShown, m_subjectRead, rules);
        m_subjectRead = rules;
        return true;
    } catch (const domain::StaleChange &error) {
        report(error);
        showSubject();
        return false;
    } catch (const std::exception &error) {
        return report(error);
    }
}

// 关闭, Escape and the title bar all end here. The pages are asked one after another, and the first
// refused save stops the closing. Pages saved before it stay saved; their baselines are renewed,
// so the next attempt does not ask about them again.
void RulesDialog::reject()
{
    // Closing keeps nothing typed unless the office says so.
    if (!keepEdits(m_teacherShown, shownTeacherRules() != m_teacherRead, [this] { return saveTeacher(); }))
        return;
    if (!keepEdits(m_subjectShown, shownSubjectRules() != m_subjectRead, [this] { return saveSubject(); }))
        return;
    if (ComboHoles && !keepEdits(QStringLiteral("%1班").arg(m_classCode), (ComboHoles->currentIndex() == 1) != m_holesRead,
                                 [this] { return saveClass(); }))
        return;
    QDialog::reject();
}

// Position 1 of ComboHoles is the strict rule, position 0 the wish. m_holesRead changes with a
// successful save, since reject compares the combo with it.
bool RulesDialog::saveClass()
{
    const bool noHoles = ComboHoles->currentIndex() == 1;
    try {
        m_store.saveNoHoles(m_classCode, m_holesRead, noHoles);
        m_holesRead = noHoles;
        return true;
    } catch (const domain::StaleChange &error) {
        report(error);
        m_holesRead = m_store.noHoles(m_classCode);
        ComboHoles->setCurrentIndex(m_holesRead ? 1 : 0);
        return false;
    } catch (const std::exception &error) {
        return report(error);
    }
}

// Rebuilds the list and selects current: with the names A and B, current B gives 1, an unknown or
// empty name gives 0. Without a group nothing is selected and a suggested name is put into the
// edit field.
void RulesDialog::fillGroups(const QString &current)
{
    QStringList names;
    try {
        for (const planning::BlockedSlots &group : m_store.blockedGroups())
            names << group.name;
    } catch (const std::exception &error) {
        report(error);
    }
    // clear and addItems move the index several times; blocked, they do not set off showGroup,
    // which is called once at the end, when the list and the text are final.
    const QSignalBlocker blocker(ComboGroup);
    ComboGroup->clear();
    ComboGroup->addItems(names);
    const int at = int(names.indexOf(current));
    ComboGroup->setCurrentIndex(at >= 0 ? at : names.isEmpty() ? -1 : 0);
    if (names.isEmpty())
        ComboGroup->setEditText(QStringLiteral("教研活动"));
    showGroup();
}

// Finds the group by the text in the combo and reads it afresh from the store, so the baseline
// belongs to this moment. Without a match m_groupRead stays empty, and ticks and grid are cleared.
// Typing a name alone does not change the index, so ticks already set survive it.
void RulesDialog::showGroup()
{
    m_groupRead.reset();
    try {
        for (const planning::BlockedSlots &group : m_store.blockedGroups()) {
            if (domain::nameKey(group.name) == domain::nameKey(ComboGroup->currentText()))
                m_groupRead = group;
        }
    } catch (const std::exception &error) {
        report(error);
    }
    GridGroup->clearAll();
    for (int i = 0; i < ListGroupSubjects->count(); ++i) {
        QListWidgetItem *item = ListGroupSubjects->item(i);
        bool in = false;
        if (m_groupRead) {
            for (const QString &subject : m_groupRead->subjects)
                in = in || domain::nameKey(subject) == domain::nameKey(item->text());
        }
        item->setCheckState(in ? Qt::Checked : Qt::Unchecked);
    }
    if (m_groupRead)
        GridGroup->setSlotsIn(1, m_groupRead->when);
}

// Takes the name from the edit field, not from m_groupRead, so the same button changes a group or
// adds one. fillGroups afterwards selects the saved name and reads the baseline again through
// showGroup.
bool RulesDialog::saveGroup()
{
    planning::BlockedSlots group;
    group.name = ComboGroup->currentText().trimmed();
    for (int i = 0; i < ListGroupSubjects->count(); ++i) {
        if (ListGroupSubjects->item(i)->checkState() == Qt::Checked)
            group.subjects << ListGroupSubjects->item(i)->text();
    }
    group.when = GridGroup->slotsIn(1);
    // A name typed over another group's is a new group: what was read of it is nothing.
    std::optional<planning::BlockedSlots> asRead = m_groupRead;
    // If A was loaded and B typed over it, the store gets no baseline for B. A name that differs
    // only in ways nameKey ignores still counts as the same group.
    if (asRead && domain::nameKey(asRead->name) != domain::nameKey(group.name))
        asRead.reset();
    try {
        m_store.saveBlocked(group.name, asRead, group);
        fillGroups(group.name);
        return true;
    } catch (const domain::StaleChange &error) {
        report(error);
        fillGroups(group.name);
        return false;
    } catch (const std::exception &error) {
        return report(error);
    }
}

// Works on the group last loaded, whatever has been typed into the name field since, and the
// question names that group. With none loaded it gives false without asking.
bool RulesDialog::removeGroup()
{
    if (!m_groupRead)
        return false;
    if (shell::MsgBox(this, QStringLiteral("删除“%1”的时间吗？").arg(m_groupRead->name), shell::MsgButtons::YesNo,
                      shell::MsgIcon::Question, kTitle)
        != shell::vbYes)
        return false;
    try {
        // An empty new value is what asks for the removal; the baseline goes along as it does in a
        // save.
        m_store.saveBlocked(m_groupRead->name, m_groupRead, std::nullopt);
        fillGroups({});
        return true;
    } catch (const domain::StaleChange &error) {
        report(error);
        fillGroups({});
        return false;
    } catch (const std::exception &error) {
        return report(error);
    }
}

} // namespace planningui
