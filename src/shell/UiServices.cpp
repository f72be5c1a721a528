#include "shell/UiServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace shell {

namespace {
UiServices *g_services = nullptr;

DesktopUi &desktopUi()
{
    static DesktopUi services;
    return services;
}
} // namespace

QString applicationTitle()
{
    return QStringLiteral("工程1");
}

UiServices::~UiServices() = default;

int DesktopUi::messageBox(QWidget *parent, const MessageRequest &request)
{
    QMessageBox box(parent);
    box.setWindowTitle(request.title);
    // Texts carry names from the data; they are never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    switch (request.icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    }
    if (request.buttons == MsgButtons::YesNo) {
        QPushButton *yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? vbYes : vbNo;
    }
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return vbOK;
}

void DesktopUi::beep()
{
    QApplication::beep();
}

void DesktopUi::setBusyPointer(QWidget *window, bool busy)
{
    if (!window)
        return;
    if (busy)
        window->setCursor(Qt::WaitCursor);
    else
        window->unsetCursor();
}

void DesktopUi::endProgram(int exitCode)
{
    QCoreApplication::exit(exitCode);
}

UiServices &ui()
{
    return g_services ? *g_services : desktopUi();
}

void setUi(UiServices *services)
{
    g_services = services;
}

int MsgBox(QWidget *parent, const QString &text, MsgButtons buttons, MsgIcon icon, const QString &title)
{
    MessageRequest request;
    request.text = text;
    request.title = title.isEmpty() ? applicationTitle() : title;
    request.buttons = buttons;
    request.icon = icon;
    return ui().messageBox(parent, request);
}

BusyPointer::BusyPointer(QWidget *window)
    : m_window(window)
{
    ui().setBusyPointer(m_window, true);
}

BusyPointer::~BusyPointer()
{
    ui().setBusyPointer(m_window, false);
}

} // namespace shell
