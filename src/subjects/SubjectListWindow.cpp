#include "subjects/SubjectListWindow.h"

#include "data/AppFolder.h"
#include "data/DbError.h"
#include "shell/Appearance.h"
#include "shell/NameCompleter.h"
#include "shell/SeatNotes.h"
#include "shell/Twips.h"
#include "shell/UiServices.h"

#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace subjects {

namespace {

const auto kWindowTitle = QStringLiteral("课程设置");

constexpr int kBoxTops[] = {240, 720, 1200, 1680, 2160};
constexpr int kButtonTops[] = {360, 1200, 2040};

} // namespace

SubjectListWindow::SubjectListWindow()
    : shell::Form(kFormName)
{
    setWindowTitle(kWindowTitle);
    setWindowIcon(shell::appIcon());
    shell::setBackColor(this, shell::vbColor(shell::kActiveBorder));
    setClientSizeTw(5310, 3120);
    setFixedSingleBorder();
    setDesignPositionTw(6045, 330);

    Frame1 = new QGroupBox(QStringLiteral("请在下面填写相关课程  (最多10门)"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    shell::setBackColor(Frame1, shell::vbColor(shell::kActiveBorder));
    shell::placeTw(Frame1, 120, 120, 3255, 2895);
    // The caption sits on the frame's top line, so that the first row of
    // boxes, placed close under the top, stays clear of the line.
    Frame1->setStyleSheet(QStringLiteral(
        "QGroupBox#Frame1 { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
        "QGroupBox#Frame1::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 6px; padding: 0 2px; background-color: palette(window); }"));

    for (int k = 0; k < kBoxCount; ++k) {
        auto *box = new QLineEdit(Frame1);
        box->setObjectName(QStringLiteral("Txt(%1)").arg(k));
        shell::placeTw(box, k < 5 ? 240 : 1800, kBoxTops[k % 5], 1095, 375);
        box->setAccessibleName(QStringLiteral("课程%1").arg(k + 1));
        shell::liftLengthLimit(box);
        Txt[k] = box;
    }

    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::NoFrame);
    shell::setBackColor(Frame2, shell::vbColor(shell::kActiveBorder));
    shell::placeTw(Frame2, 3600, 120, 1575, 2895);

    const QString captions[] = {QStringLiteral("修改"), QStringLiteral("保存"), QStringLiteral("取消")};
    for (int i = 0; i < int(cn.size()); ++i) {
        auto *button = new QPushButton(captions[i], Frame2);
        button->setObjectName(QStringLiteral("cn(%1)").arg(i));
        shell::setBackColor(button, shell::vbColor(shell::kActiveBorder));
        shell::placeTw(button, 240, kButtonTops[i], 1095, 495);
        connect(button, &QPushButton::clicked, this, [this, i] { onCnClicked(i); });
        cn[i] = button;
    }

    connect(&shell::seatNotes(), &shell::SeatNotes::changed, this, [this](const QString &table) {
        if (!m_editing && table == QLatin1String("subject"))
            shell::showSeatNote(this, QStringLiteral("课程列表已被其他电脑修改。关闭本窗口再打开，可看到最新内容。"));
    });
}

SubjectListWindow::~SubjectListWindow() = default;

void SubjectListWindow::SetEditMode(bool editing)
{
    m_editing = editing;
    Frame1->setEnabled(editing);
    cn[Save]->setEnabled(editing);
    cn[Cancel]->setEnabled(editing);
    cn[Modify]->setEnabled(!editing);
}

void SubjectListWindow::ClearSubjects()
{
    for (QLineEdit *box : Txt)
        box->clear();
}

void SubjectListWindow::FillSubjects()
{
    // Boxes that get no row have nothing to go back to.
    m_remembered.fill(QString());
    // Rows after the tenth stay in the table but have no box.
    const QStringList names = m_list.names(kBoxCount);
    for (int k = 0; k < names.size(); ++k) {
        Txt[k]->setText(names.at(k));
        m_remembered[k] = Txt[k]->text();
    }
}

void SubjectListWindow::warn(const QString &text)
{
    shell::MsgBox(this, text, shell::MsgButtons::Ok, shell::MsgIcon::Warning, kWindowTitle);
}

void SubjectListWindow::onFormLoad()
{
    ClearSubjects();
    SetEditMode(false);
    try {
        m_connection.Open(db::windowConnectionString(db::appFolder()));
        m_list.read();
        FillSubjects();
        m_listRead = true;
    } catch (const db::DbError &error) {
        m_list.close();
        ClearSubjects();
        m_remembered.fill(QString());
        warn(QStringLiteral("无法读取本学期的课程列表，课程框暂时为空。\n\n%1").arg(error.userMessage()));
    }
}

void SubjectListWindow::onFormUnload(bool &cancel)
{
    Q_UNUSED(cancel)
    m_list.close();
    m_connection.Close();
}

void SubjectListWindow::onCnClicked(int index)
{
    switch (index) {
    case Modify:
        SetEditMode(true);
        Txt[0]->setFocus();
        break;
    case Save:
        save();
        break;
    case Cancel:
        cancel();
        break;
    default:
        break;
    }
}

void SubjectListWindow::save()
{
    if (!m_listRead) {
        warn(QStringLiteral("课程列表没有保存：打开本窗口时未能读取数据库中的课程列表。\n\n"
                            "请关闭本窗口，排除数据库的问题后再打开。"));
        return;
    }

    // The list in box order, blanks dropped; the boxes keep what was typed.
    QStringList names;
    QList<int> boxOf;
    for (int k = 0; k < kBoxCount; ++k) {
        const QString name = Txt[k]->text().trimmed();
        if (!name.isEmpty()) {
            names << name;
            boxOf << k;
        }
    }

    try {
        m_list.save(names);
    } catch (const domain::SubjectList::SaveFailure &failure) {
        QString failedStep;
        switch (failure.step()) {
        case domain::SubjectList::Step::Begin:
            failedStep = QStringLiteral("未能开始写入数据库");
            break;
        case domain::SubjectList::Step::Check:
            failedStep = QStringLiteral("另一台电脑已经改过课程列表");
            break;
        case domain::SubjectList::Step::Delete:
            failedStep = QStringLiteral("未能删除原有的课程列表");
            break;
        case domain::SubjectList::Step::Reopen:
            failedStep = QStringLiteral("未能重新打开课程列表");
            break;
        case domain::SubjectList::Step::Write:
            failedStep = QStringLiteral("未能写入第 %1 个框中的课程“%2”")
                             .arg(boxOf.at(failure.index()) + 1)
                             .arg(names.at(failure.index()));
            break;
        case domain::SubjectList::Step::Commit:
            failedStep = QStringLiteral("未能提交对课程列表的修改");
            break;
        }
        warn(QStringLiteral("课程列表没有保存：%1。\n数据库中原有的课程列表没有改动；填写的内容仍在框中，"
                            "可以再次保存，或按“取消”放弃。\n\n%2")
                 .arg(failedStep, failure.userMessage()));
        return;
    }
    SetEditMode(false);
    // The boxes are locked again; 修改 is where the next step starts.
    cn[0]->setFocus();
}

void SubjectListWindow::cancel()
{
    for (int k = 0; k < kBoxCount; ++k)
        Txt[k]->setText(m_remembered.at(k));
    SetEditMode(false);
    cn[0]->setFocus();
}

} // namespace subjects
