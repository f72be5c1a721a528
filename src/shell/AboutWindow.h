#pragma once

#include <QString>

#include "shell/Form.h"
#include "shell/SystemRegistry.h"

#include <QLabel>

#include <functional>

class QFrame;
class QPushButton;
class QUrl;

namespace shell {

// How to reach the people behind the program; the About box shows one
// address and writes to the other.
namespace contact {
inline constexpr auto kShownAddress = "tarnwell@example.org";
inline constexpr auto kMailAddress = "tarnwell@example.org";
} // namespace contact

// A label that reports a click made on it.
class ClickLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// frmAbout: what the program is, whom to write to, and a way into the
// operating system's system information tool.
class AboutWindow : public Form
{
    Q_OBJECT

public:
    // The name the window is registered, loaded and found by.
    static inline const QString kFormName = QStringLiteral("frmAbout");

    AboutWindow();

    // The hooks to the operating system, replaceable for tests. Each returns
    // whether it succeeded.
    using ProgramLauncher = std::function<bool(const QString &program)>;
    using FileCheck = std::function<bool(const QString &path)>;
    using UrlOpener = std::function<bool(const QUrl &url)>;

    // Not owned; nullptr puts the machine's registry back.
    void setRegistry(SystemRegistry *registry);
    void setProgramLauncher(ProgramLauncher launcher);
    void setFileCheck(FileCheck check);
    void setUrlOpener(UrlOpener opener);

    // Reads one registry value as text. False when the key or the value
    // cannot be read; value is then empty. A value of a type that is neither
    // text nor a 32-bit number leaves value as the caller passed it.
    bool GetKeyValue(RegistryRoot root, const QString &keyPath, const QString &valueName, QString &value);

    // Starts the system information tool, or says that there is none.
    void StartSysInfo();

    static QString unavailableMessage();
    static QString mailFailedMessage();

    QLabel *picIcon;
    QFrame *Frame1;
    QLabel *lblTitle;
    QLabel *lblVersion;
    QLabel *lblDescription;
    ClickLabel *Label1;
    QLabel *Label2;
    QFrame *Line1[2];
    QLabel *lblDisclaimer;
    QPushButton *cmdOK;
    QPushButton *cmdSysInfo;

    void onCmdOKClicked();
    void onCmdSysInfoClicked();
    void onLabel1Clicked();

private:
    SystemRegistry *m_registry = nullptr;
    ProgramLauncher m_launch;
    FileCheck m_isFile;
    UrlOpener m_openUrl;
};

} // namespace shell
