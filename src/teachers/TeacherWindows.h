#pragma once

namespace shell {
class Forms;
}

namespace teachers {

// Makes this folder's windows known to the window registry.
void registerTeacherWindows(shell::Forms &forms);

} // namespace teachers
