// Runners with their own logic: flash, fan and circuit-breaker tests by
// their library statuses, and the chipset DMA engine (QDMX) test.
#include "tova_diag_runners.h"

#include "dorv_qdmx.h"
#include "dorv_register_tests.h"
#include "dorv_tests.h"
#include "tova_log.h"
#include "tova_print.h"

namespace {

constexpr STATUS_CODE kNotImplemented = 0xC86A0003u;
constexpr STATUS_CODE kFlashUnsupported = 0xC86B8014u; // also: not configured for the breaker test

constexpr u32 kLogFlash = 72;
constexpr u32 kLogBreaker = 73;
constexpr u32 kLogFan = 74;
constexpr u32 kLogQdmx = 71;
constexpr u32 kQdmxFailed = 23, kQdmxMissing = 25;

// The circuit-breaker outcomes by status.
struct BreakerOutcome {
    STATUS_CODE status;
    const char *line;
    u32 code;
};

const BreakerOutcome kBreakerOutcomes[] = {
    {ZEL_SUCCESS, "PASS\n", 0},
    {kNotImplemented, "Circuit Breaker Not Implemented\n", 27},
    {kFlashUnsupported, "Not Configured for Circuit Breaker Testability\n", 28},
};
constexpr u32 kBreakerFailed = 26;

} // namespace

u32 TovaRunFlashTest(_ADAPTER_NODE *node, u32 card)
{
    TovaSilentAwarePrintf("Flash Test...");
    const STATUS_CODE status = DorvTestFlash(node);
    if (status == kFlashUnsupported) {
        TovaSilentAwarePrintf("UNSUPPORTED\n");
        return 0;
    }
    // Every failure fails the test, not only the flash test's own status: an
    // access failure is no pass.
    if (status != ZEL_SUCCESS) {
        TovaLogError(kLogFlash, card, 0);
        TovaSilentAwarePrintf("FAILED\n");
        return 24;
    }
    TovaLogError(kLogFlash, card, 1);
    TovaSilentAwarePrintf("PASSED\n");
    return 0;
}

u32 TovaRunFanTest(_ADAPTER_NODE *node, u32 card)
{
    const STATUS_CODE status = DorvTestFanFailure(node);
    TovaSilentAwarePrintf("Fan Test...");
    if (status == kNotImplemented) {
        TovaSilentAwarePrintf("Unsupported\n");
        return 0;
    }
    TovaLogError(kLogFan, card, status == ZEL_SUCCESS ? 1 : 0);
    TovaSilentAwarePrintf(status == ZEL_SUCCESS ? "PASSED\n" : "FAILED\n");
    return status == ZEL_SUCCESS ? 0 : 29;
}

u32 TovaRunCircuitBreakerTest(_ADAPTER_NODE *node, u32 card)
{
    TovaSilentAwarePrintf("Circuit Breaker Packet Filter Test...");
    const STATUS_CODE status = DorvTestCircuitBreakerFilter(node, nullptr);
    const char *line = "FAILED\n";
    u32 code = kBreakerFailed;
    for (const BreakerOutcome &outcome : kBreakerOutcomes) {
        if (outcome.status == status) {
            line = outcome.line;
            code = outcome.code;
        }
    }
    TovaSilentAwarePrintf("%s", line);
    TovaLogError(kLogBreaker, card, status == ZEL_SUCCESS ? 1 : 0);
    return code;
}

// The platform's DMA engine, tested beside a network adapter whose platform
// may carry one: every channel copies a block of 4096 bytes.
u32 TovaRunQdmxTest(_ADAPTER_NODE *node, u32 card)
{
    if (!DorvIsQdmxAdapter(node)) {
        TovaSilentAwarePrintf("QDMX Test...UNSUPPORTED\n");
        TovaSilentAwarePrintf("This adapter does not support the QDMX feature.\n");
        return 0;
    }
    TovaSilentAwarePrintf("QDMX Test...");
    const u8 loaded = DorvIsIvoryShoalDriverLoaded();
    if (loaded == 0) {
        TovaLogError(kLogQdmx, card, 1);
        TovaSilentAwarePrintf("PASSED\n");
        return 0;
    }
    bool passed = false;
    if (loaded == 1) {
        _ADAPTER_NODE_LIST *list = nullptr;
        _ADAPTER_NODE *device = DorvScanBusForJxDevice(&list);
        if (!device) {
            DorvFreeAdapterList(&list);
            TovaSilentAwarePrintf("UNSUPPORTED\n");
            return kQdmxMissing;
        }
        if (DorvQdmxInitializeDevice(1, device) == ZEL_SUCCESS) {
            u32 channels = 0;
            u8 major = 0, minor = 0;
            s32 largest = 0;
            DorvQdmxGetQdmxChannelCount(device, &channels);
            DorvQdmxGetQdmxVersion(device, &major, &minor);
            DorvQdmxGetMaxTransferSize(device, &largest);
            passed = channels > 0;
            for (u32 channel = 0; channel < channels; channel++) {
                if (DorvQdmxTestChannelDma(device, DORV_QDMX_TEST_LENGTH, channel) != ZEL_SUCCESS)
                    passed = false;
            }
            DorvQdmxReleaseDevice(device);
        }
        DorvFreeAdapterList(&list);
    }
    if (passed) {
        TovaLogError(kLogQdmx, card, 1);
        TovaSilentAwarePrintf("PASSED\n");
        return 0;
    }
    TovaSilentAwarePrintf("FAILED\n");
    TovaLogError(kLogQdmx, card, 0);
    return kQdmxFailed;
}
