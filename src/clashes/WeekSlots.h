#pragma once

namespace clashes {

// The week grid as the arrangement window numbers it: slot i is weekday
// i mod 5 + 1 (1 = Monday) and period i div 5 + 1.
constexpr int kWeekdays = 5;
constexpr int kPeriods = 10;
constexpr int kSlots = kWeekdays * kPeriods;
constexpr int weekdayOfSlot(int slot) { return slot % 5 + 1; }
constexpr int periodOfSlot(int slot) { return slot / 5 + 1; }
constexpr int slotOf(int weekday, int period) { return period * 5 + weekday - 6; }

} // namespace clashes
