#pragma once

namespace shell {
class Forms;
}

namespace reports {

// Makes this folder's windows known to the window registry.
void registerReportWindows(shell::Forms &forms);

} // namespace reports
