/*
 * Adds two buttons to the arrangement window and carries out the planning work behind them. One
 * opens the weekly plan of the chosen class; the other solves the class being edited and puts the
 * result into its edit form, leaving the saving to the user. Grade and school proposals go another
 * way: they are opened in the grade grid, and a replan started there searches behind a progress
 * dialog and comes back through its finished signal. The button handlers share one connection,
 * opened on first need, while a grid replan opens a short-lived one of its own. When a proposal is
 * written, the arrangement window is brought up to date or the user is told how to do it.
 */
#include "planningui/PlanningCommands.h"

#include "arrangement/AddedButton.h"
#include "arrangement/ArrangementWindow.h"
#include "arrangement/ClassEdit.h"
#include "backup/Backup.h"
#include "planningui/ClassPlanDialog.h"
#include "planningui/SolveProgressDialog.h"
#include "data/AppFolder.h"
#include "gradegridui/GradeGridWindow.h"
#include "shell/Forms.h"
#include "data/DbError.h"
#include "planning/AutoArrange.h"
#include "planning/ClassPlanStore.h"
#include "planning/Solver.h"
#include "shell/Twips.h"
#include "shell/UiServices.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace planningui {

namespace {

const auto kAutoTitle = QStringLiteral("自动排课");
const auto kPlanTitle = QStringLiteral("课时设置");
// A single class is solved in well under a second; the limit only keeps a
// pathological plan from holding the window.
constexpr qint64 kClassLimitMs = 20'000;

// Only a DbError has a userMessage() to append, after a blank line. Any other exception gives the
// plain sentence alone, so its what() text does not reach the user.
QString withDetail(const QString &what, const std::exception &error)
{
    if (const auto *dbError = dynamic_cast<const db::DbError *>(&error))
        return what + QStringLiteral("\n\n") + dbError->userMessage();
    return what;
}

} // namespace

// The window is the QObject parent, so it deletes this object along with itself and no caller has
// to keep or free it.
PlanningCommands::PlanningCommands(arrangement::ArrangementWindow &window)
    : QObject(&window)
    , m_window(window)
{
    // of() finds this object by exactly this name. If the two strings differ, of() returns nullptr
    // and reviewProposal() silently leaves out its connection.
    setObjectName(QStringLiteral("PlanningCommands"));
    // In the free middle column of 任课表. 课时设置 lies on the upper panel,
    // so it works while viewing; 自动排课 inside 任课表, so only while editing.
    m_planButton = new arrangement::AddedButton(QStringLiteral("课时设置"), window.Frame6, QStringLiteral("cmdPlan"));
    shell::placeTw(m_planButton, 2740, 960 + 1680, 1010, 300);
    m_autoButton =
        new arrangement::AddedButton(QStringLiteral("自动排课"), window.Frame2, QStringLiteral("cmdAutoArrange"));
    shell::placeTw(m_autoButton, 2740, 2160, 1010, 300);
    window.appendToTabOrder(m_planButton);
    window.appendToTabOrder(m_autoButton);
    connect(m_planButton, &QPushButton::clicked, this, [this] { openPlanDialog(); });
    connect(m_autoButton, &QPushButton::clicked, this, &PlanningCommands::proposeForClass);
}

PlanningCommands::~PlanningCommands() = default;

// Looks among the window's direct children only, and returns nullptr when no commands object was
// attached to that window.
PlanningCommands *PlanningCommands::of(arrangement::ArrangementWindow &window)
{
    return window.findChild<PlanningCommands *>(QStringLiteral("PlanningCommands"), Qt::FindDirectChildrenOnly);
}

// Opens the shared connection on the first call and reuses it afterwards. A failure is reported
// here, so callers just return on false; the next call tries again.
bool PlanningCommands::ensureOpen()
{
    if (m_connection.isOpen())
        return true;
    try {
        m_connection.Open(db::windowConnectionString(db::appFolder()));
        return true;
    } catch (const std::exception &error) {
        shell::MsgBox(&m_window, withDetail(QStringLiteral("无法打开数据库。"), error), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, kPlanTitle);
        return false;
    }
}

// Builds the code as grade, dot, form: "7" and "3" give "7.3". The result is empty when either
// selector is blank, which callers must check before using it.
QString PlanningCommands::chosenClass() const
{
    // In editing mode the selectors are locked on the class being edited.
    if (m_window.classEdit()->isEditing())
        return m_window.classEdit()->classCode();
    const QString grade = m_window.Combo1[0]->currentText().trimmed();
    const QString form = m_window.Combo1[1]->currentText().trimmed();
    if (grade.isEmpty() || form.isEmpty())
        return {};
    return grade + QLatin1Char('.') + form;
}

QStringList PlanningCommands::shownSubjects() const
{
    QStringList subjects;
    for (const QString &subject : m_window.classEdit()->subjects())
        subjects << subject.trimmed();
    return subjects;
}

// Returns the shown dialog, or nullptr when no class is chosen, the database does not open, the
// user declines the new table, or preparing it fails. Each failure has already been reported by
// then.
ClassPlanDialog *PlanningCommands::openPlanDialog()
{
    const QString classCode = chosenClass();
    if (classCode.isEmpty()) {
        shell::MsgBox(&m_window, QStringLiteral("请先选择年级和班级。"), shell::MsgButtons::Ok,
                      shell::MsgIcon::Information, kPlanTitle);
        return nullptr;
    }
    if (!ensureOpen())
        return nullptr;
    shell::BusyPointer busy(&m_window);
    try {
        planning::ClassPlanStore store(m_connection);
        // The table has to exist before the dialog is built. Answering anything but Yes leaves the
        // database as it was.
        if (!store.hasTable()) {
            // The plan table is the feature's own: it comes only with consent.
            if (shell::MsgBox(&m_window,
                              QStringLiteral("数据库中还没有存放课时设置的表（classplan）。\n"
                                             "现在添加吗？原有的数据不会改变。"),
                              shell::MsgButtons::YesNo, shell::MsgIcon::Question, kPlanTitle)
                != shell::vbYes)
                return nullptr;
            store.createTable();
        }
    } catch (const std::exception &error) {
        shell::MsgBox(&m_window, withDetail(QStringLiteral("无法准备课时设置。"), error), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, kPlanTitle);
        return nullptr;
    }
    // The dialog keeps a reference to m_connection rather than a connection of its own, so
    // m_connection must stay alive for as long as the dialog does.
    auto *dialog = new ClassPlanDialog(m_connection, classCode, shownSubjects(), &m_window);
    // The dialog deletes itself on closing, so a caller must not hold on to the returned pointer
    // beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ClassPlanDialog::proposalWritten, this, &PlanningCommands::proposalWritten);
    dialog->show();
    return dialog;
}

// Lays what the edit form shows over the input read from the database, so the solver starts from
// the week on screen, including changes not yet saved. Only the first class is touched, which
// suits an input read for a single class; an empty input is left alone.
void PlanningCommands::putShownInto(const arrangement::ClassEdit &edit, planning::SolverInput &input)
{
    using arrangement::ClassEdit;
    if (input.classes.isEmpty())
        return;
    planning::ClassInput &cls = input.classes.first();
    for (int i = 0; i < ClassEdit::kSlots; ++i)
        cls.week[i] = edit.shown(ClassEdit::slotBox(i)).trimmed();
    for (int i = 0; i < edit.subjectCount(); ++i) {
        // teacherOf is keyed by the folded subject name, so the same folding is needed here to hit
        // the stored entry instead of adding a second one.
        const QString subject = planning::foldName(edit.subjects().at(i));
        const QString teacher = edit.shown(ClassEdit::teacherBox(i)).trimmed();
        // A blank teacher box must remove the entry; otherwise the teacher read from the database
        // would remain in the input.
        if (teacher.isEmpty())
            cls.teacherOf.remove(subject);
        else
            cls.teacherOf.insert(subject, teacher);
    }
}

// Runs from the button to the filled form in one call: it checks the preconditions, reads the
// stored arrangement, overlays the form, solves and hands the lessons to the edit. The search
// blocks this call, hence the short limit. Every early return leaves the form unchanged.
void PlanningCommands::proposeForClass()
{
    arrangement::ClassEdit &edit = *m_window.classEdit();
    if (!edit.isEditing())
        return;
    if (const QString why = planning::solverUnavailable(); !why.isEmpty()) {
        shell::MsgBox(&m_window, why, shell::MsgButtons::Ok, shell::MsgIcon::Warning, kAutoTitle);
        return;
    }
    if (!ensureOpen())
        return;
    const QString classCode = edit.classCode();
    // The search takes the teachers' other lessons as stored; teachers
    // typed here and not saved would be planned against nobody's lessons.
    if (edit.hasUnsavedTeachers()) {
        shell::MsgBox(&m_window,
                      QStringLiteral("%1班 的任课教师改过，还没有保存。请先保存本班的任课教师，再按“自动排课”。")
                          .arg(classCode),
                      shell::MsgButtons::Ok, shell::MsgIcon::Information, kAutoTitle);
        return;
    }
    shell::BusyPointer busy(&m_window);
    planning::SolveResult result;
    try {
        planning::ClassPlanStore store(m_connection);
        // The order matters: planOf() is asked only once the table is known to exist.
        if (!store.hasTable() || store.planOf(classCode).isEmpty()) {
            shell::MsgBox(&m_window,
                          QStringLiteral("%1班 还没有课时设置。请先按“课时设置”定下每科每周的节数。").arg(classCode),
                          shell::MsgButtons::Ok, shell::MsgIcon::Information, kAutoTitle);
            return;
        }
        planning::SolverInput input = planning::readArrangement(m_connection, planning::Scope::Class, classCode);
        // This must come after readArrangement() and before solve(), since it replaces the stored
        // week with the shown one.
        putShownInto(edit, input);
        planning::SolveOptions options;
        options.timeLimitMs = kClassLimitMs;
        result = planning::solve(input, options);
    } catch (const std::exception &error) {
        shell::MsgBox(&m_window, withDetail(QStringLiteral("读取课表时出错，没有排课。"), error),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, kAutoTitle);
        return;
    }

    using Status = planning::SolveResult::Status;
    // Handled apart from the failure below, because running out of time does not prove that the
    // plan cannot be met.
    if (result.status == Status::TimedOut || result.status == Status::Cancelled) {
        shell::MsgBox(&m_window, QStringLiteral("没有在时限内找到方案，也没有查出排不下的原因（不一定排不下），课表没有改动。"), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, kAutoTitle);
        return;
    }
    if (!result.proposed()) {
        shell::MsgBox(&m_window, QStringLiteral("本班的课时计划排不下，课表没有改动：\n") + result.unmetText(),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, kAutoTitle);
        return;
    }
    const planning::ClassProposal &proposal = result.proposals.first();
    // A result can count as proposed and still place nothing, when the week already meets the
    // plan; the edit is then not touched.
    if (proposal.placedCount() == 0) {
        shell::MsgBox(&m_window, QStringLiteral("本班的课时计划已经排满，没有要填的空位。"), shell::MsgButtons::Ok,
                      shell::MsgIcon::Information, kAutoTitle);
        return;
    }
    // The count reported is the one propose() returns, not the proposal's own placedCount().
    const int placed = edit.propose(proposal.filled);
    shell::MsgBox(&m_window,
                  QStringLiteral("自动排课在空位中放入了 %1 节课，格子右边标有绿条。\n"
                                 "按“保存”才存入数据库；按“撤销”可一次全部取消。")
                      .arg(placed),
                  shell::MsgButtons::Ok, shell::MsgIcon::Information, kAutoTitle);
}

// Does nothing unless the class on display is among those rewritten. Both sides are folded before
// comparing, so differences in spelling that foldName() evens out do not hide a match.
void PlanningCommands::proposalWritten(const QStringList &classCodes)
{
    const QString shown = planning::foldName(m_window.currentClassCode());
    bool shownChanged = false;
    for (const QString &code : classCodes)
        shownChanged = shownChanged || planning::foldName(code) == shown;
    if (!shownChanged)
        return;
    // The selectors may have moved on since the class was shown: with 7.3 displayed and 7.4
    // selected, triggering View would not reload 7.3. So the reload happens only when both agree
    // and no edit is open; otherwise the user gets instructions.
    const QString selected =
        m_window.Combo1[0]->currentText().trimmed() + QLatin1Char('.') + m_window.Combo1[1]->currentText().trimmed();
    if (!m_window.isEditing() && planning::foldName(selected) == shown) {
        m_window.onCbClicked(arrangement::ArrangementWindow::View);
        return;
    }
    shell::MsgBox(&m_window,
                  QStringLiteral("课程安排中显示的 %1班 课表已被改写。请按“取消”后再按“查看”，看写入后的课表。")
                      .arg(m_window.currentClassCode()),
                  shell::MsgButtons::Ok, shell::MsgIcon::Information, kAutoTitle);
}

// Opens the proposal in the grade grid for the user to decide on. False means the grid did not
// take it, and the user has already been told.
bool PlanningCommands::reviewProposal(QWidget *from, const planning::SolverInput &input,
                                      const planning::SolveResult &result)
{
    auto *grid =
        qobject_cast<gradegridui::GradeGridWindow *>(shell::forms().show(gradegridui::GradeGridWindow::kFormName));
    const QString note = result.relaxedSpread ? QStringLiteral("有的科目不得不连排两节。") : QString();
    if (!grid || !grid->openProposal(input, result.proposals, note)) {
        shell::MsgBox(from, QStringLiteral("排课方案没有在年级课表中打开，数据库没有改动。"), shell::MsgButtons::Ok,
                      shell::MsgIcon::Information, kAutoTitle);
        return false;
    }
    // Climbs from the calling widget to the nearest arrangement window, so that its commands hear
    // when the grid writes. With no such ancestor the connection is skipped and the review still
    // counts as opened.
    for (QWidget *w = from; w; w = w->parentWidget()) {
        if (auto *window = qobject_cast<arrangement::ArrangementWindow *>(w)) {
            if (PlanningCommands *commands = of(*window))
                connect(grid, &gradegridui::GradeGridWindow::proposalWritten, commands,
                        &PlanningCommands::proposalWritten, Qt::UniqueConnection);
            break;
        }
    }
    return true;
}

// Plans one grade anew, or the whole school when the grade is empty. It returns once the search is
// started; the outcome arrives later in the finished handler.
void PlanningCommands::replanInGrid(gradegridui::GradeGridWindow &grid, const QString &grade)
{
    const QString title = QStringLiteral("重新排课");
    if (const QString why = planning::solverUnavailable(); !why.isEmpty()) {
        shell::MsgBox(&grid, why, shell::MsgButtons::Ok, shell::MsgIcon::Warning, title);
        return;
    }
    // The search starts from the weeks stored, not from moves not saved.
    if (grid.hasUnsavedEdit()) {
        shell::MsgBox(&grid, QStringLiteral("年级课表中有没有保存的修改。请先保存（或按“刷新”放弃），再重新排课。"),
                      shell::MsgButtons::Ok, shell::MsgIcon::Information, title);
        return;
    }
    // Declared outside the block because the search needs it after the connection and the busy
    // pointer are gone.
    planning::SolverInput input;
    {
        shell::BusyPointer busy(&grid);
        try {
            db::Connection connection;
            connection.Open(db::windowConnectionString(db::appFolder()));
            input = planning::readArrangement(connection, grade.isEmpty() ? planning::Scope::School : planning::Scope::Grade,
                                              grade, planning::Placed::LockedOnly);
        } catch (const std::exception &error) {
            shell::MsgBox(&grid, withDetail(QStringLiteral("读取各班课表时出错，没有排课。"), error),
                          shell::MsgButtons::Ok, shell::MsgIcon::Warning, title);
            return;
        }
    }
    if (input.classes.isEmpty()) {
        shell::MsgBox(&grid,
                      grade.isEmpty() ? QStringLiteral("还没有哪个班有课时设置，没有可排的班。")
                                      : QStringLiteral("%1 年级还没有哪个班有课时设置，没有可排的班。").arg(grade),
                      shell::MsgButtons::Ok, shell::MsgIcon::Information, title);
        return;
    }
    // 60 seconds times 1000 gives 60,000 ms. The timeout message uses the same constant, so the
    // two stay in step.
    constexpr qint64 kLimitMs = ClassPlanDialog::kDefaultTimeLimitSeconds * 1000;
    auto *progress = new SolveProgressDialog(input, kLimitMs, &grid);
    progress->setObjectName(QStringLiteral("frmReplanProgress"));
    // Stays disabled until the finished handler runs, so the button cannot start a second search
    // meanwhile.
    grid.cmdReplan->setEnabled(false);
    // The input and title are captured by value, because this function has returned by the time
    // the search ends. Naming the grid as context drops the connection if the grid is destroyed
    // first.
    connect(progress, &SolveProgressDialog::finished, &grid,
            [&grid, progress, input, title](const planning::SolveResult &result) {
                // The dialog is still emitting its signal here, so it must be deleted later and
                // not on the spot.
                progress->deleteLater();
                grid.cmdReplan->setEnabled(true);
                using Status = planning::SolveResult::Status;
                switch (result.status) {
                case Status::Proposed:
                    reviewProposal(&grid, input, result);
                    return;
                case Status::Cancelled:
                    shell::MsgBox(&grid, QStringLiteral("排课已取消，数据库没有改动。"), shell::MsgButtons::Ok,
                                  shell::MsgIcon::Information, title);
                    return;
                case Status::TimedOut:
                    shell::MsgBox(&grid,
                                  QStringLiteral("%1 秒内没有找到完整的方案，数据库没有改动。")
                                      .arg(ClassPlanDialog::kDefaultTimeLimitSeconds),
                                  shell::MsgButtons::Ok, shell::MsgIcon::Warning, title);
                    return;
                case Status::Unmet:
                case Status::NoSolution:
                    shell::MsgBox(&grid, QStringLiteral("课时计划排不下，数据库没有改动：\n") + result.unmetText(),
                                  shell::MsgButtons::Ok, shell::MsgIcon::Warning, title);
                    return;
                }
            });
    // Started only after the handler is connected, so that even an immediate finish is received.
    progress->start();
}

QString PlanningCommands::safetyCopyBeforeProposal(db::Connection &connection)
{
    return planning::backupBeforeWrite(connection);
}

} // namespace planningui
