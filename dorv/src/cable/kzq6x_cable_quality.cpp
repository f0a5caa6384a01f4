// The cable-quality and TDR-test routines of the gigabit family's copper
// PHYs: each runs its PHY's TDR check and turns the pairs into the cable
// result and a quality number; the TDR tests turn that into a status and a
// line for the user.
#include <cstdio>
#include <cstring>

#include "dorv_register_tests.h"
#include "dorv_tests.h"
#include "../../zel/adapters/module0/kzq6x_adapter.h"
#include "dorv_internal.h"
#include "kzq6x_cable_phy.h"

using dorv::cable::CablePhy;
using dorv::cable::kCableMask;
using dorv::cable::PairState;

namespace {

constexpr u32 kGood = 9;
constexpr u32 kPhyTypeYsk = 12;

u32 MacTypeOf(_ADAPTER_NODE *node)
{
    return ZEL_MAC_TYPE_FAMILY_INDEX(ZelGetMacType(node->AdapterHandle));
}

void Kzq6xCableQualityChannelGood(u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    ZelMaskedDebugPrint(kCableMask, "Final Result: Channel Good\n");
    *quality = kGood;
    std::memset(result, 0, sizeof(*result));
}

// Pairs of the four-word checks (M88 rules): the nearest short or open is
// the cable's fault; a test error before any of them fails the measurement.
STATUS_CODE WordsToResult(const u16 words[4], u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    u32 count = 0;
    for (u32 k = 0; k < 4; k++) {
        const u32 state = PairState(words[k]);
        const u32 metres = _DorvCableM88Metres(words[k]);
        result->Pairs[k].PairDistance = metres;
        result->Pairs[k].PairStatus = state;
        if (state == DorvCableShort || state == DorvCableOpen) {
            if (metres < result->Distance) {
                result->Status = state;
                result->Distance = metres;
                *quality = 0;
            }
            count++;
        } else if (state == DorvCableTestError && count == 0) {
            result->Status = DorvCableTestError;
            result->Distance = metres;
            *quality = 0;
            result->FaultyPairs = count + 1;
            return DORV_CABLE_DIAGNOSTIC_FAILURE;
        }
    }
    result->FaultyPairs = count;
    return ZEL_SUCCESS;
}

// The Yorsk PHY's words: bits 3:0 zero is a good pair, else bit 15 tells
// open from short; every faulty pair counts and the nearest is the fault.
void YorskWordsToResult(const u16 words[4], u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    u32 count = 0;
    for (u32 k = 0; k < 4; k++) {
        const u32 metres = _DorvCableYorskMetres(words[k]);
        result->Pairs[k].PairDistance = metres;
        if ((words[k] & 0xF) == 0) {
            result->Pairs[k].PairStatus = DorvCableGood;
            continue;
        }
        const u32 state = (words[k] & 0x8000) ? DorvCableOpen : DorvCableShort;
        result->Pairs[k].PairStatus = state;
        if (metres < result->Distance) {
            result->Status = state;
            result->Distance = metres;
        }
        *quality = 0;
        count++;
    }
    result->FaultyPairs = count;
}

// The chipset PHYs' statuses: `fault` statuses make the quality 0, `degraded`
// ones take it to 7 - k; both are counted and the last becomes the fault.
void StatusesToResult(const u32 statuses[4], const u32 distances[4], u32 fault, u32 fault2, u32 degraded,
                      u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    u32 count = 0, degraded_pairs = 0;
    for (u32 k = 0; k < 4; k++) {
        const u32 status = statuses[k];
        result->Pairs[k].PairStatus = status;
        if (status != fault && status != fault2 && status != degraded)
            continue;
        count++;
        result->Status = status;
        result->Distance = distances[k];
        if (status == degraded)
            degraded_pairs++;
        else
            *quality = 0;
    }
    if (degraded_pairs > 0 && *quality == kGood)
        *quality = 7 - degraded_pairs;
    result->FaultyPairs = count;
}

using StatusCheck = bool (*)(_ADAPTER_NODE *, u32 *, u32 *, bool *);

STATUS_CODE ChipsetQuality(_ADAPTER_NODE *node, StatusCheck check, u32 wait_ms, const char *failure, u32 fault,
                           u32 fault2, u32 degraded, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    u32 statuses[4] = {}, distances[4] = {};
    bool good = false, valid = false;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 attempt = 0; attempt < 3 && !valid; attempt++) {
        valid = check(node, statuses, distances, &good);
        if (!valid && wait_ms)
            CablePhy::WaitMs(wait_ms);
    }
    if (!valid) {
        ZelMaskedDebugPrint(kCableMask, "%s", failure);
        status = DORV_CABLE_DIAGNOSTIC_FAILURE;
    }
    std::memset(result, 0, sizeof(*result));
    *quality = kGood;
    if (good)
        return status;
    StatusesToResult(statuses, distances, fault, fault2, degraded, quality, result);
    return status;
}

bool Missing(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    return !node || !quality || !result;
}

using WordCheck = bool (*)(_ADAPTER_NODE *, u16 *, bool *);

// The 88EC022 and Yorsk measurements: one that did not complete fails, a
// good one is a good channel, else the words decide (by the M88 rules or
// the Yorsk PHY's own).
STATUS_CODE CompletedWordQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result,
                                 const char *banner, WordCheck check, bool yorsk_rules)
{
    result->Distance = 300;
    ZelMaskedDebugPrint(kCableMask, "%s", banner);
    u16 words[4] = {};
    bool good = false;
    if (!check(node, words, &good))
        return DORV_CABLE_DIAGNOSTIC_FAILURE;
    if (good) {
        Kzq6xCableQualityChannelGood(quality, result);
        return ZEL_SUCCESS;
    }
    if (!yorsk_rules)
        return WordsToResult(words, quality, result);
    YorskWordsToResult(words, quality, result);
    return ZEL_SUCCESS;
}

const char *Kzq6xCableQualityStatusText(u32 status)
{
    switch (status) {
    case DorvCableOpen:
        return " Cable is OPEN\n";
    case DorvCableTestError:
        return " Cable TEST ERROR\n";
    case DorvCableShort:
        return " Cable is SHORT\n";
    default:
        return " Cable UNDETERMINED\n";
    }
}

void Append(char *message, const char *text)
{
    if (!message)
        return;
    const size_t used = strnlen(message, DORV_TDR_MESSAGE_BYTES - 1);
    std::snprintf(message + used, DORV_TDR_MESSAGE_BYTES - used, "%s", text);
}

} // namespace

STATUS_CODE _DorvKzq6xM88GetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    if (Missing(node, quality, result))
        return ZEL_INVALID_PARAMETER;
    result->Distance = 300;
    ZelMaskedDebugPrint(kCableMask, "... In _DorvM88GetCableQuality");
    u16 words[4] = {};
    const bool good = MacTypeOf(node) < 67 ? _DorvKZQ60PerformTdrCheck(node, words) : _DorvJQ40PerformTdrCheck(node, words);
    if (good) {
        Kzq6xCableQualityChannelGood(quality, result);
        return ZEL_SUCCESS;
    }
    // A check that timed out leaves every word zero: that is no good cable.
    if (!words[0] && !words[1] && !words[2] && !words[3]) {
        result->Status = DorvCableTestError;
        *quality = 0;
        return DORV_CABLE_DIAGNOSTIC_FAILURE;
    }
    return WordsToResult(words, quality, result);
}

STATUS_CODE _DorvKzq6x88EC022GetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    if (Missing(node, quality, result))
        return ZEL_INVALID_PARAMETER;
    return CompletedWordQuality(node, quality, result, "... In _DorvKzq6x88EC022GetCableQuality",
                                MacTypeOf(node) == 40 ? _DorvI88EC022PerformTdrCheck : _DorvYorskPerformTdrCheck,
                                false);
}

STATUS_CODE _DorvYorskGetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    if (Missing(node, quality, result))
        return ZEL_INVALID_PARAMETER;
    return CompletedWordQuality(node, quality, result, "... In _DorvYorskGetCableQuality", _DorvYorskPerformTdrCheck,
                                true);
}

STATUS_CODE _DorvEkwSkarnGetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    if (Missing(node, quality, result))
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kCableMask, "... In _DorvEkwSkarnGetCableQuality\n");
    // Opens make the quality 0; shorts count as degraded pairs.
    return ChipsetQuality(node, _DorvEkwSkarnPerformTdrCheck, 0,
                          "_DorvEkwSkarnPerformTdrCheck did not get a valid cable status\n", DorvCableOpen,
                          DorvCableOpen, DorvCableShort, quality, result);
}

STATUS_CODE _DorvEkwLodricGetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    if (Missing(node, quality, result))
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kCableMask, "... In _DorvEkwLodricGetCableQuality\n");
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node->AdapterHandle);
    const bool ysk = adapter && zel::module0::HwOf(adapter)->phy.type == kPhyTypeYsk;
    // Opens make the quality 0, mismatches count as degraded; a short (which
    // the Ysk PHY reports apart from an open) is a fault like an open.
    return ChipsetQuality(node, ysk ? _DorvYskLodricPerformTdrCheck : _DorvEkwLodricPerformTdrCheck, 1500,
                          "_DorvEkwLodricPerformTdrCheck did not get a valid cable status\n", DorvCableOpen,
                          DorvCableShort, DorvCableMismatch, quality, result);
}

STATUS_CODE _DorvKzq6xTdrTest(_ADAPTER_NODE *node, char *message)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kCableMask, "Entering _DorvKzq6xTdrTest to start TDR\n");
    if (message)
        message[0] = '\0';
    u32 quality = kGood;
    _DORV_CABLE_QUALITY_RESULT record = {};
    for (u32 attempt = 0; attempt < 3; attempt++) {
        if (DorvGetCableQuality(node, &quality, &record) == ZEL_SUCCESS && quality != 0)
            return ZEL_SUCCESS;
        CablePhy::WaitMs(1000);
    }
    Append(message, Kzq6xCableQualityStatusText(record.Status));
    return DORV_CABLE_DIAGNOSTIC_FAILURE;
}

STATUS_CODE _DorvKZQ60TdrTest(_ADAPTER_NODE *node, char *message, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (message)
        message[0] = '\0';
    u16 words[4] = {};
    if (!_DorvKZQ60PerformTdrCheck(node, words)) {
        // A check that timed out leaves every word zero: no pair was seen.
        if (!words[0] && !words[1] && !words[2] && !words[3]) {
            Append(message, Kzq6xCableQualityStatusText(DorvCableTestError));
            return DORV_CABLE_DIAGNOSTIC_FAILURE;
        }
        ZelMaskedDebugPrint(kCableMask, "TDR test - Some bad pairs found.\n");
        static const char *const kStates[] = {"", "Short", "Open", "Internal TDR Test Error"};
        bool listed = false, far_pair_bad = false;
        u32 good_pairs = 0;
        for (u32 k = 0; k < 4; k++) {
            const u32 state = PairState(words[k]);
            if (state == 0) {
                good_pairs++;
                continue;
            }
            if (!listed) {
                Append(message, "TDR Test located problems on pair(s):\n");
                listed = true;
            }
            char line[64];
            std::snprintf(line, sizeof(line), "   Pair %d - %s [0x%04X]\n", (int)k, kStates[state], (unsigned)words[k]);
            Append(message, line);
            ZelMaskedDebugPrint(kCableMask, "%s", line);
            if (k >= 2)
                far_pair_bad = true;
        }
        if (far_pair_bad || good_pairs == 0) {
            const char *text = "Connection test failed to locate valid CAT-5 cable.\n";
            Append(message, text);
            ZelMaskedDebugPrint(kCableMask, "%s", text);
            return DORV_CABLE_NOT_FOUND;
        }
    }
    if (stop && dorv::StopRequested(stop)) {
        Append(message, "Connection test cancelled by user.\n");
        ZelMaskedDebugPrint(kCableMask, "TDR test cancelled by user.\n");
        return DORV_CABLE_OPERATOR_TERMINATION;
    }
    return ZEL_SUCCESS;
}
