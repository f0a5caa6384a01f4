// The table of test runners in the order the tool runs them.
#include "tova_diag_runners.h"
#include "tova_link_runners.h"
#include "tova_onvm_runners.h"
#include "tova_runners.h"

namespace {

// A runner that takes the node and the card only.
template <u32 (*Runner)(_ADAPTER_NODE *, u32)>
u32 NodeCard(_ADAPTER_NODE *node, u32 card, const TOVA_TEST_SELECTION *, LINK_SETTINGS *)
{
    return Runner(node, card);
}

u32 ExternalLoopback(_ADAPTER_NODE *node, u32 card, const TOVA_TEST_SELECTION *selection, LINK_SETTINGS *)
{
    return TovaRunExternalLoopbackTest(node, selection, card);
}

// The runners that take the link stage's settings.
template <u32 (*Runner)(_ADAPTER_NODE *, u32, LINK_SETTINGS *)>
u32 WithSettings(_ADAPTER_NODE *node, u32 card, const TOVA_TEST_SELECTION *, LINK_SETTINGS *settings)
{
    return Runner(node, card, settings);
}

u32 AnswerPeers(_ADAPTER_NODE *node, u32, const TOVA_TEST_SELECTION *, LINK_SETTINGS *)
{
    TovaSetUpAsResponder(node);
    return 0;
}

} // namespace

#define TOVA_ENTRY(name, field, stage) {name, offsetof(TOVA_TEST_SELECTION, field), stage, TovaRunnerNotBuilt}
#define TOVA_RUNNER(name, field, stage, runner) {name, offsetof(TOVA_TEST_SELECTION, field), stage, NodeCard<runner>}
#define TOVA_OWN(name, field, stage, run) {name, offsetof(TOVA_TEST_SELECTION, field), stage, run}

TOVA_RUNNER_ENTRY Global_TovaRunners[TOVA_RUNNER_COUNT] = {
    TOVA_RUNNER("fan", FanTest, TOVA_STAGE_ADAPTER, TovaRunFanTest),
    TOVA_RUNNER("register", RegisterTest, TOVA_STAGE_ADAPTER, TovaRunRegisterTest),
    TOVA_RUNNER("EEPROM", EepromTest, TOVA_STAGE_ADAPTER, TovaRunEepromTest),
    TOVA_RUNNER("interrupt", InterruptTest, TOVA_STAGE_ADAPTER, TovaRunInterruptTest),
    TOVA_RUNNER("RVM", RvmTest, TOVA_STAGE_ADAPTER, TovaRunRvmTest),
    TOVA_RUNNER("MAC address", MacAddressTest, TOVA_STAGE_ADAPTER, TovaRunMacAddressTest),
    TOVA_RUNNER("FIFO", FifoTest, TOVA_STAGE_ADAPTER, TovaRunFifoTest),
    TOVA_RUNNER("flash", FlashTest, TOVA_STAGE_ADAPTER, TovaRunFlashTest),
    TOVA_RUNNER("NVM security", NvmSecurityTest, TOVA_STAGE_ADAPTER, TovaRunNvmSecurityTest),
    TOVA_RUNNER("QDMX", QdmxTest, TOVA_STAGE_ADAPTER, TovaRunQdmxTest),
    TOVA_RUNNER("circuit breaker", CircuitBreakerTest, TOVA_STAGE_ADAPTER, TovaRunCircuitBreakerTest),
    TOVA_RUNNER("MAC loopback", MacLoopbackTest, TOVA_STAGE_ADAPTER, TovaRunMacLoopbackTest),
    TOVA_RUNNER("TDR", TdrTest, TOVA_STAGE_ADAPTER, TovaRunTdrTest),
    TOVA_RUNNER("PHY loopback", PhyLoopbackTest, TOVA_STAGE_ADAPTER, TovaRunPhyLoopbackTest),
    TOVA_RUNNER("internal loopback", InternalLoopbackTest, TOVA_STAGE_ADAPTER, TovaRunLoopbackTest),
    TOVA_OWN("external loopback", ExternalLoopbackTest, TOVA_STAGE_LINK, ExternalLoopback),
    TOVA_ENTRY("sender/responder", SenderResponderTest, TOVA_STAGE_LINK),
    TOVA_RUNNER("link", LinkTest, TOVA_STAGE_LINK, TovaRunLinkTest),
    TOVA_OWN("time to link", TimeToLinkTest, TOVA_STAGE_LINK, WithSettings<TovaRunTimeToLinkTest>),
    TOVA_OWN("network", NetworkTest, TOVA_STAGE_LINK, WithSettings<TovaRunNetworkTest>),
    TOVA_RUNNER("RDMA", RdmaTest, TOVA_STAGE_LINK, TovaRunRdmaTest),
    TOVA_RUNNER("ONVM verification", OnvmVerificationTest, TOVA_STAGE_ONVM, TovaRunOnvmVerifyTest),
    TOVA_RUNNER("ONVM protection", OnvmProtectionTest, TOVA_STAGE_ONVM, TovaRunOnvmIsLockedTest),
    TOVA_RUNNER("ONVM free locations", OnvmFreeLocationsTest, TOVA_STAGE_ONVM, TovaRunOnvmFreeTest),
    TOVA_OWN("responder", Responder, TOVA_STAGE_RESPONDER, AnswerPeers),
};

#undef TOVA_ENTRY
#undef TOVA_RUNNER
#undef TOVA_OWN

u32 TovaRunnerNotBuilt(_ADAPTER_NODE *, u32, const TOVA_TEST_SELECTION *, LINK_SETTINGS *)
{
    return 0;
}

u8 TovaRunnerSelected(const TOVA_RUNNER_ENTRY *entry, const TOVA_TEST_SELECTION *selection)
{
    return reinterpret_cast<const u8 *>(selection)[entry->SelectionFlag];
}
