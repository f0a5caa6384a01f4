// Admin command routing: the admin queue's rings, or in tools-queue mode the
// one-descriptor register window (request, answer and data windows, the
// control register's two phases), bracketed by the tools queue's ownership.
#include <string.h>

#include "ozuk_adapter.h"
#include "ozuk_common.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kDataWindow = 0x81000;
constexpr u32 kRequestWindow = 0x82000;
constexpr u32 kAnswerWindow = 0x82020;
constexpr u32 kControl = 0x82040;
constexpr u32 kEnable = 0x82044;
constexpr u32 kWindowBytes = 4096;
constexpr u32 kPhase1Polls = 100000;
constexpr u32 kPhase2Polls = 80000;
constexpr u32 kTrace = 0x10000;
constexpr u32 kNvm = 0x80000;
constexpr u8 kNvmFirmwareModule = 14;

// The window's register accesses: the first one the OS layer could not make
// ends the command (a descriptor word never written, or an answer word
// never read, cannot stand for a command sent and done).
bool CsrReadWord(hw_100g *hw, u32 reg, u32 *value)
{
    const STATUS_CODE read = ZelReadMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), reg, value);
    if (read == ZEL_SUCCESS)
        return true;
    ZelMaskedDebugPrint(kTrace, "Error: CSR register 0x%X read failed with ZelStatus %x \n", reg, read);
    return false;
}

bool CsrWriteWord(hw_100g *hw, u32 reg, u32 value)
{
    const STATUS_CODE written = ZelWriteMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), reg, value);
    if (written == ZEL_SUCCESS)
        return true;
    ZelMaskedDebugPrint(kTrace, "Error: CSR register 0x%X write failed with ZelStatus %x \n", reg, written);
    return false;
}

bool WriteDescriptor(hw_100g *hw, u32 window, const ozuk_aq_desc *desc)
{
    const u8 *bytes = reinterpret_cast<const u8 *>(desc);
    for (u32 i = 0; i < 8; i++) {
        u32 word;
        memcpy(&word, bytes + 4 * i, 4);
        if (!CsrWriteWord(hw, window + 4 * i, word))
            return false;
    }
    return true;
}

bool ReadDescriptor(hw_100g *hw, u32 window, ozuk_aq_desc *desc)
{
    u8 *bytes = reinterpret_cast<u8 *>(desc);
    for (u32 i = 0; i < 8; i++) {
        u32 word = 0;
        if (!CsrReadWord(hw, window + 4 * i, &word))
            return false;
        memcpy(bytes + 4 * i, &word, 4);
    }
    return true;
}

// A required reset reported in the answer of an NVM access response.
void NoteRequiredReset(hw_100g *hw, const ozuk_aq_desc *desc, u16 opcode)
{
    u32 pointer = 0;
    if (ZelGetFlashModulePointerOffset(static_cast<ADAPTER_HANDLE>(hw->adapter), kNvmFirmwareModule, &pointer) !=
        ZEL_SUCCESS)
        return;
    if (opcode != OZUK_AQC_NVM_ACCESS_RESPONSE || ozuk_desc_get16(desc, 20) != (u16)(pointer & 0xFF))
        return;
    OZUK_PRIVATE *block = PrivateOf(static_cast<ADAPTER_STRUCTURE *>(hw->adapter));
    if (reinterpret_cast<const u8 *>(desc)[19] & 1) {
        block->RequiredResetType = 2;
        ZelMaskedDebugPrint(kNvm, "Required reset type: PERST\n");
    } else {
        block->RequiredResetType = 1;
        ZelMaskedDebugPrint(kNvm, "Required reset type: POR\n");
    }
}

// The command itself, with the tools queue held.
s32 SendThroughWindow(hw_100g *hw, ozuk_aq_desc *desc, void *buf, u32 buf_size, u8 **staging, u32 *staged)
{
    // The field tells this command's firmware answer, as the ring's last
    // status does: a code left from an earlier command would pass for the
    // answer to one that failed for another cause.
    hw->tools_q_last_error = 0;
    if (!(ozuk_rd32(hw, kEnable) & 1)) {
        ZelMaskedDebugPrint(kTrace, "CSR mechanism is not enabled \n");
        return OZUK_ERR_CSR;
    }
    u32 control = 0;
    if (!CsrReadWord(hw, kControl, &control))
        return OZUK_ERR_CSR;
    if (control & 2)
        return OZUK_ERR_IN_USE;
    const u16 opcode = desc->opcode;
    if (buf_size > kWindowBytes) {
        ZelMaskedDebugPrint(kTrace, "BufferSize is too big \n");
        return OZUK_ERR_CSR;
    }
    if (buf)
        desc->flags |= OZUK_AQ_FLAG_BUF;
    if (desc->flags & OZUK_AQ_FLAG_BUF) {
        if ((buf && buf_size == 0) || (!buf && buf_size)) {
            ZelMaskedDebugPrint(kTrace, "Error: Invalid argument Buff or BufferSize \n");
            return OZUK_ERR_PARAM;
        }
        if (buf) {
            *staged = (buf_size + 3) & ~3u;
            *staging = static_cast<u8 *>(ozuk_calloc(hw, *staged, 1));
            if (!*staging)
                return OZUK_ERR_NO_MEMORY;
            memset(*staging, 0xFF, *staged);
            memcpy(*staging, buf, buf_size);
            if (buf_size > OZUK_AQ_LARGE_BUF)
                desc->flags |= OZUK_AQ_FLAG_LB;
            desc->datalen = (u16)buf_size;
            if (desc->flags & OZUK_AQ_FLAG_RD) {
                for (u32 at = 0; at < *staged; at += 4) {
                    u32 word;
                    memcpy(&word, *staging + at, 4);
                    if (!CsrWriteWord(hw, kDataWindow + at, word))
                        return OZUK_ERR_CSR;
                }
            }
        }
    }
    ozuk_debug_cq(hw, desc, *staging, (u16)buf_size);
    if (!WriteDescriptor(hw, kRequestWindow, desc) || !CsrReadWord(hw, kControl, &control) ||
        !CsrWriteWord(hw, kControl, (control & ~0xEu) | 0x2u) || !CsrReadWord(hw, kControl, &control))
        return OZUK_ERR_CSR;
    // A poll that cannot be read tells nothing of the command: it ends the
    // wait as the OS layer's failure, not as a time-out.
    for (u32 polls = 1; (control & 0x6) == 0x2 && polls < kPhase1Polls; polls++) {
        ozuk_msec_delay(1);
        if (!CsrReadWord(hw, kControl, &control))
            return OZUK_ERR_CSR;
    }
    if ((control & 0x6) == 0x6) {
        for (u32 polls = 0; (control & 0xA) == 0x2 && polls < kPhase2Polls; polls++) {
            ozuk_msec_delay(1);
            if (!CsrReadWord(hw, kControl, &control))
                return OZUK_ERR_CSR;
        }
    }
    bool answered;
    if ((control & 0xA) == 0x8) {
        answered = ReadDescriptor(hw, kAnswerWindow, desc);
    } else if ((control & 0x6) == 0x4) {
        answered = ReadDescriptor(hw, kRequestWindow, desc);
    } else {
        ZelMaskedDebugPrint(kTrace, "Error: AQ 0x%X Command Timeout \n", opcode);
        return OZUK_ERR_AQ_TIMEOUT;
    }
    if (!answered)
        return OZUK_ERR_CSR;
    ozuk_debug_cq(hw, desc, nullptr, 0);
    if (desc->opcode != opcode) {
        ZelMaskedDebugPrint(kTrace, "Error: AQ cmd failed because of bad opcode was returned\n");
        return OZUK_ERR_AQ_ERROR;
    }
    if (desc->retval) {
        ZelMaskedDebugPrint(kTrace, "Error: AQ cmd failed with error %x \n", desc->retval);
        hw->tools_q_last_error = desc->retval;
        return OZUK_ERR_AQ_ERROR;
    }
    NoteRequiredReset(hw, desc, opcode);
    if (*staging && (desc->flags & OZUK_AQ_FLAG_BUF)) {
        for (u32 at = 0; at < *staged; at += 4) {
            u32 word = 0;
            if (!CsrReadWord(hw, kDataWindow + at, &word))
                return OZUK_ERR_CSR;
            memcpy(*staging + at, &word, 4);
        }
        memcpy(buf, *staging, buf_size);
        ozuk_debug_array(hw, 0x4000000, 16, 1, buf, buf_size);
    }
    return OZUK_SUCCESS;
}

} // namespace

bool ozuk_uses_register_window(hw_100g *hw)
{
    if (!hw->tools_q_mode)
        return false;
    if (hw->revision_id)
        return true;
    const ADAPTER_STRUCTURE *adapter = static_cast<const ADAPTER_STRUCTURE *>(hw->adapter);
    return adapter->BaseDriverFound && adapter->BaseDriverRegisterAccess;
}

s32 ozuk_aq_send_cmd(hw_100g *hw, ozuk_aq_desc *desc, void *buf, u32 buf_size, ozuk_send_details *details)
{
    if (ozuk_uses_register_window(hw))
        return ozuk_csr_send_cmd(hw, desc, buf, (u16)buf_size, details);
    return ozuk_aq_send_cmd_sc(hw, desc, buf, (u16)buf_size, details);
}

s32 ozuk_csr_send_cmd(hw_100g *hw, ozuk_aq_desc *desc, void *buf, u32 buf_size, ozuk_send_details *)
{
    ZelMaskedDebugPrint(kTrace, "Entering %s\n", __func__);
    ADAPTER_HANDLE handle = static_cast<ADAPTER_HANDLE>(hw->adapter);
    STATUS_CODE zel_status = _ZelOzukAcquireToolsAq(handle);
    if (zel_status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTrace, "Unable to acquire Tools Q\n");
        ZelMaskedDebugPrint(kTrace, "Error: CSR mechanism failed with ZelStatus %x \n", zel_status);
        return OZUK_ERR_AQ_ERROR;
    }
    u8 *staging = nullptr;
    u32 staged = 0;
    const s32 status = SendThroughWindow(hw, desc, buf, buf_size, &staging, &staged);
    zel_status = _ZelOzukReleaseToolsAq(handle);
    ozuk_free(hw, staging);
    if (zel_status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTrace, "Unable to release Tools Q\n");
        ZelMaskedDebugPrint(kTrace, "Error: CSR mechanism failed with ZelStatus %x \n", zel_status);
        return OZUK_ERR_AQ_ERROR;
    }
    return status;
}
