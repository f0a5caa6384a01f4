/* How the shared 10-gigabit code reaches the hardware: MAC registers,
 * PCI Express configuration words and delays through the access layer on the
 * adapter kept in the hardware record, and its debug lines. */
#ifndef ZEL_MODULE3_DULME_OSDEP_H
#define ZEL_MODULE3_DULME_OSDEP_H

#include "dulme_hw.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_pci.h"
#include "zel_pciexp.h"

#define DULME_DEBUG_TRACE 0x10000u
#define DULME_DEBUG_SHARED 0x40u

#define DULME_STATUS 0x00008u

inline u32 DULME_READ_REG(dulme_hw *hw, u32 offset)
{
    return _ZelReadMacReg(hw->back, offset);
}
inline void DULME_WRITE_REG(dulme_hw *hw, u32 offset, u32 value)
{
    ZelWriteMacRegister32(hw->back, offset, value);
}
// The same accesses answering whether the OS layer made them: DULME_OK, or
// the access layer's failing status as an s32 (apart from the DULME_ERR_
// codes). A failed read leaves the value as it was.
inline s32 DULME_READ_REG_STATUS(dulme_hw *hw, u32 offset, u32 *value)
{
    u32 read = 0;
    const STATUS_CODE status = ZelReadMacRegister32(hw->back, offset, &read);
    if (status != ZEL_SUCCESS)
        return (s32)status;
    *value = read;
    return DULME_OK;
}
// Two registers read one after the other; the first failure is the answer.
inline s32 DULME_READ_REG_PAIR(dulme_hw *hw, u32 first, u32 *first_value, u32 second, u32 *second_value)
{
    const s32 read = DULME_READ_REG_STATUS(hw, first, first_value);
    return read != DULME_OK ? read : DULME_READ_REG_STATUS(hw, second, second_value);
}
inline s32 DULME_WRITE_REG_STATUS(dulme_hw *hw, u32 offset, u32 value)
{
    const STATUS_CODE status = ZelWriteMacRegister32(hw->back, offset, value);
    return status == ZEL_SUCCESS ? DULME_OK : (s32)status;
}
// Clears and sets bits of a register as read: one that could not be read is
// not written (its other bits would be lost), and the read's failure is the
// answer.
inline s32 DULME_MODIFY_REG(dulme_hw *hw, u32 offset, u32 clear, u32 set)
{
    u32 value = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, offset, &value);
    if (read == DULME_OK)
        DULME_WRITE_REG(hw, offset, (value & ~clear) | set);
    return read;
}
// Sets bits of a register as read and answers the first failure: a register
// that could not be read is not written.
inline s32 DULME_SET_REG_BITS(dulme_hw *hw, u32 offset, u32 set)
{
    u32 value = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, offset, &value);
    return read != DULME_OK ? read : DULME_WRITE_REG_STATUS(hw, offset, value | set);
}
inline void DULME_WRITE_FLUSH(dulme_hw *hw)
{
    (void)DULME_READ_REG(hw, DULME_STATUS);
}
inline u16 DULME_READ_PCIE_WORD(dulme_hw *hw, u32 offset)
{
    return _ZelReadPciExWord(hw->back, offset);
}
// The configuration word with the read's answer (DULME_OK or the access
// layer's status); the value is left as it was when the read failed.
inline s32 DULME_READ_PCIE_WORD_STATUS(dulme_hw *hw, u32 offset, u16 *value)
{
    const STATUS_CODE status = _ZelReadPciExWordStatus(hw->back, offset, value);
    return status == ZEL_SUCCESS ? DULME_OK : (s32)status;
}
inline void DULME_WRITE_PCIE_WORD(dulme_hw *hw, u32 offset, u16 value)
{
    (void)_ZelWritePciExWord(hw->back, offset, value);
}
// Sets bits of a configuration word as read; a word that could not be read
// is not written (its other bits would be lost).
inline void DULME_SET_PCIE_WORD_BITS(dulme_hw *hw, u32 offset, u16 set)
{
    u16 value = 0;
    if (DULME_READ_PCIE_WORD_STATUS(hw, offset, &value) == DULME_OK)
        DULME_WRITE_PCIE_WORD(hw, offset, (u16)(value | set));
}
#define DULME_TRACE() ZelMaskedDebugPrint(DULME_DEBUG_TRACE, "Entering %s\n", __func__)
#define DULME_DEBUG(format, ...) ZelMaskedDebugPrint(DULME_DEBUG_SHARED, format, __func__ __VA_OPT__(, ) __VA_ARGS__)

#endif
