// What the IEEE test-mode commands need of two families that end test modes
// their own way: the copper family resets its PHY's test modes from a
// pattern text, the 40-gigabit family clears its test bits. The family
// adapters implement these; XX finds them by dynamic_cast and falls back to
// the library's stop on every other adapter.
#ifndef AGENT_ADAPTER_FAMILY_TEST_MODES_H
#define AGENT_ADAPTER_FAMILY_TEST_MODES_H

#include <string>

#include "dorv.h"

class CopperFamilyTestModes {
public:
    virtual ~CopperFamilyTestModes() = default;
    // Splits the text ("PHY:YSKA MODE:G0") into words and runs the adapter's
    // transmit-pattern operation with them.
    virtual u32 ResetTestModes(std::string text) = 0;
};

class FortyGigFamilyTestBits {
public:
    virtual ~FortyGigFamilyTestBits() = default;
    virtual u32 DisableTestBits(_ADAPTER_NODE *node) = 0;
};

#endif
