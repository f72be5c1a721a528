#include "planningui/ClassPlanDialog.h"

#include "planningui/RulesDialog.h"
#include "domain/StaffStore.h"

#include "planningui/PlanningCommands.h"
#include "planningui/SolveProgressDialog.h"
#include "data/DbError.h"
#include "planning/AutoArrange.h"
#include "shell/Controls.h"
#include "shell/PlainLabel.h"
#include "shell/UiServices.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace planningui {

namespace {

const auto kTitle = QStringLiteral("课时设置");

QString failureText(const QString &what, const std::exception &error)
{
    if (const auto *dbError = dynamic_cast<const db::DbError *>(&error))
        return what + QStringLiteral("\n\n") + dbError->userMessage();
    return what;
}

QSpinBox *makeSpin(QWidget *parent, const QString &name, int minimum, int maximum, int value)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

} // namespace

ClassPlanDialog::ClassPlanDialog(db::Connection &connection, const QString &classCode, const QStringList &subjects,
                                 QWidget *parent)
    : QDialog(parent)
    , m_connection(connection)
    , m_store(connection)
    , m_classCode(classCode)
    , m_subjects(subjects)
{
    setObjectName(QStringLiteral("frmClassPlan"));
    setWindowTitle(kTitle);
    setWindowModality(Qt::WindowModal);

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));

    // The class's plan.
    auto *planPage = new QWidget;
    LabelClass = new QLabel(QStringLiteral("%1班 每科每周的节数和每天最多的节数").arg(m_classCode), planPage);
    LabelClass->setObjectName(QStringLiteral("LabelClass"));
    LabelClass->setTextFormat(Qt::PlainText);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("科目"), planPage), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("每周节数"), planPage), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("每天最多"), planPage), 0, 2);
    for (int i = 0; i < m_subjects.size(); ++i) {
        // The subject as typed, '&' and all, on the screen and to a screen reader.
        auto *label = new shell::PlainLabel(m_subjects.at(i), planPage);
        label->setObjectName(shell::indexedName("Label1", i));
        auto *weekly = makeSpin(planPage, shell::indexedName("Spin1", i), 0, planning::kMaxWeekly, 0);
        auto *perDay = makeSpin(planPage, shell::indexedName("Spin2", i), 1, planning::kMaxWeekly,
                                planning::kDefaultPerDay);
        weekly->setAccessibleName(m_subjects.at(i) + QStringLiteral(" 每周节数"));
        perDay->setAccessibleName(m_subjects.at(i) + QStringLiteral(" 每天最多"));
        label->setBuddy(weekly);
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(weekly, i + 1, 1);
        grid->addWidget(perDay, i + 1, 2);
        LabelSubject << label;
        SpinWeekly << weekly;
        SpinPerDay << perDay;
        // A changed count is no longer what was saved.
        connect(weekly, &QSpinBox::valueChanged, this, [this] { setStatus({}); });
        connect(perDay, &QSpinBox::valueChanged, this, [this] { setStatus({}); });
    }
    LabelTotal = new QLabel(planPage);
    LabelTotal->setObjectName(QStringLiteral("LabelTotal"));
    LabelTotal->setTextFormat(Qt::PlainText);
    cmdSave = shell::makeButton(planPage, QStringLiteral("cmdSave"), QStringLiteral("保存"));
    cmdCopy = shell::makeButton(planPage, QStringLiteral("cmdCopy"), QStringLiteral("复制到本年级各班"));
    cmdClear = shell::makeButton(planPage, QStringLiteral("cmdClear"), QStringLiteral("清除本班设置"));
    cmdClearGrade = shell::makeButton(planPage, QStringLiteral("cmdClearGrade"), QStringLiteral("清除本年级设置"));
    // As wide as its longest text, so that a status never widens the dialog.
    LabelTotal->setFixedWidth(
        LabelTotal->fontMetrics().horizontalAdvance(QStringLiteral("合计每周 100 节（一周 50 节），已清除  ")));
    auto *planButtons = new QHBoxLayout;
    planButtons->addWidget(LabelTotal, 1);
    planButtons->addWidget(cmdSave);
    planButtons->addWidget(cmdCopy);
    cmdRules = shell::makeButton(planPage, QStringLiteral("cmdRules"), QStringLiteral("排课规则…"));
    auto *clearButtons = new QHBoxLayout;
    clearButtons->addWidget(cmdRules);
    clearButtons->addStretch(1);
    clearButtons->addWidget(cmdClear);
    clearButtons->addWidget(cmdClearGrade);
    // Ten subjects are taller than a small screen at a large scale: the
    // rows scroll, the buttons under them stay in view.
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("subjectRows"));
    grid->setContentsMargins(0, 0, 0, 0);
    rows->setLayout(grid);
    auto *rowsView = new QScrollArea(planPage);
    rowsView->setObjectName(QStringLiteral("subjectRowsView"));
    rowsView->setFrameShape(QFrame::NoFrame);
    rowsView->setWidgetResizable(true);
    rowsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsView->setWidget(rows);
    rowsView->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    // As tall as the rows wherever they fit.
    rowsView->setMinimumHeight(qMin(rows->sizeHint().height(), 4 * rows->fontMetrics().height()));
    m_rowsView = rowsView;
    auto *planLayout = new QVBoxLayout(planPage);
    planLayout->addWidget(LabelClass);
    planLayout->addWidget(rowsView, 1);
    planLayout->addLayout(planButtons);
    planLayout->addLayout(clearButtons);
    Tabs->addTab(planPage, QStringLiteral("本班课时"));

    // The proposal for several classes.
    auto *schoolPage = new QWidget;
    const QString grade = planning::ClassPlanStore::gradeOf(m_classCode);
    auto *intro = new QLabel(QStringLiteral("为有课时设置的各班填满空位：已排的课不动，任课教师不在两个班同时上课。"
                                            "排好后先显示结果，确认后才写入，写入前自动备份数据库。"),
                             schoolPage);
    intro->setWordWrap(true);
    auto *scope = new QGroupBox(QStringLiteral("范围"), schoolPage);
    OptGrade = new QRadioButton(QStringLiteral("本年级（%1 年级）").arg(grade), scope);
    OptGrade->setObjectName(QStringLiteral("OptGrade"));
    OptGrade->setChecked(true);
    OptSchool = new QRadioButton(QStringLiteral("全校"), scope);
    OptSchool->setObjectName(QStringLiteral("OptSchool"));
    auto *scopeLayout = new QVBoxLayout(scope);
    scopeLayout->addWidget(OptGrade);
    scopeLayout->addWidget(OptSchool);
    SpinTimeLimit = makeSpin(schoolPage, QStringLiteral("SpinTimeLimit"), 5, 3600, kDefaultTimeLimitSeconds);
    SpinTimeLimit->setSuffix(QStringLiteral(" 秒"));
    auto *limitLabel = new QLabel(QStringLiteral("时限："), schoolPage);
    limitLabel->setBuddy(SpinTimeLimit);
    cmdPropose = shell::makeButton(schoolPage, QStringLiteral("cmdPropose"), QStringLiteral("开始排课"));
    auto *limitRow = new QHBoxLayout;
    limitRow->addWidget(limitLabel);
    limitRow->addWidget(SpinTimeLimit);
    limitRow->addStretch(1);
    limitRow->addWidget(cmdPropose);
    auto *schoolLayout = new QVBoxLayout(schoolPage);
    schoolLayout->addWidget(intro);
    schoolLayout->addWidget(scope);
    schoolLayout->addLayout(limitRow);
    schoolLayout->addStretch(1);
    Tabs->addTab(schoolPage, QStringLiteral("年级与全校排课"));

    cmdClose = shell::makeButton(this, QStringLiteral("cmdClose"), QStringLiteral("关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Tabs, 1);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);

    connect(cmdSave, &QPushButton::clicked, this, [this] { savePlan(); });
    connect(cmdCopy, &QPushButton::clicked, this, &ClassPlanDialog::copyToGrade);
    connect(cmdClear, &QPushButton::clicked, this, &ClassPlanDialog::clearPlan);
    connect(cmdClearGrade, &QPushButton::clicked, this, &ClassPlanDialog::clearGradePlans);
    connect(cmdRules, &QPushButton::clicked, this, [this] { openRules(); });
    connect(cmdPropose, &QPushButton::clicked, this, &ClassPlanDialog::startProposal);
    connect(cmdClose, &QPushButton::clicked, this, &ClassPlanDialog::reject);

    loadPlan();
}

ClassPlanDialog::~ClassPlanDialog() = default;

void ClassPlanDialog::loadPlan()
{
    QList<planning::PlanEntry> plan;
    try {
        plan = m_store.planOf(m_classCode);
    } catch (const std::exception &error) {
        shell::MsgBox(this, failureText(QStringLiteral("读取课时设置时出错。"), error), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, kTitle);
    }
    m_otherEntries.clear();
    for (const planning::PlanEntry &entry : plan) {
        bool shown = false;
        for (int i = 0; i < m_subjects.size(); ++i) {
            if (planning::foldName(m_subjects.at(i)) == planning::foldName(entry.subject)) {
                SpinWeekly[i]->setValue(entry.weekly);
                SpinPerDay[i]->setValue(entry.perDay);
                shown = true;
                break;
            }
        }
        // A subject no longer on the list keeps its plan; the solver reports it.
        if (!shown)
            m_otherEntries << entry;
    }
    updateTotal();
}

void ClassPlanDialog::updateTotal()
{
    int total = 0;
    for (const QSpinBox *spin : SpinWeekly)
        total += spin->value();
    QString text = QStringLiteral("合计每周 %1 节（一周 50 节）").arg(total);
    if (!m_status.isEmpty())
        text += QStringLiteral("，") + m_status;
    LabelTotal->setText(text);
}

void ClassPlanDialog::setStatus(const QString &status)
{
    m_status = status;
    updateTotal();
}

QList<planning::PlanEntry> ClassPlanDialog::shownPlan() const
{
    QList<planning::PlanEntry> plan;
    for (int i = 0; i < m_subjects.size(); ++i)
        plan << planning::PlanEntry{m_subjects.at(i), SpinWeekly[i]->value(), SpinPerDay[i]->value()};
    return plan + m_otherEntries;
}

bool ClassPlanDialog::savePlan()
{
    shell::BusyPointer busy(this);
    try {
        m_store.savePlan(m_classCode, shownPlan());
    } catch (const planning::PlanError &error) {
        shell::MsgBox(this, error.message(), shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        return false;
    } catch (const std::exception &error) {
        shell::MsgBox(this, failureText(QStringLiteral("课时设置没有保存。"), error), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, kTitle);
        return false;
    }
    setStatus(QStringLiteral("已保存"));
    return true;
}

void ClassPlanDialog::copyToGrade()
{
    const QString grade = planning::ClassPlanStore::gradeOf(m_classCode);
    QStringList targets;
    try {
        targets = m_store.copyTargets(m_classCode);
    } catch (const std::exception &error) {
        shell::MsgBox(this, failureText(QStringLiteral("课时设置没有复制。"), error), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, kTitle);
        return;
    }
    if (targets.isEmpty()) {
        shell::MsgBox(this,
                      QStringLiteral("%1 年级没有别的班有任课教师或课程，课时设置没有复制。").arg(grade),
                      shell::MsgButtons::Ok, shell::MsgIcon::Information, kTitle);
        return;
    }
    if (shell::MsgBox(this,
                      QStringLiteral("把 %1班 的课时设置复制到 %2 年级的这 %3 个班吗？\n%4\n这些班原有的课时设置将被替换。")
                          .arg(m_classCode, grade)
                          .arg(targets.size())
                          .arg(targets.join(QStringLiteral("、"))),
                      shell::MsgButtons::YesNo, shell::MsgIcon::Question, kTitle)
        != shell::vbYes)
        return;
    if (!savePlan())
        return;
    shell::BusyPointer busy(this);
    QStringList written;
    try {
        written = m_store.copyPlanToGrade(m_classCode);
    } catch (const std::exception &error) {
        shell::MsgBox(this, failureText(QStringLiteral("课时设置没有复制。"), error), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, kTitle);
        return;
    }
    shell::MsgBox(this,
                  QStringLiteral("已复制到 %1 年级的 %2 个班：\n%3")
                      .arg(grade)
                      .arg(written.size())
                      .arg(written.join(QStringLiteral("、"))),
                  shell::MsgButtons::Ok, shell::MsgIcon::Information, kTitle);
}

void ClassPlanDialog::clearPlan()
{
    if (shell::MsgBox(this,
                      QStringLiteral("清除 %1班 的课时设置吗？\n清除后年级排课和全校排课不再排这个班；已排的课不动。")
                          .arg(m_classCode),
                      shell::MsgButtons::YesNo, shell::MsgIcon::Question, kTitle)
        != shell::vbYes)
        return;
    shell::BusyPointer busy(this);
    try {
        m_store.clearPlan(m_classCode);
    } catch (const std::exception &error) {
        shell::MsgBox(this, failureText(QStringLiteral("课时设置没有清除。"), error), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, kTitle);
        return;
    }
    m_otherEntries.clear();
    for (QSpinBox *spin : SpinWeekly)
        spin->setValue(0);
    for (QSpinBox *spin : SpinPerDay)
        spin->setValue(planning::kDefaultPerDay);
    setStatus(QStringLiteral("已清除"));
}

void ClassPlanDialog::clearGradePlans()
{
    const QString grade = planning::ClassPlanStore::gradeOf(m_classCode);
    if (shell::MsgBox(this,
                      QStringLiteral("清除 %1 年级所有班的课时设置吗？\n清除后年级排课和全校排课不再排这些班；已排的课不动。")
                          .arg(grade),
                      shell::MsgButtons::YesNo, shell::MsgIcon::Question, kTitle)
        != shell::vbYes)
        return;
    shell::BusyPointer busy(this);
    QStringList cleared;
    try {
        cleared = m_store.clearGradePlans(grade);
    } catch (const std::exception &error) {
        shell::MsgBox(this, failureText(QStringLiteral("课时设置没有清除。"), error), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, kTitle);
        return;
    }
    for (QSpinBox *spin : SpinWeekly)
        spin->setValue(0);
    for (QSpinBox *spin : SpinPerDay)
        spin->setValue(planning::kDefaultPerDay);
    m_otherEntries.clear();
    setStatus(QStringLiteral("已清除"));
    shell::MsgBox(this,
                  cleared.isEmpty() ? QStringLiteral("%1 年级没有哪个班有课时设置。").arg(grade)
                                    : QStringLiteral("已清除 %1 年级 %2 个班的课时设置：\n%3")
                                          .arg(grade)
                                          .arg(cleared.size())
                                          .arg(cleared.join(QStringLiteral("、"))),
                  shell::MsgButtons::Ok, shell::MsgIcon::Information, kTitle);
}

void ClassPlanDialog::startProposal()
{
    if (m_progress)
        return;
    if (const QString why = planning::solverUnavailable(); !why.isEmpty()) {
        shell::MsgBox(this, why, shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        return;
    }
    const bool school = OptSchool->isChecked();
    const QString grade = planning::ClassPlanStore::gradeOf(m_classCode);
    {
        shell::BusyPointer busy(this);
        try {
            m_input = planning::readArrangement(m_connection, school ? planning::Scope::School : planning::Scope::Grade,
                                                grade);
        } catch (const std::exception &error) {
            shell::MsgBox(this, failureText(QStringLiteral("读取各班课表时出错，没有排课。"), error),
                          shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
            return;
        }
    }
    if (m_input.classes.isEmpty()) {
        shell::MsgBox(this,
                      school ? QStringLiteral("还没有哪个班有课时设置，没有可排的班。")
                             : QStringLiteral("%1 年级还没有哪个班有课时设置，没有可排的班。").arg(grade),
                      shell::MsgButtons::Ok, shell::MsgIcon::Information, kTitle);
        return;
    }
    cmdPropose->setEnabled(false);
    m_progress = new SolveProgressDialog(m_input, qint64(SpinTimeLimit->value()) * 1000, this);
    connect(m_progress, &SolveProgressDialog::finished, this, &ClassPlanDialog::solveFinished);
    m_progress->start();
}

void ClassPlanDialog::endSearch()
{
    if (m_progress) {
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    cmdPropose->setEnabled(true);
}

void ClassPlanDialog::solveFinished(const planning::SolveResult &result)
{
    endSearch();
    using Status = planning::SolveResult::Status;
    const int seconds = SpinTimeLimit->value();
    switch (result.status) {
    case Status::Proposed:
        offerProposal(result);
        return;
    case Status::Cancelled:
        shell::MsgBox(this, QStringLiteral("排课已取消，数据库没有改动。"), shell::MsgButtons::Ok,
                      shell::MsgIcon::Information, kTitle);
        return;
    case Status::TimedOut:
        shell::MsgBox(this,
                      QStringLiteral("%1 秒内没有找到完整的方案，也没有查出排不下的原因（不一定排不下），"
                                     "数据库没有改动。可以放宽时限再试。")
                          .arg(seconds),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        return;
    case Status::Unmet:
    case Status::NoSolution:
        shell::MsgBox(this, QStringLiteral("课时计划排不下，数据库没有改动：\n") + result.unmetText(),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        return;
    }
}

void ClassPlanDialog::offerProposal(const planning::SolveResult &result)
{
    const bool nothingToFill = std::none_of(result.proposals.cbegin(), result.proposals.cend(),
                                            [](const planning::ClassProposal &p) { return p.placedCount() > 0; });
    if (nothingToFill) {
        shell::MsgBox(this, QStringLiteral("%1 个班的课时计划都已排满，没有要填的空位。").arg(m_input.classes.size()),
                      shell::MsgButtons::Ok, shell::MsgIcon::Information, kTitle);
        return;
    }
    // Looked at, changed by hand, then written or thrown away in 年级课表.
    PlanningCommands::reviewProposal(this, m_input, result);
}

void ClassPlanDialog::reject()
{
    // While a search runs, the dialog stays: its cancel ends the search.
    if (m_progress) {
        m_progress->cancel();
        return;
    }
    QDialog::reject();
}

QSize ClassPlanDialog::sizeHint() const
{
    QSize hint = QDialog::sizeHint();
    if (const QScreen *shown = screen()) {
        const QRect area = shown->availableGeometry();
        hint = hint.boundedTo(QSize(area.width() - 16, area.height() - frameAllowance()));
    }
    return hint;
}

int ClassPlanDialog::frameAllowance() const
{
    if (isVisible() && frameGeometry().height() > geometry().height())
        return frameGeometry().height() - geometry().height();
    return style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 16;
}

void ClassPlanDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QScreen *shown = screen();
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    // Every subject row in view where the screen has room for them.
    const int missing = m_rowsView->widget()->sizeHint().height() - m_rowsView->viewport()->height();
    if (missing > 0)
        resize(width(), qMin(height() + missing, area.height() - frameAllowance()));
    // Its title bar and its buttons on the screen.
    const QSize outer(width(), height() + frameAllowance());
    QPoint at = pos();
    at.setX(qMax(area.left(), qMin(at.x(), area.right() + 1 - outer.width())));
    at.setY(qMax(area.top(), qMin(at.y(), area.bottom() + 1 - outer.height())));
    if (at != pos())
        move(at);
}

void ClassPlanDialog::closeEvent(QCloseEvent *event)
{
    if (m_progress) {
        m_progress->cancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

RulesDialog *ClassPlanDialog::openRules()
{
    if (!RulesDialog::ensureTables(this, m_connection))
        return nullptr;
    QStringList staff;
    QString teacher;
    try {
        staff = domain::StaffStore(m_connection).names();
        // The teacher of the first subject shown is the likeliest to be asked about.
        for (const planning::ClassInput &cls :
             planning::readArrangement(m_connection, planning::Scope::Class, m_classCode).classes) {
            for (const QString &subject : m_subjects) {
                if (teacher.isEmpty())
                    teacher = cls.teacherOfSubject(subject).trimmed();
            }
        }
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("无法读取教职员名单。\n\n") + error.userMessage(), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, QStringLiteral("排课规则"));
        return nullptr;
    }
    return RulesDialog::openOver(this, m_connection, staff, m_subjects, m_classCode, teacher);
}

} // namespace planningui
