// Host-interface commands to the controller's firmware through the
// manageability RAM: the unlocked send, the locked send with its reply, the
// reply status, the header checksum and the driver-version report.
#include <string.h>

#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kFlex = 0x15800, kHicr = 0x15F00, kFwsts = 0x15F0C;
constexpr u32 kHicrEnabled = 0x1, kHicrCommand = 0x2, kHicrStatusValid = 0x4, kFwstsResetIndication = 0x200;
constexpr u32 kManageabilityMask = 0x400;
constexpr u8 kApplyUpdate = 0x38, kDriverInfo = 0xDD;

// The lines of these helpers carry the name of the send they serve, so the
// locked and the unlocked send tell apart in a log.
bool LengthOk(u32 length, const char *operation)
{
    if (length == 0 || length > DULME_HI_MAX_BLOCK_BYTES) {
        ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: Buffer length failure buffersize=%d.\n", operation, (int)length);
        return false;
    }
    return true;
}

u8 ByteOf(const u32 *buffer, u32 index)
{
    return (u8)(buffer[index / 4] >> (8 * (index % 4)));
}

// One dword of the reply; a read the OS layer could not make ends the reply
// with its status rather than leaving a 0 in the caller's buffer.
s32 ReplyWord(dulme_hw *hw, u32 *buffer, u32 index, const char *operation)
{
    const s32 status = DULME_READ_REG_STATUS(hw, kFlex + 4 * index, &buffer[index]);
    if (status != DULME_OK)
        ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: Reply word %d not read\n", operation, (int)index);
    return status;
}

// Reads the reply after a successful send into the caller's buffer.
s32 ReadReply(dulme_hw *hw, u32 *buffer, u32 length, const char *operation)
{
    s32 status = ReplyWord(hw, buffer, 0, operation);
    if (status != DULME_OK)
        return status;
    const u8 code = ByteOf(buffer, 0);
    u32 reply = ByteOf(buffer, 1);
    u32 header = 4;
    if (code == 0x30 || code == 0x31) {
        // These replies carry a longer header and three more length bits.
        if (length < 12) {
            ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: Buffer not large enough for reply message.\n", operation);
            return DULME_ERR_HOST_COMMAND;
        }
        for (u32 i = 1; i < 3; i++) {
            status = ReplyWord(hw, buffer, i, operation);
            if (status != DULME_OK)
                return status;
        }
        reply |= ((u32)ByteOf(buffer, 2) << 3) & 0xF00;
        header = 12;
    }
    if (reply == 0)
        return DULME_OK;
    if (length < reply + header) {
        ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: Buffer not large enough for reply message.\n", operation);
        return DULME_ERR_HOST_COMMAND;
    }
    for (u32 i = header / 4; i <= (reply + 3) / 4 && i * 4 < length; i++) {
        status = ReplyWord(hw, buffer, i, operation);
        if (status != DULME_OK)
            return status;
    }
    return DULME_OK;
}

} // namespace

u8 dulme_calculate_checksum(const u8 *buffer, u32 length)
{
    if (!buffer)
        return 0;
    u8 sum = 0;
    for (u32 i = 0; i < length; i++)
        sum = (u8)(sum + buffer[i]);
    return (u8)(0 - sum);
}

s32 dulme_hic_unlocked(dulme_hw *hw, u32 *buffer, u32 length, u32 timeout_ms)
{
    DULME_TRACE();
    if (!LengthOk(length, __func__))
        return DULME_ERR_HOST_COMMAND;
    // A firmware status that could not be read is not written back from
    // nothing (the firmware's other status bits would be cleared).
    (void)DULME_MODIFY_REG(hw, kFwsts, 0, kFwstsResetIndication);
    if (!(DULME_READ_REG(hw, kHicr) & kHicrEnabled)) {
        DULME_DEBUG("%s: DULME_HOST_EN bit disabled.\n");
        return DULME_ERR_HOST_COMMAND;
    }
    if (length % 4) {
        DULME_DEBUG("%s: Buffer length failure, not aligned to dword");
        return DULME_ERR_BAD_ARGUMENT;
    }
    // A command word or a start the OS layer could not write sends nothing
    // whole: the status-valid bit the firmware left from the previous
    // command would pass it, and the reply read would be the command itself.
    for (u32 i = 0; i < length / 4; i++) {
        const s32 status = DULME_WRITE_REG_STATUS(hw, kFlex + 4 * i, buffer[i]);
        if (status != DULME_OK) {
            DULME_DEBUG("%s: Command word %d not written\n", (int)i);
            return status;
        }
    }
    u32 control = 0;
    s32 started = DULME_READ_REG_STATUS(hw, kHicr, &control);
    if (started == DULME_OK)
        started = DULME_WRITE_REG_STATUS(hw, kHicr, control | kHicrCommand);
    if (started != DULME_OK) {
        DULME_DEBUG("%s: Command not started\n");
        return started;
    }
    u32 polls = 0;
    u32 hicr = 0;
    for (; polls < timeout_ms; polls++) {
        hicr = DULME_READ_REG(hw, kHicr);
        if (!(hicr & kHicrCommand))
            break;
        ZelDelayMilliseconds(1);
    }
    if (ByteOf(buffer, 0) == kApplyUpdate)
        return DULME_OK;
    if (timeout_ms == 0)
        hicr = DULME_READ_REG(hw, kHicr);
    if ((timeout_ms != 0 && polls == timeout_ms) || !(hicr & kHicrStatusValid)) {
        DULME_DEBUG("%s: Command has failed with no status valid.\n\n");
        return DULME_ERR_HOST_COMMAND;
    }
    return DULME_OK;
}

s32 dulme_host_interface_command(dulme_hw *hw, u32 *buffer, u32 length, u32 timeout_ms, bool return_data)
{
    DULME_TRACE();
    if (!LengthOk(length, __func__))
        return DULME_ERR_HOST_COMMAND;
    s32 status = dulme_acquire_swfw_semaphore(hw, kManageabilityMask);
    if (status != DULME_OK)
        return status;
    status = dulme_hic_unlocked(hw, buffer, length, timeout_ms);
    if (status == DULME_OK && return_data)
        status = ReadReply(hw, buffer, length, __func__);
    dulme_release_swfw_semaphore(hw, kManageabilityMask);
    return status;
}

s32 dulme_get_hi_status(dulme_hw *hw, u8 *status)
{
    DULME_TRACE();
    const u8 value = (u8)(DULME_READ_REG(hw, kFlex) >> 16);
    if (status)
        *status = value;
    if (value == 1)
        return DULME_OK;
    DULME_DEBUG("%s: Host interface error=%x.\n", (unsigned)value);
    return DULME_ERR_HOST_COMMAND;
}

namespace {

// The driver-information command: header, function number, sub, build,
// minor and major version, then `length` string bytes; the checksum covers
// the header and the body. Sent `size` bytes at a time, up to 4 times until a
// send succeeds; the reply's status must be 1.
s32 SendDriverInfo(dulme_hw *hw, u8 major, u8 minor, u8 build, u8 sub, const char *text, u16 length, u32 size)
{
    s32 status = DULME_ERR_HOST_COMMAND;
    for (int attempt = 0; attempt < 4; attempt++) {
        u8 command[48] = {kDriverInfo, (u8)(5 + length), 0, 0, (u8)hw->bus.func, sub, build, minor, major};
        if (length)
            memcpy(command + 9, text, length);
        command[3] = dulme_calculate_checksum(command, 9u + length);
        u32 words[12];
        memcpy(words, command, sizeof(words));
        status = dulme_host_interface_command(hw, words, size, 500, true);
        if (status == DULME_OK)
            return ByteOf(words, 2) == 1 ? DULME_OK : DULME_ERR_HOST_COMMAND;
    }
    return status;
}

} // namespace

s32 dulme_set_fw_drv_ver_generic(dulme_hw *hw, u8 major, u8 minor, u8 build, u8 sub, u16, const char *)
{
    DULME_TRACE();
    return SendDriverInfo(hw, major, minor, build, sub, nullptr, 0, 12);
}

s32 dulme_set_fw_drv_ver_wq72(dulme_hw *hw, u8 major, u8 minor, u8 build, u8 sub, u16 length, const char *text)
{
    DULME_TRACE();
    // The string goes with the command: at most 39 bytes fit.
    if (!text || length == 0 || length >= 40)
        return DULME_ERR_BAD_ARGUMENT;
    return SendDriverInfo(hw, major, minor, build, sub, text, length, 48);
}
