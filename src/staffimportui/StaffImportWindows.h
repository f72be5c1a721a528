#pragma once

namespace shell {
class Forms;
}

namespace staffimportui {

void registerStaffImportWindows(shell::Forms &forms);

} // namespace staffimportui
