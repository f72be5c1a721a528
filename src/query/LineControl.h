#pragma once

// The query window draws its lines with the shared shell control.
#include "shell/LineControl.h"
