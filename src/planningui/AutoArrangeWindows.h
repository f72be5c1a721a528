#pragma once

namespace shell {
class Forms;
}

namespace planningui {

// Makes the arrangement window with its planning commands attached. Call
// after arrangement::registerArrangementWindows: it replaces that window's
// factory with one that also attaches 课时设置 and 自动排课.
void registerAutoArrangeWindows(shell::Forms &forms);

} // namespace planningui
