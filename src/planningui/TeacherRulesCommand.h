#pragma once

#include "data/Connection.h"

#include <QObject>

class QPushButton;

namespace teachers {
class TeacherRecordWindow;
}

namespace planningui {

class RulesDialog;

// 排课规则 on 教员入库: the arranging rules of the teacher on show, in the
// free corner beside 取消, after the window's own controls in the Tab order.
// Attached only where the program arranges.
class TeacherRulesCommand : public QObject
{
    Q_OBJECT

public:
    explicit TeacherRulesCommand(teachers::TeacherRecordWindow &window);
    ~TeacherRulesCommand() override;

    QPushButton *button() const { return m_button; }
    // Opens the rules of the teacher shown, after asking to add the tables
    // the first time; nullptr when it did not open.
    RulesDialog *open();

private:
    teachers::TeacherRecordWindow &m_window;
    QPushButton *m_button = nullptr;
    db::Connection m_connection;
};

} // namespace planningui
