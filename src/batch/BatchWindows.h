#pragma once

namespace shell {
class Forms;
}

namespace batch {

// Makes this folder's window known to the window registry.
void registerBatchWindows(shell::Forms &forms);

} // namespace batch
