#pragma once

namespace shell {
class Forms;
}

namespace subjects {

// Makes this room's windows known to the window registry.
void registerSubjectWindows(shell::Forms &forms);

} // namespace subjects
