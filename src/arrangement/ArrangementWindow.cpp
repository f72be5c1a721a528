#include "arrangement/ArrangementWindow.h"

#include "arrangement/AddedButton.h"
#include "arrangement/ArrangementUndo.h"
#include "arrangement/ClashMarks.h"
#include "arrangement/ClassEdit.h"
#include "arrangement/LiteralText.h"
#include "arrangement/Shapes.h"
#include "data/AppFolder.h"
#include "data/DbError.h"
#include "shell/Appearance.h"
#include "shell/Controls.h"
#include "shell/Forms.h"
#include "shell/NameCompleter.h"
#include "shell/PlainLabel.h"
#include "shell/SeatNotes.h"
#include "shell/Twips.h"
#include "shell/WeekGridBuilder.h"
#include "shell/UiServices.h"
#include "shell/WheelGuard.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QTimer>


namespace arrangement {

namespace {

const auto kWindowTitle = QStringLiteral("课程安排");

const auto kUnfoldCaption = QStringLiteral(">>");
const auto kFoldCaption = QStringLiteral("<<");
const auto kUnfoldTip = QStringLiteral("课程表在这里!");
const auto kFoldTip = QStringLiteral("收起课程表!");

constexpr int kGradeCount = 12;
constexpr int kClassCount = 20;

QColor periodColour(int r)
{
    if (r == 5)
        return QColor(255, 255, 0);
    if (r == 6 || r == 7)
        return QColor(255, 255, 128);
    return QColor(0, 0, 0);
}

QColor activeBorder()
{
    return shell::vbColor(shell::kActiveBorder);
}

// A locked frame makes its controls unusable, not unreadable: the texts of
// a class shown in viewing mode stay as dark as in editing mode.
void keepLegibleWhenLocked(QWidget *widget)
{
    QPalette palette = widget->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    widget->setPalette(palette);
}

QComboBox *makeCombo(QWidget *parent, const QString &name)
{
    QComboBox *combo = shell::makeCombo(parent, name);
    // The text is exactly what is typed or picked: nothing is completed.
    shell::keepTextAsTyped(combo);
    shell::showWholeEntriesOnOpen(combo);
    // A wheel passing over a box must not change what Save stores.
    shell::WheelGuard::install(combo);
    keepLegibleWhenLocked(combo);
    return combo;
}

QLabel *makeLabel(const QString &text, QWidget *parent, const QString &name)
{
    QLabel *label = shell::makeLabel(parent, name, text);
    keepLegibleWhenLocked(label);
    return label;
}

QGroupBox *makeFrame(const QString &caption, QWidget *parent, const QString &name)
{
    QGroupBox *frame = shell::makeCaptionFrame(parent, name, caption);
    shell::setBackColor(frame, activeBorder());
    return frame;
}

QFrame *makePlainFrame(QWidget *parent, const QString &name, const QColor &back)
{
    QFrame *frame = shell::makePlainFrame(parent, name);
    shell::setBackColor(frame, back);
    return frame;
}

QString indexed(const char *name, int index)
{
    return shell::indexedName(name, index);
}

// Marks the window's own text assignments while it lives.
class Assigning
{
public:
    explicit Assigning(int &depth) : m_depth(depth) { ++m_depth; }
    ~Assigning() { --m_depth; }
    Assigning(const Assigning &) = delete;
    Assigning &operator=(const Assigning &) = delete;

private:
    int &m_depth;
};

} // namespace

ArrangementWindow::ArrangementWindow()
    : shell::Form(kFormName)
{
    setWindowTitle(kWindowTitle);
    setWindowIcon(shell::appIcon());
    shell::setBackColor(this, activeBorder());
    setClientSizeTw(7275, m_heightTw);
    setFixedSingleBorder();
    setDesignPositionTw(4290, 330);

    // Made bottom first: the drawn shapes lie under everything, the
    // timetable frame under the upper panel, the fold button on top.
    Shape2 = new ShapeControl(ShapeControl::Kind::Rectangle, this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setOpaque(true);
    Shape2->setBackColor(activeBorder());
    shell::placeTw(Shape2, 240, 3480, 6255, 255);

    const int circleLefts[] = {6480, 0};
    const int circleWidths[] = {855, 735};
    for (int k = 0; k < 2; ++k) {
        auto *circle = new ShapeControl(ShapeControl::Kind::Circle, this);
        circle->setObjectName(indexed("Shape1", k));
        circle->setOpaque(true);
        circle->setBackColor(QColor(192, 255, 255));
        circle->setFillColor(QColor(192, 255, 255));
        circle->setFillStyle(ShapeControl::FillStyle::HorizontalLines);
        circle->setBorderColor(QColor(128, 255, 255));
        shell::placeTw(circle, circleLefts[k], 3240, circleWidths[k], 735);
        Shape1[k] = circle;
    }

    m_edit = new ClassEdit(this);
    buildTimetable();
    buildUpperPanel();
    // The model puts its texts into the boxes; the window's own assignments
    // are no edits.
    m_edit->setShow([this](int box, const QString &text) {
        QComboBox *combo = boxOf(box);
        setComboText(combo, text);
        return combo->currentText();
    });
    connect(m_edit, &ClassEdit::proposalsChanged, this, &ArrangementWindow::showProposals);
    const QList<QComboBox *> teacherBoxes(Combo2.begin(), Combo2.end());
    const QList<QComboBox *> slotBoxes(Combo3.begin(), Combo3.end());
    m_clashMarks = new ClashMarks(this, *m_edit, m_connection, teacherBoxes, slotBoxes, Frame2);
    m_undo = new ArrangementUndo(*this, *m_edit, teacherBoxes + slotBoxes, Frame2);

    Command1 = new QPushButton(kUnfoldCaption, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(kUnfoldTip);
    shell::setBackColor(Command1, QColor(128, 128, 128));
    shell::placeTw(Command1, 6480, 3480, 495, 255);
    connect(Command1, &QPushButton::clicked, this, &ArrangementWindow::onCommand1Clicked);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &ArrangementWindow::onTimer1Tick);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, &ArrangementWindow::onTimer2Tick);

    // Another seat saved the class on show: say so, and leave the boxes be.
    connect(&shell::seatNotes(), &shell::SeatNotes::changed, this, [this](const QString &table, const QString &code) {
        if (!isEditing() && !m_currentClassCode.isEmpty() && code.compare(m_currentClassCode, Qt::CaseInsensitive) == 0
            && (table == QLatin1String("trclass") || table == QLatin1String("classarray")))
            shell::showSeatNote(this, QStringLiteral("%1班的课程安排已被其他电脑修改，按“查看”可看到最新内容。").arg(code));
    });

    // The original controls in their order; what is added comes after them.
    QList<QWidget *> chain;
    chain << Combo1[0] << Combo1[1];
    for (QPushButton *button : cb)
        chain << button;
    for (QComboBox *combo : Combo2)
        chain << combo;
    chain << Command1;
    for (QComboBox *combo : Combo3)
        chain << combo;
    for (int k = 1; k < chain.size(); ++k)
        setTabOrder(chain.at(k - 1), chain.at(k));
    m_tabLast = chain.last();
    appendToTabOrder(m_undo->undoButton());
    appendToTabOrder(m_undo->redoButton());

    // 年级课表 on the shown class's grade. On the upper panel, in the free
    // middle column of 任课表, so it works while viewing too.
    cmdGradeGrid = new AddedButton(QStringLiteral("年级课表"), Frame6, QStringLiteral("cmdGradeGrid"));
    shell::placeTw(cmdGradeGrid, 2740, 960 + 1200, 1010, 300);
    cmdGradeGrid->setToolTip(QStringLiteral("在年级课表中查看本班所在年级"));
    appendToTabOrder(cmdGradeGrid);
    connect(cmdGradeGrid, &QPushButton::clicked, this, &ArrangementWindow::openGradeGrid);

    placeFrame3();
}

void ArrangementWindow::openGradeGrid()
{
    QString classCode;
    if (m_edit->isEditing()) {
        classCode = m_edit->classCode();
    } else {
        const QString grade = Combo1[0]->currentText().trimmed();
        const QString form = Combo1[1]->currentText().trimmed();
        classCode = !grade.isEmpty() && !form.isEmpty() ? grade + QLatin1Char('.') + form : m_currentClassCode;
    }
    // The grid window is known to the registry by name only: it is built on
    // this window's libraries, not the other way round.
    shell::Form *grid = shell::forms().show(QStringLiteral("frmGradeGrid"));
    if (grid && !classCode.trimmed().isEmpty())
        QMetaObject::invokeMethod(grid, "showClass", Q_ARG(QString, classCode));
}

ArrangementWindow::~ArrangementWindow() = default;

bool ArrangementWindow::teacherChanged() const
{
    return m_edit->teacherChanged();
}

bool ArrangementWindow::timetableChanged() const
{
    return m_edit->timetableChanged();
}

bool ArrangementWindow::isEditing() const
{
    return m_edit->isEditing();
}

const QString &ArrangementWindow::combo2Tag(int index) const
{
    return m_edit->loaded(ClassEdit::teacherBox(index));
}

const QString &ArrangementWindow::combo3Tag(int index) const
{
    return m_edit->loaded(ClassEdit::slotBox(index));
}

QComboBox *ArrangementWindow::boxOf(int box) const
{
    return ClassEdit::isSlotBox(box) ? Combo3.at(box - ClassEdit::kTeacherBoxes) : Combo2.at(box);
}

void ArrangementWindow::appendToTabOrder(QWidget *added)
{
    setTabOrder(m_tabLast, added);
    m_tabLast = added;
}

void ArrangementWindow::buildUpperPanel()
{
    Frame6 = makePlainFrame(this, QStringLiteral("Frame6"), QColor(255, 255, 255));
    shell::placeTw(Frame6, 240, 0, 6735, 3495);

    Frame1 = makeFrame(QStringLiteral("浏览表"), Frame6, QStringLiteral("Frame1"));
    shell::placeTw(Frame1, 0, 0, 6735, 855);

    Frame7 = makePlainFrame(Frame1, QStringLiteral("Frame7"), activeBorder());
    shell::placeTw(Frame7, 120, 240, 3375, 495);

    const QString chooserTexts[] = {QStringLiteral("班级："), QStringLiteral("年级"), QStringLiteral("班")};
    const int labelLefts[] = {0, 1560, 2880};
    const int labelWidths[] = {615, 615, 375};
    for (int k = 0; k < 3; ++k) {
        Label1[k] = makeLabel(chooserTexts[k], Frame7, indexed("Label1", k));
        shell::placeTw(Label1[k], labelLefts[k], 120, labelWidths[k], 255);
    }
    const int selectorLefts[] = {720, 2040};
    for (int k = 0; k < 2; ++k) {
        Combo1[k] = makeCombo(Frame7, indexed("Combo1", k));
        shell::placeTw(Combo1[k], selectorLefts[k], 120, 735, 300);
    }

    const QString commandCaptions[] = {QStringLiteral("查看"), QStringLiteral("修改"), QStringLiteral("保存"),
                                       QStringLiteral("取消")};
    for (int k = 0; k < 4; ++k) {
        QPushButton *button = shell::makeButton(Frame1, indexed("cb", k), commandCaptions[k]);
        shell::setBackColor(button, activeBorder());
        shell::placeTw(button, 3600 + 720 * k, 360, 615, 375);
        connect(button, &QPushButton::clicked, this, [this, k] { onCbClicked(k); });
        cb[k] = button;
    }

    Frame2 = makeFrame(QStringLiteral("任课表"), Frame6, QStringLiteral("Frame2"));
    shell::placeTw(Frame2, 0, 960, 6735, 2535);
    for (int i = 0; i < kSubjectRows; ++i) {
        const bool left = i % 2 == 0;
        const int top = 240 + 480 * (i / 2);
        // Subject names are data: never markup, never a shortcut.
        Label2[i] = new shell::PlainLabel(QString(), Frame2);
        Label2[i]->setObjectName(indexed("Label2", i));
        keepLegibleWhenLocked(Label2[i]);
        shell::placeTw(Label2[i], left ? 240 : 3840, top, 855, 255);
        Combo2[i] = makeCombo(Frame2, indexed("Combo2", i));
        shell::offerNameSuggestions(Combo2[i]);
        Label2[i]->setBuddy(Combo2[i]); // the subject names its teacher list
        shell::placeTw(Combo2[i], left ? 1440 : 5040, top, 1215, 300);
        connect(Combo2[i], &QComboBox::editTextChanged, this, [this, i] { onCombo2Changed(i); });
    }
}

void ArrangementWindow::buildTimetable()
{
    Frame3 = makeFrame(QStringLiteral("课程表"), this, QStringLiteral("Frame3"));
    shell::placeTw(Frame3, 240, 3720, 6735, kFrame3Height);

    shell::WeekGridStyle style;
    style.makeLabel = [](QWidget *parent, const QString &name, const QString &text) {
        return makeLabel(text, parent, name);
    };
    style.periodNumberColour = periodColour;
    const auto grid = shell::buildWeekGrid(
        Frame3, style, [](QWidget *parent, const QString &name) { return makeFrame(QString(), parent, name); },
        [this](QWidget *row, const QString &name, int slot) {
            QComboBox *combo = makeCombo(row, name);
            connect(combo, &QComboBox::editTextChanged, this, [this, slot] { onCombo3Changed(slot); });
            return combo;
        });
    Frame5 = grid.Frame5;
    Label4 = grid.Label4;
    Line1 = grid.Line1;
    Line2 = grid.Line2;
    Frame4 = grid.Frame4;
    Label3 = grid.Label3;
    Combo3 = grid.Combo3;
}

void ArrangementWindow::onFormLoad()
{
    shell::BusyPointer busy(this);
    bool failed = false;
    try {
        m_connection.Open(db::windowConnectionString(db::appFolder()));
        m_teacherNames = m_staff.names();
        m_subjectList.read();
        // The layout has ten subject rows; a longer table shows its first ten.
        m_subjectNames = m_subjectList.names(kSubjectRows);
        m_subjectList.close();
    } catch (const std::exception &) {
        failed = true;
    }
    m_foldedHeight = 4090;
    m_unfoldedHeight = 9000;
    m_subjectCount = int(m_subjectNames.size());
    try {
        FillLists();
    } catch (const std::exception &) {
        failed = true;
    }
    SetEditMode(false);
    cb[Modify]->setEnabled(false);
    setHeightTw(m_foldedHeight);
    Timer2->start();
    if (failed)
        reportFailure();
}

void ArrangementWindow::onFormUnload(bool &cancel)
{
    Q_UNUSED(cancel)
    Timer1->stop();
    Timer2->stop();
    m_connection.Close();
}

void ArrangementWindow::FillLists()
{
    const Assigning assigning(m_assigning);

    for (QComboBox *selector : Combo1)
        selector->clearEditText();
    for (int k = 1; k <= kGradeCount; ++k)
        Combo1[0]->addItem(QString::number(k));
    for (int k = 1; k <= kClassCount; ++k)
        Combo1[1]->addItem(QString::number(k));
    for (QComboBox *selector : Combo1)
        setComboText(selector, QString());

    QStringList subjectNames;
    for (int i = 0; i < kSubjectRows; ++i) {
        setComboText(Combo2[i], QString());
        if (i < m_subjectCount) {
            Label2[i]->setText(m_subjectNames.at(i));
            subjectNames << Label2[i]->text();
            // Read out as written: a label with a buddy would otherwise
            // lose its '&' as a shortcut mark.
            Label2[i]->setAccessibleName(Label2[i]->text());
            Combo2[i]->setAccessibleName(Label2[i]->text());
        } else {
            Label2[i]->hide();
            Combo2[i]->hide();
        }
        Label3[i]->setText(QString::number(i + 1));
    }

    m_edit->setSubjects(subjectNames);

    // One model for the teacher boxes: the names held and measured once.
    shell::shareNameList(this, QList<QComboBox *>(Combo2.begin(), Combo2.begin() + m_subjectCount), m_teacherNames);
    for (int i = 0; i < m_subjectCount; ++i)
        setComboText(Combo2[i], QString());
    for (QComboBox *slot : Combo3) {
        setComboText(slot, QString());
        slot->addItems(subjectNames);
        setComboText(slot, QString());
    }
}

void ArrangementWindow::SetEditMode(bool editing)
{
    m_edit->setEditing(editing);
    cb[View]->setEnabled(!editing);
    cb[Modify]->setEnabled(!editing);
    cb[Save]->setEnabled(editing);
    cb[Cancel]->setEnabled(editing);
    Frame7->setEnabled(!editing);
    Frame2->setEnabled(editing);
    Frame3->setEnabled(editing);
}

namespace {

// The mark of a slot a proposal filled: a green bar along the box's right
// edge, clear of the text's start and of the clash badge on the left.
class ProposedMark : public QWidget
{
public:
    explicit ProposedMark(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("ProposedMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 150, 60));
    }
};

constexpr int kProposedMarkWidth = 4;

} // namespace

void ArrangementWindow::showProposals()
{
    for (int i = 0; i < kSlots; ++i) {
        QLineEdit *edit = Combo3[i]->lineEdit();
        if (!edit)
            continue;
        if (!m_edit->isProposed(i)) {
            if (m_proposedMark[i])
                m_proposedMark[i]->hide();
            continue;
        }
        if (!m_proposedMark[i])
            m_proposedMark[i] = new ProposedMark(edit);
        m_proposedMark[i]->setGeometry(edit->width() - kProposedMarkWidth, 1, kProposedMarkWidth, edit->height() - 2);
        m_proposedMark[i]->show();
    }
}

void ArrangementWindow::setComboText(QComboBox *combo, const QString &text)
{
    const Assigning assigning(m_assigning);
    // A text that is one of the entries selects that entry, so the arrow
    // keys go on from it; any other text leaves no entry current.
    // The shared staff list answers from its index of names, not a search.
    int entry = -1;
    if (!text.isEmpty()) {
        const auto *names = qobject_cast<const shell::NameListModel *>(combo->model());
        entry = names && combo->modelColumn() == 0 && !combo->rootModelIndex().isValid()
                    ? names->rowOf(text)
                    : combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    if (entry >= 0) {
        // The text first: the entry selected then shows it already, and the
        // box's suggestions are not searched for it through the staff list.
        if (combo->currentText() != text)
            combo->setEditText(text);
        if (combo->currentIndex() != entry)
            combo->setCurrentIndex(entry);
    } else {
        if (combo->currentIndex() != entry)
            combo->setCurrentIndex(entry);
        combo->setEditText(text);
    }
    // The start of a long text shows, the whole of it in the tool tip.
    combo->lineEdit()->setCursorPosition(0);
    const bool cut = combo->lineEdit()->fontMetrics().horizontalAdvance(text)
                     > combo->lineEdit()->contentsRect().width();
    combo->setToolTip(cut ? literalTip(text) : QString());
}

void ArrangementWindow::onCbClicked(int index)
{
    shell::BusyPointer busy(this);
    try {
        switch (index) {
        case View:
            view();
            break;
        case Modify:
            if (view()) {
                SetEditMode(true);
                // Editing starts where the class's data starts, whichever
                // button the focus had passed on to.
                if (m_subjectCount > 0)
                    Combo2[0]->setFocus(Qt::OtherFocusReason);
                else if (Combo3[0]->focusPolicy() != Qt::NoFocus)
                    Combo3[0]->setFocus(Qt::OtherFocusReason);
                else
                    cb[Save]->setFocus(Qt::OtherFocusReason);
            }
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
    } catch (const db::DbError &error) {
        // Another seat saved the class meanwhile: the edits stay on screen.
        if (error.kind() == db::DbError::Kind::Stale)
            shell::MsgBox(this, error.userMessage(), shell::MsgButtons::Ok, shell::MsgIcon::Warning);
        else
            reportFailure(&error);
    } catch (...) {
        reportFailure();
    }
}

bool ArrangementWindow::view()
{
    const QString grade = Combo1[0]->currentText().trimmed();
    const QString form = Combo1[1]->currentText().trimmed();
    m_currentClassCode = grade + QLatin1Char('.') + form;
    if (m_currentClassCode.size() < 2 || grade.isEmpty())
        return false;
    m_clashMarks->startLoad(m_currentClassCode);
    LoadClass();
    m_clashMarks->refresh();
    cb[Modify]->setEnabled(true);
    return true;
}

void ArrangementWindow::LoadClass()
{
    m_edit->load(m_arrangement, m_currentClassCode);
}

void ArrangementWindow::save()
{
    m_edit->save(m_arrangement);
    SetEditMode(false);
    m_clashMarks->saved();
}

void ArrangementWindow::cancel()
{
    m_edit->cancel();
    SetEditMode(false);
    cb[Modify]->setEnabled(false);
    m_clashMarks->refresh();
}

void ArrangementWindow::reportFailure(const db::DbError *error)
{
    shell::MsgBox(this, error ? shell::failureText(QStringLiteral("Error Unknown"), *error) : QStringLiteral("Error Unknown"));
}

void ArrangementWindow::onCombo2Changed(int index)
{
    if (m_assigning == 0)
        m_edit->typed(ClassEdit::teacherBox(index), Combo2[index]->currentText());
}

void ArrangementWindow::onCombo3Changed(int index)
{
    if (m_assigning == 0)
        m_edit->typed(ClassEdit::slotBox(index), Combo3[index]->currentText());
}

void ArrangementWindow::onCommand1Clicked()
{
    if (!Timer1->isActive())
        Timer1->start();
}

void ArrangementWindow::onTimer1Tick()
{
    if (Command1->text() == kUnfoldCaption) {
        if (m_heightTw < m_unfoldedHeight) {
            setHeightTw(m_heightTw + kFoldStep);
            return;
        }
        Timer1->stop();
        Command1->setText(kFoldCaption);
        Command1->setToolTip(kFoldTip);
        setHeightTw(m_unfoldedHeight);
        Timer2->stop();
        shell::setBackColor(Command1, QColor(255, 255, 255));
        Shape2->setBackColor(QColor(0, 100, 200));
    } else {
        if (m_heightTw > m_foldedHeight) {
            setHeightTw(m_heightTw - kFoldStep);
            return;
        }
        Timer1->stop();
        Command1->setText(kUnfoldCaption);
        Command1->setToolTip(kUnfoldTip);
        setHeightTw(m_foldedHeight);
        Timer2->start();
    }
}

void ArrangementWindow::onTimer2Tick()
{
    shell::setBackColor(Command1, QColor(m_red, m_green, m_blue));
    Shape2->setBackColor(QColor(255 - m_red, 255 - m_green, 255 - m_blue));
    m_red += 15;
    m_green += 39;
    m_blue += 87;
    if (m_red > 255)
        m_red = 0;
    if (m_green > 255)
        m_green = 0;
    if (m_blue > 255)
        m_blue = 0;
}

void ArrangementWindow::setHeightTw(int height)
{
    m_heightTw = height;
    // A minimised window takes the new size for when it is restored.
    shell::Form::setHeightTw(height);
    placeFrame3();
}

void ArrangementWindow::resizeEvent(QResizeEvent *event)
{
    shell::Form::resizeEvent(event);
    placeFrame3();
    followFrame();
}

void ArrangementWindow::moveEvent(QMoveEvent *event)
{
    shell::Form::moveEvent(event);
    followFrame();
}

void ArrangementWindow::changeEvent(QEvent *event)
{
    shell::Form::changeEvent(event);
    // Window managers set the frame's extents as they take the window over,
    // which ends with the window made active.
    if (event->type() == QEvent::ActivationChange)
        followFrame();
}

void ArrangementWindow::followFrame()
{
    const int extra = frameGeometry().height() - geometry().height();
    if (extra == m_frameExtra || isMinimized())
        return;
    m_frameExtra = extra;
    setHeightTw(m_heightTw);
}

void ArrangementWindow::placeFrame3()
{
    // The frame's bottom keeps a fixed margin above the window's bottom, so
    // it slides with the window and hides behind the upper panel when folded.
    if (Frame3)
        shell::placeTw(Frame3, 240, m_heightTw - kFrame3Height - kFoldMargin, 6735, kFrame3Height);
    updateSlotFocus();
}

void ArrangementWindow::updateSlotFocus()
{
    if (!Frame3 || !Frame6)
        return;
    const int panelBottom = Frame6->geometry().bottom();
    for (int r = 0; r < kPeriods; ++r) {
        if (!Frame4[r])
            continue;
        const int top = Frame3->y() + Frame4[r]->y();
        const bool seen = top > panelBottom && top + Frame4[r]->height() <= height();
        for (int c = 0; c < kWeekdays; ++c) {
            QComboBox *slot = Combo3[5 * r + c];
            if (!slot)
                continue;
            slot->setFocusPolicy(seen ? Qt::StrongFocus : Qt::NoFocus);
            if (!seen && slot->hasFocus())
                Command1->setFocus();
        }
    }
}

} // namespace arrangement
