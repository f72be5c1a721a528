#pragma once

namespace shell {
class Forms;
}

// Every window of the program, under its name.
void registerAllWindows(shell::Forms &forms);
