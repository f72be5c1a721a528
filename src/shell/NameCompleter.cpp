#include "shell/NameCompleter.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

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

void fitListToEntries(QComboBox *combo)
{
    fitListToEntries(combo, combo->view()->sizeHintForColumn(0));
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

QStringListModel *shareNameList(QObject *owner, const QList<QComboBox *> &combos, const QStringList &names)
{
    auto *model = new QStringListModel(names, owner);
    for (QComboBox *combo : combos) {
        // The box's own model goes; its suggestions follow the new one.
        combo->setModel(model);
        if (QCompleter *completer = combo->completer())
            completer->setModel(model);
    }
    const auto refit = [combos] {
        if (combos.isEmpty())
            return;
        const int entries = combos.first()->view()->sizeHintForColumn(0);
        for (QComboBox *combo : combos)
            fitListToEntries(combo, entries);
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, model, refit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, refit);
    QObject::connect(model, &QAbstractItemModel::modelReset, model, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, model, refit);
    refit();
    return model;
}

} // namespace shell
