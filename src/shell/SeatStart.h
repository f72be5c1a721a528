#pragma once

#include <QString>

namespace shell {

enum class SeatStart {
    File,   // no tarnwell.ini, or engine=sqlite: dataUse.mdb as always
    Server, // the server named in tarnwell.ini answers; every window uses it
    Failed, // said why in one message; the program ends with status 1
};

// Reads tarnwell.ini in the folder. For a server seat, opens the server
// once; what is wrong (unreachable, refused login, missing tables, too old
// a version, a bad settings file) is said in one message naming the server
// and the fix, and nothing is changed anywhere. A look-only role is told
// now that changes will be refused.
SeatStart startConfiguredSeat(const QString &folder);

} // namespace shell
