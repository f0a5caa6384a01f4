// The recording IEEE test set-up stand-in.
#include "ieee_setup_test.h"

namespace {
u32 g_answer = 0;
}

std::vector<IeeeSetupTestCall> &IeeeSetupTestCalls()
{
    static std::vector<IeeeSetupTestCall> calls;
    return calls;
}

void SetIeeeSetupTestAnswer(u32 status)
{
    g_answer = status;
}

u32 IeeeSetupTest(_ADAPTER_NODE *node, _DORV_IEEE_CONFORMANCE_TEST_SETTING setting, IEEE_ADAPTER_SETTINGS *settings)
{
    IeeeSetupTestCalls().push_back({node, static_cast<u32>(setting), settings});
    return g_answer;
}
