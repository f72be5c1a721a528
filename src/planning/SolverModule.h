#pragma once

#include "planning/Solver.h"

// The search lives in a module of its own (libtarnwell-solver.so beside the
// executable) that the program loads the first time it arranges, so that a
// run that never arranges maps no Gecode. Only plain values cross.

namespace planning {

struct SolverModule
{
    SolveResult (*solve)(const SolverInput &input, const SolveOptions &options);
    QList<Unmet> (*quickChecks)(const SolverInput &input);
};

// Raised whenever SolverModule or the values it passes change shape: a
// module from another build is refused rather than called.
inline constexpr int kSolverModuleVersion = 4;

// The module's one entry point; nullptr for another version.
using SolverModuleEntry = const SolverModule *(*)(int version);
inline constexpr char kSolverModuleEntry[] = "tarnwell_solver_module";

// The module's file, beside the executable.
QString solverModulePath();

// Loads the module the first time and keeps it; nullptr when it cannot be
// loaded, with a sentence naming the file in *problem.
const SolverModule *loadSolverModule(QString *problem = nullptr);

} // namespace planning
