// Saves through a real window in an endless loop until it is killed: the
// victim of the crash tests. Each round stamps what it saves with the round
// number and, once the save has committed, prints "committed <round>".
//
//   crash_saver <database folder> class|subjects|report <first round>
//
// Any box a window raises means a save failed: the child names it on stderr
// and exits with 3, so that the test tells a failure from a kill.

#include "SaveRounds.h"

#include "app/AllWindows.h"
#include "arrangement/ArrangementWindow.h"
#include "data/AppFolder.h"
#include "data/DbError.h"
#include "reports/ClassReportWindow.h"
#include "shell/Forms.h"
#include "shell/UiServices.h"
#include "subjects/SubjectListWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kFailed = 3;
constexpr int kUsage = 2;

// Answers every box at once so that nothing waits for a person; a box is
// always a failure here, so it ends the child.
class SilentUi : public shell::UiServices
{
public:
    int messageBox(QWidget *, const shell::MessageRequest &request) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(request.text));
        std::fflush(stderr);
        std::_Exit(kFailed);
    }
    void beep() override {}
    void setBusyPointer(QWidget *, bool) override {}
    void endProgram(int exitCode) override { std::_Exit(exitCode == 0 ? kFailed : exitCode); }
};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::fflush(stderr);
    std::_Exit(kFailed);
}

void reportCommitted(int round)
{
    std::printf("%s%d\n", saverounds::kCommitted, round);
    std::fflush(stdout);
}

[[noreturn]] void saveClasses(int round)
{
    auto *w = shell::forms().load<arrangement::ArrangementWindow>(QStringLiteral("Form2"));
    if (!w)
        fail("Form2 did not load");
    w->Combo1[0]->setEditText(saverounds::kGrade);
    w->Combo1[1]->setEditText(saverounds::kForm);
    for (;; ++round) {
        w->onCbClicked(1);
        if (!w->isEditing())
            fail("Modify did not enter editing mode");
        for (int i = 0; i < w->subjectCount(); ++i)
            w->Combo2[i]->setEditText(saverounds::teacherText(round, i));
        for (int i = 0; i < arrangement::ArrangementWindow::kSlots; ++i)
            w->Combo3[i]->setEditText(saverounds::slotText(round, i));
        w->onCbClicked(2);
        if (w->isEditing() || w->teacherChanged() || w->timetableChanged())
            fail("Save did not complete");
        reportCommitted(round);
    }
}

[[noreturn]] void saveSubjects(int round)
{
    auto *w = shell::forms().load<subjects::SubjectListWindow>(QStringLiteral("Form4"));
    if (!w)
        fail("Form4 did not load");
    for (;; ++round) {
        w->onCnClicked(0);
        for (int k = 0; k < subjects::SubjectListWindow::kBoxCount; ++k)
            w->Txt[k]->setText(saverounds::subjectText(round, k));
        w->onCnClicked(1);
        if (w->isEditing())
            fail("Save did not complete");
        reportCommitted(round);
    }
}

[[noreturn]] void fillReports(int round)
{
    auto *w = shell::forms().load<reports::ClassReportWindow>(QStringLiteral("Form5"));
    if (!w)
        fail("Form5 did not load");
    for (;; ++round) {
        w->setClassCode(saverounds::reportClassOf(round));
        try {
            w->FillWorkTable();
        } catch (const db::DbError &error) {
            fail(qPrintable(error.userMessage()));
        }
        reportCommitted(round);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool roundOk = false;
    const int firstRound = args.size() == 4 ? args.at(3).toInt(&roundOk) : 0;
    if (!roundOk) {
        std::fprintf(stderr, "usage: crash_saver <database folder> class|subjects|report <first round>\n");
        return kUsage;
    }

    SilentUi ui;
    shell::setUi(&ui);
    db::setAppFolder(args.at(1));
    registerAllWindows(shell::forms());

    const QString mode = args.at(2);
    if (mode == QLatin1String("class"))
        saveClasses(firstRound);
    if (mode == QLatin1String("subjects"))
        saveSubjects(firstRound);
    if (mode == QLatin1String("report"))
        fillReports(firstRound);
    std::fprintf(stderr, "unknown mode %s\n", qPrintable(mode));
    return kUsage;
}
