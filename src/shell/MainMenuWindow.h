#pragma once

#include <QString>

#include "shell/Form.h"

#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace shell {

// fmStart: the six operations of the program, and its end.
class MainMenuWindow : public Form
{
    Q_OBJECT

public:
    // The name the window is registered, loaded and found by.
    static inline const QString kFormName = QStringLiteral("fmStart");

    MainMenuWindow();

    // The entries of Combo1, in menu order, and the window each one opens.
    static const QStringList &operations();
    static const QStringList &operationWindows();

    QGroupBox *Frame1;
    QLabel *Label1;
    QComboBox *Combo1;
    QPushButton *Command1;
    QPushButton *Command2;
    QLabel *Picture1;
    QTimer *Timer1;

    void onCommand1Clicked();
    void onCommand2Clicked();
    void onTimer1Tick();

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;
};

} // namespace shell
