#pragma once

namespace shell {

class Forms;

// The splash, the main menu and the About box.
void registerShellWindows(Forms &forms);

} // namespace shell
