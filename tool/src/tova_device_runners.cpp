// Runners with their own logic: flash, fan and circuit-breaker tests by
// their library statuses, and the QDMX test, which no option selects.
#include "tova_diag_runners.h"

#include "dorv_register_tests.h"
#include "dorv_tests.h"
#include "tova_log.h"
#include "tova_print.h"

namespace {

constexpr STATUS_CODE kNotImplemented = 0xC86A0003u;
constexpr STATUS_CODE kFlashUnsupported = 0xC86B8014u; // also: not configured for the breaker test
constexpr STATUS_CODE kFlashFailed = 0xC86B8015u;

constexpr u32 kLogFlash = 72;
constexpr u32 kLogBreaker = 73;
constexpr u32 kLogFan = 74;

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
    if (status == kFlashFailed) {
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

// Stand-in until the chipset DMA engine's operations are built: no adapter
// is a QDMX adapter, so the test answers as for any adapter without it.
u32 TovaRunQdmxTest(_ADAPTER_NODE *, u32)
{
    TovaSilentAwarePrintf("QDMX Test...UNSUPPORTED\n");
    TovaSilentAwarePrintf("This adapter does not support the QDMX feature.\n");
    return 0;
}
