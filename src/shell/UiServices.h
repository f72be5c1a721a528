#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>



namespace shell {

enum class MsgIcon { None, Information, Question, Warning };
enum class MsgButtons { Ok, YesNo };

// What a message box returns, as the office's old tools numbered them.
inline constexpr int vbOK = 1;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

// The title of a box that has none of its own.
QString applicationTitle();

struct MessageRequest
{
    QString text;
    QString title; // already defaulted to the application title
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
};

// Everything a window does to the person in front of it that is not drawing:
// modal boxes, the beep, the busy pointer, ending the program. One instance
// serves the run; tests put in one that answers and records.
class UiServices
{
public:
    virtual ~UiServices();
    virtual int messageBox(QWidget *parent, const MessageRequest &request) = 0;
    virtual void beep() = 0;
    virtual void setBusyPointer(QWidget *window, bool busy) = 0;
    // Ends the program at once; no window's unload handler runs.
    virtual void endProgram(int exitCode) = 0;
};

// The real thing: modal QMessageBox, the system beep, the hourglass cursor.
class DesktopUi : public UiServices
{
public:
    int messageBox(QWidget *parent, const MessageRequest &request) override;
    void beep() override;
    void setBusyPointer(QWidget *window, bool busy) override;
    void endProgram(int exitCode) override;
};

UiServices &ui();
// Installs a service (not owned); nullptr puts the desktop one back.
void setUi(UiServices *services);

// A box in one of the four forms; an empty title means the application title.
int MsgBox(QWidget *parent, const QString &text, MsgButtons buttons = MsgButtons::Ok,
           MsgIcon icon = MsgIcon::None, const QString &title = {});

// Shows the hourglass over a window for as long as it lives, so that every
// path out of a handler restores the default pointer.
class BusyPointer
{
public:
    explicit BusyPointer(QWidget *window);
    ~BusyPointer();
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

private:
    QPointer<QWidget> m_window;
};

} // namespace shell
