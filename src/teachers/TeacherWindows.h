#pragma once

namespace shell {
class Forms;
}

namespace teachers {

// Makes this room's windows known to the window registry.
void registerTeacherWindows(shell::Forms &forms);

} // namespace teachers
