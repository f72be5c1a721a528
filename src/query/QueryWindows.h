#pragma once

namespace shell {
class Forms;
}

namespace query {

// Makes this folder's windows known to the window registry.
void registerQueryWindows(shell::Forms &forms);

} // namespace query
