#include "RecordingUi.h"

#include <QWidget>

RecordingUi::RecordingUi()
{
    shell::setUi(this);
}

RecordingUi::~RecordingUi()
{
    shell::setUi(nullptr);
}

int RecordingUi::messageBox(QWidget *, const shell::MessageRequest &request)
{
    messages << request;
    if (request.buttons == shell::MsgButtons::Ok)
        return shell::vbOK;
    if (m_answers.isEmpty()) {
        ++unscriptedQuestions;
        return shell::vbNo;
    }
    return m_answers.dequeue();
}

void RecordingUi::beep()
{
    ++beeps;
}

void RecordingUi::setBusyPointer(QWidget *window, bool busy)
{
    busyLog << busy;
    // Keep the real effect, so tests can also read the window's cursor.
    shell::DesktopUi().setBusyPointer(window, busy);
}

void RecordingUi::endProgram(int exitCode)
{
    ++endCalls;
    lastExitCode = exitCode;
}

void RecordingUi::reset()
{
    messages.clear();
    unscriptedQuestions = 0;
    beeps = 0;
    busyLog.clear();
    endCalls = 0;
    lastExitCode = -1;
    m_answers.clear();
}
