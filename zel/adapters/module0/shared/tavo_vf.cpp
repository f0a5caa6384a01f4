// The shared-code family of the gigabit virtual functions: no NVM and no PHY
// of their own; the station address, multicast hashes, VLANs, the largest
// packet and promiscuous modes are requests to the physical function through
// the mailbox, while link and speed come from the VF's own status register.
#include <string.h>

#include "tavo_osdep.h"
#include "tavo_regs.h"
#include "tavo_vf.h"

namespace {

// Fills the operation tables for a virtual function and turns its configuration requests into
// mailbox exchanges with the physical function. tavo_init_function_pointers_vf installs the set-up
// hooks, which in turn install the MAC, NVM and PHY operations. A reset has to come first: it sets
// the mailbox timeout and obtains the permanent address, which tavo_read_mac_addr_vf copies to the
// working address that tavo_init_hw_vf sends. Requests put their type and flags in dword 0 and any
// data from dword 1 on, then read a reply. The link check uses get_link_status to remember whether
// the link still has to be confirmed.
constexpr u32 kResetPolls = 200;
constexpr u32 kResetPollUs = 5;
constexpr u32 kPostedTimeout = 2000;
constexpr u32 kResetReplyWaitMs = 10;

s32 WritePosted(tavo_hw *hw, u32 *message, u16 size)
{
    return hw->mbx.ops.write_posted ? hw->mbx.ops.write_posted(hw, message, size, 0) : TAVO_E_MAILBOX;
}

s32 ReadPosted(tavo_hw *hw, u32 *message, u16 size)
{
    return hw->mbx.ops.read_posted ? hw->mbx.ops.read_posted(hw, message, size, 0) : TAVO_E_MAILBOX;
}

// A missing hook counts as no reset, so callers carry on instead of waiting.
bool ResetIndicated(tavo_hw *hw)
{
    return hw->mbx.ops.check_for_rst && hw->mbx.ops.check_for_rst(hw, 0) == TAVO_OK;
}

} // namespace

void tavo_init_function_pointers_vf(tavo_hw *hw)
{
    hw->mac.ops.init_params = tavo_init_mac_params_vf;
    hw->nvm.ops.init_params = tavo_init_nvm_params_vf;
    hw->phy.ops.init_params = tavo_init_phy_params_vf;
    hw->mbx.ops.init_params = tavo_init_mbx_params_vf;
}

s32 tavo_init_mac_params_vf(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_mac_info &mac = hw->mac;
    hw->phy.media_type = tavo_media_type_unknown;
    mac.mcast_table_size = TAVO_MCAST_TABLE_MAX;
    mac.rx_addr_count = 1;
    mac.adaptive_ipg = false;
    mac.mng_subsystem_valid = false;
    mac.mng_firmware_present = false;
    mac.ops.setup_link = tavo_setup_link_vf;
    mac.ops.get_bus_info = tavo_get_bus_info_pcie_vf;
    mac.ops.reset_hw = tavo_reset_hw_vf;
    mac.ops.init_hw = tavo_init_hw_vf;
    mac.ops.check_for_link = tavo_check_for_link_vf;
    mac.ops.get_link_up_info = tavo_get_link_up_info_vf;
    mac.ops.update_mc_addr_list = tavo_update_mc_addr_list_vf;
    mac.ops.rar_set = tavo_rar_set_vf;
    mac.ops.read_mac_addr = tavo_read_mac_addr_vf;
    return TAVO_OK;
}

s32 tavo_init_nvm_params_vf(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->nvm.type = tavo_nvm_none;
    hw->nvm.ops.acquire = tavo_acquire_vf;
    hw->nvm.ops.release = tavo_release_vf;
    return TAVO_OK;
}

s32 tavo_init_phy_params_vf(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    hw->phy.type = tavo_phy_vf;
    hw->phy.ops.acquire = tavo_acquire_vf;
    hw->phy.ops.release = tavo_release_vf;
    return TAVO_OK;
}

s32 tavo_acquire_vf(tavo_hw *)
{
    return TAVO_E_PHY; // a VF owns neither PHY nor NVM
}

void tavo_release_vf(tavo_hw *)
{
}

s32 tavo_setup_link_vf(tavo_hw *)
{
    return TAVO_OK;
}

// Both values are fixed; no register is read and the bus width is left as it was.
s32 tavo_get_bus_info_pcie_vf(tavo_hw *hw)
{
    hw->bus.type = tavo_bus_type_reserved;
    hw->bus.speed = tavo_bus_speed_2500;
    return TAVO_OK;
}

// Sets the reset bit, waits for the reset indication to clear, then exchanges the reset message,
// whose reply carries the station address. Only permanent_addr is updated; mac.addr keeps its
// value until tavo_read_mac_addr_vf runs.
s32 tavo_reset_hw_vf(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    TAVO_DEBUGOUT("%s: Issuing a function level reset to MAC\n");
    tavo_write_reg(hw, TAVO_CTRL, tavo_read_reg(hw, TAVO_CTRL) | TAVO_VF_CTRL_RST);

    // The PF must have finished its own reset before it can answer.
    u32 polls = kResetPolls;
    // At most 200 polls of 5 us, about 1 ms in all. Using up the last poll counts as a failure,
    // and no message is sent.
    while (polls && ResetIndicated(hw)) {
        polls--;
        tavo_usec_delay(kResetPollUs);
    }
    if (!polls)
        return TAVO_E_MAC_INIT;

    hw->mbx.timeout = kPostedTimeout; // posted operations work from here on
    u32 message[3] = {TAVO_VF_MSG_RESET, 0, 0};
    WritePosted(hw, message, 1); // the answer tells whether it arrived
    tavo_msec_delay(kResetReplyWaitMs);
    const s32 status = ReadPosted(hw, message, 3);
    if (status != TAVO_OK)
        return status;
    // Only the exact word 0x80000001 passes, the reset type with ACK; a refusal such as 0x40000001
    // ends here.
    if (message[0] != (TAVO_VF_MSG_RESET | TAVO_VF_MSG_ACK))
        return TAVO_E_MAC_INIT;
    memcpy(hw->mac.permanent_addr, reinterpret_cast<u8 *>(message) + 4, sizeof(hw->mac.permanent_addr));
    return TAVO_OK;
}

s32 tavo_init_hw_vf(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_rar_set_vf(hw, hw->mac.addr, 0);
    return TAVO_OK;
}

// The index is ignored and the result is always TAVO_OK, so a refusal shows only in mac.addr being
// back at the permanent address. A mailbox failure leaves mac.addr unchanged.
s32 tavo_rar_set_vf(tavo_hw *hw, u8 *address, u32)
{
    TAVO_DEBUGFUNC();
    u32 message[3] = {TAVO_VF_MSG_SET_MAC_ADDR, 0, 0};
    // The six bytes fill dword 1 and the first half of dword 2, hence a message of three dwords.
    memcpy(reinterpret_cast<u8 *>(message) + 4, address, 6);
    // The reply overwrites message. CTS is masked out of it before the comparison, so the refusals
    // 0x40000002 and 0x60000002 are both recognised.
    s32 status = WritePosted(hw, message, 3);
    if (status == TAVO_OK)
        status = ReadPosted(hw, message, 3);
    // A refused address leaves the VF with its permanent one.
    if (status == TAVO_OK && (message[0] & ~TAVO_VF_MSG_CTS) == (TAVO_VF_MSG_SET_MAC_ADDR | TAVO_VF_MSG_NACK))
        tavo_read_mac_addr_vf(hw);
    return TAVO_OK;
}

s32 tavo_read_mac_addr_vf(tavo_hw *hw)
{
    memcpy(hw->mac.addr, hw->mac.permanent_addr, sizeof(hw->mac.addr));
    return TAVO_OK;
}

// TAVO_OK does not by itself mean that the link is up: while get_link_status stays true, the link
// is unconfirmed and a later call has to try again.
s32 tavo_check_for_link_vf(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_mac_info &mac = hw->mac;
    if (ResetIndicated(hw) || hw->mbx.timeout == 0)
        mac.get_link_status = true;
    if (!mac.get_link_status)
        return TAVO_OK;
    if (!(tavo_read_reg(hw, TAVO_STATUS) & TAVO_STATUS_LU))
        return TAVO_OK; // no point asking the PF
    u32 message = 0;
    if (!hw->mbx.ops.read || hw->mbx.ops.read(hw, &message, 1, 0) != TAVO_OK)
        return TAVO_OK; // the mailbox is busy; ask again later
    // Without CTS the PF is not ready for this VF: a NACK is an error, anything else leaves the
    // flag set for another try.
    if (!(message & TAVO_VF_MSG_CTS))
        return (message & TAVO_VF_MSG_NACK) ? TAVO_E_MAC_INIT : TAVO_OK;
    if (hw->mbx.timeout == 0)
        return TAVO_E_MAC_INIT; // the VF must be reset first
    // Once cleared, later calls return early without reading the status register, until a reset is
    // indicated or the mailbox timeout is zero.
    mac.get_link_status = false;
    return TAVO_OK;
}

// The link-up bit is not consulted, and 10 is reported when neither speed bit is set, so call this
// only once the link is known to be up.
s32 tavo_get_link_up_info_vf(tavo_hw *hw, u16 *speed, u16 *duplex)
{
    TAVO_DEBUGFUNC();
    const u32 status = tavo_read_reg(hw, TAVO_STATUS);
    if (status & TAVO_STATUS_SPEED_1000) {
        *speed = 1000;
        TAVO_DEBUGOUT("%s: 1000 Mbs, ");
    } else if (status & TAVO_STATUS_SPEED_100) {
        *speed = 100;
        TAVO_DEBUGOUT("%s: 100 Mbs, ");
    } else {
        *speed = 10;
        TAVO_DEBUGOUT("%s: 10 Mbs, ");
    }
    if (status & TAVO_STATUS_FD) {
        *duplex = 2;
        TAVO_DEBUGOUT("%s: Full Duplex\n");
    } else {
        *duplex = 1;
        TAVO_DEBUGOUT("%s: Half Duplex\n");
    }
    return TAVO_OK;
}

u32 tavo_hash_mc_addr_vf(tavo_hw *hw, u8 *mc_addr)
{
    // The generic hash without the filter-type adjustment.
    const u32 filter_type = hw->mac.mcast_filter_type;
    // The generic hash works on the shared record, so the filter type is zeroed there for the call
    // and must be put back before returning.
    hw->mac.mcast_filter_type = 0;
    const u32 hash = tavo_hash_mc_addr_generic(hw, mc_addr);
    hw->mac.mcast_filter_type = filter_type;
    return hash;
}

void tavo_update_mc_addr_list_vf(tavo_hw *hw, u8 *list, u32 count)
{
    TAVO_DEBUGFUNC();
    TAVO_DEBUGOUT("%s: MC Addr Count = %d\n", (int)count);
    // The cap makes the message fit the mailbox: 30 hashes of 2 bytes take 15 dwords, and dword 0
    // makes 16. With 40 addresses, the last 10 are not sent and dword 0 is 0x001E0003.
    const u32 sent = count > TAVO_VF_MAX_MULTICAST_HASHES ? TAVO_VF_MAX_MULTICAST_HASHES : count;
    u32 message[TAVO_MAILBOX_SIZE] = {};
    message[0] = TAVO_VF_MSG_SET_MULTICAST | (sent << TAVO_VF_MSG_INFO_SHIFT);
    u8 *hashes = reinterpret_cast<u8 *>(message) + 4;
    for (u32 i = 0; i < sent && list; i++) {
        const u32 hash = tavo_hash_mc_addr_vf(hw, list + 6 * i);
        TAVO_DEBUGOUT("%s: Hash value = 0x%03X\n", hash);
        const u16 value = (u16)(hash & 0xFFF);
        // Hashes are packed two to a dword; the one for i = 1 lands in bytes 6 and 7 of the
        // message.
        memcpy(hashes + 2 * i, &value, sizeof(value));
    }
    tavo_write_msg_read_ack(hw, message, TAVO_MAILBOX_SIZE);
}

s32 tavo_vfta_set_vf(tavo_hw *hw, u16 vid, bool set)
{
    // Adding VLAN 100 sends 0x00010004 and 100; removing it sends 0x00000004 and 100.
    u32 message[2] = {TAVO_VF_MSG_SET_VLAN | (set ? TAVO_VF_MSG_SET_VLAN_ADD : 0u), vid};
    return tavo_write_msg_read_ack(hw, message, 2);
}

s32 tavo_rlpml_set_vf(tavo_hw *hw, u16 max_size)
{
    u32 message[2] = {TAVO_VF_MSG_SET_LPE, max_size};
    return tavo_write_msg_read_ack(hw, message, 2);
}

s32 tavo_promisc_set_vf(tavo_hw *hw, tavo_promisc_type type)
{
    // The cast also catches values outside the enumeration. The two modes are separate bits, so
    // tavo_promisc_enabled sends 0x00030006 and tavo_promisc_disabled the bare type 0x00000006.
    if ((u32)type > tavo_promisc_enabled)
        return TAVO_E_MAC_INIT;
    u32 message = TAVO_VF_MSG_SET_PROMISC;
    if ((u32)type & tavo_promisc_unicast)
        message |= TAVO_VF_MSG_PROMISC_UNICAST;
    if ((u32)type & tavo_promisc_multicast)
        message |= TAVO_VF_MSG_PROMISC_MULTICAST;
    s32 status = WritePosted(hw, &message, 1);
    if (status == TAVO_OK)
        status = ReadPosted(hw, &message, 1);
    if (status != TAVO_OK)
        return status;
    // The reply has replaced the request in message, so this tests the PF's answer.
    return (message & TAVO_VF_MSG_ACK) ? TAVO_OK : TAVO_E_MAC_INIT;
}

// The result covers the two mailbox transfers alone: the reply goes to a local buffer and is not
// examined. After a failed write no reply is read.
s32 tavo_write_msg_read_ack(tavo_hw *hw, u32 *message, u16 size)
{
    s32 status = WritePosted(hw, message, size);
    if (status == TAVO_OK) {
        u32 reply[TAVO_MAILBOX_SIZE] = {};
        status = ReadPosted(hw, reply, TAVO_MAILBOX_SIZE);
    }
    return status;
}
