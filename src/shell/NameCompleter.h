#pragma once

#include <QHash>
#include <QStringListModel>

class QComboBox;
class QLineEdit;
class QObject;

namespace shell {

// A box shows exactly what it was given or what the user typed: nothing is
// completed into it, and no text is cut to a length of the box's own.
void keepTextAsTyped(QComboBox *combo);
void liftLengthLimit(QLineEdit *edit);

// For long name lists: names containing what has been typed, anywhere and
// regardless of case, are offered in a popup. The typed text stays as it is
// until the user picks one of them.
void offerNameSuggestions(QComboBox *combo);

// The drop-down list, and the suggestions drawn from the same entries, are
// at least as wide as the widest entry, so that every entry reads whole;
// they follow the list as entries come and go. Finding the widest entry
// lays out only a few of a long list, and the list lays out its rows
// without measuring each, so a list of every teacher opens at once.
void showWholeEntries(QComboBox *combo);

// Several boxes (or one) offering the one list of names: one model, owned
// by owner, holds the names once and its widest entry is measured once,
// however many boxes show it. Each box keeps its own current entry and
// text; its suggestions come from the shared list. A box owning the model
// lets a later list replace it.
class NameListModel;
NameListModel *shareNameList(QObject *owner, const QList<QComboBox *> &combos, const QStringList &names);

// The shared list of names, which also knows where each name stands: a box
// given a loaded text finds its entry without searching a long staff list.
class NameListModel : public QStringListModel
{
    Q_OBJECT

public:
    explicit NameListModel(const QStringList &names, QObject *parent = nullptr);

    // The first row holding exactly this text (same case, same blanks), or
    // -1: the answer of QComboBox::findText(text, Qt::MatchExactly |
    // Qt::MatchCaseSensitive) on a box showing this model.
    int rowOf(const QString &text) const;

private:
    // Rebuilt on the first question after the list changed.
    mutable QHash<QString, int> m_rows;
    mutable bool m_stale = true;
};

} // namespace shell
