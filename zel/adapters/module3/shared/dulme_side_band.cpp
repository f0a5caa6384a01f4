// Side-band access to the internal PHY blocks of the embedded WQ72 variants:
// through the indirect control/data window (0x11044/0x11048) under both PHY
// semaphores, or through the firmware's internal-PHY register command (0x0B).
#include <string.h>

#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kDulmeSideBandControl = 0x11044, kDulmeSideBandData = 0x11048, kBusy = 0x80000000u, kResponse = 0xC0000, kBothPhys = 0x6;
constexpr u8 kInternalPhyCommand = 0x0B, kInternalPhyLength = 10;

// Waits for the window's busy bit to clear: up to 100 reads, 10 us apart.
// A control read the OS layer could not make ends the wait with its status.
s32 dulme_oxbr_wait(dulme_hw *hw, u32 *control)
{
    for (int i = 0; i < 100; i++) {
        const s32 status = DULME_READ_REG_STATUS(hw, kDulmeSideBandControl, control);
        if (status != DULME_OK) {
            DULME_DEBUG("%s: control register read failed\n");
            return status;
        }
        if (!(*control & kBusy))
            return DULME_OK;
        ZelDelayMicroseconds(10);
    }
    DULME_DEBUG("%s: Wait timed out\n\n");
    return DULME_ERR_PHY;
}

s32 WindowAccess(dulme_hw *hw, u32 reg, u32 target, u32 *value, bool write)
{
    s32 status = dulme_acquire_swfw_semaphore(hw, kBothPhys);
    if (status != DULME_OK)
        return status;
    u32 control = 0;
    status = dulme_oxbr_wait(hw, &control);
    // A control or data write that did not land starts no access (or a read
    // in place of the write): its status is the answer.
    if (status == DULME_OK)
        status = DULME_WRITE_REG_STATUS(hw, kDulmeSideBandControl, reg | target << 28);
    if (status == DULME_OK && write)
        status = DULME_WRITE_REG_STATUS(hw, kDulmeSideBandData, *value);
    if (status == DULME_OK)
        status = dulme_oxbr_wait(hw, &control);
    if (status == DULME_OK && (control & kResponse)) {
        if (write)
            DULME_DEBUG("%s: Failed to write, error %x\n\n", (unsigned)((control >> 20) & 0xFF));
        else
            DULME_DEBUG("%s: Failed to read, error %x\n\n", (unsigned)((control >> 20) & 0xFF));
        status = DULME_ERR_PHY;
    } else if (status == DULME_OK && !write) {
        // A data register that cannot be read is the read's answer, not a 0.
        status = DULME_READ_REG_STATUS(hw, kDulmeSideBandData, value);
    }
    dulme_release_swfw_semaphore(hw, kBothPhys);
    return status;
}

// The internal-PHY register command: LAN id, read (0) or write (1), the
// register address and the write data, big-endian; the read's answer is the
// u32 at reply bytes 4 to 7.
s32 FirmwareAccess(dulme_hw *hw, u32 reg, u32 *value, bool write)
{
    const u32 data = write ? *value : 0;
    u8 bytes[16] = {kInternalPhyCommand,
                    kInternalPhyLength,
                    0,
                    0xFF,
                    hw->bus.lan_id,
                    (u8)(write ? 1 : 0),
                    (u8)(reg >> 8),
                    (u8)reg,
                    0,
                    0,
                    (u8)(data >> 24),
                    (u8)(data >> 16),
                    (u8)(data >> 8),
                    (u8)data,
                    0,
                    0};
    u32 words[4];
    memcpy(words, bytes, sizeof(words));
    const s32 status = dulme_host_interface_command(hw, words, sizeof(words), 500, !write);
    if (status != DULME_OK || write)
        return status;
    // A read the firmware did not carry out (its reply status is not 1) has
    // no register value. A failed read leaves the caller's value as it was,
    // as the window does.
    memcpy(bytes, words, sizeof(bytes));
    if (bytes[2] != 1)
        return DULME_ERR_HOST_COMMAND;
    *value = (u32)bytes[4] << 24 | (u32)bytes[5] << 16 | (u32)bytes[6] << 8 | bytes[7];
    return DULME_OK;
}

} // namespace

s32 dulme_read_oxbr_sb_reg_wq72(dulme_hw *hw, u32 reg, u32 target, u32 *value)
{
    DULME_TRACE();
    return WindowAccess(hw, reg, target, value, false);
}

s32 dulme_write_oxbr_sb_reg_wq72(dulme_hw *hw, u32 reg, u32 target, u32 value)
{
    DULME_TRACE();
    return WindowAccess(hw, reg, target, &value, true);
}

s32 dulme_read_oxbr_sb_reg_wq72a(dulme_hw *hw, u32 reg, u32, u32 *value)
{
    DULME_TRACE();
    return FirmwareAccess(hw, reg, value, false);
}

s32 dulme_write_oxbr_sb_reg_wq72a(dulme_hw *hw, u32 reg, u32, u32 value)
{
    DULME_TRACE();
    return FirmwareAccess(hw, reg, &value, true);
}
