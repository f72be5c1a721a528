#pragma once

#include <QString>

#include "shell/Form.h"

class QLabel;
class QTimer;

namespace shell {

// fmloading: the first window. While it loads it prepares the teacher
// records window hidden, so the database is opened before the menu appears;
// a second after it shows, it gives way to the main menu.
class SplashWindow : public Form
{
    Q_OBJECT

public:
    // The name the window is registered, loaded and found by.
    static inline const QString kFormName = QStringLiteral("fmloading");

    SplashWindow();

    QTimer *Timer1;
    QLabel *Label1;
    QLabel *Image1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *ImgBg;

    void onTimer1Tick();

protected:
    void onFormLoad() override;
    // The splash goes by itself, when its timer has run; a close request
    // (Alt+F4, the window manager) would leave the program without a window.
    void closeEvent(QCloseEvent *event) override;
};

} // namespace shell
