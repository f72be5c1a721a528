#include "shell/AboutWindow.h"

#include "shell/Appearance.h"
#include "shell/Forms.h"
#include "shell/Twips.h"
#include "shell/UiServices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QWindow>
#include <QtEndian>

#include <cstring>

namespace shell {

namespace {

// A value larger than this counts as unreadable.
constexpr int kValueBufferSize = 1024;

const QString kSysInfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kSysInfoValue = QStringLiteral("PATH");
const QString kToolsLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString kToolsLocationValue = QStringLiteral("MSINFO");
const QString kSysInfoProgram = QStringLiteral("\\MSINFO32.EXE");

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QFrame *makeLine(const QString &name, QRgb colour, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::NoFrame);
    setBackColor(line, QColor(colour));
    return line;
}

} // namespace

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

AboutWindow::AboutWindow()
    : Form(kFormName)
    , m_launch([](const QString &program) { return QProcess::startDetached(program, {}); })
    , m_isFile([](const QString &path) { return QFileInfo(path).isFile(); })
    , m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    // A fixed dialog border: a close box and nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("关于本程序"));
    setWindowIcon(appIcon());
    setBackColor(this, vbColor(kActiveBorder));
    setClientSizeTw(5730, 3555);
    setFixedSize(size());
    setDesignPositionTw(3555, 3150);

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picIcon->setLineWidth(2);
    picIcon->setAlignment(Qt::AlignCenter);
    picIcon->setPixmap(appIcon().pixmap(32, 32));
    setBackColor(picIcon, vbColor(0x00FFC0C0));
    placeTw(picIcon, 240, 240, 540, 540);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    setBackColor(Frame1, vbColor(kActiveBorder));
    placeTw(Frame1, 1080, 120, 4215, 2055);

    const QColor black(0, 0, 0);
    lblTitle = makeLabel(QStringLiteral("lblTitle"), QStringLiteral("Tarnwell"), Frame1);
    setForeColor(lblTitle, black);
    placeTw(lblTitle, 120, 240, 3885, 480);

    lblVersion = makeLabel(QStringLiteral("lblVersion"), QStringLiteral("Version 1.0"), Frame1);
    setForeColor(lblVersion, black);
    placeTw(lblVersion, 120, 480, 3885, 225);

    lblDescription = makeLabel(QStringLiteral("lblDescription"),
                               QStringLiteral("   本程序是用于教职员课程安排与带课查询所制作的，适合各类学校使用。"),
                               Frame1);
    setForeColor(lblDescription, black);
    placeTw(lblDescription, 120, 840, 3885, 690);

    Label1 = new ClickLabel(QStringLiteral("欢迎来信联系作者：") + QString::fromLatin1(contact::kShownAddress), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setCursor(Qt::CrossCursor);
    placeTw(Label1, 120, 1320, 4215, 255);

    Label2 = makeLabel(QStringLiteral("Label2"), QStringLiteral("即时通讯：见校内通讯录"), Frame1);
    Label2->setWordWrap(false);
    Label2->setCursor(Qt::CrossCursor);
    placeTw(Label2, 1680, 1560, 2295, 255);

    // Grey over white: an etched rule across the window.
    Line1[1] = makeLine(QStringLiteral("Line1(1)"), qRgb(0x80, 0x80, 0x80), this);
    Line1[1]->setGeometry(twipsToPixelsX(90), twipsToPixelsY(2445), twipsToPixelsX(5654 - 90) + 1, 1);
    Line1[0] = makeLine(QStringLiteral("Line1(0)"), qRgb(0xFF, 0xFF, 0xFF), this);
    Line1[0]->setGeometry(twipsToPixelsX(105), twipsToPixelsY(2460), twipsToPixelsX(5654 - 105) + 1, 2);

    lblDisclaimer = makeLabel(QStringLiteral("lblDisclaimer"),
                              QStringLiteral("注意：本程序版权归 Tarnwell 开发组所有，仅供学校内部使用。"
                                             "未经许可，不得复制、修改或分发本程序的全部或部分。"),
                              this);
    setForeColor(lblDisclaimer, vbColor(0x00404040));
    placeTw(lblDisclaimer, 255, 2625, 3630, 825);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    setBackColor(cmdOK, vbColor(kActiveBorder));
    placeTw(cmdOK, 4125, 2625, 1500, 345);

    cmdSysInfo = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    setBackColor(cmdSysInfo, vbColor(kActiveBorder));
    placeTw(cmdSysInfo, 4140, 3075, 1485, 345);

    setDefaultButton(cmdOK);
    setCancelButton(cmdOK);
    cmdOK->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, &AboutWindow::onCmdOKClicked);
    connect(cmdSysInfo, &QPushButton::clicked, this, &AboutWindow::onCmdSysInfoClicked);
    connect(Label1, &ClickLabel::clicked, this, &AboutWindow::onLabel1Clicked);

    // Owned by the menu's window, so that the box stays with the program
    // instead of taking a place of its own in the task bar.
    if (Form *menu = forms().instance(QStringLiteral("fmStart")); menu && menu->windowHandle()) {
        winId();
        if (QWindow *window = windowHandle())
            window->setTransientParent(menu->windowHandle());
    }
}

void AboutWindow::setRegistry(SystemRegistry *registry)
{
    m_registry = registry;
}

void AboutWindow::setProgramLauncher(ProgramLauncher launcher)
{
    m_launch = std::move(launcher);
}

void AboutWindow::setFileCheck(FileCheck check)
{
    m_isFile = std::move(check);
}

void AboutWindow::setUrlOpener(UrlOpener opener)
{
    m_openUrl = std::move(opener);
}

QString AboutWindow::unavailableMessage()
{
    return QStringLiteral("此时系统信息不可用");
}

QString AboutWindow::mailFailedMessage()
{
    return QStringLiteral("无法打开邮件程序，请直接写信至 ") + QString::fromLatin1(contact::kShownAddress);
}

bool AboutWindow::GetKeyValue(RegistryRoot root, const QString &keyPath, const QString &valueName, QString &value)
{
    SystemRegistry &registry = m_registry ? *m_registry : systemRegistry();
    // Reading needs no more than read rights, and ordinary users have no others.
    const std::unique_ptr<RegistryKey> key = registry.openKey(root, keyPath, kRegKeyRead);
    if (!key) {
        value.clear();
        return false;
    }

    quint32 type = 0;
    QByteArray data;
    if (!key->queryValue(valueName, kValueBufferSize, type, data) || data.size() > kValueBufferSize) {
        value.clear();
        return false;
    }

    switch (type) {
    case kRegSz: {
        const qsizetype end = data.indexOf('\0');
        value = QString::fromLocal8Bit(end < 0 ? data : data.left(end));
        break;
    }
    case kRegDword: {
        // The value is read from a zeroed buffer, so short data reads as if padded.
        char bytes[4] = {};
        std::memcpy(bytes, data.constData(), size_t(qMin<qsizetype>(4, data.size())));
        value = QString::number(qFromLittleEndian<qint32>(bytes));
        break;
    }
    default:
        break; // the caller's text stands
    }
    return true;
}

void AboutWindow::StartSysInfo()
{
    QString path;
    if (GetKeyValue(RegistryRoot::LocalMachine, kSysInfoKey, kSysInfoValue, path)) {
        // Found: this is the tool, whether or not it starts.
        if (!path.isEmpty() && m_launch(path))
            return;
    } else if (GetKeyValue(RegistryRoot::LocalMachine, kToolsLocationKey, kToolsLocationValue, path)
               && !path.isEmpty()) {
        const QString program = path + kSysInfoProgram;
        if (m_isFile(program) && m_launch(program))
            return;
    }
    MsgBox(this, unavailableMessage(), MsgButtons::Ok, MsgIcon::None);
}

void AboutWindow::onCmdOKClicked()
{
    forms().unload(this);
}

void AboutWindow::onCmdSysInfoClicked()
{
    StartSysInfo();
}

void AboutWindow::onLabel1Clicked()
{
    const QUrl address(QStringLiteral("mailto:") + QString::fromLatin1(contact::kMailAddress));
    if (!m_openUrl(address))
        MsgBox(this, mailFailedMessage(), MsgButtons::Ok, MsgIcon::Warning);
}

} // namespace shell
