/*
 * Runs planning::solve on a thread of its own while a window-modal box shows how far it is.
 * Progress and the end of the search come back as queued calls, so the widgets are touched in the
 * dialog's thread only. Two flags are shared: m_stop is the one the search watches, and m_cancel
 * records that its result is not wanted. After start, the outcome is handed over once, by
 * finished.
 */
#include "planningui/SolveProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace planningui {

SolveProgressDialog::SolveProgressDialog(const planning::SolverInput &input, qint64 timeLimitMs, QWidget *parent)
    : QDialog(parent)
    , m_input(input)
    , m_limitMs(timeLimitMs)
{
    setObjectName(QStringLiteral("frmSolveProgress"));
    setWindowTitle(QStringLiteral("自动排课"));
    setWindowModality(Qt::WindowModal);

    LabelProgress = new QLabel(this);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    LabelProgress->setMinimumWidth(360);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    // A range of 0 to 0 would turn the bar into a busy indicator, so an input without classes gets
    // 0 to 1.
    Progress->setRange(0, qMax(1, int(m_input.classes.size())));
    Progress->setValue(0);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Once a whole week is found the office may take the best so far
    // instead of waiting for the time limit.
    cmdTakeBest = new QPushButton(QStringLiteral("采用当前方案"), this);
    cmdTakeBest->setObjectName(QStringLiteral("cmdTakeBest"));
    cmdTakeBest->setEnabled(false);

    auto *layout = new QVBoxLayout(this);
    // The box grows with the figures shown once a week is found.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(LabelProgress);
    layout->addWidget(Progress);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdTakeBest);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    setTabOrder(cmdCancel, cmdTakeBest);

    connect(cmdCancel, &QPushButton::clicked, this, &SolveProgressDialog::cancel);
    connect(cmdTakeBest, &QPushButton::clicked, this, &SolveProgressDialog::takeBest);
    // Fills the label before the first report arrives, with nothing done and no time used.
    planning::SolveProgress start;
    start.classes = int(m_input.classes.size());
    start.limitMs = m_limitMs;
    showProgress(start);
}

SolveProgressDialog::~SolveProgressDialog()
{
    // The search reads nothing of the window's, but its result must not
    // outlive the dialog: end it and wait.
    m_cancel.store(true);
    // m_stop is what ends the search; m_cancel alone would leave wait() standing until the search
    // ended by itself. Without a call of start there is no thread to wait for.
    m_stop.store(true);
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

// To be called once for a dialog: m_thread and m_reported serve a single search.
void SolveProgressDialog::start()
{
    planning::SolveOptions options;
    options.timeLimitMs = m_limitMs;
    options.cancel = &m_stop;
    options.progress = [this](const planning::SolveProgress &progress) {
        // The callback may run on the search's thread, so the report is copied into the lambda and
        // handled later by the dialog's event loop. Calls still waiting when the dialog is
        // destroyed are dropped with it.
        QMetaObject::invokeMethod(this, [this, progress] { showProgress(progress); }, Qt::QueuedConnection);
    };
    m_thread = QThread::create([this, options] { m_result = planning::solve(m_input, options); });
    connect(m_thread, &QThread::finished, this, &SolveProgressDialog::searchEnded, Qt::QueuedConnection);
    show();
    m_thread->start();
}

// Only asks for the end; the box stays until searchEnded runs.
void SolveProgressDialog::cancel()
{
    m_cancel.store(true);
    m_stop.store(true);
    cmdCancel->setEnabled(false);
    cmdTakeBest->setEnabled(false);
    LabelProgress->setText(QStringLiteral("正在取消……"));
}

// m_cancel stays false, so searchEnded passes on what the search returns.
void SolveProgressDialog::takeBest()
{
    m_stop.store(true);
    cmdTakeBest->setEnabled(false);
}

void SolveProgressDialog::reject()
{
    // Escape or closing the box cancels; the dialog goes once the search has ended.
    cancel();
}

void SolveProgressDialog::showProgress(const planning::SolveProgress &progress)
{
    // Reports queued before the cancel still arrive and would write over 正在取消 and enable the
    // button again.
    if (m_cancel.load())
        return;
    Progress->setValue(progress.classesDone);
    QString text = QStringLiteral("正在排课：已排好 %1 / %2 个班，用时 %3 秒（时限 %4 秒）")
                       .arg(progress.classesDone)
                       .arg(progress.classes)
                       .arg(progress.elapsedMs / 1000)
                       .arg(m_limitMs / 1000);
    if (progress.improving) {
        // After takeBest further reports may come in; the button must stay disabled.
        cmdTakeBest->setEnabled(!m_stop.load());
        const planning::WeekCost &cost = progress.cost;
        text += QStringLiteral("\n已有完整方案，正在改进：\n空节 %1，第 8 节后的课 %2，教师空档 %3（一天最多 %4）\n"
                               "教师连上最多 %5 节，同一节次三天以上 %6")
                    .arg(cost.holes)
                    .arg(cost.late)
                    .arg(cost.teacherGaps)
                    .arg(cost.maxGapsADay)
                    .arg(cost.longestRun)
                    .arg(cost.stripes);
    } else if (progress.clashes > 0) {
        text += QStringLiteral("\n还有 %1 处教师冲突待排开").arg(progress.clashes);
    }
    LabelProgress->setText(text);
}

// Runs after the thread's work is over, when m_result is no longer written. A cancel wins even
// over a search that had already found its result.
void SolveProgressDialog::searchEnded()
{
    if (m_reported)
        return;
    m_reported = true;
    if (m_cancel.load()) {
        m_result.status = planning::SolveResult::Status::Cancelled;
        m_result.proposals.clear();
    }
    // Hidden first, so that the box does not block its parent window while the receiver acts on
    // the result.
    hide();
    emit finished(m_result);
}

} // namespace planningui
