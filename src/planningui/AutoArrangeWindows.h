#pragma once

namespace shell {
class Forms;
}

namespace planningui {

// Makes the arrangement window with its planning commands attached, and
// 教员入库 with its 排课规则. Call after arrangement::registerArrangementWindows
// and teachers::registerTeacherWindows: it replaces those windows'
// factories with ones that also attach 课时设置 and 自动排课, and 排课规则.
void registerAutoArrangeWindows(shell::Forms &forms);

} // namespace planningui
