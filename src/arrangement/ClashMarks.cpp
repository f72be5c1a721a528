#include "arrangement/ClashMarks.h"

#include "arrangement/ClassEdit.h"
#include "arrangement/LiteralText.h"
#include "data/Week.h"
#include "planning/RuleStore.h"
#include "shell/Twips.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include <exception>

namespace arrangement {

namespace {

const auto kBadgeText = QStringLiteral("!");
constexpr int kBadgeWidth = 9;

QString slotName(int slot)
{
    return week::weekdayName(week::weekdayOfSlot(slot)) + QStringLiteral("第%1节").arg(week::periodOfSlot(slot));
}

// The "!" drawn in the left margin of a clashing slot's text: it does not
// depend on telling colours apart, and it is no part of the text.
class Badge : public QWidget
{
public:
    explicit Badge(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("ClashBadge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 2, -1, -2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(176, 0, 0));
        painter.drawRoundedRect(box, 2, 2);
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, kBadgeText);
    }
};

} // namespace

// What a box looked like before it was marked, to give it back.
struct ClashMarks::Box
{
    bool marked = false;
    bool coloured = false;
    QString ownTip;  // the tool tip the marks set
    QString baseTip; // the one it replaced
    QBrush base[QPalette::NColorGroups];
    Badge *badge = nullptr;
};

ClashMarks::ClashMarks(QObject *owner, ClassEdit &edit, db::Connection &connection,
                       const QList<QComboBox *> &teacherBoxes, const QList<QComboBox *> &slotBoxes,
                       QWidget *notePanel)
    : QObject(owner)
    , m_edit(edit)
    , m_connection(connection)
    , m_teacherBoxes(teacherBoxes)
    , m_slotBoxes(slotBoxes)
    , m_clashes(connection)
{
    // On the teaching panel's caption line, after its caption: one line,
    // read with the boxes it speaks of, over no control.
    m_note = new QLabel(notePanel);
    m_note->setObjectName(QStringLiteral("ClashNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_note->setAutoFillBackground(true);
    QPalette palette = m_note->palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        palette.setColor(QPalette::ColorGroup(group), QPalette::WindowText, QColor(150, 0, 0));
        palette.setColor(QPalette::ColorGroup(group), QPalette::Window,
                         notePanel->palette().color(QPalette::ColorGroup(group), QPalette::Window));
    }
    m_note->setPalette(palette);
    shell::placeTw(m_note, 960, 0, 5655, 240);
    m_note->hide();

    connect(&m_edit, &ClassEdit::changed, this, &ClashMarks::refresh);
}

ClashMarks::~ClashMarks()
{
    qDeleteAll(m_boxes);
}

QColor ClashMarks::markColour()
{
    return QColor(255, 196, 180);
}

void ClashMarks::startLoad(const QString &classCode)
{
    m_note->hide();
    m_check.emplace(m_clashes, classCode);
    m_current.clear();
    m_closed = {};
    m_rulesRead = false;
    for (QComboBox *combo : std::as_const(m_teacherBoxes))
        unmark(combo);
    for (QComboBox *combo : std::as_const(m_slotBoxes))
        unmark(combo);
}

int ClashMarks::teachersRead() const
{
    return m_check ? m_check->teachersRead() : 0;
}

void ClashMarks::readRules()
{
    // At the first look after a load or save, once the class itself was read.
    if (m_rulesRead)
        return;
    m_rulesRead = true;
    try {
        const planning::RuleStore store(m_connection);
        m_rules = store.allTeacherRules();
        m_blocked = store.blockedGroups();
        m_taughtElsewhere.clear();
        if (!m_blocked.isEmpty()) {
            const QString here = domain::nameKey(m_edit.classCode());
            const QHash<QString, QList<clashes::Assignment>> all = m_clashes.assignments();
            for (auto it = all.cbegin(); it != all.cend(); ++it) {
                for (const clashes::Assignment &a : it.value()) {
                    if (domain::nameKey(a.classCode) != here)
                        m_taughtElsewhere[it.key()] << a.subject;
                }
            }
        }
    } catch (const std::exception &) {
        m_rules.clear();
        m_blocked.clear();
        m_taughtElsewhere.clear();
    }
}

QString ClashMarks::closedReason(int slot) const
{
    if (m_rules.isEmpty() && m_blocked.isEmpty())
        return {};
    const QString subject = m_edit.shown(ClassEdit::slotBox(slot)).trimmed();
    if (subject.isEmpty())
        return {};
    QString teacher;
    for (int i = 0; i < m_edit.subjectCount() && teacher.isEmpty(); ++i) {
        if (domain::nameKey(m_edit.subjects().at(i)) == domain::nameKey(subject))
            teacher = m_edit.shown(ClassEdit::teacherBox(i)).trimmed();
    }
    if (teacher.isEmpty())
        return {};
    // The subjects the teacher has in this class as shown and in the other
    // classes as stored: a group's blocked slots keep its teachers free
    // whatever they teach then.
    QStringList taught = m_taughtElsewhere.value(domain::nameKey(teacher));
    for (int i = 0; i < m_edit.subjectCount(); ++i) {
        if (domain::nameKey(m_edit.shown(ClassEdit::teacherBox(i))) == domain::nameKey(teacher))
            taught << m_edit.subjects().at(i);
    }
    return planning::RuleStore::closedReason(teacher, taught, slot, m_rules.value(domain::nameKey(teacher)),
                                             m_blocked);
}

QString ClashMarks::closedAt(int slot) const
{
    return slot >= 0 && slot < week::kSlots ? m_closed[slot] : QString();
}

std::optional<clashes::SlotClash> ClashMarks::clashAt(int slot) const
{
    for (const clashes::SlotClash &c : m_current) {
        if (c.slot == slot)
            return c;
    }
    return std::nullopt;
}

void ClashMarks::refresh()
{
    if (!m_check)
        return;
    QList<clashes::SubjectTeacher> teachers;
    for (int i = 0; i < m_edit.subjectCount(); ++i)
        teachers.append({m_edit.subjects().at(i), m_edit.shown(ClassEdit::teacherBox(i))});
    std::array<QString, week::kSlots> shown;
    for (int i = 0; i < week::kSlots; ++i)
        shown[i] = m_edit.shown(ClassEdit::slotBox(i));
    try {
        m_current = m_check->clashes(teachers, shown);
    } catch (const std::exception &) {
        // A hint that cannot be had is no hint; the window's own commands
        // report the database's faults.
        m_current.clear();
        m_check->forget();
    }

    std::array<const clashes::SlotClash *, week::kSlots> bySlot{};
    for (const clashes::SlotClash &c : m_current)
        bySlot[c.slot] = &c;
    readRules();
    for (int i = 0; i < week::kSlots; ++i) {
        m_closed[i] = closedReason(i);
        QStringList tip;
        if (bySlot[i])
            tip << clashes::Clashes::describe(bySlot[i]->teacher, bySlot[i]->elsewhere);
        if (!m_closed[i].isEmpty())
            tip << m_closed[i];
        if (!tip.isEmpty())
            mark(m_slotBoxes.at(i), tip.join(u'\n'), true);
        else
            unmark(m_slotBoxes.at(i));
    }
    for (int row = 0; row < m_teacherBoxes.size(); ++row) {
        QStringList lines;
        if (row < m_edit.subjectCount()) {
            const QString subject = m_edit.subjects().at(row).trimmed();
            const QString teacher = m_edit.shown(ClassEdit::teacherBox(row)).trimmed();
            for (const clashes::SlotClash &c : m_current) {
                if (c.teacher == teacher && c.subject.compare(subject, Qt::CaseInsensitive) == 0)
                    lines << slotName(c.slot) + QStringLiteral("：") + clashes::Clashes::describe(c.teacher, c.elsewhere);
            }
        }
        if (lines.isEmpty())
            unmark(m_teacherBoxes.at(row));
        else
            mark(m_teacherBoxes.at(row), QStringLiteral("本周有重课：\n") + lines.join(u'\n'), false);
    }
}

void ClashMarks::saved()
{
    if (!m_check)
        return;
    m_check->forget();
    m_rulesRead = false;
    refresh();
    if (m_current.isEmpty()) {
        m_note->hide();
        return;
    }
    m_note->setText(QStringLiteral("已保存。本班有 %1 节课与他班重课，见标有“!”的课。").arg(m_current.size()));
    m_note->show();
}

ClashMarks::Box &ClashMarks::boxOf(QComboBox *combo)
{
    Box *&box = m_boxes[combo];
    if (!box)
        box = new Box;
    return *box;
}

void ClashMarks::mark(QComboBox *combo, const QString &tip, bool coloured)
{
    Box &box = boxOf(combo);
    if (!box.marked || combo->toolTip() != box.ownTip)
        box.baseTip = combo->toolTip();
    const QString base = plainOfTip(box.baseTip);
    box.ownTip = literalTip(base.isEmpty() ? tip : base + u'\n' + tip);
    combo->setToolTip(box.ownTip);
    combo->setAccessibleDescription(tip);
    if (coloured && !box.coloured) {
        QPalette palette = combo->palette();
        for (int group = 0; group < QPalette::NColorGroups; ++group) {
            box.base[group] = palette.brush(QPalette::ColorGroup(group), QPalette::Base);
            palette.setColor(QPalette::ColorGroup(group), QPalette::Base, markColour());
        }
        combo->setPalette(palette);
        if (QLineEdit *edit = combo->lineEdit()) {
            if (!box.badge)
                box.badge = new Badge(edit);
            box.badge->setGeometry(0, 0, kBadgeWidth, edit->height());
            box.badge->show();
            edit->setTextMargins(kBadgeWidth, 0, 0, 0);
        }
        box.coloured = true;
    }
    box.marked = true;
}

void ClashMarks::unmark(QComboBox *combo)
{
    const auto found = m_boxes.constFind(combo);
    if (found == m_boxes.constEnd() || !(*found)->marked)
        return;
    Box &box = **found;
    // A tool tip the window has set since (a load's whole text) stays.
    if (combo->toolTip() == box.ownTip)
        combo->setToolTip(box.baseTip);
    combo->setAccessibleDescription(QString());
    if (box.coloured) {
        QPalette palette = combo->palette();
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            palette.setBrush(QPalette::ColorGroup(group), QPalette::Base, box.base[group]);
        combo->setPalette(palette);
        if (box.badge)
            box.badge->hide();
        if (QLineEdit *edit = combo->lineEdit())
            edit->setTextMargins(0, 0, 0, 0);
        box.coloured = false;
    }
    box.marked = false;
    box.ownTip.clear();
}

} // namespace arrangement
