// The tests of tools/ include this from here; the header lives in testsupport/, the test-support
// library that every test program links.
#pragma once

#include "testsupport/ScopedEnvironment.h"
