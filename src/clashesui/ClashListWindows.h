#pragma once

namespace shell {
class Forms;
}

namespace clashesui {

// Makes this room's windows known to the window registry.
void registerClashListWindows(shell::Forms &forms);

} // namespace clashesui
