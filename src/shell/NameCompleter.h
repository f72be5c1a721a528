#pragma once

#include <QStringList>

class QComboBox;
class QLineEdit;
class QObject;
class QStringListModel;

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

// Several boxes offering the one list of names: one model, owned by owner,
// holds the names once and its widest entry is measured once, however many
// boxes show it. Each box keeps its own current entry and text; its
// suggestions come from the shared list.
QStringListModel *shareNameList(QObject *owner, const QList<QComboBox *> &combos, const QStringList &names);

} // namespace shell
