// The key-value map lives in Common/kvmap; this name is kept for code that looks for it here.
#pragma once

#include "Common/kvmap/kzkvmapping.h"
