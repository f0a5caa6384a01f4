// The table of test runners in the order the tool runs them.
#include "tova_runners.h"

#define TOVA_ENTRY(name, field, stage) {name, offsetof(TOVA_TEST_SELECTION, field), stage, TovaRunnerNotBuilt}

TOVA_RUNNER_ENTRY Global_TovaRunners[TOVA_RUNNER_COUNT] = {
    TOVA_ENTRY("fan", FanTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("register", RegisterTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("EEPROM", EepromTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("interrupt", InterruptTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("RVM", RvmTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("MAC address", MacAddressTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("FIFO", FifoTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("flash", FlashTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("NVM security", NvmSecurityTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("QDMX", QdmxTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("circuit breaker", CircuitBreakerTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("MAC loopback", MacLoopbackTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("TDR", TdrTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("PHY loopback", PhyLoopbackTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("internal loopback", InternalLoopbackTest, TOVA_STAGE_ADAPTER),
    TOVA_ENTRY("external loopback", ExternalLoopbackTest, TOVA_STAGE_LINK),
    TOVA_ENTRY("sender/responder", SenderResponderTest, TOVA_STAGE_LINK),
    TOVA_ENTRY("link", LinkTest, TOVA_STAGE_LINK),
    TOVA_ENTRY("time to link", TimeToLinkTest, TOVA_STAGE_LINK),
    TOVA_ENTRY("network", NetworkTest, TOVA_STAGE_LINK),
    TOVA_ENTRY("RDMA", RdmaTest, TOVA_STAGE_LINK),
    TOVA_ENTRY("ONVM verification", OnvmVerificationTest, TOVA_STAGE_ONVM),
    TOVA_ENTRY("ONVM protection", OnvmProtectionTest, TOVA_STAGE_ONVM),
    TOVA_ENTRY("ONVM free locations", OnvmFreeLocationsTest, TOVA_STAGE_ONVM),
    TOVA_ENTRY("responder", Responder, TOVA_STAGE_RESPONDER),
};

#undef TOVA_ENTRY

u32 TovaRunnerNotBuilt(_ADAPTER_NODE *, u32, const TOVA_TEST_SELECTION *, LINK_SETTINGS *)
{
    return 0;
}

u8 TovaRunnerSelected(const TOVA_RUNNER_ENTRY *entry, const TOVA_TEST_SELECTION *selection)
{
    return reinterpret_cast<const u8 *>(selection)[entry->SelectionFlag];
}
