#pragma once

// The reports' data source lives with the other data code; the reports and
// their choosers name it within their own namespace.
#include "domain/DataEnv.h"

namespace reports {
using domain::DataEnv;
using domain::dataEnvConnectionString;
} // namespace reports
