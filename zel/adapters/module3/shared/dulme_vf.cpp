// The MAC operations of a 10-gigabit virtual function: stop, the reset
// handshake with the PF, the link check through the VF's link register and
// the mailbox, and the requests a VF sends its PF (MAC address, unicast
// address, multicast hashes, VLAN filter). Register offsets are the VF's own;
// the VF adapter's register slots carry them into the parent's space.
#include <string.h>

#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kDulmeVfVfControl = 0x0000, kVfLinks = 0x0010, kVfInterruptCause = 0x0100, kVfInterruptMaskClear = 0x010C,
              kVfPsrType = 0x0300;
constexpr u32 kVfRxControl = 0x1028, kVfTxControl = 0x2028, kQueueEnable = 1u << 25, kTxSoftwareFlush = 0x04000000;
constexpr u32 kLinkUp = 1u << 30, kSpeedMask = 3u << 28, kSpeedAlternative = 1u << 27;
constexpr u32 kMessageWords = 16, kResetReplyWords = 4, kResetTimeout = 2000, kResetWaits = 200;
constexpr u32 kResetQueues = 7;

// Register defaults the reset leaves in each of the seven queues.
struct QueueDefault {
    u32 offset, value;
};
constexpr QueueDefault kQueueDefaults[] = {
    {0x1010, 0},      {0x1018, 0},      {0x1028, 0}, {0x1014, 0x402}, {0x2010, 0}, {0x2018, 0},
    {0x2028, 0},      {0x203C, 0},      {0x2038, 0}, {0x100C, 0xA200}, {0x200C, 0x2A00},
};

bool Zv59Vf(const dulme_hw *hw)
{
    return hw->mac.type == 3;
}

// Bits 28-29 of the link register (and bit 27 on the later MACs) as a speed.
u32 LinkSpeed(const dulme_hw *hw, u32 links)
{
    const bool alternative = (links & kSpeedAlternative) != 0;
    switch ((links & kSpeedMask) >> 28) {
    case 1:
        return hw->mac.type == 6 && alternative ? DULME_LINK_SPEED_5GB_FULL : DULME_LINK_SPEED_100_FULL;
    case 2:
        return DULME_LINK_SPEED_1GB_FULL;
    case 3:
        return hw->mac.type > 5 && alternative ? DULME_LINK_SPEED_2_5GB_FULL : DULME_LINK_SPEED_10GB_FULL;
    default:
        return hw->mac.type > 5 ? DULME_LINK_SPEED_10_FULL : 0;
    }
}

void PackAddress(u32 *words, const u8 *mac)
{
    u8 bytes[8] = {};
    if (mac)
        memcpy(bytes, mac, 6);
    memcpy(words, bytes, 8);
}

} // namespace

s32 dulme_init_ops_vf(dulme_hw *hw)
{
    dulme_mac_operations &mac = hw->mac.ops;
    mac.init_hw = dulme_init_hw_vf;
    mac.reset_hw = dulme_reset_hw_vf;
    mac.start_hw = dulme_start_hw_vf;
    mac.get_mac_addr = dulme_get_mac_addr_vf;
    mac.stop_adapter = dulme_stop_adapter_vf;
    mac.setup_mac_link = dulme_setup_mac_link_vf;
    mac.check_link = dulme_check_mac_link_vf;
    mac.set_rar = dulme_set_rar_vf;
    mac.set_uc_addr = dulmevf_set_uc_addr_vf;
    mac.update_mc_addr_list = dulme_update_mc_addr_list_vf;
    mac.set_vfta = dulme_set_vfta_vf;
    mac.clear_hw_cntrs = nullptr;
    mac.get_media_type = nullptr;
    mac.get_bus_info = nullptr;
    mac.get_link_capabilities = nullptr;
    mac.init_rx_addrs = nullptr;
    mac.enable_mc = nullptr;
    mac.disable_mc = nullptr;
    mac.clear_vfta = nullptr;
    hw->mac.max_tx_queues = 1;
    hw->mac.max_rx_queues = 1;
    hw->mac.slow_platform = 1;
    hw->mbx.ops.init_params = dulme_init_mbx_params_vf;
    return DULME_OK;
}

s32 dulmevf_write_msg_read_ack(dulme_hw *hw, u32 *message, u32 *reply, u16 size)
{
    const s32 status = dulme_write_posted_mbx(hw, message, size, 0);
    if (status != DULME_OK)
        return status;
    return dulme_read_posted_mbx(hw, reply, size, 0);
}

s32 dulme_start_hw_vf(dulme_hw *hw)
{
    hw->adapter_stopped = 0;
    return DULME_OK;
}

s32 dulme_init_hw_vf(dulme_hw *hw)
{
    const s32 status = dulme_start_hw(hw);
    memcpy(hw->mac.addr, hw->mac.perm_addr, 6);
    return status;
}

s32 dulme_get_mac_addr_vf(dulme_hw *hw, u8 *mac)
{
    memcpy(mac, hw->mac.perm_addr, 6);
    return DULME_OK;
}

s32 dulme_setup_mac_link_vf(dulme_hw *, u32, bool)
{
    return DULME_OK;
}

s32 dulme_stop_adapter_vf(dulme_hw *hw)
{
    hw->adapter_stopped = 1;
    DULME_WRITE_REG(hw, kVfInterruptMaskClear, 7);
    (void)DULME_READ_REG(hw, kVfInterruptCause);
    for (u32 j = 0; j < hw->mac.max_tx_queues; j++)
        DULME_WRITE_REG(hw, kVfTxControl + 64 * j, kTxSoftwareFlush);
    for (u32 j = 0; j < hw->mac.max_rx_queues; j++) {
        const u32 reg = kVfRxControl + 64 * j;
        DULME_WRITE_REG(hw, reg, DULME_READ_REG(hw, reg) & ~kQueueEnable);
    }
    DULME_WRITE_REG(hw, kVfPsrType, 0);
    DULME_WRITE_FLUSH(hw);
    ZelDelayMilliseconds(2);
    return DULME_OK;
}

s32 dulme_reset_hw_vf(dulme_hw *hw)
{
    DULME_TRACE();
    DULME_DEBUG("%s: Issuing a function level reset to MAC\n");
    if (hw->mac.ops.stop_adapter)
        hw->mac.ops.stop_adapter(hw);
    if (!hw->mac.slow_platform) {
        DULME_WRITE_REG(hw, kDulmeVfVfControl, 0x04000000);
        DULME_WRITE_FLUSH(hw);
    }
    ZelDelayMilliseconds(50);
    u32 waits = 0;
    while (dulme_check_for_rst(hw, 0) == DULME_OK) {
        if (waits == kResetWaits)
            return DULME_ERR_RESET_TIMEOUT;
        ZelDelayMicroseconds(5);
        waits++;
    }
    DULME_WRITE_REG(hw, kVfPsrType, 0);
    for (u32 i = 0; i < kResetQueues; i++) {
        for (const QueueDefault &d : kQueueDefaults)
            DULME_WRITE_REG(hw, d.offset + 64 * i, d.value);
    }
    DULME_WRITE_FLUSH(hw);

    hw->mbx.timeout = kResetTimeout;
    u32 message[kMessageWords] = {DULME_VF_RESET};
    (void)dulme_write_posted_mbx(hw, message, 1, 0);
    ZelDelayMilliseconds(10);
    const s32 status = dulme_read_posted_mbx(hw, message, kResetReplyWords, 0);
    if (status != DULME_OK)
        return status;
    if (message[0] == (DULME_VF_RESET | DULME_VT_MSGTYPE_ACK))
        memcpy(hw->mac.perm_addr, &message[1], 6);
    else if (message[0] != (DULME_VF_RESET | DULME_VT_MSGTYPE_NACK))
        return DULME_ERR_BAD_ADDRESS;
    hw->mac.mc_filter_type = message[3];
    return DULME_OK;
}

s32 dulme_check_mac_link_vf(dulme_hw *hw, u32 *speed, bool *link_up, bool)
{
    if (dulme_check_for_rst(hw, 0) == DULME_OK || hw->mbx.timeout == 0)
        hw->mac.get_link_status = true;
    if (!hw->mac.get_link_status) {
        *link_up = true;
        return DULME_OK;
    }
    u32 links = DULME_READ_REG(hw, kVfLinks);
    if (!(links & kLinkUp)) {
        *link_up = !hw->mac.get_link_status;
        return DULME_OK;
    }
    if (Zv59Vf(hw)) {
        for (int i = 0; i < 5; i++) {
            ZelDelayMicroseconds(100);
            links = DULME_READ_REG(hw, kVfLinks);
            if (!(links & kLinkUp)) {
                *link_up = !hw->mac.get_link_status;
                return DULME_OK;
            }
        }
    }
    *speed = LinkSpeed(hw, links);
    u32 word = 0;
    if (!hw->mbx.ops.read || hw->mbx.ops.read(hw, &word, 1, 0) != DULME_OK) {
        *link_up = !hw->mac.get_link_status;
        return DULME_OK;
    }
    if (word & DULME_VT_MSGTYPE_CTS) {
        if (hw->mbx.timeout) {
            hw->mac.get_link_status = false;
            *link_up = true;
            return DULME_OK;
        }
        *link_up = !hw->mac.get_link_status;
        return -1;
    }
    *link_up = !hw->mac.get_link_status;
    return (word & DULME_VT_MSGTYPE_NACK) ? -1 : DULME_OK;
}

s32 dulme_set_rar_vf(dulme_hw *hw, u32, u8 *mac, u32, u32)
{
    u32 message[3] = {DULME_VF_SET_MAC_ADDR};
    PackAddress(&message[1], mac);
    const s32 status = dulmevf_write_msg_read_ack(hw, message, message, 3);
    if (status != DULME_OK)
        return status;
    if ((message[0] & ~DULME_VT_MSGTYPE_CTS) == (DULME_VF_SET_MAC_ADDR | DULME_VT_MSGTYPE_NACK)) {
        memcpy(hw->mac.addr, hw->mac.perm_addr, 6);
        return DULME_ERR_MAILBOX;
    }
    return DULME_OK;
}

s32 dulmevf_set_uc_addr_vf(dulme_hw *hw, u32 index, u8 *mac)
{
    const u32 request = index << 16 | DULME_VF_SET_MACVLAN;
    u32 message[3] = {request};
    PackAddress(&message[1], mac);
    const s32 status = dulmevf_write_msg_read_ack(hw, message, message, 3);
    if (status != DULME_OK)
        return status;
    return (message[0] & ~DULME_VT_MSGTYPE_CTS) == (request | DULME_VT_MSGTYPE_NACK) ? DULME_ERR_REFUSED : DULME_OK;
}

s32 dulme_set_vfta_vf(dulme_hw *hw, u32 vlan, u32, bool add, bool)
{
    u32 message[2] = {((u32)add & 0xFF) << 16 | DULME_VF_SET_VLAN, vlan};
    const s32 status = dulmevf_write_msg_read_ack(hw, message, message, 2);
    if (status == DULME_OK && (message[0] & DULME_VT_MSGTYPE_ACK))
        return DULME_OK;
    return status | (s32)(message[0] & DULME_VT_MSGTYPE_NACK);
}

s32 dulme_update_mc_addr_list_vf(dulme_hw *hw, u8 *list, u32 count, dulme_mc_addr_itr next, bool)
{
    DULME_TRACE();
    DULME_DEBUG("%s: MC Addr Count = %d\n", count);
    const u32 n = count < DULME_VF_MAX_MC_HASHES ? count : DULME_VF_MAX_MC_HASHES;
    u32 message[kMessageWords] = {n << 16 | DULME_VF_SET_MULTICAST};
    u8 *cursor = list;
    for (u32 i = 0; i < n; i++) {
        u32 pool = 0;
        const u32 vector = dulme_mta_vector(hw, next(hw, &cursor, &pool));
        DULME_DEBUG("%s: Hash value = 0x%03X\n", vector);
        const u16 hash = (u16)vector;
        memcpy(reinterpret_cast<u8 *>(message) + 4 + 2 * i, &hash, 2);
    }
    return dulme_write_posted_mbx(hw, message, kMessageWords, 0);
}
