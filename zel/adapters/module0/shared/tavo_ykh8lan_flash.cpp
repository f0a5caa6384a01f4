// The chipset LANs' hardware-sequencing flash controller: preparing and
// running a cycle, the byte, word and dword reads and writes framed in up to
// eleven attempts, the write retries and the erase of one NVM bank. Before
// generation 25 the registers are a separate 16/32-bit window; from 25 on
// they sit in the MAC register space and take 32-bit accesses only, so the
// status and control halves travel together.
#include "tavo_osdep.h"
#include "tavo_ykh8lan_nvm.h"

namespace {

bool DwordView(const tavo_hw *hw)
{
    return hw->mac.type >= tavo_wkh_twq;
}

// A status of all ones is no controller answering (memory decoding off, the
// device gone), not a busy one: no cycle could ever end, so nothing is
// waited for.
constexpr u16 kNoController = 0xFFFF;

// Each access that could not be made clears `made`: a cycle built on a lost
// control, address or data write, or on a status never read, ends there
// with an NVM error (no flash content or completion is taken from it).
u16 ReadStatus(tavo_hw *hw, bool &made)
{
    if (DwordView(hw)) {
        u32 value = 0;
        made &= _ZelTAVOReadYkh8RegChecked(hw, hw->flash_address, TAVO_YKH_FLASH_STATUS, &value) != 0;
        return (u16)value;
    }
    u16 value = 0;
    made &= _ZelTAVOReadYkh8Reg16Checked(hw, hw->flash_address, TAVO_YKH_FLASH_STATUS, &value) != 0;
    return value;
}

void WriteStatus(tavo_hw *hw, u16 status, bool &made)
{
    if (DwordView(hw))
        made &= _ZelTAVOWriteYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_STATUS, status) != 0;
    else
        made &= _ZelTAVOWriteYkh8Reg16(hw, hw->flash_address, TAVO_YKH_FLASH_STATUS, status) != 0;
}

u16 ReadControl(tavo_hw *hw, bool &made)
{
    if (DwordView(hw)) {
        u32 value = 0;
        made &= _ZelTAVOReadYkh8RegChecked(hw, hw->flash_address, TAVO_YKH_FLASH_STATUS, &value) != 0;
        return (u16)(value >> 16);
    }
    u16 value = 0;
    made &= _ZelTAVOReadYkh8Reg16Checked(hw, hw->flash_address, TAVO_YKH_FLASH_CONTROL, &value) != 0;
    return value;
}

void WriteControl(tavo_hw *hw, u16 control, bool &made)
{
    if (DwordView(hw))
        made &= _ZelTAVOWriteYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_STATUS, (u32)control << 16) != 0;
    else
        made &= _ZelTAVOWriteYkh8Reg16(hw, hw->flash_address, TAVO_YKH_FLASH_CONTROL, control) != 0;
}

// Reads the status until `ready` holds or `timeout_us` microseconds of
// waiting have passed, and answers the last status read. The time-out is
// counted in the waits themselves, not in polls: the first millisecond
// polls every microsecond (a cycle ends within it), later polls come a
// millisecond apart. A controller that never finishes then costs about ten
// thousand reads over its ten seconds, not ten million.
template <class Ready>
u16 PollStatus(tavo_hw *hw, u32 timeout_us, Ready ready, bool &made)
{
    constexpr u32 kFinePollsUs = 1000;
    constexpr u32 kCoarseStepUs = 1000;
    u16 status = ReadStatus(hw, made);
    for (u32 waited = 0; made && !ready(status) && waited < timeout_us;) {
        u32 step = waited < kFinePollsUs ? 1 : kCoarseStepUs;
        if (step > timeout_us - waited)
            step = timeout_us - waited;
        tavo_usec_delay(step);
        waited += step;
        status = ReadStatus(hw, made);
    }
    return status;
}

// Programs the cycle kind and byte count, other control bits kept.
void ProgramControl(tavo_hw *hw, u32 cycle, u32 count, bool &made)
{
    u16 control = ReadControl(hw, made);
    if (!made)
        return;
    control = (u16)(control & ~(TAVO_YKH_CONTROL_CYCLE_MASK | TAVO_YKH_CONTROL_COUNT_MASK));
    control = (u16)(control | (cycle << TAVO_YKH_CONTROL_CYCLE_SHIFT) |
                    (((count - 1) << TAVO_YKH_CONTROL_COUNT_SHIFT) & TAVO_YKH_CONTROL_COUNT_MASK));
    WriteControl(hw, control, made);
}

// Prepares the controller for a cycle; `made` as above.
s32 CycleInit(tavo_hw *hw, bool &made)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering %s\n", "tavo_flash_cycle_init_ykh8lan");
    u16 status = ReadStatus(hw, made);
    if (!made) {
        TAVO_DEBUGOUT_AS("tavo_flash_cycle_init_ykh8lan", "%s: Cannot read the flash status\n");
        return TAVO_E_NVM;
    }
    if (status == kNoController) {
        TAVO_DEBUGOUT_AS("tavo_flash_cycle_init_ykh8lan", "%s: Flash controller does not answer\n");
        return TAVO_E_NVM;
    }
    if (!(status & TAVO_YKH_STATUS_DESCRIPTOR_VALID)) {
        TAVO_DEBUGOUT_AS("tavo_flash_cycle_init_ykh8lan", "%s: Flash descriptor invalid.  SW Sequencing must be used.\n");
        return TAVO_E_NVM;
    }
    // Clear a previous cycle's error and access-error flags (write one to clear).
    WriteStatus(hw, (u16)(status | TAVO_YKH_STATUS_ERROR | TAVO_YKH_STATUS_ACCESS_ERROR), made);
    if (made && (status & TAVO_YKH_STATUS_IN_PROGRESS)) {
        bool gone = false;
        status = PollStatus(
            hw, TAVO_YKH_FLASH_BUSY_POLLS,
            [&gone](u16 now) {
                gone = now == kNoController; // gone while waiting: the cycle will never end
                return gone || !(now & TAVO_YKH_STATUS_IN_PROGRESS);
            },
            made);
        if (made && (gone || (status & TAVO_YKH_STATUS_IN_PROGRESS))) {
            TAVO_DEBUGOUT_AS("tavo_flash_cycle_init_ykh8lan", "%s: Flash controller busy, cannot get access\n");
            return TAVO_E_NVM;
        }
    }
    if (made)
        WriteStatus(hw, (u16)(status | TAVO_YKH_STATUS_DONE), made);
    return made ? TAVO_OK : TAVO_E_NVM;
}

// Starts the programmed cycle and waits for it; `made` as above.
s32 Cycle(tavo_hw *hw, u32 timeout, bool &made)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering %s\n", "tavo_flash_cycle_ykh8lan");
    const u16 control = ReadControl(hw, made);
    if (made)
        WriteControl(hw, (u16)(control | TAVO_YKH_CONTROL_GO), made);
    if (!made)
        return TAVO_E_NVM;
    const u16 status = PollStatus(
        hw, timeout, [](u16 now) { return (now & TAVO_YKH_STATUS_DONE) != 0; }, made);
    return made && (status & TAVO_YKH_STATUS_DONE) && !(status & TAVO_YKH_STATUS_ERROR) ? TAVO_OK : TAVO_E_NVM;
}

// One framed data access: up to eleven attempts, each a fresh cycle. A read
// answers FLASH_DATA0 through *data; a failed read of it fails the access,
// and so does any other register access of the frame that could not be
// made (no further attempt: the controller was not what the frame took it
// for, and a write behind a lost address would land elsewhere).
s32 Access(tavo_hw *hw, u32 offset, u32 count, u32 cycle, u32 write_value, u32 *data, const char *routine)
{
    const u32 address = (offset & TAVO_YKH_FLASH_LINEAR_MASK) + hw->nvm.flash_base;
    s32 result = TAVO_E_NVM;
    u32 attempt = 0;
    bool made = true;
    do {
        tavo_usec_delay(1);
        result = CycleInit(hw, made);
        if (result != TAVO_OK)
            break;
        ProgramControl(hw, cycle, count, made);
        if (made)
            made = _ZelTAVOWriteYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_ADDRESS, address) != 0;
        if (made && cycle == TAVO_YKH_CYCLE_WRITE)
            made = _ZelTAVOWriteYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_DATA0, write_value) != 0;
        result = made ? Cycle(hw, TAVO_YKH_FLASH_CYCLE_TIMEOUT, made) : TAVO_E_NVM;
        if (result == TAVO_OK) {
            // A data register that cannot be read ends the access: its 0 is
            // no flash content.
            u32 value = 0;
            if (data && !_ZelTAVOReadYkh8RegChecked(hw, hw->flash_address, TAVO_YKH_FLASH_DATA0, &value)) {
                TAVO_DEBUGOUT_AS(routine, "%s: Cannot read the flash data register.\n");
                result = TAVO_E_NVM;
            } else if (data) {
                *data = value;
            }
            break;
        }
        if (!made) {
            TAVO_DEBUGOUT_AS(routine, "%s: A flash register access failed.\n");
            break;
        }
        const u16 status = ReadStatus(hw, made);
        if (made && (status & (TAVO_YKH_STATUS_ERROR | TAVO_YKH_STATUS_DONE)))
            continue; // the controller answered: try once more
        TAVO_DEBUGOUT_AS(routine, "%s: Timeout error - flash cycle did not complete.\n");
        break;
    } while (attempt++ < TAVO_YKH_FLASH_CYCLE_REPEAT);
    return result;
}

// The byte offset of a word offset. Doubled in 32 bits, a word offset from
// 0x80000000 on would wrap into the linear range and reach a word it never
// named; such an offset is refused instead.
bool ByteOffsetOf(u32 word_offset, u32 &bytes)
{
    const u64 doubled = (u64)word_offset * 2;
    if (doubled > TAVO_YKH_FLASH_LINEAR_MASK)
        return false;
    bytes = (u32)doubled;
    return true;
}

} // namespace

s32 tavo_flash_cycle_init_ykh8lan(tavo_hw *hw)
{
    bool made = true;
    return CycleInit(hw, made);
}

s32 tavo_flash_cycle_ykh8lan(tavo_hw *hw, u32 timeout)
{
    bool made = true;
    return Cycle(hw, timeout, made);
}

s32 tavo_read_flash_data_ykh8lan(tavo_hw *hw, u32 offset, u8 size, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (size < 1 || size > 2 || offset > TAVO_YKH_FLASH_LINEAR_MASK || !data)
        return TAVO_E_NVM;
    u32 value = 0;
    const s32 result = Access(hw, offset, size, TAVO_YKH_CYCLE_READ, 0, &value, __func__);
    if (result == TAVO_OK)
        *data = size == 1 ? (u16)(value & 0xFF) : (u16)(value & 0xFFFF);
    return result;
}

s32 tavo_read_flash_byte_ykh8lan(tavo_hw *hw, u32 offset, u8 *data)
{
    TAVO_DEBUGFUNC();
    if (DwordView(hw) || !data)
        return TAVO_E_NVM;
    u16 word = 0;
    const s32 result = tavo_read_flash_data_ykh8lan(hw, offset, 1, &word);
    if (result == TAVO_OK)
        *data = (u8)word;
    return result;
}

s32 tavo_read_flash_word_ykh8lan(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    u32 bytes = 0;
    if (!data || !ByteOffsetOf(offset, bytes))
        return TAVO_E_NVM;
    return tavo_read_flash_data_ykh8lan(hw, bytes, 2, data);
}

s32 tavo_read_flash_data32_ykh8lan(tavo_hw *hw, u32 offset, u32 *data)
{
    TAVO_DEBUGFUNC();
    if (offset > TAVO_YKH_FLASH_LINEAR_MASK || !DwordView(hw) || !data)
        return TAVO_E_NVM;
    return Access(hw, offset, 4, TAVO_YKH_CYCLE_READ, 0, data, __func__);
}

s32 tavo_read_flash_dword_ykh8lan(tavo_hw *hw, u32 offset, u32 *data)
{
    TAVO_DEBUGFUNC();
    u32 bytes = 0;
    if (!data || !ByteOffsetOf(offset, bytes))
        return TAVO_E_NVM;
    return tavo_read_flash_data32_ykh8lan(hw, bytes, data);
}

s32 tavo_write_flash_data_ykh8lan(tavo_hw *hw, u32 offset, u8 size, u16 data)
{
    TAVO_DEBUGFUNC();
    const bool size_ok = DwordView(hw) ? size == 4 : (size == 1 || size == 2);
    if (!size_ok || offset > TAVO_YKH_FLASH_LINEAR_MASK)
        return TAVO_E_NVM;
    const u32 value = size == 1 ? (u32)(data & 0xFF) : (u32)data;
    return Access(hw, offset, size, TAVO_YKH_CYCLE_WRITE, value, nullptr, __func__);
}

s32 tavo_write_flash_byte_ykh8lan(tavo_hw *hw, u32 offset, u8 data)
{
    TAVO_DEBUGFUNC();
    return tavo_write_flash_data_ykh8lan(hw, offset, 1, data);
}

s32 tavo_write_flash_word_ykh8lan(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    u32 bytes = 0;
    if (!ByteOffsetOf(offset, bytes))
        return TAVO_E_NVM;
    return tavo_write_flash_data_ykh8lan(hw, bytes, 2, data);
}

s32 tavo_write_flash_data32_ykh8lan(tavo_hw *hw, u32 offset, u32 data)
{
    TAVO_DEBUGFUNC();
    if (DwordView(hw) && offset > TAVO_YKH_FLASH_LINEAR_MASK)
        return TAVO_E_NVM;
    return Access(hw, offset, 4, TAVO_YKH_CYCLE_WRITE, data, nullptr, __func__);
}

s32 tavo_retry_write_flash_byte_ykh8lan(tavo_hw *hw, u32 offset, u8 byte)
{
    TAVO_DEBUGFUNC();
    if (tavo_write_flash_byte_ykh8lan(hw, offset, byte) == TAVO_OK)
        return TAVO_OK;
    for (u32 retry = 0; retry < TAVO_YKH_FLASH_WRITE_RETRIES; retry++) {
        TAVO_DEBUGOUT("%s: Retrying Byte %2.2X at offset %u\n", byte, offset);
        tavo_usec_delay(100);
        if (tavo_write_flash_byte_ykh8lan(hw, offset, byte) == TAVO_OK)
            return TAVO_OK;
    }
    return TAVO_E_NVM;
}

s32 tavo_retry_write_flash_dword_ykh8lan(tavo_hw *hw, u32 offset, u32 dword)
{
    TAVO_DEBUGFUNC();
    u32 bytes = 0;
    if (!ByteOffsetOf(offset, bytes))
        return TAVO_E_NVM;
    offset = bytes;
    if (tavo_write_flash_data32_ykh8lan(hw, offset, dword) == TAVO_OK)
        return TAVO_OK;
    for (u32 retry = 0; retry < TAVO_YKH_FLASH_WRITE_RETRIES; retry++) {
        TAVO_DEBUGOUT("%s: Retrying Byte %8.8X at offset %u\n", dword, offset);
        tavo_usec_delay(100);
        if (tavo_write_flash_data32_ykh8lan(hw, offset, dword) == TAVO_OK)
            return TAVO_OK;
    }
    return TAVO_E_NVM;
}

s32 tavo_erase_flash_bank_ykh8lan(tavo_hw *hw, u32 bank)
{
    TAVO_DEBUGFUNC();
    const u32 bank_bytes = hw->nvm.flash_bank_words * 2;
    static const u32 kSectorSizes[4] = {256, 4096, 8192, 65536};
    bool made = true;
    const u16 status = ReadStatus(hw, made);
    if (!made)
        return TAVO_E_NVM;
    const u32 sector_size = kSectorSizes[(status & TAVO_YKH_STATUS_ERASE_MASK) >> TAVO_YKH_STATUS_ERASE_SHIFT];
    const u32 sectors = bank_bytes / sector_size;
    if (bank_bytes == 0)
        return TAVO_OK;
    const u32 start = hw->nvm.flash_base + (bank ? bank_bytes : 0);
    // An erase block reaching past the bank, or a bank not aligned to the
    // erase blocks, would erase part of the other bank: nothing is erased.
    if (sectors == 0 || bank_bytes % sector_size != 0 || start % sector_size != 0) {
        TAVO_DEBUGOUT("%s: Flash erase block does not fit the NVM bank\n");
        return TAVO_E_NVM;
    }
    u32 failures = 0;
    for (u32 sector = 0; sector < sectors; sector++) {
        for (;;) {
            s32 result = CycleInit(hw, made);
            if (result != TAVO_OK)
                return result;
            const u16 control = ReadControl(hw, made);
            if (made)
                WriteControl(hw, (u16)((control & ~TAVO_YKH_CONTROL_CYCLE_MASK) |
                                       (TAVO_YKH_CYCLE_ERASE << TAVO_YKH_CONTROL_CYCLE_SHIFT)),
                             made);
            if (made)
                made = _ZelTAVOWriteYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_ADDRESS,
                                            start + sector * sector_size) != 0;
            result = made ? Cycle(hw, TAVO_YKH_FLASH_CYCLE_TIMEOUT, made) : TAVO_E_NVM;
            if (result == TAVO_OK)
                break;
            const u16 after = made ? ReadStatus(hw, made) : 0;
            if (!made || !(after & (TAVO_YKH_STATUS_ERROR | TAVO_YKH_STATUS_DONE)))
                return TAVO_E_NVM;
            if (++failures >= TAVO_YKH_FLASH_CYCLE_REPEAT)
                return TAVO_E_NVM;
        }
    }
    return TAVO_OK;
}
