// Which offloads a gigabit adapter has, by MAC type code, and the defaults its
// offload parameter blocks get at open; the security-association queries; and
// the names the offload operations answer to when the filler places them.
#include <string.h>

#include <initializer_list>

#include "kzq6x_offload.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_generic.h"

using namespace zel::module0;

namespace {

constexpr u32 kRxSaControl = 0xB408;
constexpr u32 kIpSecMaxAssociations = 256;

bool OneOf(u32 code, std::initializer_list<u32> codes)
{
    for (u32 c : codes) {
        if (c == code)
            return true;
    }
    return false;
}

} // namespace

STATUS_CODE _ZelKzq6xInitializeOffloadCapabilities(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    if (code < 20) {
        adapter->OffloadCapabilities = 0;
        return ZEL_NOT_IMPLEMENTED;
    }
    u32 capabilities = 0x2055;
    if (OneOf(code, {52, 53, 54, 62}))
        capabilities = 0x6055;
    if (code == 62)
        capabilities = 0x8E055;
    if (code == 31 || code == 52)
        capabilities |= 0x10000;
    if (code == 62 || code > 63)
        capabilities |= 0x8010000;
    if (code > 63)
        capabilities |= 0xD610000;
    if (OneOf(code, {64, 65, 67}))
        capabilities |= 0x40000;
    adapter->OffloadCapabilities = capabilities;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xInitOffloadDefaults(ADAPTER_HANDLE handle)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (ZelIsOffloadCapable(handle, KZQ6X_OFFLOAD_TSO))
        _ZelSetupTsoDefaults(handle);
    if (ZelIsOffloadCapable(handle, KZQ6X_OFFLOAD_MACSEC))
        _ZelKzq6xSetupMacSecDefaults(handle);
    if (ZelIsOffloadCapable(handle, KZQ6X_OFFLOAD_IPSEC))
        _ZelSetupIpSecDefaults(handle);
    if (ZelIsOffloadCapable(handle, 0x4000000u))
        _ZelKzq6xSetupTupleDefaults(handle);
    if (ZelIsOffloadCapable(handle, KZQ6X_OFFLOAD_TIMESYNC))
        _ZelKzq6xSetupTimesyncDefaults(handle);
    return ZEL_SUCCESS;
}

u8 _ZelKzq6xIsLinkSecCapable(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    const u32 code = CodeOf(adapter);
    return code == 52 || code > 61 ? 1 : 0;
}

u32 _ZelKzq6xGetIpSecMaxSaCount(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter && CodeOf(adapter) >= 62 ? kIpSecMaxAssociations : 0;
}

u32 _ZelKzq6xGetUsedSaCount(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    return (ReadRegister(adapter, kRxSaControl) >> 8) & 0x1FFu;
}

// ---- Names ----

namespace {

#define KZQ6X_OFFLOAD_OPERATION(function) ZEL_NAMED_OPERATION(function)

const Operation kOffloadOperations[] = {
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xInitializeOffloadCapabilities),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xIsLinkSecCapable),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xGetIpSecMaxSaCount),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xGetUsedSaCount),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xGetFilterCount),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xGetNumberOfRarEntries),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xSetMacAddress),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xCheckMacAdrForQueue),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xGetRssHwSpecs),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xGetQueueFromRDTable),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xEnableEth2FilterRx),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xUpdatePacketContextInfo),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xTimesyncGetSystemTime),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xTimesyncGetTxPacketTimestamp),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xTimesyncGetRxPacketTimestamp),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xTimesyncClearTxPacketTimestamp),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xTimesyncClearRxPacketTimestamp),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xTimesyncGetRxSequenceId),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xTimesyncWriteTimeAdjustment),
    KZQ6X_OFFLOAD_OPERATION(_ZelJQ40TimesyncWriteTimeAdjustment),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xTimesyncAdjustForClockRateError),
    KZQ6X_OFFLOAD_OPERATION(_ZelKZV20TimesyncAdjustForClockRateError),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xTimesyncSetupSystemTimer),
    KZQ6X_OFFLOAD_OPERATION(_ZelKZV20TimesyncSetupSystemTimer),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xUpdateTargetTimeClock),
    KZQ6X_OFFLOAD_OPERATION(_ZelKzq6xCheckValidTimeStamp),
};

} // namespace

namespace zel::module0 {

const Operation *FindOffloadOperation(const char *name)
{
    for (const Operation &operation : kOffloadOperations) {
        if (name && strcmp(operation.name, name) == 0)
            return &operation;
    }
    return nullptr;
}

const char *OffloadOperationName(ZEL_SLOT_FUNCTION function)
{
    for (const Operation &operation : kOffloadOperations) {
        if (operation.function == function)
            return operation.name;
    }
    return nullptr;
}

} // namespace zel::module0
