/* What the shared code needs of the module's access-layer glue: the hardware
 * record of a handle, the tools admin queue, the firmware-reset wait, the
 * base driver's admin-command pass-through, register writes through the
 * firmware, and the protected NVM blocks carried across an image write.
 */
#ifndef ULVO_GLUE_H
#define ULVO_GLUE_H

#include "ulvo_hw.h"

/* The shared-code record of an open adapter (ulvo_adapter.cpp). */
ZEL_API hw_40g *_ZelUlvoHwFromHandle(ADAPTER_HANDLE handle);

/* Takes a reference on the tools admin queue in tools-queue mode, starting
 * or re-arming it (and sending the PF context when asked); drops one, and
 * disarms the queue's registers with the last (ulvo_aq.cpp). */
ZEL_API STATUS_CODE _ZelUlvoAquireToolsAq(ADAPTER_HANDLE handle, u8 set_pf_context);
ZEL_API STATUS_CODE _ZelUlvoReleaseToolsAq(ADAPTER_HANDLE handle);
/* Drops the reference a command was carried under and answers only what
 * concerns that command: 0 when the queue held nothing of ours to give back
 * (tools-queue mode off, the queue stopped, found disarmed or another
 * agent's: the release's 0xC86A2014), else the release's answer, such as a
 * register access the OS layer could not make. */
ZEL_API STATUS_CODE _ZelUlvoGiveBackToolsAq(ADAPTER_HANDLE handle);

/* Waits for a firmware reset to finish and the firmware to be ready
 * (ulvo_firmware_state.cpp); 0xC86A0004 when it does not. */
ZEL_API STATUS_CODE _ZelUlvoWaitForResetCompletion(ADAPTER_HANDLE handle);

/* Passes one admin command (descriptor and data) to the OS network driver
 * in driverless mode and brings back its write-back, or with wait set the
 * event of its opcode (ulvo_base_driver.cpp); length: the data's length in,
 * the answer's out. */
ZEL_API STATUS_CODE _ZelUlvoBaseDriverExecuteAqCommand(ADAPTER_HANDLE handle, void *desc, void *buffer, u16 *size,
                                                       u8 wait);

/* Protected NVM blocks. */
struct ulvo_protected_block {
    u32 word;
    u32 kind;
    u8 is_pointer;
    u32 pointer_offset;
    u32 size;
    u16 merge_mask;
    u16 *data;
};
#define ULVO_PROTECTED_KIND_MODULE 0x40u
#define ULVO_PROTECTED_KIND_SECTION 0x80u
#define ULVO_PROTECTED_KIND_SETTINGS 0x1000u
#define ULVO_PROTECTED_BLOCK_COUNT 5u

ZEL_API s32 ulvo_get_protected_blocks(hw_40g *hw, ulvo_protected_block *blocks, u32 *count, u32 kind_mask,
                                      const u16 *image, u32 image_words);
ZEL_API s32 ulvo_get_protected_blocks_from_table(hw_40g *hw, const ulvo_protected_block *table, u32 table_rows,
                                                 ulvo_protected_block *blocks, u32 *count, u32 kind_mask,
                                                 const u16 *image, u32 image_words);
ZEL_API s32 ulvo_get_protected_block_size(hw_40g *hw, ulvo_protected_block *block, const u16 *image,
                                          u32 image_words);
ZEL_API s32 ulvo_read_protected_block(hw_40g *hw, ulvo_protected_block *block, const u16 *image, u32 image_words);
ZEL_API s32 ulvo_read_protected_blocks(hw_40g *hw, ulvo_protected_block *blocks, u32 count, const u16 *image,
                                       u32 image_words);
ZEL_API s32 ulvo_write_protected_block(hw_40g *hw, ulvo_protected_block *block, u16 *image, u32 image_words);
ZEL_API s32 ulvo_write_protected_blocks(hw_40g *hw, ulvo_protected_block *blocks, u32 count, u16 *image,
                                        u32 image_words);

#endif
