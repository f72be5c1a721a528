#pragma once

#include "shell/UiServices.h"

#include <QList>
#include <QQueue>

// Stands in for the desktop in tests: answers each box from a script and
// records what was said, beeped and asked of the pointer.
class RecordingUi : public shell::UiServices
{
public:
    RecordingUi();
    ~RecordingUi() override;

    int messageBox(QWidget *parent, const shell::MessageRequest &request) override;
    void beep() override;
    void setBusyPointer(QWidget *window, bool busy) override;
    void endProgram(int exitCode) override;

    // The answer to the next Yes/No box (vbYes or vbNo). Unscripted Yes/No
    // boxes are answered No and counted.
    void answerNext(int answer) { m_answers.enqueue(answer); }

    void reset();

    QList<shell::MessageRequest> messages;
    int unscriptedQuestions = 0;
    int beeps = 0;
    QList<bool> busyLog;    // every busy-pointer request, in order
    int endCalls = 0;
    int lastExitCode = -1;

    // The text of the last box, or empty.
    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }

private:
    QQueue<int> m_answers;
};
