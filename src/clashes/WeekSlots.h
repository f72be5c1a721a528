#pragma once

#include "data/Week.h"

namespace clashes {

// The week grid as every window numbers it (data/Week.h), under the names
// this library's callers know.
using week::kPeriods;
using week::kSlots;
using week::kWeekdays;
using week::periodOfSlot;
using week::slotOf;
using week::weekdayOfSlot;

} // namespace clashes
