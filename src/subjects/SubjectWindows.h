#pragma once

namespace shell {
class Forms;
}

namespace subjects {

// Makes this folder's windows known to the window registry.
void registerSubjectWindows(shell::Forms &forms);

} // namespace subjects
