#include "shell/WeekGridBuilder.h"

#include "shell/Controls.h"
#include "shell/LineControl.h"
#include "shell/Twips.h"
#include "shell/WeekGrid.h"

#include <QLabel>

namespace shell::detail {

namespace {

namespace grid = weekgrid;

// The lines between the weekday columns of the header.
void makeColumnLines(QWidget *header, std::array<LineControl *, week::kWeekdays> &lines)
{
    for (int k = 0; k < week::kWeekdays; ++k) {
        lines[k] = new LineControl(grid::kColumnLines[k], grid::kColumnLineTop, grid::kColumnLines[k],
                                   grid::kColumnLineBottom, 1, header);
        lines[k]->setObjectName(indexedName("Line1", k));
    }
}

void makeSplitLines(QWidget *frame3, std::array<LineControl *, 2> &lines)
{
    for (int k = 0; k < 2; ++k) {
        lines[k] = new LineControl(grid::kSplitLineLeft, grid::kSplitLineTops[k], grid::kSplitLineRight,
                                   grid::kSplitLineTops[k], grid::kSplitLineWidths[k], frame3);
        lines[k]->setObjectName(indexedName("Line2", k));
    }
}

} // namespace

WeekGridControls<QWidget, QWidget> buildWeekGrid(QWidget *frame3, const WeekGridStyle &style,
                                                 const FrameFactory &makeFrame, const CellFactory &makeCell)
{
    const auto newLabel = [&style](QWidget *parent, const QString &name, const QString &text) {
        return style.makeLabel ? style.makeLabel(parent, name, text) : makeLabel(parent, name, text);
    };
    const bool linesUnder = style.lines == WeekGridStyle::Lines::Under;
    WeekGridControls<QWidget, QWidget> made;

    made.Frame5 = makeFrame(frame3, QStringLiteral("Frame5"));
    placeTw(made.Frame5, grid::kHeaderLeft, grid::kHeaderTop, grid::kHeaderWidth, grid::kHeaderHeight);
    if (linesUnder)
        makeColumnLines(made.Frame5, made.Line1);
    for (int k = 0; k < week::kWeekdays; ++k) {
        made.Label4[k] = newLabel(made.Frame5, indexedName("Label4", k), grid::headerCaption(k));
        placeTw(made.Label4[k], grid::captionLeft(k), grid::kCaptionTop, grid::kCaptionWidth, grid::kCaptionHeight);
    }
    made.Label4[week::kWeekdays] =
        newLabel(made.Frame5, indexedName("Label4", week::kWeekdays), grid::headerCaption(week::kWeekdays));
    placeTw(made.Label4[week::kWeekdays], grid::kPeriodCaptionLeft, grid::kCaptionTop, grid::kPeriodCaptionWidth,
            grid::kCaptionHeight);
    if (!linesUnder)
        makeColumnLines(made.Frame5, made.Line1);

    if (linesUnder)
        makeSplitLines(frame3, made.Line2);
    for (int r = 0; r < week::kPeriods; ++r) {
        QWidget *row = makeFrame(frame3, indexedName("Frame4", r));
        placeTw(row, grid::kRowLeft, grid::kRowTops[r], grid::kRowWidth, grid::kRowHeight);
        made.Frame4[r] = row;

        QLabel *number = newLabel(row, indexedName("Label3", r), style.periodNumberText);
        number->setAlignment(Qt::AlignCenter);
        if (style.periodNumberColour)
            setForeColor(number, style.periodNumberColour(r));
        placeTw(number, grid::kPeriodNumberLeft, 0, grid::kPeriodNumberWidth, grid::kPeriodNumberHeight);
        made.Label3[r] = number;

        for (int c = 0; c < week::kWeekdays; ++c) {
            const int i = week::slotOf(c + 1, r + 1);
            QWidget *cell = makeCell(row, indexedName("Combo3", i), i);
            placeTw(cell, grid::cellLeft(c), 0, grid::kCellWidth, style.cellHeightTw);
            cell->setAccessibleName(grid::cellAccessibleName(i));
            made.Combo3[i] = cell;
        }
    }
    if (!linesUnder)
        makeSplitLines(frame3, made.Line2);
    return made;
}

} // namespace shell::detail
