#pragma once

namespace shell {

// For measuring the program from outside: with TARNWELL_TRACE_PAINT set to
// a file path, each top-level window's first finished paint appends a line
//   <steady clock µs> <objectName> <x> <y> <width> <height>
// to that file (the clock is the system's monotonic one, the same for every
// process). Without the variable nothing is installed.
void installPaintTraceFromEnvironment();

} // namespace shell
