/* The shared code's only way to the hardware and the host: register, PCI
 * configuration and port access through the access layer's public calls for
 * the adapter the record belongs to, delays, and debug printing. */
#ifndef TAVO_OSDEP_H
#define TAVO_OSDEP_H

#include "tavo_hw.h"
#include "zel_debug.h"

/* Entry trace and diagnostics; diagnostic formats begin with "%s: ", filled
 * with the routine's name. */
#define TAVO_DEBUGFUNC() ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering %s\n", __func__)
#define TAVO_DEBUGOUT(format, ...) \
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, format, __func__ __VA_OPT__(, ) __VA_ARGS__)
/* The same from a helper, naming the routine it works for. */
#define TAVO_DEBUGOUT_AS(routine, format, ...) \
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, format, routine __VA_OPT__(, ) __VA_ARGS__)

/* The register the oldest MAC type has in the place of a later part's register. */
ZEL_API u32 tavo_translate_register_zq62(u32 offset);

/* MAC registers; arrays are addressed by their base and an index of dwords. */
ZEL_API u32 tavo_read_reg(struct tavo_hw *hw, u32 offset);
/* As tavo_read_reg for a value the caller must not take on trust (a done bit
 * polled, the data of an EEPROM read): 1 when the read was made, else 0
 * (*value is then 0). */
ZEL_API u8 tavo_read_reg_checked(struct tavo_hw *hw, u32 offset, u32 *value);
ZEL_API void tavo_write_reg(struct tavo_hw *hw, u32 offset, u32 value);
/* As tavo_write_reg for a write whose loss the caller must not take for done
 * (the start of an EEPROM read): 1 when the write was made, else 0. */
ZEL_API u8 tavo_write_reg_checked(struct tavo_hw *hw, u32 offset, u32 value);
/* A give-back write (a semaphore's or ownership's bits cleared): made again,
 * a bounded number of times, while it does not reach the device; 1 when it
 * was made, else 0. */
ZEL_API u8 tavo_write_reg_given_back(struct tavo_hw *hw, u32 offset, u32 value);
/* The read of a give-back's read-modify-write: made again, as many times as
 * the give-back write, while it does not come through, so that a failed read
 * is never written back as 0 over the other bits; 1 when it was made. */
ZEL_API u8 tavo_read_reg_given_back(struct tavo_hw *hw, u32 offset, u32 *value);
/* A read-modify-write: the bits of clear cleared and those of set set over the
 * value read; a register that cannot be read is not written (its other bits
 * are not written back as 0). 1 when the value was read, else 0. */
ZEL_API u8 tavo_modify_reg(struct tavo_hw *hw, u32 offset, u32 clear, u32 set);
ZEL_API u32 tavo_read_reg_array(struct tavo_hw *hw, u32 base, u32 index);
ZEL_API void tavo_write_reg_array(struct tavo_hw *hw, u32 base, u32 index, u32 value);
ZEL_API void tavo_write_flush(struct tavo_hw *hw);

/* Bytes of the host-interface memory (the flex window), through the mapped
 * register window. */
ZEL_API u8 tavo_read_flex_byte(struct tavo_hw *hw, u32 index);
ZEL_API void tavo_write_flex_byte(struct tavo_hw *hw, u32 index, u8 value);

/* The flash register window of the chipset LANs. */
ZEL_API u8 _ZelTAVOReadYkh8Reg8(struct tavo_hw *hw, u8 *base, u32 offset);
ZEL_API u16 _ZelTAVOReadYkh8Reg16(struct tavo_hw *hw, u8 *base, u32 offset);
ZEL_API u32 _ZelTAVOReadYkh8Reg(struct tavo_hw *hw, u8 *base, u32 offset);
/* As _ZelTAVOReadYkh8Reg for a value the caller must not take on trust (the
 * data of a flash cycle): 1 when the read was made, 0 when it failed or no
 * window is mapped (*value is then 0). */
ZEL_API u8 _ZelTAVOReadYkh8RegChecked(struct tavo_hw *hw, u8 *base, u32 offset, u32 *value);
ZEL_API u8 _ZelTAVOReadYkh8Reg16Checked(struct tavo_hw *hw, u8 *base, u32 offset, u16 *value);
ZEL_API void _ZelTAVOWriteYkh8Reg8(struct tavo_hw *hw, u8 *base, u32 offset, u8 value);
/* The 16- and 32-bit writes answer 1 when the write was made, 0 when it
 * failed or no window is mapped. */
ZEL_API u8 _ZelTAVOWriteYkh8Reg16(struct tavo_hw *hw, u8 *base, u32 offset, u16 value);
ZEL_API u8 _ZelTAVOWriteYkh8Reg(struct tavo_hw *hw, u8 *base, u32 offset, u32 value);

/* Port I/O at a 16-bit port. */
ZEL_API u32 tavo_io_read(struct tavo_hw *hw, u32 port);
ZEL_API void tavo_io_write(struct tavo_hw *hw, u32 port, u32 value);

/* PCI configuration space of the adapter, 16 bits at a time (offsets below 0x100). */
ZEL_API void tavo_read_pci_cfg(struct tavo_hw *hw, u32 offset, u16 *value);
ZEL_API void tavo_write_pci_cfg(struct tavo_hw *hw, u32 offset, u16 *value);
ZEL_API void tavo_pci_set_mwi(struct tavo_hw *hw);
ZEL_API void tavo_pci_clear_mwi(struct tavo_hw *hw);
ZEL_API s32 tavo_read_pcie_cap_reg(struct tavo_hw *hw, u32 offset, u16 *value);

ZEL_API void tavo_usec_delay(u32 microseconds);
ZEL_API void tavo_msec_delay(u32 milliseconds);

/* The software flag's word (extended configuration control) as a take polls
 * it: a read that fails shows the flag held. */
ZEL_API u32 tavo_read_swflag_word(struct tavo_hw *hw);
/* The module's own hold of the chipset-LAN software flag (EXTCNF_CTRL bit 5). */
ZEL_API s32 tavo_acquire_swflag_ykh8lan_zkt(struct tavo_hw *hw);
ZEL_API void tavo_release_swflag_ykh8lan_zkt(struct tavo_hw *hw);

#endif
