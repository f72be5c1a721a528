#pragma once

namespace shell {
class Forms;
}

namespace exportui {

// Makes this folder's window known to the window registry.
void registerBatchWindows(shell::Forms &forms);

} // namespace exportui
