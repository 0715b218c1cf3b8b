// The module loader is the framework's (shared with TCommon).
#pragma once

#include "framework/helpers/zentrivemoduleloader.h"
