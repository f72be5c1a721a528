#pragma once

class QComboBox;
class QLineEdit;

namespace shell {

// A box shows exactly what it was given or what the user typed: nothing is
// completed into it, and no text is cut to a length of the box's own.
void keepTextAsTyped(QComboBox *combo);
void liftLengthLimit(QLineEdit *edit);

// For long name lists: names containing what has been typed, anywhere and
// regardless of case, are offered in a popup. The typed text stays as it is
// until the user picks one of them.
void offerNameSuggestions(QComboBox *combo);

// The drop-down list is at least as wide as its widest entry, so that every
// entry reads whole; it follows the list as entries come and go.
void showWholeEntries(QComboBox *combo);

} // namespace shell
