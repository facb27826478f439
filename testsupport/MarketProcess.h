// The real marketsim on loopback for the tests: its runner lives beside marketsim's own tests and is
// built into this library.
#pragma once

#include "tools/market/tests/MarketProcess.h"
