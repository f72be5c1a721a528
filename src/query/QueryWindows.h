#pragma once

namespace shell {
class Forms;
}

namespace query {

// Makes this room's windows known to the window registry.
void registerQueryWindows(shell::Forms &forms);

} // namespace query
