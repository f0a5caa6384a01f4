// The 10-gigabit family's copper cable diagnostics: the TDR engine of its
// 10GBASE-T PHY (MMD 30 registers 0 and 17-21) and that of the Nerida PHY
// (MMD 30 registers 0xC470 and 0xC800-0xC807), each turned into the cable
// result and a quality number.
#include <cstring>

#include "dorv_cable.h"
#include "dulme_d.h"
#include "../../zel/adapters/module3/dulme_adapter.h"
#include "../../zel/adapters/module3/shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

// Runs the TDR engines of two copper PHYs and turns their answers into a cable record and a
// quality number. Each check writes a start bit, polls until the PHY clears it, collects four pair
// words and tells whether the fault bits are clear. The quality routine above it then fills the
// record: a good cable is simply cleared to zero with quality 9, while a bad one has its status
// register read again and decoded pair by pair. Failed register reads are gathered along the way,
// so that a zero from a failed read does not pass as a result.
constexpr u32 kDulmeCableTdrCableMask = 0x100000, kDulmeCableTdrErrorMask = 0x900000;
constexpr u32 kDulmeCableTdrGoodQuality = 9;
constexpr u32 kTdrDevice = 30;
constexpr u32 kCopperTdrControl = 0, kCopperTdrStatus = 17, kCopperTdrFirstPair = 18;
// The mask takes bit 1 of each pair's four-bit field. It matches the code & 2 test of the
// decoding, so a pair counted as faulty there also makes the check report a bad cable.
constexpr u16 kCopperTdrStart = 0x1000, kCopperFaultBits = 0x2222;
constexpr u32 kCopperPolls = 130, kCopperTries = 5;
constexpr u32 kNeridaControl = 0xC470, kNeridaStatus = 0xC800, kNeridaFirstDistance = 0xC801;
constexpr u16 kNeridaStart = 0x0010, kNeridaFaultBits = 0x7777;
constexpr u32 kNeridaPolls = 200;
constexpr u32 kLinkResetMac = 0x30003;
constexpr u32 kMacControl = 0, kLinkReset = 1u << 3;

// A TDR register. A read that fails answers 0, which reads as an idle engine
// and a good cable: it marks *failed, and a measurement with a failed read
// has no result.
u16 ReadTdr(ADAPTER_HANDLE handle, u32 reg, bool *failed = nullptr)
{
    u16 value = 0;
    if (ZelReadPhyRegister16Ex(handle, kTdrDevice, reg, &value) != ZEL_SUCCESS && failed)
        *failed = true;
    return value;
}

// The end of a measurement whose reads all went through, or none.
bool Measured(bool failed, u16 words[4], bool *good)
{
    if (!failed)
        return true;
    ZelMaskedDebugPrint(kDulmeCableTdrErrorMask, "TDR: a PHY register could not be read, the measurement has no result.\n");
    std::memset(words, 0, 4 * sizeof(u16));
    *good = false;
    return false;
}

// Clearing the whole record also removes the starting distance that the quality routines put in
// before measuring.
void ChannelGood(u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    ZelMaskedDebugPrint(kDulmeCableTdrCableMask, "Final Result: Channel Good\n");
    *quality = kDulmeCableTdrGoodQuality;
    std::memset(result, 0, sizeof(*result));
}

// A short or an open: the nearest one becomes the cable's fault.
void NearestFault(u32 status, u32 distance, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result, bool *seen)
{
    // The seen flag is needed because Distance already holds 300 or 100 before the first fault:
    // without it, a fault at 120 against a starting 100 would be dropped. On equal distances the
    // earlier pair stays.
    if (!*seen || distance < result->Distance) {
        result->Status = status;
        result->Distance = distance;
    }
    *seen = true;
    *quality = 0;
}

void ResetPhy(_ADAPTER_NODE *node)
{
    dulme_reset_phy(_DorvDulmeHw(node));
}

// WQ70's link reset: bit 3 of the MAC control register until it clears,
// then an adapter reset.
void ResetLink(_ADAPTER_NODE *node)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 control = 0;
    ZelReadMacRegister32(handle, kMacControl, &control);
    ZelWriteMacRegister32(handle, kMacControl, control | kLinkReset);
    ZelDelayMilliseconds(1);
    // The wait is bounded at ten reads; the adapter reset below follows whether or not the bit has
    // cleared.
    for (u32 i = 0; i < 10; i++) {
        ZelReadMacRegister32(handle, kMacControl, &control);
        if (!(control & kLinkReset))
            break;
        ZelDelayMicroseconds(1);
    }
    ZelDelayMilliseconds(50);
    ZelResetAdapter(handle);
}

} // namespace

bool _DorvDulmePerformTdrCheck(_ADAPTER_NODE *node, u16 words[4], bool *good)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    *good = false;
    std::memset(words, 0, 4 * sizeof(u16));
    ZelWritePhyRegister16Ex(handle, kTdrDevice, kCopperTdrControl, kCopperTdrStart);
    ZelDelayMilliseconds(10);
    u32 polls = 0;
    bool failed = false;
    // The engine gets about 13 seconds: 130 waits of 100 ms, with the 131st busy reading giving up
    // while the words are still zero. A failed read ends the loop too, as its 0 looks like a
    // cleared start bit, but the flag it sets makes the closing Measured call reject the run.
    while (ReadTdr(handle, kCopperTdrControl, &failed) & kCopperTdrStart) {
        if (++polls > kCopperPolls)
            return false;
        ZelDelayMilliseconds(100);
    }
    static const char kPairs[] = "ABCD";
    for (u32 k = 0; k < 4; k++) {
        words[k] = ReadTdr(handle, kCopperTdrFirstPair + k, &failed);
        ZelMaskedDebugPrint(kDulmeCableTdrCableMask, "TDR Pair %c cable length - %04X\n", kPairs[k], (unsigned)words[k]);
    }
    *good = (ReadTdr(handle, kCopperTdrStatus, &failed) & kCopperFaultBits) == 0;
    return Measured(failed, words, good);
}

STATUS_CODE _DorvDulmeGetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    if (!node || !quality)
        return ZEL_INVALID_PARAMETER;
    _DORV_CABLE_QUALITY_RESULT scratch = {};
    if (!result)
        result = &scratch;
    ZelMaskedDebugPrint(kDulmeCableTdrCableMask, "Entering function _DorvDulmeGetCableQuality ...");
    // A starting value that stays in the record when no measurement completes; a good result
    // clears it and the first fault replaces it.
    result->Distance = 300;
    ZelResetAdapter(node->AdapterHandle);
    ZelDelayMilliseconds(500);
    u16 words[4] = {};
    bool good = false, completed = false;
    // A bad cable is measured again, up to five runs, and one good run ends the loop. The words
    // and the completed flag are those of the last run, so a last run that does not complete fails
    // the routine even if an earlier one did.
    for (u32 attempt = 0; attempt < kCopperTries && !(completed && good); attempt++)
        completed = _DorvDulmePerformTdrCheck(node, words, &good);
    if (!completed)
        return DORV_CABLE_DIAGNOSTIC_FAILURE;
    if (good) {
        ChannelGood(quality, result);
    } else {
        ZelMaskedDebugPrint(kDulmeCableTdrCableMask, "TDR results indicate bad cable\n");
        // The check hands back just a good or bad verdict, so the per-pair codes are fetched here,
        // before the PHY is reset below.
        const u16 status = ReadTdr(node->AdapterHandle, kCopperTdrStatus);
        u32 count = 0;
        bool seen = false;
        for (u32 k = 0; k < 4; k++) {
            // Four bits belong to each pair. Status 0x0030 gives pair 1 code 3, a short; code 2
            // would be an open, and codes 0 and 1 count as good.
            const u32 code = (status >> (4 * k)) & 3;
            // The word counts in tenths of the reported distance: 437 is stored as 43. It is
            // stored for good pairs as well.
            result->Pairs[k].PairDistance = words[k] / 10;
            if (code & 2) {
                const u32 state = code == 2 ? DorvCableOpen : DorvCableShort;
                result->Pairs[k].PairStatus = state;
                NearestFault(state, words[k] / 10, quality, result, &seen);
                count++;
            } else {
                result->Pairs[k].PairStatus = DorvCableGood;
            }
        }
        result->FaultyPairs = count;
    }
    ResetPhy(node);
    return ZEL_SUCCESS;
}

bool _DorvNeridaPerformTdrCheck(_ADAPTER_NODE *node, u16 words[4], bool *good)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    *good = false;
    ZelResetAdapter(handle);
    ZelDelayMilliseconds(50);
    std::memset(words, 0, 4 * sizeof(u16));
    ZelWritePhyRegister16Ex(handle, kTdrDevice, kNeridaControl, kNeridaStart);
    ZelDelayMilliseconds(10);
    u32 polls = 0;
    bool failed = false;
    // Two hundred waits of 100 ms make the 20 seconds of the message; a timeout leaves the words
    // zero and good false.
    while (ReadTdr(handle, kNeridaControl, &failed) & kNeridaStart) {
        if (++polls > kNeridaPolls) {
            ZelMaskedDebugPrint(kDulmeCableTdrErrorMask, "TDR function did not complete in 20 sec.\n");
            return false;
        }
        ZelDelayMilliseconds(100);
    }
    // Pair A's distance goes to word 3, pair D's to word 0.
    static const char kPairs[] = "ABCD";
    for (u32 pair = 0; pair < 4; pair++) {
        // The distances sit in every second register from 0xC801 to 0xC807, in the high byte:
        // 0x2A05 reads as 42 metres.
        const u32 metres = ReadTdr(handle, kNeridaFirstDistance + 2 * pair, &failed) >> 8;
        // The reversed order lines word k up with the k-th four-bit field of the status register,
        // which starts with pair D. The decoding routine indexes both by the same k.
        words[3 - pair] = (u16)metres;
        ZelMaskedDebugPrint(kDulmeCableTdrCableMask, "Distance for Pair %c worst Reflection - %d meters\n", kPairs[pair],
                            (int)metres);
    }
    // The mask holds all three code bits, so codes 5 and 6 make the check say bad although the
    // decoding then counts them as good pairs.
    if (ReadTdr(handle, kNeridaStatus, &failed) & kNeridaFaultBits)
        ZelMaskedDebugPrint(kDulmeCableTdrCableMask, "TDR results indicate bad cable\n");
    else
        *good = true;
    return Measured(failed, words, good);
}

STATUS_CODE _DorvDulmeGetCableQualityAq(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    if (!node || !quality)
        return ZEL_INVALID_PARAMETER;
    _DORV_CABLE_QUALITY_RESULT scratch = {};
    if (!result)
        result = &scratch;
    ZelMaskedDebugPrint(kDulmeCableTdrCableMask, "Entering function _DorvDulmeGetCableQualityAq ...");
    // This MAC type gets the link reset on both sides of the measurement, so the type is looked up
    // once and remembered.
    const bool link_reset = ZelGetMacType(node->AdapterHandle) == kLinkResetMac;
    if (link_reset)
        ResetLink(node);
    result->Distance = 100;
    u16 words[4] = {};
    bool good = false;
    if (!_DorvNeridaPerformTdrCheck(node, words, &good))
        return DORV_CABLE_DIAGNOSTIC_FAILURE;
    STATUS_CODE answer = ZEL_SUCCESS;
    if (good) {
        ChannelGood(quality, result);
    } else {
        answer = _DorvNeridaPairsToResult(ReadTdr(node->AdapterHandle, kNeridaStatus), words, quality, result);
    }
    ResetPhy(node);
    if (link_reset)
        ResetLink(node);
    return answer;
}

// Walks the pairs from D to A and keeps the nearest short or open. Status 0x0014 is a short on
// pair 0 and a test error on pair 1: the short stands and FaultyPairs is 1. With 0x0041 the test
// error comes first and ends the walk, leaving the later pairs' entries unwritten.
STATUS_CODE _DorvNeridaPairsToResult(u16 status, const u16 words[4], u32 *quality,
                                     _DORV_CABLE_QUALITY_RESULT *result)
{
    u32 count = 0;
    bool seen = false;
    for (u32 k = 0; k < 4; k++) {
        const u32 code = (status >> (4 * k)) & 7;
        result->Pairs[k].PairDistance = words[k];
        if (code >= 1 && code <= 3) {
            result->Pairs[k].PairStatus = DorvCableTestError;
            if (!seen) {
                result->Status = DorvCableTestError;
                result->Distance = words[k];
                *quality = 0;
                // Here no fault has been seen yet, so count is 0 and the stored number is 1.
                result->FaultyPairs = count + 1;
                return DORV_CABLE_DIAGNOSTIC_FAILURE;
            }
        } else if (code == 4 || code == 7) {
            const u32 state = code == 4 ? DorvCableShort : DorvCableOpen;
            result->Pairs[k].PairStatus = state;
            NearestFault(state, words[k], quality, result, &seen);
            count++;
        } else {
            result->Pairs[k].PairStatus = DorvCableGood;
            result->Pairs[k].PairDistance = 0;
        }
    }
    // Reached with codes 0, 5 and 6 alone. The check may have called the cable bad, but the record
    // and the quality still end as good.
    if (!seen) {
        *quality = kDulmeCableTdrGoodQuality;
        result->Status = DorvCableGood;
        result->Distance = 0;
        result->FaultyPairs = 0;
    } else {
        result->FaultyPairs = count;
    }
    return ZEL_SUCCESS;
}
