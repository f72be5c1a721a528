#pragma once

#include "data/Week.h"

#include <QColor>
#include <QString>

#include <array>
#include <functional>
#include <type_traits>

class QLabel;
class QWidget;

namespace shell {

class LineControl;

// The controls of a week grid, named as the layouts name them: the header
// frame with its captions and column lines, a row frame per period with its
// number and its five cells (slot order, see data/Week.h), and the two lines
// that split the day.
template <class Frame, class Cell>
struct WeekGridControls
{
    Frame *Frame5 = nullptr;
    std::array<QLabel *, week::kWeekdays + 1> Label4{};
    std::array<LineControl *, week::kWeekdays> Line1{};
    std::array<Frame *, week::kPeriods> Frame4{};
    std::array<QLabel *, week::kPeriods> Label3{};
    std::array<Cell *, week::kSlots> Combo3{};
    std::array<LineControl *, 2> Line2{};
};

// What the windows showing a week grid do differently. The frames and cells
// come from the factories given to buildWeekGrid.
struct WeekGridStyle
{
    // Every caption and period number; the builder places it.
    std::function<QLabel *(QWidget *parent, const QString &name, const QString &text)> makeLabel;
    // What a period number shows until the window numbers the rows.
    QString periodNumberText;
    // The text colour of the number of period index 0..9; none leaves the
    // label's palette alone.
    std::function<QColor(int periodIndex)> periodNumberColour;
    int cellHeightTw = 300;
    // The lines are made first, under the captions and rows, or last, on top.
    enum class Lines { Under, Over };
    Lines lines = Lines::Under;
};

namespace detail {
using FrameFactory = std::function<QWidget *(QWidget *parent, const QString &name)>;
using CellFactory = std::function<QWidget *(QWidget *row, const QString &name, int slot)>;
WeekGridControls<QWidget, QWidget> buildWeekGrid(QWidget *frame3, const WeekGridStyle &style,
                                                 const FrameFactory &makeFrame, const CellFactory &makeCell);
} // namespace detail

// Builds the grid inside the timetable frame at the layout's places
// (shell/WeekGrid.h) and returns its controls. makeFrame(parent, name) makes
// Frame5 and each Frame4(r); makeCell(row, name, slot) makes Combo3(slot),
// which the builder places and names for screen readers. The cells are made
// in slot order, which is the tab order.
template <class MakeFrame, class MakeCell>
auto buildWeekGrid(QWidget *frame3, const WeekGridStyle &style, MakeFrame makeFrame, MakeCell makeCell)
{
    using Frame = std::remove_pointer_t<std::invoke_result_t<MakeFrame &, QWidget *, const QString &>>;
    using Cell = std::remove_pointer_t<std::invoke_result_t<MakeCell &, QWidget *, const QString &, int>>;
    const WeekGridControls<QWidget, QWidget> made = detail::buildWeekGrid(
        frame3, style, [&](QWidget *parent, const QString &name) -> QWidget * { return makeFrame(parent, name); },
        [&](QWidget *row, const QString &name, int slot) -> QWidget * { return makeCell(row, name, slot); });

    // Each widget came from the factory of its type.
    WeekGridControls<Frame, Cell> grid;
    grid.Frame5 = static_cast<Frame *>(made.Frame5);
    grid.Label4 = made.Label4;
    grid.Line1 = made.Line1;
    for (int r = 0; r < week::kPeriods; ++r)
        grid.Frame4[r] = static_cast<Frame *>(made.Frame4[r]);
    grid.Label3 = made.Label3;
    for (int i = 0; i < week::kSlots; ++i)
        grid.Combo3[i] = static_cast<Cell *>(made.Combo3[i]);
    grid.Line2 = made.Line2;
    return grid;
}

} // namespace shell
