// The public test entry points the dispatcher runs, in their plain form: a
// null node answers 1, the node's family operation runs, and an empty slot
// answers 0xC86A0003. These plain tests leave the node's test status as it
// is; of the tests here only the link test holds it at 1 while its operation
// runs. Where an entry point's full form first prepares the adapter, a
// parameter record or a generic fallback, that preparation comes with the
// entry point's own work; here the operation gets a zeroed parameter record.
// The link test and the preconfigured-loopback choices are complete; the
// device tests (EEPROM, FIFO, register, interrupt, flash and the others)
// have their own file.
#include "dorv.h"
#include "dorv_internal.h"
#include "zel_debug.h"

namespace {

constexpr u32 kEntryPointsTestMask = 0x100000;

// Runs one slot of a node.
template <auto Slot, typename... Args> STATUS_CODE Run(_ADAPTER_NODE *node, Args... args)
{
    return node ? dorv::CallSlot<Slot>(node, args...) : ZEL_INVALID_PARAMETER;
}

// The preconfigured loopback tests refuse a missing stop word and one that
// already asks to stop.
bool PreconfiguredArgumentsBad(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    return !node || !stop || dorv::StopRequested(stop);
}

using T = _DORV_TEST_TABLE;

} // namespace

// Entry points that only run their slot: (node) and (node, stop).
#define DORV_PLAIN_ENTRY(entry, slot)                                                                                  \
    STATUS_CODE entry(_ADAPTER_NODE *node)                                                                             \
    {                                                                                                                  \
        return Run<&T::slot>(node);                                                                                    \
    }
#define DORV_STOP_ENTRY(entry, slot)                                                                                   \
    STATUS_CODE entry(_ADAPTER_NODE *node, _DORV_EVENT *stop)                                                          \
    {                                                                                                                  \
        return Run<&T::slot>(node, stop);                                                                              \
    }
// The same for the tests that refuse a missing stop word.
#define DORV_NEEDS_STOP_ENTRY(entry, slot)                                                                             \
    STATUS_CODE entry(_ADAPTER_NODE *node, _DORV_EVENT *stop)                                                          \
    {                                                                                                                  \
        return stop ? Run<&T::slot>(node, stop) : ZEL_INVALID_PARAMETER;                                               \
    }
DORV_PLAIN_ENTRY(DorvTestPhyPowerDown, TestPhyPowerDown)
DORV_PLAIN_ENTRY(DorvTestFanFailure, TestFanFailure)
DORV_PLAIN_ENTRY(DorvTestOverheatingAlarms, TestOverheatingAlarms)
DORV_PLAIN_ENTRY(DorvPreconfiguredPeBasicTest, PreconfiguredPeBasicTest)

DORV_STOP_ENTRY(DorvTestAutoload, TestAutoload)
DORV_NEEDS_STOP_ENTRY(DorvTestIov, TestIov)

// The feature tests (option, stop) are in dorvapi_feature_entries.cpp.


STATUS_CODE DorvTestForLink(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    ZelMaskedDebugPrint(kEntryPointsTestMask, "\nLink Test Beginning\n");
    dorv::StoreStopWord(stop, 0);
    STATUS_CODE status = ZEL_INVALID_PARAMETER;
    if (node) {
        node->CurrentTestStatus = 1;
        // Without default settings of its family the link keeps its own:
        // an empty record would force the slowest speed.
        LINK_SETTINGS settings;
        const bool defaults = _DorvGetDefaultLinkSettings(node, &settings) == ZEL_SUCCESS;
        _DorvStartAdapterForTest(node, nullptr, defaults ? &settings : nullptr, 0);
        // A family without a link wait of its own waits the generic way.
        status = node->TestTable.TestForLink ? DORV_CALL_SLOT(node, TestForLink, stop)
                                             : _DorvGenericTestForLink(node, stop);
        node->CurrentTestStatus = 0;
    }
    ZelMaskedDebugPrint(kEntryPointsTestMask, "Link Test ending returning %08x - %s\n", status,
                        _DorvLookupStatusCodeString(status, nullptr));
    return status;
}

STATUS_CODE DorvPreconfiguredRxFilterTest(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (PreconfiguredArgumentsBad(node, stop))
        return ZEL_INVALID_PARAMETER;
    return Run<&T::TestRxFilters>(node, stop);
}

STATUS_CODE DorvTestLinkDisconnect(_ADAPTER_NODE *node, u8 flag)
{
    return Run<&T::TestLinkDisconnect>(node, flag);
}

STATUS_CODE DorvTestEee(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    if (!stop)
        return ZEL_INVALID_PARAMETER;
    return Run<&T::TestEee>(node, settings, stop);
}
