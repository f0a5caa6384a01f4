/* The PF/VF mailbox of the SR-IOV gigabit controllers and the shared-code
 * family of their virtual functions: the mailbox registers and bits of both
 * ends, the VF message format, the mailbox dispatchers, both ends' operations,
 * and the VF family's parameter set-ups, MAC operations and request senders. */
#ifndef TAVO_VF_H
#define TAVO_VF_H

#include "tavo_api.h"

/* ---- Mailbox registers ---- */
/* VF side (the VF's own window). */
#define TAVO_VF_MAILBOX_BUFFER 0x00800u /* dwords 0..15 */
#define TAVO_VF_MAILBOX 0x00C40u
#define TAVO_VF_MAILBOX_REQ 0x01u
#define TAVO_VF_MAILBOX_ACK 0x02u
#define TAVO_VF_MAILBOX_VF_OWNS 0x04u
#define TAVO_VF_MAILBOX_PF_OWNS 0x08u
#define TAVO_VF_MAILBOX_PF_POSTED 0x10u
#define TAVO_VF_MAILBOX_PF_ACKED 0x20u
#define TAVO_VF_MAILBOX_PF_RESETTING 0x40u
#define TAVO_VF_MAILBOX_PF_RESET_DONE 0x80u
#define TAVO_VF_MAILBOX_READ_TO_CLEAR 0xB0u /* bits 4, 5 and 7 */
/* PF side (the PF's window); vf is the VF number 0..7. */
#define TAVO_PF_MAILBOX_BUFFER(vf) (0x00800u + 64u * (u32)(vf))
#define TAVO_PF_MAILBOX(vf) (0x00C00u + 4u * (u32)(vf))
#define TAVO_PF_MAILBOX_POSTED 0x01u
#define TAVO_PF_MAILBOX_ACK 0x02u
#define TAVO_PF_MAILBOX_VF_OWNS 0x04u
#define TAVO_PF_MAILBOX_PF_OWNS 0x08u
#define TAVO_PF_MAILBOX_CAUSE 0x00C80u  /* bit vf request, bit 16 + vf acknowledge; write 1 to clear */
#define TAVO_PF_VF_RESET_EVENTS 0x00C88u /* bit vf; write 1 to clear */
#define TAVO_PF_VF_RX_ENABLE 0x00C8Cu
#define TAVO_PF_VF_TX_ENABLE 0x00C90u
#define TAVO_MAILBOX_SIZE 16u /* dwords */
#define TAVO_MAILBOX_MAX_VFS 8u
#define TAVO_MAILBOX_LOCK_TRIES 11u

/* ---- VF messages (mailbox dword 0) ---- */
#define TAVO_VF_MSG_ID_MASK 0x0000FFFFu
#define TAVO_VF_MSG_INFO_SHIFT 16
#define TAVO_VF_MSG_INFO_MASK 0x00FF0000u
#define TAVO_VF_MSG_CTS 0x20000000u /* the PF is ready for this VF */
#define TAVO_VF_MSG_NACK 0x40000000u
#define TAVO_VF_MSG_ACK 0x80000000u
#define TAVO_VF_MSG_RESET 0x01u
#define TAVO_VF_MSG_SET_MAC_ADDR 0x02u
#define TAVO_VF_MSG_SET_MULTICAST 0x03u
#define TAVO_VF_MSG_SET_VLAN 0x04u
#define TAVO_VF_MSG_SET_LPE 0x05u
#define TAVO_VF_MSG_SET_PROMISC 0x06u
#define TAVO_VF_MSG_SET_VLAN_ADD 0x00010000u
#define TAVO_VF_MSG_PROMISC_UNICAST 0x00010000u
#define TAVO_VF_MSG_PROMISC_MULTICAST 0x00020000u
#define TAVO_VF_MAX_MULTICAST_HASHES 30u

/* Promiscuous request types of tavo_promisc_set_vf. */
enum tavo_promisc_type : u32 {
    tavo_promisc_disabled = 0,
    tavo_promisc_unicast = 1,
    tavo_promisc_multicast = 2,
    tavo_promisc_enabled = 3,
};

/* The VF's reset bit in its device control register. */
#define TAVO_VF_CTRL_RST 0x04000000u
/* The VF's 32-bit wrapping statistics counters. */
#define TAVO_VF_GPRC 0x00F10u
#define TAVO_VF_GPTC 0x00F14u
#define TAVO_VF_GORC 0x00F18u
#define TAVO_VF_GOTC 0x00F34u
#define TAVO_VF_MPRC 0x00F3Cu

/* ---- Dispatchers (mbx_id: the VF number on the PF, 0 on a VF) ---- */
ZEL_API s32 tavo_read_mbx(struct tavo_hw *hw, u32 *message, u16 size, u16 mbx_id);
ZEL_API s32 tavo_write_mbx(struct tavo_hw *hw, u32 *message, u16 size, u16 mbx_id);
ZEL_API s32 tavo_check_for_msg(struct tavo_hw *hw, u16 mbx_id);
ZEL_API s32 tavo_check_for_ack(struct tavo_hw *hw, u16 mbx_id);
ZEL_API s32 tavo_check_for_rst(struct tavo_hw *hw, u16 mbx_id);

/* ---- Both ends ---- */
ZEL_API s32 tavo_init_mbx_params_vf(struct tavo_hw *hw);
ZEL_API s32 tavo_init_mbx_params_pf(struct tavo_hw *hw);
ZEL_API u32 tavo_read_v2p_mailbox(struct tavo_hw *hw);
ZEL_API s32 tavo_read_mbx_vf(struct tavo_hw *hw, u32 *message, u16 size, u16 mbx_id);
ZEL_API s32 tavo_write_mbx_vf(struct tavo_hw *hw, u32 *message, u16 size, u16 mbx_id);
ZEL_API s32 tavo_check_for_msg_vf(struct tavo_hw *hw, u16 mbx_id);
ZEL_API s32 tavo_check_for_ack_vf(struct tavo_hw *hw, u16 mbx_id);
ZEL_API s32 tavo_check_for_rst_vf(struct tavo_hw *hw, u16 mbx_id);
ZEL_API s32 tavo_read_mbx_pf(struct tavo_hw *hw, u32 *message, u16 size, u16 vf);
ZEL_API s32 tavo_write_mbx_pf(struct tavo_hw *hw, u32 *message, u16 size, u16 vf);
ZEL_API s32 tavo_check_for_msg_pf(struct tavo_hw *hw, u16 vf);
ZEL_API s32 tavo_check_for_ack_pf(struct tavo_hw *hw, u16 vf);
ZEL_API s32 tavo_check_for_rst_pf(struct tavo_hw *hw, u16 vf);
/* The ZV15 family's installer with the PF mailbox parameters in its mailbox
 * hook, for the SR-IOV physical functions. */
ZEL_API void tavo_init_function_pointers_sriov_pf(struct tavo_hw *hw);

/* ---- The VF family ---- */
ZEL_API void tavo_init_function_pointers_vf(struct tavo_hw *hw);
ZEL_API s32 tavo_init_mac_params_vf(struct tavo_hw *hw);
ZEL_API s32 tavo_init_nvm_params_vf(struct tavo_hw *hw);
ZEL_API s32 tavo_init_phy_params_vf(struct tavo_hw *hw);
ZEL_API s32 tavo_acquire_vf(struct tavo_hw *hw);
ZEL_API void tavo_release_vf(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_link_vf(struct tavo_hw *hw);
ZEL_API s32 tavo_get_bus_info_pcie_vf(struct tavo_hw *hw);
ZEL_API s32 tavo_reset_hw_vf(struct tavo_hw *hw);
ZEL_API s32 tavo_init_hw_vf(struct tavo_hw *hw);
ZEL_API s32 tavo_check_for_link_vf(struct tavo_hw *hw);
ZEL_API s32 tavo_get_link_up_info_vf(struct tavo_hw *hw, u16 *speed, u16 *duplex);
ZEL_API s32 tavo_rar_set_vf(struct tavo_hw *hw, u8 *address, u32 index);
ZEL_API s32 tavo_read_mac_addr_vf(struct tavo_hw *hw);
ZEL_API u32 tavo_hash_mc_addr_vf(struct tavo_hw *hw, u8 *mc_addr);
ZEL_API void tavo_update_mc_addr_list_vf(struct tavo_hw *hw, u8 *list, u32 count);
ZEL_API s32 tavo_vfta_set_vf(struct tavo_hw *hw, u16 vid, bool set);
ZEL_API s32 tavo_rlpml_set_vf(struct tavo_hw *hw, u16 max_size);
ZEL_API s32 tavo_promisc_set_vf(struct tavo_hw *hw, enum tavo_promisc_type type);
ZEL_API s32 tavo_write_msg_read_ack(struct tavo_hw *hw, u32 *message, u16 size);

#endif
