#pragma once

#include <QString>

// What one save round of the crash child writes, shared with the checks so
// that both read the same texts: round r stamps every text it saves with r,
// and a table holding more than one r was left half written.
namespace saverounds {

// The class the arrangement rounds rewrite, chosen by grade and class text.
inline const QString kGrade = QStringLiteral("1");
inline const QString kForm = QStringLiteral("1");
inline const QString kClass = QStringLiteral("1.1");
// A second class nothing rewrites in the arrangement rounds; the report
// rounds fill it in turn with the first.
inline const QString kOtherClass = QStringLiteral("1.2");

inline QString teacherText(int round, int row) { return QStringLiteral("T%1-%2").arg(round).arg(row); }
inline QString slotText(int round, int slot) { return QStringLiteral("S%1-%2").arg(round).arg(slot); }
inline QString subjectText(int round, int box) { return QStringLiteral("科%1-%2").arg(round).arg(box); }

// Even rounds fill the work table for the first class, odd ones for the other.
inline QString reportClassOf(int round) { return round % 2 == 0 ? kClass : kOtherClass; }

// The child's line after each round's commit: the prefix and the round.
inline constexpr char kCommitted[] = "committed ";

} // namespace saverounds
