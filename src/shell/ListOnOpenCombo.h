#pragma once

#include <QComboBox>

namespace shell {

// An editable box whose drop-down list (its popup, list view, scroll bars
// and delegates) is made only when the list is first needed: when the user
// opens it, or when code asks for view(). A week grid holds fifty of them and
// most are never opened, so a window pays for the lists the user looks at.
// Until then the box types, shows and keeps its entries as any other box.
class ListOnOpenCombo : public QComboBox
{
    Q_OBJECT

public:
    // Editable, as setEditable(true) makes a box, without making the list.
    explicit ListOnOpenCombo(QWidget *parent = nullptr);

    // shell::showWholeEntries, applied when the list first opens (at once
    // if it has opened already). A box showing a shared list of names
    // (shareNameList, which keeps its boxes as wide as the widest name) only
    // gets its entries unelided.
    void showWholeEntriesOnOpen();

    void showPopup() override;

private:
    void applyWholeEntries();

    bool m_opened = false;
    bool m_wholeEntries = false;
};

} // namespace shell
