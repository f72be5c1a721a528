#include "shell/NameCompleter.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

#include <algorithm>
#include <limits>

namespace shell {

namespace {

void fitListToEntries(QComboBox *combo, int entries)
{
    QAbstractItemView *list = combo->view();
    // The frame and a vertical scroll bar come on top of the entries' width.
    const int extra = 2 * list->frameWidth() + 24;
    list->setMinimumWidth(entries > 0 ? entries + extra : 0);
}

// The widest entry's width as the list draws it. Every entry is drawn alike
// but for its text, so the entry with the widest text is the widest entry:
// one pass of text widths over a long staff list finds it, and only that one
// is laid out as the list would lay it out.
int widestEntry(QComboBox *combo)
{
    QAbstractItemView *list = combo->view();
    const QAbstractItemModel *model = combo->model();
    const QModelIndex root = combo->rootModelIndex();
    const int column = combo->modelColumn();
    const int rows = model->rowCount(root);
    const QFontMetrics metrics(list->font());
    int widest = -1;
    int widestAdvance = -1;
    for (int row = 0; row < rows; ++row) {
        const int advance = metrics.horizontalAdvance(model->index(row, column, root).data().toString());
        if (advance > widestAdvance) {
            widestAdvance = advance;
            widest = row;
        }
    }
    if (widest < 0)
        return 0;
    return std::max(list->sizeHintForIndex(model->index(widest, column, root)).width(), widestAdvance);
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
}

void showWholeEntries(QComboBox *combo)
{
    combo->view()->setTextElideMode(Qt::ElideNone);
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
    }
    // One pass over the names: where each stands, and which is widest.
    model->m_rows.reserve(names.size());
    int widest = -1;
    int widestAdvance = -1;
    const QFontMetrics metrics(combos.isEmpty() ? QFont() : combos.first()->view()->font());
    for (qsizetype row = 0; row < names.size(); ++row) {
        const QString &name = names.at(row);
        if (!model->m_rows.contains(name))
            model->m_rows.insert(name, int(row));
        if (combos.isEmpty())
            continue;
        const int advance = metrics.horizontalAdvance(name);
        if (advance > widestAdvance) {
            widestAdvance = advance;
            widest = int(row);
        }
    }
    model->m_stale = false;
    if (!combos.isEmpty() && widest >= 0) {
        const QModelIndex entry = model->index(widest, 0);
        const int entries = std::max(combos.first()->view()->sizeHintForIndex(entry).width(), widestAdvance);
        for (QComboBox *combo : combos)
            fitListToEntries(combo, entries);
    } else {
        for (QComboBox *combo : combos)
            fitListToEntries(combo, 0);
    }
    const auto refit = [combos] {
        if (combos.isEmpty())
            return;
        const int entries = widestEntry(combos.first());
        for (QComboBox *combo : combos)
            fitListToEntries(combo, entries);
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, model, refit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, refit);
    QObject::connect(model, &QAbstractItemModel::modelReset, model, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, model, refit);
    return model;
}

} // namespace shell
