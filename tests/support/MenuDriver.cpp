#include "MenuDriver.h"

#include "TestMain.h"

#include "shell/Forms.h"
#include "shell/MainMenuWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

shell::Form *openFromMenu(const QString &entry)
{
    auto *menu = qobject_cast<shell::MainMenuWindow *>(shell::forms().show(QStringLiteral("fmStart")));
    if (!menu)
        return nullptr;
    menu->Combo1->clearEditText();
    typeText(menu->Combo1->lineEdit(), entry);
    QTest::mouseClick(menu->Command1, Qt::LeftButton);
    const int index = shell::MainMenuWindow::operations().indexOf(entry);
    return index < 0 ? nullptr : shell::forms().instance(shell::MainMenuWindow::operationWindows().at(index));
}
