#include "shell/NameCompleter.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace shell {

namespace {

// A character's advance, or that its width must come from laying out the
// whole text: marks, joiners, controls, surrogates and the scripts whose
// shaping changes glyphs as they meet.
constexpr float kUnmeasured = -1.0f;
constexpr float kShapedOnly = -2.0f;

bool addsUpAlone(QChar ch)
{
    if (ch.isSurrogate() || ch.isMark() || ch.category() == QChar::Other_Format
        || ch.category() == QChar::Other_Control)
        return false;
    switch (ch.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return true;
    case QChar::Script_Hangul:
        // Whole syllables; loose jamo join into syllables when laid out.
        return ch.unicode() >= 0xAC00 && ch.unicode() <= 0xD7A3;
    default:
        return false;
    }
}

struct Widest
{
    qsizetype row = -1;
    int advance = -1;    // at least the widest text's advance
    int rowAdvance = -1; // the advance of the text at row, laid out
};

// The widest of the texts by horizontalAdvance, without laying out every
// one of a long staff list. A text of letters and ideographs comes to no
// more than its characters' advances added up (the kerning and ligatures of
// the fonts names are set in take away, they do not add), so the sums, read
// from a table of the characters seen, bound each text from above; texts
// with anything else in them are laid out whole. The others are laid out
// widest bound first until no bound left can beat the widest found. Should
// many bounds stay above it (they do not for real names), the next bound
// stands in for the rest, so the answer is never narrower than the widest
// text.
Widest widestText(const QFont &font, const QStringList &texts)
{
    // A short list is laid out whole: cheaper than the table of characters.
    constexpr qsizetype kShortList = 256;
    constexpr int kMostLaidOut = 32;
    const QFontMetrics exact(font);
    Widest widest;
    const auto layOut = [&](qsizetype row) {
        const int advance = exact.horizontalAdvance(texts.at(row));
        if (advance > widest.advance) {
            widest.advance = advance;
            widest.row = row;
            widest.rowAdvance = advance;
        }
    };
    if (texts.size() <= kShortList) {
        for (qsizetype row = 0; row < texts.size(); ++row)
            layOut(row);
        return widest;
    }
    const QFontMetricsF single(font);
    std::vector<float> advances(0x10000, kUnmeasured);
    struct Bound
    {
        qreal width;
        qsizetype row;
    };
    std::vector<Bound> bounds;
    bounds.reserve(texts.size());
    for (qsizetype row = 0; row < texts.size(); ++row) {
        qreal sum = 0;
        bool shapedOnly = false;
        for (const QChar ch : texts.at(row)) {
            float &advance = advances[ch.unicode()];
            if (advance == kUnmeasured)
                advance = addsUpAlone(ch) ? float(single.horizontalAdvance(ch)) : kShapedOnly;
            if (advance == kShapedOnly) {
                shapedOnly = true;
                break;
            }
            sum += advance;
        }
        if (shapedOnly)
            layOut(row);
        else
            bounds.push_back({sum, row});
    }
    // Widest bound first; of equal bounds the first row, as a search would find it.
    const auto wider = [](const Bound &a, const Bound &b) {
        return a.width > b.width || (a.width == b.width && a.row < b.row);
    };
    const std::size_t considered = std::min<std::size_t>(bounds.size(), kMostLaidOut + 1);
    std::partial_sort(bounds.begin(), bounds.begin() + std::ptrdiff_t(considered), bounds.end(), wider);
    for (std::size_t k = 0; k < considered; ++k) {
        // A sum short of the widest by half a pixel rounds to no more than it.
        if (bounds[k].width < widest.advance + 0.5)
            break;
        if (k == kMostLaidOut) {
            widest.advance = std::max(widest.advance, int(std::ceil(bounds[k].width)));
            break;
        }
        layOut(bounds[k].row);
    }
    return widest;
}

QStringList entryTexts(const QComboBox *combo)
{
    if (const auto *names = qobject_cast<const QStringListModel *>(combo->model());
        names && combo->modelColumn() == 0 && !combo->rootModelIndex().isValid())
        return names->stringList();
    const QAbstractItemModel *model = combo->model();
    const QModelIndex root = combo->rootModelIndex();
    const int column = combo->modelColumn();
    const int rows = model->rowCount(root);
    QStringList texts;
    texts.reserve(rows);
    for (int row = 0; row < rows; ++row)
        texts << model->index(row, column, root).data().toString();
    return texts;
}

// Long lists are drawn with every entry as tall as the first: the list then
// lays out its rows without measuring each one.
void drawEntriesAlike(QAbstractItemView *view)
{
    if (auto *list = qobject_cast<QListView *>(view))
        list->setUniformItemSizes(true);
}

// Room for entries that wide: the frame and a vertical scroll bar come on
// top of their width.
void makeRoomFor(QAbstractItemView *list, int entries)
{
    list->setMinimumWidth(entries > 0 ? entries + 2 * list->frameWidth() + 24 : 0);
}

// The suggestions drawn from the box's own entries.
QAbstractItemView *suggestionsOf(QComboBox *combo)
{
    QCompleter *completer = combo->completer();
    if (!completer || completer->completionMode() == QCompleter::InlineCompletion
        || completer->model() != combo->model())
        return nullptr;
    return completer->popup();
}

void fitListToEntries(QComboBox *combo, int entries)
{
    makeRoomFor(combo->view(), entries);
    // The suggestions read whole too.
    if (QAbstractItemView *suggestions = suggestionsOf(combo))
        makeRoomFor(suggestions, entries);
}

// The widest entry's width as the list draws it. Every entry is drawn alike
// but for its text, so the entry with the widest text is the widest entry:
// only that one is laid out as the list would lay it out.
int widestEntry(QComboBox *combo)
{
    const Widest widest = widestText(combo->view()->font(), entryTexts(combo));
    if (widest.row < 0)
        return 0;
    const QModelIndex entry = combo->model()->index(int(widest.row), combo->modelColumn(), combo->rootModelIndex());
    const int drawn = combo->view()->sizeHintForIndex(entry).width();
    return std::max(drawn + widest.advance - widest.rowAdvance, widest.advance);
}

void fitListToEntries(QComboBox *combo)
{
    fitListToEntries(combo, widestEntry(combo));
}

} // namespace

void liftLengthLimit(QLineEdit *edit)
{
    if (edit)
        edit->setMaxLength(std::numeric_limits<int>::max());
}

void keepTextAsTyped(QComboBox *combo)
{
    combo->setCompleter(nullptr);
    liftLengthLimit(combo->lineEdit());
}

void offerNameSuggestions(QComboBox *combo)
{
    auto *completer = new QCompleter(combo->model(), combo);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::UnsortedModel);
    combo->setCompleter(completer);
    liftLengthLimit(combo->lineEdit());
    completer->popup()->setTextElideMode(Qt::ElideNone);
    drawEntriesAlike(completer->popup());
    // As wide as the box's list, should that already be fitted to its entries.
    const QAbstractItemView *list = combo->view();
    if (list->minimumWidth() > 0)
        makeRoomFor(completer->popup(), list->minimumWidth() - 2 * list->frameWidth() - 24);
}

void showWholeEntries(QComboBox *combo)
{
    combo->view()->setTextElideMode(Qt::ElideNone);
    drawEntriesAlike(combo->view());
    QAbstractItemModel *model = combo->model();
    const auto refit = [combo] { fitListToEntries(combo); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, refit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, combo, refit);
    QObject::connect(model, &QAbstractItemModel::modelReset, combo, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, combo, refit);
    fitListToEntries(combo);
}

NameListModel::NameListModel(const QStringList &names, QObject *parent)
    : QStringListModel(names, parent)
{
    const auto stale = [this] { m_stale = true; };
    connect(this, &QAbstractItemModel::rowsInserted, this, stale);
    connect(this, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(this, &QAbstractItemModel::rowsMoved, this, stale);
    connect(this, &QAbstractItemModel::modelReset, this, stale);
    connect(this, &QAbstractItemModel::dataChanged, this, stale);
    connect(this, &QAbstractItemModel::layoutChanged, this, stale);
}

int NameListModel::rowOf(const QString &text) const
{
    if (m_stale) {
        m_rows.clear();
        const QStringList names = stringList();
        m_rows.reserve(names.size());
        for (qsizetype row = 0; row < names.size(); ++row)
            if (!m_rows.contains(names.at(row)))
                m_rows.insert(names.at(row), int(row));
        m_stale = false;
    }
    return m_rows.value(text, -1);
}

NameListModel *shareNameList(QObject *owner, const QList<QComboBox *> &combos, const QStringList &names)
{
    auto *model = new NameListModel(names, owner);
    for (QComboBox *combo : combos) {
        // The box's own model goes; its suggestions follow the new one.
        combo->setModel(model);
        if (QCompleter *completer = combo->completer())
            completer->setModel(model);
        drawEntriesAlike(combo->view());
    }
    // The widest entry is measured once for all the boxes; where each name
    // stands is found on the first question (NameListModel::rowOf).
    const auto refit = [combos] {
        if (combos.isEmpty())
            return;
        const int entries = widestEntry(combos.first());
        for (QComboBox *combo : combos)
            fitListToEntries(combo, entries);
    };
    refit();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, model, refit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, refit);
    QObject::connect(model, &QAbstractItemModel::modelReset, model, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, model, refit);
    return model;
}

} // namespace shell
