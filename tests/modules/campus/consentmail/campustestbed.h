// Moved to the test-support library.
#pragma once

#include "tests/support/campustestbed.h"
