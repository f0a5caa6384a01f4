// Stand-in for the diagnostics library's IEEE conformance test set-up,
// until the library's IEEE test modes land: it records each request (the
// adapter node, the test-mode number, 0 ending the test mode, and the test
// settings) and answers the status a test set, 0 by default. Nothing
// reaches the hardware.
#ifndef AGENT_PHY_IEEE_SETUP_TEST_H
#define AGENT_PHY_IEEE_SETUP_TEST_H

#include <vector>

#include "adapter_types.h"
#include "dorv.h"

struct IeeeSetupTestCall {
    const void *node;
    u32 setting;
    const void *settings;
};

u32 IeeeSetupTest(_ADAPTER_NODE *node, _DORV_IEEE_CONFORMANCE_TEST_SETTING setting, IEEE_ADAPTER_SETTINGS *settings);

// The requests so far, and the status the next ones answer.
std::vector<IeeeSetupTestCall> &IeeeSetupTestCalls();
void SetIeeeSetupTestAnswer(u32 status);

#endif
