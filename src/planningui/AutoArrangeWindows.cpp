#include "planningui/AutoArrangeWindows.h"

#include "arrangement/ArrangementWindow.h"
#include "gradegridui/GradeGridWindow.h"
#include "planningui/PlanningCommands.h"
#include "planningui/TeacherRulesCommand.h"
#include "teachers/TeacherRecordWindow.h"
#include "shell/Forms.h"

namespace planningui {

void registerAutoArrangeWindows(shell::Forms &forms)
{
    forms.registerForm(arrangement::ArrangementWindow::kFormName, [] {
        auto *window = new arrangement::ArrangementWindow;
        new PlanningCommands(*window);
        return window;
    });
    forms.registerForm(teachers::TeacherRecordWindow::kFormName, [] {
        auto *window = new teachers::TeacherRecordWindow;
        new TeacherRulesCommand(*window);
        return window;
    });
    gradegridui::GradeGridWindow::setReplanner(&PlanningCommands::replanInGrid);
}

} // namespace planningui
