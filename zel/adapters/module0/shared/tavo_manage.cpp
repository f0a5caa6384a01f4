// The manageability host interface: the firmware mode checks, the command
// block in host-interface memory (write, ring, wait, read the answer back),
// DHCP information for the firmware, the manageability cookie behind transmit
// filtering, the pass-through decision, firmware loading and the byte-wide
// flex window.
#include <string.h>

#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

constexpr u32 kEnableTries = 10;
constexpr u32 kCommandTries = 500;
constexpr u32 kFwResetTries = 1000;
constexpr u32 kFwValidTries = 500;
constexpr u32 kFlexBusyTries = 10;
constexpr u32 kFlexBusyWaitMs = 5;
constexpr u16 kTavoManageNvmInitControl2 = 0x0F;
constexpr u16 kNvmPassThruMask = 0x6000;
constexpr u16 kNvmPassThru = 0x4000;

u32 FirmwareMode(tavo_hw *hw)
{
    return (tavo_read_reg(hw, TAVO_FWSM) & TAVO_FWSM_MODE_MASK) >> TAVO_FWSM_MODE_SHIFT;
}

bool ManageabilityClockRuns(tavo_hw *hw)
{
    return !(tavo_read_reg(hw, TAVO_FWSTS) & TAVO_FWSTS_MNG_CLOCK_GATED);
}

// Waits for the flex interface to be idle; false after its tries.
bool FlexIdle(tavo_hw *hw)
{
    for (u32 i = 0; i < kFlexBusyTries; i++) {
        if (!(tavo_read_reg(hw, TAVO_MANC) & TAVO_MANC_FLEX_BUSY))
            return true;
        tavo_msec_delay(kFlexBusyWaitMs);
    }
    return false;
}

// The checks both flex directions share: a buffer, a range inside the
// window, and the SMBus interface on.
s32 FlexAccessAllowed(tavo_hw *hw, const u8 *buffer, u32 offset, u32 length)
{
    if (!buffer)
        return TAVO_E_INVALID_ARGUMENT;
    if (length == 0 || (u64)offset + length > TAVO_FLEX_WINDOW_BYTES)
        return TAVO_E_PARAM;
    if (!(tavo_read_reg(hw, TAVO_MANC) & TAVO_MANC_SMBUS_EN))
        return TAVO_E_HOST_COMMAND;
    return TAVO_OK;
}

} // namespace

bool tavo_check_mng_mode_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return FirmwareMode(hw) == TAVO_FWSM_MODE_IAMT;
}

s32 tavo_mng_enable_host_if_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->mac.mng_subsystem_valid) {
        TAVO_DEBUGOUT("%s: ARC subsystem not valid.\n");
        return TAVO_E_HOST_COMMAND;
    }
    if (!(tavo_read_reg(hw, TAVO_HICR) & TAVO_HICR_EN)) {
        TAVO_DEBUGOUT("%s: TAVO_HOST_EN bit disabled.\n");
        return TAVO_E_HOST_COMMAND;
    }
    for (u32 i = 0; i < kEnableTries; i++) {
        if (!(tavo_read_reg(hw, TAVO_HICR) & TAVO_HICR_C))
            return TAVO_OK;
        tavo_msec_delay(1);
    }
    TAVO_DEBUGOUT("%s: Previous command timeout failed .\n");
    return TAVO_E_HOST_COMMAND;
}

u8 tavo_calculate_checksum(u8 *buffer, u32 length)
{
    if (!buffer)
        return 0;
    u8 sum = 0;
    for (u32 i = 0; i < length; i++)
        sum = (u8)(sum + buffer[i]);
    return (u8)(0 - sum);
}

s32 tavo_host_interface_command(tavo_hw *hw, u32 *buffer, u32 length)
{
    TAVO_DEBUGFUNC();
    // A part without the manageability subsystem (its firmware in no
    // management mode) or without firmware has no host interface to talk
    // to: nothing is sent, the buffer is left as it is, and that is no
    // failure of the part. Callers that need the firmware check for it
    // before they ask.
    if (!hw->mac.mng_subsystem_valid) {
        TAVO_DEBUGOUT("%s: Hardware doesn't support host interface command.\n");
        return TAVO_OK;
    }
    if (!hw->mac.mng_firmware_present) {
        TAVO_DEBUGOUT("%s: Firmware is not present.\n");
        return TAVO_OK;
    }
    if (!buffer || length == 0 || (length & 3) || length > TAVO_HI_MAX_BLOCK_BYTES) {
        TAVO_DEBUGOUT("%s: Buffer length failure.\n");
        return TAVO_E_HOST_COMMAND;
    }
    u32 hicr = tavo_read_reg(hw, TAVO_HICR);
    if (!(hicr & TAVO_HICR_EN)) {
        TAVO_DEBUGOUT("%s: TAVO_HOST_EN bit disabled.\n");
        return TAVO_E_HOST_COMMAND;
    }
    const u32 dwords = length / 4;
    for (u32 i = 0; i < dwords; i++)
        tavo_write_reg_array(hw, TAVO_HOST_IF, i, buffer[i]);
    // A start the OS layer could not write sends nothing: the status-valid
    // bit of the previous command would pass it, and the command read back
    // would stand in for the answer.
    if (!tavo_write_reg_checked(hw, TAVO_HICR, hicr | TAVO_HICR_C)) {
        TAVO_DEBUGOUT("%s: Command not started.\n");
        return TAVO_E_HOST_COMMAND;
    }
    for (u32 i = 0; i < kCommandTries; i++) {
        hicr = tavo_read_reg(hw, TAVO_HICR);
        if (!(hicr & TAVO_HICR_C)) {
            if (!(hicr & TAVO_HICR_SV))
                break;
            for (u32 j = 0; j < dwords; j++)
                buffer[j] = tavo_read_reg_array(hw, TAVO_HOST_IF, j);
            return TAVO_OK;
        }
        tavo_msec_delay(1);
    }
    TAVO_DEBUGOUT("%s: Command has failed with no status valid.\n");
    return TAVO_E_HOST_COMMAND;
}

s32 tavo_mng_host_if_write_generic(tavo_hw *hw, u8 *buffer, u16 length, u16 offset, u8 *sum)
{
    TAVO_DEBUGFUNC();
    if (!buffer || !sum)
        return TAVO_E_INVALID_ARGUMENT;
    if (length == 0 || (u32)offset + length > TAVO_HI_MAX_DATA_LENGTH)
        return TAVO_E_PARAM;
    u32 dword = offset / 4;
    u32 done = 0;
    // A first dword the write starts inside keeps its bytes before the
    // offset; when the data ends inside it, its later bytes are kept too.
    const u32 skip = offset & 3;
    if (skip) {
        u32 value = 0;
        if (!tavo_read_reg_checked(hw, TAVO_HOST_IF + (dword << 2), &value))
            return TAVO_E_HOST_COMMAND; // its bytes would be written back as 0
        for (u32 byte = skip; byte < 4 && done < length; byte++, done++) {
            value &= ~(0xFFu << (8 * byte));
            value |= (u32)buffer[done] << (8 * byte);
            *sum = (u8)(*sum + buffer[done]);
        }
        tavo_write_reg_array(hw, TAVO_HOST_IF, dword++, value);
    }
    while (done < length) {
        u32 value = 0;
        for (u32 byte = 0; byte < 4 && done < length; byte++, done++) {
            value |= (u32)buffer[done] << (8 * byte);
            *sum = (u8)(*sum + buffer[done]);
        }
        tavo_write_reg_array(hw, TAVO_HOST_IF, dword++, value); // a short tail is padded with zero bytes
    }
    return TAVO_OK;
}

s32 tavo_mng_write_cmd_header_generic(tavo_hw *hw, tavo_host_mng_command_header *header)
{
    TAVO_DEBUGFUNC();
    if (!header)
        return TAVO_E_INVALID_ARGUMENT;
    // The checksum byte holds the payload's sum on entry, so the header and
    // the payload together add up to zero.
    header->checksum = tavo_calculate_checksum((u8 *)header, sizeof(*header));
    u32 dwords[2];
    memcpy(dwords, header, sizeof(dwords));
    for (u32 i = 0; i < 2; i++) {
        tavo_write_reg_array(hw, TAVO_HOST_IF, i, dwords[i]);
        tavo_write_flush(hw);
    }
    return TAVO_OK;
}

s32 tavo_mng_write_dhcp_info_generic(tavo_hw *hw, u8 *buffer, u16 length)
{
    TAVO_DEBUGFUNC();
    tavo_host_mng_command_header header = {};
    header.command_id = TAVO_MNG_DHCP_TX_PAYLOAD_CMD;
    header.command_length = length;
    s32 status = tavo_mng_enable_host_if_generic(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_mng_host_if_write_generic(hw, buffer, length, sizeof(header), &header.checksum);
    if (status != TAVO_OK)
        return status;
    status = tavo_mng_write_cmd_header_generic(hw, &header);
    if (status != TAVO_OK)
        return status;
    // The command bit goes over the interface control as read: one that
    // cannot be read is not written as the bit over 0 (the interface off).
    if (!tavo_modify_reg(hw, TAVO_HICR, 0, TAVO_HICR_C))
        return TAVO_E_HOST_COMMAND;
    return TAVO_OK;
}

bool tavo_enable_tx_pkt_filtering_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->mac.tx_pkt_filtering = true;
    if (!tavo_check_mng_mode(hw) || tavo_mng_enable_host_if_generic(hw) != TAVO_OK) {
        hw->mac.tx_pkt_filtering = false;
        return false;
    }
    u32 dwords[4];
    const u32 first = TAVO_MNG_DHCP_COOKIE_OFFSET / 4;
    for (u32 i = 0; i < 4; i++)
        dwords[i] = tavo_read_reg_array(hw, TAVO_HOST_IF, first + i);
    memcpy(&hw->manageability_cookie, dwords, sizeof(dwords));
    const u8 saved = hw->manageability_cookie.checksum;
    hw->manageability_cookie.checksum = 0;
    const u8 computed = tavo_calculate_checksum((u8 *)&hw->manageability_cookie, sizeof(hw->manageability_cookie));
    hw->manageability_cookie.checksum = saved;
    if (computed != saved || hw->manageability_cookie.signature != TAVO_MNG_DHCP_COOKIE_SIGNATURE) {
        hw->mac.tx_pkt_filtering = true; // an unreadable cookie: assume the firmware filters
        return true;
    }
    hw->mac.tx_pkt_filtering = (hw->manageability_cookie.status & TAVO_MNG_DHCP_COOKIE_STATUS_PARSING) != 0;
    return hw->mac.tx_pkt_filtering;
}

bool tavo_enable_mng_pass_thru(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!hw->mac.mng_firmware_present)
        return false;
    const u32 manc = tavo_read_reg(hw, TAVO_MANC);
    if (!(manc & TAVO_MANC_RCV_TCO_EN))
        return false;
    if (hw->mac.fw_status_present)
        return ManageabilityClockRuns(hw) && FirmwareMode(hw) == TAVO_FWSM_MODE_PASS_THRU;
    if (hw->mac.type == tavo_zv14 || hw->mac.type == tavo_zv14_b) {
        u16 word = 0;
        if (tavo_read_nvm(hw, kTavoManageNvmInitControl2, 1, &word) != TAVO_OK)
            return false;
        return ManageabilityClockRuns(hw) && (word & kNvmPassThruMask) == kNvmPassThru;
    }
    return (manc & TAVO_MANC_SMBUS_EN) && !(manc & TAVO_MANC_ASF_EN);
}

s32 tavo_load_firmware(tavo_hw *hw, u32 *image, u32 length)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type < tavo_jq40) {
        TAVO_DEBUGOUT("%s: Hardware doesn't support loading FW by the driver\n");
        return TAVO_E_CONFIG;
    }
    u32 hicr = tavo_read_reg(hw, TAVO_HICR);
    if (!(hicr & TAVO_HICR_EN)) {
        TAVO_DEBUGOUT("%s: TAVO_HOST_EN bit disabled.\n");
        return TAVO_E_CONFIG;
    }
    if (!(hicr & TAVO_HICR_MEMORY_BASE_EN)) {
        TAVO_DEBUGOUT("%s: TAVO_HICR_MEMORY_BASE_EN bit disabled.\n");
        return TAVO_E_CONFIG;
    }
    if (!image || length == 0 || (length & 3) || length > TAVO_HI_MAX_FW_IMAGE_BYTES) {
        TAVO_DEBUGOUT("%s: Buffer length failure.\n");
        return TAVO_E_INVALID_ARGUMENT;
    }
    tavo_read_reg(hw, TAVO_FW_LOAD_STATUS);
    hicr |= TAVO_HICR_FW_RESET_ENABLE;
    tavo_write_reg(hw, TAVO_HICR, hicr);
    hicr |= TAVO_HICR_FW_RESET;
    tavo_write_reg(hw, TAVO_HICR, hicr);
    tavo_write_flush(hw);

    bool in_reset = false;
    for (u32 i = 0; i < kFwResetTries && !in_reset; i++) {
        in_reset = (tavo_read_reg(hw, TAVO_FW_LOAD_STATUS) & TAVO_FW_LOAD_IN_RESET) != 0;
        if (!in_reset)
            tavo_msec_delay(1);
    }
    if (!in_reset) {
        TAVO_DEBUGOUT("%s: FW reset failed.\n");
        return TAVO_E_HOST_COMMAND;
    }
    bool ready = false;
    for (u32 i = 0; i < kFwValidTries && !ready; i++) {
        const u32 fwsm = tavo_read_reg(hw, TAVO_FWSM);
        ready = (fwsm & TAVO_FWSM_FW_VALID) &&
                ((fwsm & TAVO_FWSM_MODE_MASK) >> TAVO_FWSM_MODE_SHIFT) == TAVO_FWSM_MODE_FW_LOAD;
        if (!ready)
            tavo_msec_delay(1);
    }
    if (!ready) {
        TAVO_DEBUGOUT("%s: FW reset failed.\n");
        return TAVO_E_HOST_COMMAND;
    }
    const u32 dwords = length / 4;
    for (u32 i = 0; i < dwords; i++) {
        if ((i & 0xFF) == 0)
            tavo_write_reg(hw, TAVO_HIBBA, ((i >> 8) + 0x40) << 10);
        tavo_write_reg_array(hw, TAVO_HOST_IF, i & 0xFF, image[i]);
    }
    if (!tavo_modify_reg(hw, TAVO_HICR, 0, TAVO_HICR_C)) {
        TAVO_DEBUGOUT("%s: Host interface control cannot be read.\n");
        return TAVO_E_HOST_COMMAND;
    }
    for (u32 i = 0; i < kCommandTries; i++) {
        if (!(tavo_read_reg(hw, TAVO_HICR) & TAVO_HICR_C))
            return TAVO_OK;
        tavo_msec_delay(1);
    }
    TAVO_DEBUGOUT("%s: New FW did not start within timeout period.\n");
    return TAVO_E_HOST_COMMAND;
}

s32 tavo_flex_write(tavo_hw *hw, u32 offset, u8 *buffer, u32 length)
{
    TAVO_DEBUGFUNC();
    if (!hw->mac.mng_firmware_present)
        return TAVO_E_MAC_INIT;
    const s32 status = FlexAccessAllowed(hw, buffer, offset, length);
    if (status != TAVO_OK)
        return status;
    for (u32 i = 0; i < length; i++) {
        if (!FlexIdle(hw))
            return TAVO_E_HOST_COMMAND;
        tavo_write_flex_byte(hw, offset + i, buffer[i]);
    }
    return TAVO_OK;
}

s32 tavo_flex_read(tavo_hw *hw, u32 offset, u8 *buffer, u32 length)
{
    TAVO_DEBUGFUNC();
    if (!hw->mac.mng_firmware_present)
        return TAVO_E_HOST_COMMAND;
    if (!hw->mac.mng_subsystem_valid) {
        TAVO_DEBUGOUT("%s: Flex Manageability registers and ARC subsystem not enabled.\n");
        return TAVO_E_HOST_COMMAND;
    }
    const s32 status = FlexAccessAllowed(hw, buffer, offset, length);
    if (status != TAVO_OK)
        return status;
    for (u32 i = 0; i < length; i++) {
        // Each byte is read twice; the second read is the one that counts.
        if (!FlexIdle(hw))
            return TAVO_E_HOST_COMMAND;
        tavo_read_flex_byte(hw, offset + i);
        if (!FlexIdle(hw))
            return TAVO_E_HOST_COMMAND;
        buffer[i] = tavo_read_flex_byte(hw, offset + i);
    }
    return TAVO_OK;
}
