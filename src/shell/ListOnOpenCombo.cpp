#include "shell/ListOnOpenCombo.h"

#include "shell/NameCompleter.h"

#include <QAbstractItemView>
#include <QLineEdit>

namespace shell {

ListOnOpenCombo::ListOnOpenCombo(QWidget *parent)
    : QComboBox(parent)
{
    // setEditable(true) makes the list at once (it tunes the list's scroll
    // bars and delegate); a list made later, already editable, comes out the
    // same. The line edit takes the box's palette, as setEditable gives it.
    auto *edit = new QLineEdit(this);
    edit->setPalette(palette());
    setLineEdit(edit);
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
}

void ListOnOpenCombo::showWholeEntriesOnOpen()
{
    m_wholeEntries = true;
    if (m_opened)
        applyWholeEntries();
}

void ListOnOpenCombo::applyWholeEntries()
{
    if (qobject_cast<NameListModel *>(model()))
        view()->setTextElideMode(Qt::ElideNone);
    else
        showWholeEntries(this);
}

void ListOnOpenCombo::showPopup()
{
    // The list's width and eliding must hold before the popup is placed.
    if (!m_opened) {
        m_opened = true;
        if (m_wholeEntries)
            applyWholeEntries();
    }
    QComboBox::showPopup();
}

} // namespace shell
