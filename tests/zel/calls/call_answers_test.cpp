// Every public flash, link, power, transmit/receive, queue, statistics,
// offload, filter, virtualisation, time-sync and firmware call in one table:
// its answer to an invalid handle and on an adapter whose module filled
// nothing, the answer to the argument it refuses, and, with every slot
// filled by a recording operation, the slot it reaches and the arguments the
// slot receives (with the layer's own insertions: the current queue, the
// default completion wait, the module write position).
#include <functional>
#include <optional>
#include <utility>

#include "call_test_support.h"

namespace zkt::test {
namespace {

// Buffers the cases pass, at fixed addresses.
u32 g_u32, g_u32b;
u16 g_u16;
u8 g_u8;
u64 g_u64;
s32 g_s32;
void *g_pointer;
u8 *g_bytes;
u16 *g_word_pointer;
u8 g_buffer[32];
u16 g_words[8];
u16 g_area[8];
alignas(8) u8 g_record[ZEL_FLASH_INFORMATION_SIZE];
u8 g_mac[6] = {0, 1, 2, 3, 4, 5};
u8 g_descriptor[32];
char g_text[64];
LINK_STATE g_state;
LINK_SETTINGS g_settings;
TX_QUEUE_CONTROL g_tx_control;
RX_QUEUE_CONTROL g_rx_control;
ADAPTER_STATISTICS g_statistics;
ZEL_RSS_PARAMETERS g_rss;
ZEL_TSO_PARAMETERS g_tso;
ZEL_MACSEC_PARAMETERS g_macsec;
ZEL_IPSEC_PARAMETERS g_ipsec;
ZEL_FD_PARAMETERS g_fd;
ZEL_TUPLE_PARAMETERS g_tuple;
TIMESYNC_TIME g_time;
TIMESYNC_PARAMETERS g_timesync;
void Progress(u32) {}

constexpr u32 kNoSlot = 0xFFFFFFFF;       // the call keeps its answer in the adapter
constexpr u32 kLogicTested = 0xFFFFFFFE;  // reaches its slot only after steps tested on their own
const u64 A_buffer = Address(g_buffer);

// One call: how it is made (with its refused argument when asked), its
// answers for an invalid handle, a refused argument and an empty table, and
// what a recording module must see.
struct Case {
    const char *name;
    std::function<u64(ADAPTER_HANDLE, bool refuse)> call;
    u64 invalid_handle;
    std::optional<u64> refused;
    u64 empty_slot;
    u32 slot = kNoSlot;
    std::vector<u64> arguments = {};
    u64 forwarded = kForwarded;
};

#define CALL(expression) [](ADAPTER_HANDLE h, bool refuse) -> u64 { (void)refuse; return (u64)(expression); }
#define P(pointer) (refuse ? nullptr : (pointer))
#define NZ(value) (refuse ? 0 : (value))
#define A(object) Address(object)
constexpr u64 kNone = ~0ull; // marks "no refused argument" in the rows below
#define REFUSED(value) (value == kNone ? std::optional<u64>() : std::optional<u64>(value))
#define ROW(name, call, invalid, refused, empty, slot, ...)                                                            \
    Case { name, call, invalid, REFUSED(refused), empty, slot, __VA_ARGS__ }

constexpr u64 kBadHandle = ZEL_INVALID_ADAPTER_HANDLE;
constexpr u64 kEmpty = ZEL_NOT_IMPLEMENTED;
constexpr u64 kNoFlash = ZEL_FLASH_DOES_NOT_EXIST;

const std::vector<Case> &FlashCases()
{
    static const std::vector<Case> cases = {
        ROW("ZelGetFlashAddress", CALL(ZelGetFlashAddress(h, &g_pointer, &g_u64)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_GetFlashAddress, {A(&g_pointer), A(&g_u64)}),
        // Without their slots the identity calls answer from the flash block (no flash here).
        ROW("ZelGetFlashSize", CALL(ZelGetFlashSize(h, P(&g_u32))), kBadHandle, 1, kNoFlash, ZEL_SLOT_GetFlashSize,
            {A(&g_u32)}),
        ROW("ZelGetFlashChipId", CALL(ZelGetFlashChipId(h, P(&g_u16))), kBadHandle, 1, kNoFlash,
            ZEL_SLOT_GetFlashChipId, {A(&g_u16)}),
        ROW("ZelGetFlashChipSize", CALL(ZelGetFlashChipSize(h, P(&g_u32))), kBadHandle, 1, kNoFlash, kNoSlot),
        ROW("ZelGetFlashInfoStructure", CALL(ZelGetFlashInfoStructure(h, P(g_record))), kBadHandle, 1, kNoFlash,
            ZEL_SLOT_GetFlashInfoStructure, {A(g_record)}, 0),
        ROW("ZelGetFlashProgrammingMode", CALL(ZelGetFlashProgrammingMode(h)), 1, kNone, 3,
            ZEL_SLOT_GetFlashProgrammingMode, {}),
        ROW("ZelSelectFlashChip", CALL(ZelSelectFlashChip(h, 2)), kBadHandle, kNone, kEmpty, ZEL_SLOT_SelectFlashChip,
            {2}),
        ROW("ZelGetEepromFlashSize", CALL(ZelGetEepromFlashSize(h)), 0, kNone, kEmpty, ZEL_SLOT_GetEepromFlashSize, {}),
        ROW("_ZelForceAccessToFlashByRegisters", CALL(_ZelForceAccessToFlashByRegisters(h, 1)), 1, kNone, kEmpty,
            ZEL_SLOT_ForceAccessToFlashByRegisters, {1}),
        ROW("ZelIsFlashModuleSupported", CALL(ZelIsFlashModuleSupported(h, refuse ? 36 : 5)), 0, 0, 0,
            ZEL_SLOT_IsFlashModuleSupported, {5}, 1),
        ROW("ZelIsFlashModuleSigned", CALL(ZelIsFlashModuleSigned(h, refuse ? 38 : 37)), 0, 0, 0,
            ZEL_SLOT_IsFlashModuleSigned, {37}, 1),
        ROW("ZelGetFlashModuleSize", CALL(ZelGetFlashModuleSize(h, refuse ? 36 : 37, &g_u32)), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetFlashModuleSize, {37, A(&g_u32)}),
        ROW("ZelGetFlashModuleSizeFromBuffer",
            CALL(ZelGetFlashModuleSizeFromBuffer(h, refuse ? 40 : 2, g_buffer, 16, &g_u32)), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetFlashModuleSizeFromBuffer, {2, A_buffer, 16, A(&g_u32)}),
        ROW("ZelGetModuleFromComboImage",
            CALL(ZelGetModuleFromComboImage(h, 3, P(g_buffer), 16, &g_bytes, &g_u32)), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetModuleFromComboImage, {3, A_buffer, 16, A(&g_bytes), A(&g_u32)}),
        ROW("ZelGetFlashModulePointerOffset", CALL(ZelGetFlashModulePointerOffset(h, refuse ? 36 : 4, &g_u32)),
            kBadHandle, 1, kEmpty, ZEL_SLOT_GetFlashModulePointerOffset, {4, A(&g_u32)}),
        ROW("ZelGetFlashModuleOffset", CALL(ZelGetFlashModuleOffset(h, refuse ? 100 : 35, &g_u32)), kBadHandle, 1,
            kEmpty, ZEL_SLOT_GetFlashModuleOffset, {35, A(&g_u32)}),
        ROW("ZelGetFlashOffset", CALL(ZelGetFlashOffset(h, &g_u32)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_GetFlashOffset, {A(&g_u32)}),
        // An unsupported module (any module, on an empty table) is refused before the slot.
        ROW("ZelReadFlashModule", CALL(ZelReadFlashModule(h, 4, 0x10, P(g_buffer), 16)), kBadHandle, 1,
            ZEL_FLASH_MODULE_NOT_SUPPORTED, ZEL_SLOT_ReadFlashModule, {4, 0x10, A_buffer, 16}),
        // The module writes read the flash information first: no flash here.
        ROW("ZelUpdateFlashModule", CALL(ZelUpdateFlashModule(h, refuse ? 36 : 5, g_buffer, 16)), kBadHandle, 1,
            kNoFlash, ZEL_SLOT_UpdateFlashModule, {5, 0, A_buffer, 16}),
        ROW("ZelUpdateFlashModuleEx", CALL(ZelUpdateFlashModuleEx(h, 5, P(g_buffer), 16, 9)), kBadHandle, 1, kNoFlash,
            ZEL_SLOT_UpdateFlashModuleEx, {5, 0, A_buffer, 16, 9}),
        ROW("ZelUpdateFlashModuleChecksum", CALL(ZelUpdateFlashModuleChecksum(h, refuse ? 36 : 6)), kBadHandle, 1,
            kEmpty, ZEL_SLOT_UpdateFlashModuleChecksum, {6}),
        ROW("ZelFindPfaSubmoduleOffsetInBuffer", CALL(ZelFindPfaSubmoduleOffsetInBuffer(h, 7, g_words, NZ(8), &g_u16)),
            kBadHandle, 1, kEmpty, ZEL_SLOT_FindPfaSubmoduleOffsetInBuffer, {7, A(g_words), 8, A(&g_u16)}),
        ROW("ZelGetTlvOffset", CALL(ZelGetTlvOffset(h, 7, g_words, 8, P(&g_u16))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetTlvOffset, {7, A(g_words), 8, A(&g_u16)}),
        ROW("ZelGetTlvSize", CALL(ZelGetTlvSize(h, 7, g_words, 8, P(&g_u16))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetTlvSize, {7, A(g_words), 8, A(&g_u16)}),
        ROW("ZelGetTlvsFromPfa", CALL(ZelGetTlvsFromPfa(h, g_words, 8, P(&g_u32), &g_u32b)), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetTlvsFromPfa, {A(g_words), 8, A(&g_u32), A(&g_u32b)}),
        ROW("ZelFindPfaSubmoduleInBuffer",
            CALL(ZelFindPfaSubmoduleInBuffer(h, 7, g_words, 8, P(&g_word_pointer), &g_u16)), kBadHandle, 1, kEmpty,
            ZEL_SLOT_FindPfaSubmoduleInBuffer, {7, A(g_words), 8, A(&g_word_pointer), A(&g_u16)}),
        ROW("ZelGetPfa", CALL(ZelGetPfa(h, g_words, 8, P(g_area), g_buffer)), kBadHandle, 1, kEmpty, ZEL_SLOT_GetPfa,
            {A(g_words), 8, A(g_area), A_buffer}),
        ROW("ZelReadFlash8", CALL(ZelReadFlash8(h, 0x20, P(&g_u8))), kBadHandle, 1, kEmpty, ZEL_SLOT_ReadFlash8,
            {0x20, A(&g_u8)}),
        ROW("ZelReadFlash16", CALL(ZelReadFlash16(h, 0x20, P(&g_u16))), kBadHandle, 1, kEmpty, ZEL_SLOT_ReadFlash16,
            {0x20, A(&g_u16)}),
        ROW("ZelReadFlash32", CALL(ZelReadFlash32(h, 0x20, P(&g_u32))), kBadHandle, 1, kEmpty, ZEL_SLOT_ReadFlash32,
            {0x20, A(&g_u32)}),
        ROW("ZelReadFlashImage", CALL(ZelReadFlashImage(h, g_buffer, &g_u32, Progress)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_ReadFlashImage, {A_buffer, A(&g_u32), A((void *)Progress)}),
        ROW("ZelFlashWriteEnable", CALL(ZelFlashWriteEnable(h)), kBadHandle, kNone, kEmpty, ZEL_SLOT_FlashWriteEnable,
            {}),
        ROW("ZelFlashWriteDisable", CALL(ZelFlashWriteDisable(h)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_FlashWriteDisable, {}),
        ROW("ZelWriteFlash32", CALL(ZelWriteFlash32(h, 0x40, 0xA1B2C3D4)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_WriteFlash32, {0x40, 0xA1B2C3D4}),
        ROW("ZelWriteFlash16", CALL(ZelWriteFlash16(h, 0x40, 0xC3D4)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_WriteFlash16, {0x40, 0xC3D4}),
        ROW("ZelWriteFlash8", CALL(ZelWriteFlash8(h, 0x40, 0xD4)), kBadHandle, kNone, kEmpty, ZEL_SLOT_WriteFlash8,
            {0x40, 0xD4}),
        ROW("ZelEraseFlashImage", CALL(ZelEraseFlashImage(h)), kBadHandle, kNone, kEmpty, ZEL_SLOT_EraseFlashImage,
            {}),
        ROW("ZelEraseFlashRegion", CALL(ZelEraseFlashRegion(h, 0x1000, 0x2000)), kBadHandle, kNone, kNoFlash,
            ZEL_SLOT_EraseFlashRegion, {0x1000, 0x2000}),
        ROW("ZelWriteFlashImage", CALL(ZelWriteFlashImage(h, P(g_buffer), 16, Progress)), kBadHandle, 1, kEmpty,
            ZEL_SLOT_WriteFlashImage, {A_buffer, 16, A((void *)Progress)}),
        ROW("ZelWriteFlashImageEx", CALL(ZelWriteFlashImageEx(h, P(g_buffer), 16, 3, Progress)), kBadHandle, 1,
            kEmpty, ZEL_SLOT_WriteFlashImageEx, {A_buffer, 16, 3, A((void *)Progress)}),
        ROW("ZelWriteFlashRegion", CALL(ZelWriteFlashRegion(h, P(g_buffer), 16, 0x100, Progress)), kBadHandle, 1,
            kEmpty, ZEL_SLOT_WriteFlashRegion, {A_buffer, 16, 0x100, A((void *)Progress)}),
        ROW("ZelWriteFlashRegionEx", CALL(ZelWriteFlashRegionEx(h, P(g_buffer), 16, 0x100, 3, Progress)), kBadHandle,
            1, kEmpty, ZEL_SLOT_WriteFlashRegionEx, {A_buffer, 16, 0x100, 3, A((void *)Progress)}),
        ROW("ZelWriteSharedFlashImageEx", CALL(ZelWriteSharedFlashImageEx(h, g_buffer, 16, 3, nullptr)), kBadHandle,
            kNone, kNoFlash, ZEL_SLOT_WriteSharedFlashImageEx, {A_buffer, 16, 3, 0}),
        ROW("ZelWriteSharedFlashImage", CALL(ZelWriteSharedFlashImage(h, g_buffer, 16, nullptr)), kBadHandle, kNone,
            kNoFlash, ZEL_SLOT_WriteSharedFlashImageEx, {A_buffer, 16, 0, 0}),
        ROW("ZelGetFlashWritePercentage", CALL(ZelGetFlashWritePercentage(h, P(&g_u32))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetFlashWritePercentage, {A(&g_u32)}),
        ROW("ZelAcquireFlashOwnership", CALL(ZelAcquireFlashOwnership(h, 1)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_AcquireFlashOwnership, {1}),
        // Nothing held: a warning, no call to the module.
        ROW("ZelReleaseFlashOwnership", CALL(ZelReleaseFlashOwnership(h)), kBadHandle, kNone, 0, kLogicTested),
        ROW("ZelVerifyFlash", CALL(ZelVerifyFlash(h, 0x10, P(g_buffer), 16, &g_u32, Progress)), kBadHandle, 1, kEmpty,
            ZEL_SLOT_VerifyFlash, {0x10, A_buffer, 16, A(&g_u32), A((void *)Progress)}),
        ROW("ZelVerifyNvm", CALL(ZelVerifyNvm(h, P(g_buffer), 16, &g_u32, &g_u32b, Progress)), kBadHandle, 1, kEmpty,
            ZEL_SLOT_VerifyNvm, {A_buffer, 16, A(&g_u32), A(&g_u32b), A((void *)Progress)}),
        // Without its slot the generic module verification runs: the module is not supported.
        ROW("ZelVerifyNvmModule", CALL(ZelVerifyNvmModule(h, g_buffer, 16, 4, &g_u32, Progress)), kBadHandle, kNone,
            ZEL_FLASH_MODULE_NOT_SUPPORTED, ZEL_SLOT_VerifyNvmModule,
            {A_buffer, 16, 4, A(&g_u32), A((void *)Progress)}),
        ROW("ZelWriteActivate", CALL(ZelWriteActivate(h, 1)), kBadHandle, kNone, kEmpty, ZEL_SLOT_WriteActivate, {1}),
        ROW("ZelGetFwLog", CALL(ZelGetFwLog(h, 2, g_buffer)), kBadHandle, kNone, kEmpty, ZEL_SLOT_GetFwLog,
            {2, A_buffer}),
        ROW("ZelValidateImageForUpdate", CALL(ZelValidateImageForUpdate(h, 5, P(g_buffer), 16)), kBadHandle, 1,
            kEmpty, ZEL_SLOT_ValidateImageForUpdate, {5, A_buffer, 16}),
        ROW("ZelIsOptInSupported", CALL(ZelIsOptInSupported(h)), 0, kNone, 0, ZEL_SLOT_IsOptInSupported, {}, 1),
        ROW("ZelUpdateMinimalSecurityRevision", CALL(ZelUpdateMinimalSecurityRevision(h, P(g_buffer))), kBadHandle, 1,
            kEmpty, ZEL_SLOT_UpdateMinimalSecurityRevision, {A_buffer}),
        ROW("ZelRunOemPostUpdate", CALL(ZelRunOemPostUpdate(h)), kBadHandle, kNone, kEmpty, ZEL_SLOT_RunOemPostUpdate,
            {}),
        ROW("ZelSaveFactorySettings", CALL(ZelSaveFactorySettings(h)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_SaveFactorySettings, {}),
        ROW("ZelActivateNewFirmware", CALL(ZelActivateNewFirmware(h)), 1, kNone, kEmpty, ZEL_SLOT_ActivateNewFirmware,
            {}),
        ROW("ZelIsPendingUpdate", CALL(ZelIsPendingUpdate(h, &g_u32)), 1, kNone, kEmpty, ZEL_SLOT_IsPendingUpdate,
            {A(&g_u32)}),
        ROW("ZelCheckFwApiSupport", CALL(ZelCheckFwApiSupport(h)), 1, kNone, kEmpty, ZEL_SLOT_CheckFwApiSupport, {}),
        ROW("ZelIsEomDone", CALL(ZelIsEomDone(h, P(&g_u8))), 1, 1, kEmpty, ZEL_SLOT_IsEomDone, {A(&g_u8)}),
        ROW("ZelPrepareUpdate", CALL(ZelPrepareUpdate(h, g_record, g_buffer, &g_u32, &g_u64, 16, 1, 7)), 1, kNone,
            kEmpty, ZEL_SLOT_PrepareUpdate, {A(g_record), A_buffer, A(&g_u32), A(&g_u64), 16, 1, 7}),
        ROW("ZelCompleteUpdate", CALL(ZelCompleteUpdate(h)), kBadHandle, kNone, kEmpty, ZEL_SLOT_CompleteUpdate, {}),
        ROW("ZelValidateModuleForUpdate", CALL(ZelValidateModuleForUpdate(h, 7, 3, P(g_buffer), 16)), kBadHandle, 1,
            kEmpty, ZEL_SLOT_ValidateModuleForUpdate, {7, 3, A_buffer, 16}),
        ROW("ZelWriteDdpPackage", CALL(ZelWriteDdpPackage(h, P(g_buffer), 16)), 1, 1, kEmpty,
            ZEL_SLOT_WriteDdpPackage, {A_buffer, 16}),
        ROW("ZelReadDdpPackageSelected", CALL(ZelReadDdpPackageSelected(h, P(&g_u32), 4)), 1, 1, kEmpty,
            ZEL_SLOT_ReadDdpPackageSelected, {A(&g_u32), 4}),
        ROW("ZelGetDdpPackageInfo", CALL(ZelGetDdpPackageInfo(h, g_record)), 1, kNone, kEmpty,
            ZEL_SLOT_GetDdpPackageInfo, {A(g_record)}),
        ROW("ZelGetDdpPackageInfoFromBuffer", CALL(ZelGetDdpPackageInfoFromBuffer(h, P(g_buffer), 16, g_record)), 1,
            1, kEmpty, ZEL_SLOT_GetDdpPackageInfoFromBuffer, {A_buffer, 16, A(g_record)}),
        ROW("ZelTestDdpPackage", CALL(ZelTestDdpPackage(h, g_buffer, NZ(16))), 1, 1, kEmpty, ZEL_SLOT_TestDdpPackage,
            {A_buffer, 16}),
    };
    return cases;
}

const std::vector<Case> &LinkCases()
{
    static const std::vector<Case> cases = {
        ROW("ZelGetLinkState", CALL(ZelGetLinkState(h, P(&g_state))), kBadHandle, 1, kEmpty, ZEL_SLOT_GetLinkState,
            {A(&g_state)}),
        ROW("ZelGetLinkSettings", CALL(ZelGetLinkSettings(h, P(&g_settings))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetLinkSettings, {A(&g_settings)}),
        ROW("ZelResetLink", CALL(ZelResetLink(h, &g_settings, &g_state)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_ResetLink, {A(&g_settings), A(&g_state)}),
        ROW("ZelGetLinkCapabilities", CALL(ZelGetLinkCapabilities(h, P(&g_u32))), kBadHandle, kBadHandle, kEmpty,
            ZEL_SLOT_GetLinkCapabilities, {A(&g_u32)}),
        ROW("ZelHasLinkChanged", CALL(ZelHasLinkChanged(h)), 0, kNone, 0, ZEL_SLOT_HasLinkChanged, {}, 1),
        ROW("ZelGetFlowControlPauseTime", CALL(ZelGetFlowControlPauseTime(h, P(&g_u32))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetFlowControlPauseTime, {A(&g_u32)}),
        ROW("ZelSetFlowControlPauseTime", CALL(ZelSetFlowControlPauseTime(h, 0x680)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_SetFlowControlPauseTime, {0x680}),
        ROW("ZelSetLineLoopback", CALL(ZelSetLineLoopback(h, 1)), kBadHandle, kNone, kEmpty, ZEL_SLOT_SetLineLoopback,
            {1}),
        ROW("ZelGetMediaType", CALL(ZelGetMediaType(h)), 0xFFFF, kNone, 0xFFFF, ZEL_SLOT_GetMediaType, {}),
        ROW("ZelGetFecModeFromPhy", CALL(ZelGetFecModeFromPhy(h, 1, 2, &g_u32)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_GetFecModeFromPhy, {1, 2, A(&g_u32)}),
        ROW("ZelSetFecModeToPhy", CALL(ZelSetFecModeToPhy(h, 1, 2, 3)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_SetFecModeToPhy, {1, 2, 3}),
        ROW("ZelGetFecCapabilities", CALL(ZelGetFecCapabilities(h, P(&g_u32))), kBadHandle, kBadHandle, kEmpty,
            ZEL_SLOT_GetFecCapabilities, {A(&g_u32)}),
        ROW("ZelGetFecMode", CALL(ZelGetFecMode(h, P(&g_u32))), kBadHandle, kBadHandle, kEmpty, ZEL_SLOT_GetFecMode,
            {A(&g_u32)}),
        ROW("ZelSetFecMode", CALL(ZelSetFecMode(h, 4)), kBadHandle, kNone, kEmpty, ZEL_SLOT_SetFecMode, {4}),
        // No mode from the module and no media type: Unknown.
        ROW("ZelGetLinkMode", CALL(ZelGetLinkMode(h)), 0, kNone, 0, ZEL_SLOT_GetLinkMode, {}),
        // A mode the module does not list is left alone.
        ROW("ZelSetLinkMode", CALL(ZelSetLinkMode(h, 7)), kBadHandle, kNone, 0, kLogicTested),
        ROW("ZelGetSupportedLinkModes", [](ADAPTER_HANDLE h, bool) -> u64 {
                u32 count = 0;
                return ZelGetSupportedLinkModes(h, nullptr, &count);
            }, kBadHandle, kNone, ZEL_NOT_ENOUGH_SPACE, kLogicTested),
        ROW("ZelSetEeeParameter", CALL(ZelSetEeeParameter(h, 1, 2)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_SetEeeParameter, {1, 2}),
        ROW("ZelGetEeeParameter", CALL(ZelGetEeeParameter(h, 1, &g_u32)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_GetEeeParameter, {1, A(&g_u32)}),
        ROW("ZelGetEeeStatus", CALL(ZelGetEeeStatus(h, &g_u8)), kBadHandle, kNone, kEmpty, ZEL_SLOT_GetEeeStatus,
            {A(&g_u8)}),
        ROW("ZelSetEeeParametersDefaults", CALL(ZelSetEeeParametersDefaults(h)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_SetEeeParametersDefaults, {}),
        ROW("ZelSetEeeSupport", CALL(ZelSetEeeSupport(h, 1)), kBadHandle, kNone, kEmpty, ZEL_SLOT_SetEeeSupport, {1}),
        ROW("ZelConfigureK1", CALL(ZelConfigureK1(h, 1)), kBadHandle, kNone, kEmpty, ZEL_SLOT_ConfigureK1, {1}),
        ROW("ZelConfigureJumboFrames", CALL(ZelConfigureJumboFrames(h, 1)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_ConfigureJumboFrames, {1}),
        ROW("ZelCheckOverheating", CALL(ZelCheckOverheating(h, P(&g_u8))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_CheckOverheating, {A(&g_u8)}),
        ROW("ZelGetOverheatingMitigation", CALL(ZelGetOverheatingMitigation(h, &g_u32)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_GetOverheatingMitigation, {A(&g_u32)}),
        ROW("ZelSetWakeUpFilters", CALL(ZelSetWakeUpFilters(h, 0xF)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_SetWakeUpFilters, {0xF}),
        ROW("ZelClearWakeUpStatus", CALL(ZelClearWakeUpStatus(h)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_ClearWakeUpStatus, {}),
        ROW("ZelGetWakeUpStatus", CALL(ZelGetWakeUpStatus(h, &g_u32)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_GetWakeUpStatus, {A(&g_u32)}),
    };
    return cases;
}

// Named-queue calls take queue 0; their refused argument is queue 1 of a
// one-queue family. Current-queue forms get the current queue the module
// reports (the recorder's answer) inserted.
const std::vector<Case> &TxRxCases()
{
    static const std::vector<Case> cases = {
        ROW("ZelAllocateTransmitResources", CALL(ZelAllocateTransmitResources(h, 64, 0x77)), kBadHandle, kNone,
            kEmpty, ZEL_SLOT_AllocateTransmitResources, {64, 0x77}),
        ROW("ZelAllocateTxBlastResources", CALL(ZelAllocateTxBlastResources(h, 8, P(&g_u32))), kBadHandle, kBadHandle,
            kEmpty, ZEL_SLOT_AllocateTxBlastResources, {8, A(&g_u32)}),
        ROW("ZelAllocateReceiveResources", CALL(ZelAllocateReceiveResources(h, 64, 0)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_AllocateReceiveResources, {64, 0}),
        ROW("ZelFreeTransmitResources", CALL(ZelFreeTransmitResources(h)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_FreeTransmitResources, {}),
        ROW("ZelFreeReceiveResources", CALL(ZelFreeReceiveResources(h)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_FreeReceiveResources, {}),
        ROW("ZelReleaseReceiveResourcesPerQueue", CALL(ZelReleaseReceiveResourcesPerQueue(h, 1)), kBadHandle, kNone,
            kEmpty, ZEL_SLOT_ReleaseReceiveResourcesPerQueue, {1}),
        ROW("ZelMoveAndSetupRxResourcesToQueue", CALL(ZelMoveAndSetupRxResourcesToQueue(h, 0, 1)), kBadHandle, kNone,
            kEmpty, ZEL_SLOT_MoveAndSetupRxResourcesToQueue, {0, 1}),
        ROW("ZelDisableRxQueue", CALL(ZelDisableRxQueue(h, 1)), kBadHandle, kNone, kEmpty, ZEL_SLOT_DisableRxQueue,
            {1}),
        ROW("ZelGetTxResourceAllocationAmount", CALL(ZelGetTxResourceAllocationAmount(h, P(&g_u32))), kBadHandle,
            kBadHandle, kEmpty, ZEL_SLOT_GetTxResourceAllocationAmount, {A(&g_u32)}),
        ROW("ZelGetRxResourceAllocationAmount", CALL(ZelGetRxResourceAllocationAmount(h, P(&g_u32))), kBadHandle,
            kBadHandle, kEmpty, ZEL_SLOT_GetRxResourceAllocationAmount, {A(&g_u32)}),
        // The slot only refreshes the stored size; the call answers 0 either way.
        ROW("ZelGetMaxPacketSize", CALL(ZelGetMaxPacketSize(h, P(&g_u32))), kBadHandle, kBadHandle, 0,
            ZEL_SLOT_GetMaxPacketSize, {}, 0),
        ROW("ZelSetTransmitUnit", CALL(ZelSetTransmitUnit(h, 1)), kBadHandle, kNone, kEmpty, ZEL_SLOT_SetTransmitUnit,
            {1}),
        ROW("ZelSetReceiveUnit", CALL(ZelSetReceiveUnit(h, 0)), kBadHandle, kNone, kEmpty, ZEL_SLOT_SetReceiveUnit,
            {0}),
        ROW("ZelGetTxMode", CALL(ZelGetTxMode(h)), 2, kNone, 2, ZEL_SLOT_GetTxMode, {}),
        ROW("ZelSetTxMode", CALL(ZelSetTxMode(h, 1)), kBadHandle, kNone, kEmpty, ZEL_SLOT_SetTxMode, {1}),
        ROW("ZelSetRxDescriptorType", CALL(ZelSetRxDescriptorType(h, 1)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_SetRxDescriptorType, {1}),
        ROW("ZelSetTxDescriptorType", CALL(ZelSetTxDescriptorType(h, 1)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_SetTxDescriptorType, {1}),
        ROW("ZelGetRxDescriptorType", CALL(ZelGetRxDescriptorType(h)), 0, kNone, 0, ZEL_SLOT_GetRxDescriptorType, {}),
        ROW("ZelGetTxDescriptorType", CALL(ZelGetTxDescriptorType(h)), 0, kNone, 0, ZEL_SLOT_GetTxDescriptorType, {}),
        ROW("ZelSetResourceCalculationMethod", CALL(ZelSetResourceCalculationMethod(h, 2, 1)), kBadHandle, kNone,
            kEmpty, ZEL_SLOT_SetResourceCalculationMethod, {2, 1}),
        ROW("ZelGetSupportedResourceMethods", CALL(ZelGetSupportedResourceMethods(h, 1)), 0, kNone, 0,
            ZEL_SLOT_GetSupportedResourceMethods, {1}),
        ROW("ZelGetCurrentResourceMethod", CALL(ZelGetCurrentResourceMethod(h, 1)), 0, kNone, 0, kNoSlot),
        ROW("ZelSetCurrentTxQueue", CALL(ZelSetCurrentTxQueue(h, 1)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_SetCurrentTxQueue, {1}),
        ROW("ZelSetCurrentRxQueue", CALL(ZelSetCurrentRxQueue(h, 1)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_SetCurrentRxQueue, {1}),
        ROW("ZelGetCurrentTxQueue", CALL(ZelGetCurrentTxQueue(h)), 0, kNone, 0, ZEL_SLOT_GetCurrentTxQueue, {}),
        ROW("ZelGetCurrentRxQueue", CALL(ZelGetCurrentRxQueue(h)), 0, kNone, 0, ZEL_SLOT_GetCurrentRxQueue, {}),
        ROW("ZelGetTxQueueCount", CALL(ZelGetTxQueueCount(h)), 0, kNone, 1, ZEL_SLOT_GetTxQueueCount, {}, 1),
        ROW("ZelGetRxQueueCount", CALL(ZelGetRxQueueCount(h)), 0, kNone, 1, ZEL_SLOT_GetRxQueueCount, {}, 1),
        ROW("ZelGetFilterCount", CALL(ZelGetFilterCount(h, 2)), 0, kNone, 0, ZEL_SLOT_GetFilterCount, {2}),
        ROW("ZelIsQueueEnabled", CALL(ZelIsQueueEnabled(h, 1, 1)), 0, kNone, 0, ZEL_SLOT_IsQueueEnabled, {1, 1}, 1),
        ROW("ZelEnableTxRoundRobinQueue", CALL(ZelEnableTxRoundRobinQueue(h)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_EnableTxRoundRobinQueue, {}),
        ROW("ZelFlushRxQueue", CALL(ZelFlushRxQueue(h, 0)), 1, kNone, kEmpty, kLogicTested),
        ROW("ZelGetTxControlStructure", CALL(ZelGetTxControlStructure(h, P(&g_tx_control))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetTxControlStructure, {A(&g_tx_control)}),
        ROW("ZelGetRxControlStructure", CALL(ZelGetRxControlStructure(h, P(&g_rx_control))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetRxControlStructure, {A(&g_rx_control)}),
        ROW("ZelGetTxControlStructureForQueue", CALL(ZelGetTxControlStructureForQueue(h, 1, P(&g_tx_control))),
            kBadHandle, 1, kEmpty, ZEL_SLOT_GetTxControlStructureForQueue, {1, A(&g_tx_control)}),
        ROW("ZelGetRxControlStructureForQueue", CALL(ZelGetRxControlStructureForQueue(h, 1, P(&g_rx_control))),
            kBadHandle, 1, kEmpty, ZEL_SLOT_GetRxControlStructureForQueue, {1, A(&g_rx_control)}),
        ROW("ZelGetCurrentTxHwBuffer", CALL(ZelGetCurrentTxHwBuffer(h, 3)), 0, kNone, 0, ZEL_SLOT_GetCurrentTxHwBuffer,
            {3}),
        ROW("ZelGetCurrentRxHwBuffer", CALL(ZelGetCurrentRxHwBuffer(h, 3)), 0, kNone, 0, ZEL_SLOT_GetCurrentRxHwBuffer,
            {3}),
        ROW("ZelGiveCurrentRxResourceBackToHw", CALL(ZelGiveCurrentRxResourceBackToHw(h, 2)), 1, kNone, kEmpty,
            ZEL_SLOT_GiveCurrentRxResourceBackToHw, {2}),
        ROW("ZelGetTxBuffer", CALL(ZelGetTxBuffer(h, 0)), 0, kNone, 0, kNoSlot),
        ROW("ZelTransmitDataOnQueue", CALL(ZelTransmitDataOnQueue(h, refuse ? 1 : 0, g_buffer, 60, &g_u32)),
            kBadHandle, kBadHandle, kEmpty, ZEL_SLOT_TransmitDataOnQueue, {0, A_buffer, 60, A(&g_u32)}),
        ROW("ZelTransmitDataOnQueueAndConfirm",
            CALL(ZelTransmitDataOnQueueAndConfirm(h, refuse ? 1 : 0, g_buffer, 60, 0, &g_u32)), kBadHandle,
            kBadHandle, kEmpty, ZEL_SLOT_TransmitDataOnQueueAndConfirm, {0, A_buffer, 60, 500, A(&g_u32)}),
        ROW("ZelTransmitDataAndDescOnQueueAndConfirm",
            CALL(ZelTransmitDataAndDescOnQueueAndConfirm(h, refuse ? 1 : 0, g_buffer, 60, 20, &g_u32, g_descriptor)),
            kBadHandle, kBadHandle, kEmpty, ZEL_SLOT_TransmitDataAndDescOnQueueAndConfirm,
            {0, A_buffer, 60, 20, A(&g_u32), A(g_descriptor)}),
        ROW("ZelTransmitDescriptorOnQueue", CALL(ZelTransmitDescriptorOnQueue(h, refuse ? 1 : 0, g_descriptor)),
            kBadHandle, kBadHandle, kEmpty, ZEL_SLOT_TransmitDescriptorOnQueue, {0, A(g_descriptor)}),
        ROW("ZelTransmitDataAndDescriptorOnQueue",
            CALL(ZelTransmitDataAndDescriptorOnQueue(h, refuse ? 1 : 0, g_buffer, 60, &g_u32, g_descriptor)),
            kBadHandle, kBadHandle, kEmpty, ZEL_SLOT_TransmitDataAndDescriptorOnQueue,
            {0, A_buffer, 60, A(&g_u32), A(g_descriptor)}),
        ROW("ZelGetTransmitResourceCountOnQueue", CALL(ZelGetTransmitResourceCountOnQueue(h, refuse ? 1 : 0, &g_u32)),
            kBadHandle, kBadHandle, kEmpty, ZEL_SLOT_GetTransmitResourceCountOnQueue, {0, A(&g_u32)}),
        ROW("ZelLoadPackets", CALL(ZelLoadPackets(h, 0, g_buffer, refuse ? 1000 : 900, 300, &g_u32)), 1, 1, kEmpty,
            ZEL_SLOT_LoadPackets, {0, A_buffer, 900, 300, A(&g_u32)}),
        ROW("ZelTransmitPackets", CALL(ZelTransmitPackets(h, 0, g_buffer, 4, -1, P(&g_u32))), 1, 1, kEmpty,
            ZEL_SLOT_TransmitPackets, {0, A_buffer, 4, (u64)-1, A(&g_u32)}),
        ROW("ZelReceiveDataOnQueue", CALL(ZelReceiveDataOnQueue(h, refuse ? 1 : 0, g_buffer, &g_u32, &g_s32)),
            kBadHandle, kBadHandle, kEmpty, ZEL_SLOT_ReceiveDataOnQueue, {0, A_buffer, A(&g_u32), A(&g_s32)}),
        ROW("ZelReceiveDataAndDescriptorOnQueue",
            CALL(ZelReceiveDataAndDescriptorOnQueue(h, refuse ? 1 : 0, g_buffer, &g_u32, &g_s32, g_descriptor)),
            kBadHandle, kBadHandle, kEmpty, ZEL_SLOT_ReceiveDataAndDescriptorOnQueue,
            {0, A_buffer, A(&g_u32), A(&g_s32), A(g_descriptor)}),
        ROW("ZelGetReceiveResourceCountOnQueue", CALL(ZelGetReceiveResourceCountOnQueue(h, refuse ? 1 : 0, &g_u32)),
            1, 1, kEmpty, ZEL_SLOT_GetReceiveResourceCountOnQueue, {0, A(&g_u32)}),
        ROW("ZelTransmitData", CALL(ZelTransmitData(h, g_buffer, 60, &g_u32)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_TransmitDataOnQueue, {kForwarded, A_buffer, 60, A(&g_u32)}),
        ROW("ZelTransmitDataAndConfirm", CALL(ZelTransmitDataAndConfirm(h, g_buffer, 60, 0, &g_u32)), kBadHandle,
            kNone, kEmpty, ZEL_SLOT_TransmitDataOnQueueAndConfirm, {kForwarded, A_buffer, 60, 500, A(&g_u32)}),
        ROW("ZelTransmitDescriptor", CALL(ZelTransmitDescriptor(h, g_descriptor)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_TransmitDescriptorOnQueue, {kForwarded, A(g_descriptor)}),
        ROW("ZelTransmitDataAndDescriptor", CALL(ZelTransmitDataAndDescriptor(h, g_buffer, 60, &g_u32, g_descriptor)),
            kBadHandle, kNone, kEmpty, ZEL_SLOT_TransmitDataAndDescriptorOnQueue,
            {kForwarded, A_buffer, 60, A(&g_u32), A(g_descriptor)}),
        ROW("ZelGetTransmitResourceCount", CALL(ZelGetTransmitResourceCount(h, &g_u32)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_GetTransmitResourceCountOnQueue, {kForwarded, A(&g_u32)}),
        ROW("ZelReceiveData", CALL(ZelReceiveData(h, g_buffer, &g_u32, &g_s32)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_ReceiveDataOnQueue, {kForwarded, A_buffer, A(&g_u32), A(&g_s32)}),
        ROW("ZelReceiveDataAndDescriptor",
            CALL(ZelReceiveDataAndDescriptor(h, g_buffer, &g_u32, &g_s32, g_descriptor)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_ReceiveDataAndDescriptorOnQueue, {kForwarded, A_buffer, A(&g_u32), A(&g_s32), A(g_descriptor)}),
        ROW("ZelGetReceiveResourceCount", CALL(ZelGetReceiveResourceCount(h, P(&g_u32))), 1, 1, kEmpty,
            ZEL_SLOT_GetReceiveResourceCountOnQueue, {kForwarded, A(&g_u32)}),
        ROW("ZelLoadBlastPacket", CALL(ZelLoadBlastPacket(h, g_buffer, 60)), 1, kNone, kEmpty,
            ZEL_SLOT_LoadBlastPacket, {A_buffer, 60}),
        ROW("ZelBlastTransmitPackets", CALL(ZelBlastTransmitPackets(h, 4, &g_s32)), 1, kNone, kEmpty,
            ZEL_SLOT_BlastTransmitPackets, {4, A(&g_s32)}),
        ROW("ZelGetAdapterStatistics", CALL(ZelGetAdapterStatistics(h, P(&g_statistics), sizeof(g_statistics))),
            kBadHandle, 1, kEmpty, ZEL_SLOT_GetAdapterStatistics, {A(&g_statistics), 672}),
        ROW("ZelClearAdapterStatistics", CALL(ZelClearAdapterStatistics(h)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_ClearAdapterStatistics, {}),
        ROW("ZelUpdateTxRxStatistics", CALL(ZelUpdateTxRxStatistics(h, 1, 0)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_UpdateTxRxStatistics, {1, 0}),
        ROW("ZelGetHwStatFailures", CALL(ZelGetHwStatFailures(h)), 0, kNone, 0, ZEL_SLOT_GetHwStatFailures, {}),
    };
    return cases;
}

const std::vector<Case> &OffloadCases()
{
    static const std::vector<Case> cases = {
        ROW("ZelAddUdpTunnel", CALL(ZelAddUdpTunnel(h, 4789, 1, &g_u8)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_AddUdpTunnel, {4789, 1, A(&g_u8)}),
        ROW("ZelDelUdpTunnel", CALL(ZelDelUdpTunnel(h, 2)), kBadHandle, kNone, kEmpty, ZEL_SLOT_DelUdpTunnel, {2}),
        ROW("ZelSetRarEntry", CALL(ZelSetRarEntry(h, P(g_mac), 3)), 1, 1, kEmpty, ZEL_SLOT_SetRarEntry,
            {A(g_mac), 3}),
        ROW("ZelGetRarEntry", CALL(ZelGetRarEntry(h, 3, P(g_mac), &g_u32, &g_u8)), 1, 1, kEmpty, ZEL_SLOT_GetRarEntry,
            {3, A(g_mac), A(&g_u32), A(&g_u8)}),
        ROW("ZelGetPepNumber", CALL(ZelGetPepNumber(h, P(&g_u32))), 1, 1, kEmpty, ZEL_SLOT_GetPepNumber, {A(&g_u32)}),
        ROW("ZelReadPepNumber", CALL(ZelReadPepNumber(h, P(&g_u32))), 1, 1, kEmpty, ZEL_SLOT_ReadPepNumber,
            {A(&g_u32)}),
        ROW("_ZelConfigureVxlanUdpPort", CALL(_ZelConfigureVxlanUdpPort(h, 4789)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_ConfigureVxlanUdpPort, {4789}),
        ROW("ZelInitializeOffloadCapabilities", CALL(ZelInitializeOffloadCapabilities(h)), 1, kNone, kEmpty,
            ZEL_SLOT_InitializeOffloadCapabilities, {}),
        ROW("ZelGetOffloadCapabilities", CALL(ZelGetOffloadCapabilities(h)), 0, kNone, 0, kNoSlot),
        ROW("ZelGetOffloadMode", CALL(ZelGetOffloadMode(h)), 0, kNone, 0, kNoSlot),
        ROW("ZelIsOffloadCapable", CALL(ZelIsOffloadCapable(h, 0)), 0, kNone, 1, kNoSlot),
        ROW("ZelIsOffloadEnabled", CALL(ZelIsOffloadEnabled(h, 0)), 0, kNone, 1, kNoSlot),
        ROW("ZelSetOffloadMode", CALL(ZelSetOffloadMode(h, 0)), 1, kNone, 0, kLogicTested),
        ROW("ZelSetHwDceArbiterConfiguration", CALL(ZelSetHwDceArbiterConfiguration(h, 1, P(g_buffer))), 1, 1, kEmpty,
            ZEL_SLOT_SetHwDceArbiterConfiguration, {1, A_buffer}),
        ROW("ZelSetRssParams", CALL(ZelSetRssParams(h, P(&g_rss))), 1, 1, 0, kNoSlot),
        ROW("ZelGetTsoParams", CALL(ZelGetTsoParams(h, P(&g_tso))), 1, 1, 0, kNoSlot),
        ROW("ZelSetTsoParams", CALL(ZelSetTsoParams(h, P(&g_tso))), 1, 1, 0, kNoSlot),
        ROW("ZelGetMacSecParams", CALL(ZelGetMacSecParams(h, P(&g_macsec))), 1, 1, 0, kNoSlot),
        ROW("ZelSetMacSecParams", CALL(ZelSetMacSecParams(h, P(&g_macsec))), 1, 1, 0, kNoSlot),
        ROW("ZelGetIpSecParams", CALL(ZelGetIpSecParams(h, P(&g_ipsec))), 1, 1, 0, kNoSlot),
        ROW("ZelSetIpSecParams", CALL(ZelSetIpSecParams(h, P(&g_ipsec))), 1, 1, 0, kNoSlot),
        ROW("ZelGetFDParams", CALL(ZelGetFDParams(h, P(&g_fd))), 1, 1, 0, kNoSlot),
        // Storing the record without its table needs a table made before.
        ROW("ZelSetFDParams", CALL(ZelSetFDParams(h, P(&g_fd), 0)), 1, 1, ZEL_RESOURCE_ALLOCATION_FAILED, kNoSlot),
        ROW("ZelGet5TupleParams", CALL(ZelGet5TupleParams(h, P(&g_tuple))), 1, 1, 0, kNoSlot),
        ROW("ZelSetTupleParams", CALL(ZelSetTupleParams(h, P(&g_tuple), 0)), 1, 1, ZEL_RESOURCE_ALLOCATION_FAILED,
            kNoSlot),
        ROW("ZelIsVlanIdEnabled", CALL(ZelIsVlanIdEnabled(h, 100)), 0, kNone, 0, ZEL_SLOT_IsVlanIdEnabled, {100}, 1),
        ROW("ZelSetupVlanFiltering", CALL(ZelSetupVlanFiltering(h, 1)), 1, kNone, kEmpty, ZEL_SLOT_SetupVlanFiltering,
            {1}),
        ROW("ZelSetHwMacAddressPacketClassification", CALL(ZelSetHwMacAddressPacketClassification(h, 1)), 1, kNone,
            kEmpty, ZEL_SLOT_SetHwMacAddressPacketClassification, {1}),
        ROW("ZelGetNumberOfRarEntries", CALL(ZelGetNumberOfRarEntries(h)), 0, kNone, 0,
            ZEL_SLOT_GetNumberOfRarEntries, {}),
        ROW("ZelGetIpSecMaxSecurityAssociations", CALL(ZelGetIpSecMaxSecurityAssociations(h)), 0, kNone, 0,
            ZEL_SLOT_GetIpSecMaxSecurityAssociations, {}),
        ROW("ZelEnableVirtualDevices", CALL(ZelEnableVirtualDevices(h, 4, 1)), 1, kNone, kEmpty,
            ZEL_SLOT_EnableVirtualDevices, {4, 1}),
        ROW("ZelScanForEnabledVirtualDevices", CALL(ZelScanForEnabledVirtualDevices(h, g_buffer, P(&g_u32))), 1, 1,
            kEmpty, ZEL_SLOT_ScanForEnabledVirtualDevices, {A_buffer, A(&g_u32)}),
        ROW("ZelSendVirtualMail", CALL(ZelSendVirtualMail(h, g_buffer)), 1, kNone, kEmpty, ZEL_SLOT_SendVirtualMail,
            {A_buffer}),
        ROW("ZelReceiveVirtualMail", CALL(ZelReceiveVirtualMail(h, g_buffer)), 1, kNone, kEmpty,
            ZEL_SLOT_ReceiveVirtualMail, {A_buffer}),
        // A status call on a handle that is no open adapter did nothing: it
        // answers "invalid handle", never the success of a call that ran.
        ROW("ZelSetStoreBadPacket", CALL(ZelSetStoreBadPacket(h, 1)), kBadHandle, kNone, 0, ZEL_SLOT_SetStoreBadPacket,
            {1}),
        ROW("ZelGetVfDeviceCount", CALL(ZelGetVfDeviceCount(h, P(&g_u32))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetVfDeviceCount, {A(&g_u32)}),
        ROW("ZelEnableEth2FilterRx", CALL(ZelEnableEth2FilterRx(h, 1, 2, 0x88F7, 1)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_EnableEth2FilterRx, {1, 2, 0x88F7, 1}),
        ROW("ZelUpdatePacketContextInfo", CALL(ZelUpdatePacketContextInfo(h, g_buffer)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_UpdatePacketContextInfo, {A_buffer}),
        ROW("ZelSetPromiscuousMode", CALL(ZelSetPromiscuousMode(h, 7)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_SetPromiscuousMode, {7}),
        ROW("ZelSetMacAddress", CALL(ZelSetMacAddress(h, 1, g_mac)), kBadHandle, kNone, kEmpty, ZEL_SLOT_SetMacAddress,
            {1, A(g_mac)}),
        ROW("ZelGetNoOfVfsSupported", CALL(ZelGetNoOfVfsSupported(h)), 0, kNone, kEmpty, ZEL_SLOT_GetNoOfVfsSupported,
            {}),
        ROW("ZelGetNoOfVmdqPoolsSupported", CALL(ZelGetNoOfVmdqPoolsSupported(h, &g_u32, &g_u32b, &g_u8)), 0, kNone,
            0, ZEL_SLOT_GetNoOfVmdqPoolsSupported, {A(&g_u32), A(&g_u32b), A(&g_u8)}),
        ROW("ZelCheckMacAdrForQueue", CALL(ZelCheckMacAdrForQueue(h, g_mac, 1)), 0, kNone, 0,
            ZEL_SLOT_CheckMacAdrForQueue, {A(g_mac), 1}, 1),
        ROW("ZelEnableRxFcoeFiltering", CALL(ZelEnableRxFcoeFiltering(h, 1)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_EnableRxFcoeFiltering, {1}),
        ROW("_ZelSetLegacyRxFcoeFiltering", CALL(_ZelSetLegacyRxFcoeFiltering(h, 1)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_SetLegacyRxFcoeFiltering, {1}),
        ROW("ZelGetCtsSiaHeaderInfo",
            CALL(ZelGetCtsSiaHeaderInfo(h, 1, &g_u8, &g_u16, &g_u32, &g_u32b, &g_u64)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_GetCtsSiaHeaderInfo, {1, A(&g_u8), A(&g_u16), A(&g_u32), A(&g_u32b), A(&g_u64)}),
        ROW("ZelEnableDoubleVlanTag", CALL(ZelEnableDoubleVlanTag(h, 1)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_EnableDoubleVlanTag, {1}),
        ROW("ZelUpdateSiaHeaderInfo", CALL(ZelUpdateSiaHeaderInfo(h, 2, 3)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_UpdateSiaHeaderInfo, {2, 3}),
    };
    return cases;
}

const std::vector<Case> &TimesyncCases()
{
    static const std::vector<Case> cases = {
        ROW("ZelCheckValidTimeStamp", CALL(ZelCheckValidTimeStamp(h)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_CheckValidTimeStamp, {}),
        ROW("ZelTimesyncGetSystemTime", CALL(ZelTimesyncGetSystemTime(h, &g_u64)), 1, kNone, kEmpty,
            ZEL_SLOT_TimesyncGetSystemTime, {A(&g_u64)}),
        ROW("ZelTimesyncGetTxPacketTimestamp", CALL(ZelTimesyncGetTxPacketTimestamp(h, &g_u64)), 1, kNone, kEmpty,
            ZEL_SLOT_TimesyncGetTxPacketTimestamp, {A(&g_u64)}),
        ROW("ZelTimesyncGetRxPacketTimestamp", CALL(ZelTimesyncGetRxPacketTimestamp(h, &g_u64)), 1, kNone, kEmpty,
            ZEL_SLOT_TimesyncGetRxPacketTimestamp, {A(&g_u64)}),
        ROW("ZelTimesyncClearTxPacketTimestamp", CALL(ZelTimesyncClearTxPacketTimestamp(h)), 1, kNone, kEmpty,
            ZEL_SLOT_TimesyncClearTxPacketTimestamp, {}),
        ROW("ZelTimesyncClearRxPacketTimestamp", CALL(ZelTimesyncClearRxPacketTimestamp(h)), 1, kNone, kEmpty,
            ZEL_SLOT_TimesyncClearRxPacketTimestamp, {}),
        ROW("ZelTimesyncGetRxSequenceId", CALL(ZelTimesyncGetRxSequenceId(h, &g_u16)), 1, kNone, kEmpty,
            ZEL_SLOT_TimesyncGetRxSequenceId, {A(&g_u16)}),
        ROW("ZelTimesyncAdjustForClockRateError", CALL(ZelTimesyncAdjustForClockRateError(h, 1000, 7)), 1, kNone,
            kEmpty, ZEL_SLOT_TimesyncAdjustForClockRateError, {1000, 7}),
        ROW("ZelTimesyncIncrementTargetTimeClock", CALL(ZelTimesyncIncrementTargetTimeClock(h)), 1, kNone, kEmpty,
            ZEL_SLOT_TimesyncIncrementTargetTimeClock, {}),
        ROW("ZelTimesyncSetupSystemTimer", CALL(ZelTimesyncSetupSystemTimer(h, TIMESYNC_TIME{8, 2})), 1, kNone,
            kEmpty, ZEL_SLOT_TimesyncSetupSystemTimer, {8u << 8 | 2}),
        ROW("ZelTimesyncWriteTimeAdjustment", CALL(ZelTimesyncWriteTimeAdjustment(h, 99)), 1, kNone, kEmpty,
            ZEL_SLOT_TimesyncWriteTimeAdjustment, {99}),
        ROW("ZelSetTimesyncMode", CALL(ZelSetTimesyncMode(h, 3)), 1, kNone, 0, kNoSlot),
        ROW("ZelGetTimesyncMode", CALL(ZelGetTimesyncMode(h, P(&g_u32))), 1, 1, 0, kNoSlot),
        ROW("ZelSetTimesyncSystemTimerResolution", CALL(ZelSetTimesyncSystemTimerResolution(h, TIMESYNC_TIME{1, 0})),
            1, kNone, 0, kNoSlot),
        ROW("ZelGetTimesyncSystemTimerResolution", CALL(ZelGetTimesyncSystemTimerResolution(h, P(&g_time))), 1, 1, 0,
            kNoSlot),
        ROW("ZelTimesyncSetupTargetTimeClock", CALL(ZelTimesyncSetupTargetTimeClock(h, TIMESYNC_TIME{4, 0}, 1)), 1,
            kNone, 0, kNoSlot),
        ROW("ZelGetTimesyncParams", CALL(ZelGetTimesyncParams(h, P(&g_timesync))), 1, 1, 0, kNoSlot),
        ROW("ZelSetTimesyncParams", CALL(ZelSetTimesyncParams(h, P(&g_timesync))), 1, 1, 0, kNoSlot),
    };
    return cases;
}

const std::vector<Case> &FirmwareCases()
{
    static const std::vector<Case> cases = {
        ROW("ZelInitializeAdminQ", CALL(ZelInitializeAdminQ(h, NZ(32))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_InitializeAdminQ, {32}),
        ROW("ZelShutdownAdminQ", CALL(ZelShutdownAdminQ(h)), kBadHandle, kNone, kEmpty, ZEL_SLOT_ShutdownAdminQ, {}),
        ROW("ZelClearSendAdminQ", CALL(ZelClearSendAdminQ(h)), kBadHandle, kNone, kEmpty, ZEL_SLOT_ClearSendAdminQ,
            {}),
        ROW("ZelSendAdminQCmd", CALL(ZelSendAdminQCmd(h, P(g_descriptor), 32, g_buffer, 16, 0)), kBadHandle, 1,
            kEmpty, ZEL_SLOT_SendAdminQCmd, {A(g_descriptor), 32, A_buffer, 16, 0}),
        ROW("ZelReceiveAdminQCmd", CALL(ZelReceiveAdminQCmd(h, g_descriptor, 32, g_buffer, NZ(16), &g_s32)),
            kBadHandle, 1, kEmpty, ZEL_SLOT_ReceiveAdminQCmd, {A(g_descriptor), 32, A_buffer, 16, A(&g_s32)}),
        ROW("ZelInitializeControlQ", CALL(ZelInitializeControlQ(h, 2, NZ(32))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_InitializeControlQ, {2, 32}),
        ROW("ZelShutdownControlQ", CALL(ZelShutdownControlQ(h, 2)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_ShutdownControlQ, {2}),
        ROW("ZelClearSendControlQ", CALL(ZelClearSendControlQ(h, 2)), kBadHandle, kNone, kEmpty,
            ZEL_SLOT_ClearSendControlQ, {2}),
        ROW("ZelSendControlQCmd", CALL(ZelSendControlQCmd(h, 2, g_descriptor, NZ(32), g_buffer, 16, 0)), kBadHandle,
            1, kEmpty, ZEL_SLOT_SendControlQCmd, {2, A(g_descriptor), 32, A_buffer, 16, 0}),
        ROW("ZelReceiveControlQCmd", CALL(ZelReceiveControlQCmd(h, 2, g_descriptor, 32, P(g_buffer), 16, &g_s32)),
            kBadHandle, 1, kEmpty, ZEL_SLOT_ReceiveControlQCmd, {2, A(g_descriptor), 32, A_buffer, 16, A(&g_s32)}),
        ROW("ZelSendHostInterfaceCmd", CALL(ZelSendHostInterfaceCmd(h, g_buffer, refuse ? 6 : 8)), kBadHandle, 1,
            kEmpty, ZEL_SLOT_SendHostInterfaceCmd, {A_buffer, 8}),
        ROW("ZelGetFirmwareVersion", CALL(ZelGetFirmwareVersion(h, P(g_text))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetFirmwareVersion, {A(g_text)}),
        ROW("ZelGetFirmwareStatus", CALL(ZelGetFirmwareStatus(h, P(&g_u32))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetFirmwareStatus, {A(&g_u32)}),
        ROW("ZelGetFirmwareRecoveryMode", CALL(ZelGetFirmwareRecoveryMode(h, P(&g_u32))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetFirmwareRecoveryMode, {A(&g_u32)}),
        ROW("ZelGetFwLockdownSupport", CALL(ZelGetFwLockdownSupport(h, P(&g_u8))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetFwLockdownSupport, {A(&g_u8)}),
        ROW("ZelGetFwLockdownStatus", CALL(ZelGetFwLockdownStatus(h, P(&g_u8))), kBadHandle, 1, kEmpty,
            ZEL_SLOT_GetFwLockdownStatus, {A(&g_u8)}),
    };
    return cases;
}

#undef CALL
#undef P
#undef NZ
#undef A
#undef ROW
#undef REFUSED

std::vector<Case> AllCases()
{
    std::vector<Case> all;
    for (const auto *group : {&FlashCases(), &LinkCases(), &TxRxCases(), &OffloadCases(), &TimesyncCases(),
                              &FirmwareCases()})
        all.insert(all.end(), group->begin(), group->end());
    return all;
}

// Every slot whose operation takes the handle first gets a recorder (the
// reserved slots have no signature; the open, the filler and the image type
// take no handle).
template <u32 Slot> void RecordIfTyped(ADAPTER_FUNCTION_TABLE *table)
{
    if constexpr (zel::core::kSlotHasSignature<Slot>) {
        if constexpr (requires { &Recorder<Slot, typename zel::core::SlotSignature<Slot>::Type>::Call; })
            Record<Slot>(table);
    }
}
// A pack expansion in a braced list, not a fold: a comma fold over the ~400
// slots nests one expression per slot, beyond clang's default nesting limit.
template <u32... Slots> void RecordEveryTypedSlot(ADAPTER_FUNCTION_TABLE *table, std::integer_sequence<u32, Slots...>)
{
    const int recorded[] = {(RecordIfTyped<Slots>(table), 0)...};
    (void)recorded;
}

class CallAnswers : public OpenAdapterTest {
protected:
    void SetUp() override
    {
        OpenAdapterTest::SetUp();
        adapter_->MaxPacketSize = 1514;
        memset(&g_fd, 0, sizeof(g_fd));
        memset(&g_tuple, 0, sizeof(g_tuple));
        memset(&g_ipsec, 0, sizeof(g_ipsec));
    }
    void FillEverySlot()
    {
        RecordEveryTypedSlot(table(), std::make_integer_sequence<u32, ZEL_FUNCTION_TABLE_SIZE>{});
        // A family with one queue each way and a flash that may be written.
        Recording::answers[ZEL_SLOT_GetTxQueueCount] = 1;
        Recording::answers[ZEL_SLOT_GetRxQueueCount] = 1;
        Recording::answers[ZEL_SLOT_GetFlashInfoStructure] = ZEL_SUCCESS;
    }
};

TEST_F(CallAnswers, EveryCallAnswersAnInvalidHandleAndAnEmptyTable)
{
    ADAPTER_STRUCTURE outside = *adapter_; // the same bytes, but not an open adapter
    const std::vector<Case> cases = AllCases();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(nullptr, false), c.invalid_handle);
        EXPECT_EQ(c.call(&outside, false), c.invalid_handle);
        EXPECT_EQ(c.call(handle_, false), c.empty_slot);
    }
    EXPECT_TRUE(Recording::calls.empty());
}

TEST_F(CallAnswers, FilledSlotsGetTheHandleAndTheArgumentsAndRefusedArgumentsNeverArrive)
{
    FillEverySlot();
    for (const Case &c : AllCases()) {
        SCOPED_TRACE(c.name);
        if (c.slot < ZEL_FUNCTION_TABLE_SIZE) {
            Recording::calls.clear();
            EXPECT_EQ(c.call(handle_, false), c.forwarded);
            ASSERT_FALSE(Recording::calls.empty());
            const Recorded &last = Recording::calls.back();
            EXPECT_EQ(last.slot, c.slot);
            EXPECT_EQ(last.handle, handle_);
            EXPECT_EQ(last.arguments, c.arguments);
        }
        if (c.refused) {
            Recording::calls.clear();
            EXPECT_EQ(c.call(handle_, true), *c.refused);
            if (c.slot < ZEL_FUNCTION_TABLE_SIZE) {
                EXPECT_FALSE(Recording::Reached(c.slot)) << "a refused argument never reaches the module";
            }
        }
    }
}

TEST_F(CallAnswers, CallsWithoutAnAdapterAnswerZero)
{
    EXPECT_EQ(ZelGetMultipleReceiveQueueConfig(), ZEL_SUCCESS);
    EXPECT_EQ(ZelConfigureMultipleReceiveQueues(), ZEL_SUCCESS);
}

} // namespace
} // namespace zkt::test
