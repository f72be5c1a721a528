#pragma once

#include "planning/Solver.h"

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace planningui {

// The search for a proposal on a thread of its own, with its progress and a
// cancel. finished() comes once, on the window's thread; after a cancel the
// result says Cancelled whatever the search had found.
class SolveProgressDialog : public QDialog
{
    Q_OBJECT

public:
    SolveProgressDialog(const planning::SolverInput &input, qint64 timeLimitMs, QWidget *parent = nullptr);
    ~SolveProgressDialog() override;

    QLabel *LabelProgress = nullptr;
    QProgressBar *Progress = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdTakeBest = nullptr;

    void start();
    void cancel();
    // Ends the improving: the best week so far is the result.
    void takeBest();
    bool cancelled() const { return m_cancel.load(); }

signals:
    void finished(const planning::SolveResult &result);

protected:
    void reject() override;

private:
    void showProgress(const planning::SolveProgress &progress);
    void searchEnded();

    planning::SolverInput m_input;
    qint64 m_limitMs;
    std::atomic<bool> m_cancel{false};  // the office cancelled: nothing is proposed
    std::atomic<bool> m_stop{false};    // the search is to end (cancelled, or the best taken)
    planning::SolveResult m_result;
    QThread *m_thread = nullptr;
    bool m_reported = false;
};

} // namespace planningui
