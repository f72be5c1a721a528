#pragma once

namespace shell {
class Forms;
}

namespace arrangement {

// Makes this folder's windows known to the window registry.
void registerArrangementWindows(shell::Forms &forms);

} // namespace arrangement
