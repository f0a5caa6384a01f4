// Cable diagnostics of the fast-Ethernet PHY: its TDR in register 29 (start
// bit 15 with 13, a distance count in bits 8:0, open bit 9, short bit 10),
// run on both pairs with the PHY forced to 100 Mb/s full duplex.
#include <cstdio>
#include <cstring>

#include "dorv_cable.h"
#include "kzq6x_cable_phy.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

// Measures two cable pairs by time-domain reflectometry and reports the first open or short with
// its distance. The quality routine saves registers 0 and 28, forces the mode, runs the check on
// one pair and, if that pair shows no fault, on the other, then restores both registers. The check
// repeats the measurement until the readings settle and fills the quality and the record. The test
// routine runs the same path and reduces the record to one line of text and a pass or fail status.
constexpr u32 kTdrRegister = 29, kControl = 0, kPairSelect = 28;
constexpr u16 kTdrStart = 0xA000, kForced100Full = 0x2100, kSecondPair = 0x0040;
constexpr u16 kOpen = 1u << 9, kShort = 1u << 10, kCount = 0x1FF;
constexpr u32 kReads = 100, kAgreeing = 3;
constexpr u32 kGoodQuality = 9;

using dorv::cable::CablePhy;

} // namespace

STATUS_CODE _DorvFEPerformTdrCheck(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    if (!node || !quality)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const CablePhy phy(node);
    *quality = kGoodQuality;
    if (result)
        std::memset(result, 0, sizeof(*result));
    // Three readings in a row that agree settle it; one that keeps changing
    // is taken as the hundredth reading gives it.
    u16 reading = 0, previous = 0;
    u32 agreeing = 0;
    // Each pass starts a new measurement, so agreement means separate measurements gave the same
    // value, not that one result was read three times.
    for (u32 read = 0; read < kReads; read++) {
        ZelWritePhyRegister16(handle, kTdrRegister, kTdrStart);
        ZelDelayMicroseconds(100);
        reading = phy.Read(kTdrRegister) & (kOpen | kShort | kCount);
        // The read > 0 test keeps a first reading of 0 from matching the initial value of
        // previous; the earliest exit is therefore after three passes.
        agreeing = read > 0 && reading == previous ? agreeing + 1 : 1;
        previous = reading;
        if (agreeing >= kAgreeing)
            break;
    }
    ZelWritePhyRegister16(handle, kTdrRegister, 0);
    // A reading that failed answers 0, neither open nor short: no good cable.
    if (!phy.ReadsAnswered()) {
        *quality = 0;
        if (result)
            result->Status = DorvCableTestError;
        return DORV_CABLE_DIAGNOSTIC_FAILURE;
    }
    const bool open = reading & kOpen, shorted = reading & kShort;
    if (open == shorted)
        return ZEL_SUCCESS;
    *quality = 0;
    if (result) {
        const u32 status = open ? DorvCableOpen : DorvCableShort;
        ZelDebugPrint(open ? "Cable open detected.\n" : "Cable short detected.\n");
        // The multiplication comes before the integer division: reading 0x0464 has the short bit
        // and count 100, which gives 400 / 5 = 80 metres.
        const u32 metres = (reading & kCount) * 4 / 5;
        result->Status = status;
        result->Pairs[0].PairStatus = status;
        result->FaultyPairs = 1;
        result->Distance = metres;
        result->Pairs[0].PairDistance = metres;
        ZelDebugPrint("Distance to cable problem: %dm\n", (int)metres);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvFEGetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    if (!node || !quality)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    _DORV_CABLE_QUALITY_RESULT scratch = {};
    // The second measurement is decided from the record's status, so a record is needed even when
    // the caller passes none.
    if (!result)
        result = &scratch;
    const CablePhy phy(node);
    const u16 control = phy.Read(kControl), pair_select = phy.Read(kPairSelect);
    ZelWritePhyRegister16(handle, kControl, kForced100Full);
    ZelWritePhyRegister16(handle, kPairSelect, 0);
    ZelDelayMicroseconds(100);
    STATUS_CODE status = _DorvFEPerformTdrCheck(node, quality, result);
    // The check clears the record on entry, so running it again after a fault or a failed read
    // would erase that result.
    if (result->Status == DorvCableGood) {
        ZelWritePhyRegister16(handle, kPairSelect, kSecondPair);
        status = _DorvFEPerformTdrCheck(node, quality, result);
    }
    ZelWritePhyRegister16(handle, kPairSelect, pair_select);
    // Mode and pair selection are put back whatever the check answered, which is why its status is
    // held until here.
    ZelWritePhyRegister16(handle, kControl, control);
    return status;
}

STATUS_CODE _DorvFETdrTest(_ADAPTER_NODE *node, char *message)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    _DORV_CABLE_QUALITY_RESULT result = {};
    u32 quality = 0;
    const STATUS_CODE status = _DorvFEGetCableQuality(node, &quality, &result);
    if (status == ZEL_SUCCESS && result.Status == DorvCableGood)
        return ZEL_SUCCESS;
    if (message) {
        const char *what = result.Status == DorvCableShort  ? "Short\n"
                           : result.Status == DorvCableOpen ? "Open\n"
                                                            : "Internal TDR Test Error\n";
        std::snprintf(message, DORV_TDR_MESSAGE_BYTES, "TDR Test located problem: %s", what);
    }
    return DORV_CABLE_DIAGNOSTIC_FAILURE;
}
