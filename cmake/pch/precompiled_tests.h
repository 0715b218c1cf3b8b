// Precompiled for the test programs and the test-support library: the common set and
// GoogleTest. QtTest stays out: its headers read the per-target QT_TESTCASE_* definitions,
// which would make the header unusable for every target but one.
#pragma once

#include "precompiled.h"

#include <gtest/gtest.h>
