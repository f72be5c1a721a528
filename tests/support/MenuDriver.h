#pragma once

#include <QString>

namespace shell {
class Form;
}

// Opens a window as the office does: shows the start menu, types the
// entry into its box and presses the button. Returns the window the entry
// stands for (null when the entry is none of the menu's).
shell::Form *openFromMenu(const QString &entry);
