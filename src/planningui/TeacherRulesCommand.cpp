#include "planningui/TeacherRulesCommand.h"

#include "arrangement/AddedButton.h"
#include "planningui/RulesDialog.h"
#include "teachers/TeacherRecordWindow.h"

#include "data/AppFolder.h"
#include "data/DbError.h"
#include "domain/StaffStore.h"
#include "domain/SubjectList.h"
#include "shell/Appearance.h"
#include "shell/Twips.h"
#include "shell/UiServices.h"

namespace planningui {

TeacherRulesCommand::TeacherRulesCommand(teachers::TeacherRecordWindow &window)
    : QObject(&window)
    , m_window(window)
{
    setObjectName(QStringLiteral("TeacherRulesCommand"));
    // On the window, not in the editing frame, so the mode switch leaves it
    // alone; made last, it comes last in the Tab order and lies above the frame.
    m_button = new arrangement::AddedButton(QStringLiteral("排课规则"), &window, QStringLiteral("cmdRules"));
    m_button->setAutoDefault(false);
    shell::placeTw(m_button, 2640 + 3120, 3960 + 720, 1065, 350);
    m_button->show();
    connect(m_button, &QPushButton::clicked, this, [this] { open(); });
}

TeacherRulesCommand::~TeacherRulesCommand() = default;

RulesDialog *TeacherRulesCommand::open()
{
    QStringList staff, subjects;
    try {
        if (!m_connection.isOpen())
            m_connection.Open(db::windowConnectionString(db::appFolder()));
        if (!RulesDialog::ensureTables(&m_window, m_connection))
            return nullptr;
        staff = domain::StaffStore(m_connection).names();
        subjects = domain::SubjectList(m_connection).names(10);
    } catch (const db::DbError &error) {
        shell::MsgBox(&m_window, QStringLiteral("无法打开排课规则。\n\n") + error.userMessage(), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, QStringLiteral("排课规则"));
        return nullptr;
    }
    return RulesDialog::openOver(&m_window, m_connection, staff, subjects, {}, m_window.boxText(0).trimmed());
}

} // namespace planningui
