#pragma once

#include "data/Week.h"

#include <QString>

#include <array>

namespace shell {

// The week grid the arrangement and query windows share, in twips within
// the timetable frame (Frame3): a header row (Frame5) with the weekday
// captions and the lines between the columns, then a row frame (Frame4) per
// period holding its number and five cells. The two wider gaps hold the
// thick lines (Line2) that split the day after periods 4 and 8.
namespace weekgrid {

inline constexpr int kHeaderLeft = 120, kHeaderTop = 240, kHeaderWidth = 6495, kHeaderHeight = 495;
inline constexpr std::array<int, week::kPeriods> kRowTops = {840, 1200, 1560, 1920, 2400, 2760, 3120, 3480, 4080, 4440};
inline constexpr int kRowLeft = 120, kRowWidth = 6495, kRowHeight = 330;
inline constexpr std::array<int, week::kWeekdays> kColumnLines = {600, 1680, 2880, 4080, 5280};
inline constexpr int kColumnLineTop = 120, kColumnLineBottom = 480;
inline constexpr std::array<int, 2> kSplitLineTops = {2280, 3840};
inline constexpr std::array<int, 2> kSplitLineWidths = {5, 6};
inline constexpr int kSplitLineLeft = 120, kSplitLineRight = 6600;

constexpr int cellLeft(int weekdayIndex) { return 600 + 1200 * weekdayIndex; }
inline constexpr int kCellWidth = 1095;
constexpr int captionLeft(int weekdayIndex) { return 840 + 1200 * weekdayIndex; }
inline constexpr int kCaptionTop = 240, kCaptionWidth = 735, kCaptionHeight = 255;
// The caption over the period numbers, Label4(5).
inline constexpr int kPeriodCaptionLeft = 120, kPeriodCaptionWidth = 495;
inline constexpr int kPeriodNumberLeft = 120, kPeriodNumberWidth = 375, kPeriodNumberHeight = 255;

// "星期一" .. "星期五", then "课节".
QString headerCaption(int index);
// What a screen reader says for a cell: weekday and period.
QString cellAccessibleName(int slot);

} // namespace weekgrid

} // namespace shell
