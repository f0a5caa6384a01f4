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

u16 ReadStatus(tavo_hw *hw)
{
    if (DwordView(hw))
        return (u16)_ZelTAVOReadYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_STATUS);
    return _ZelTAVOReadYkh8Reg16(hw, hw->flash_address, TAVO_YKH_FLASH_STATUS);
}

void WriteStatus(tavo_hw *hw, u16 status)
{
    if (DwordView(hw))
        _ZelTAVOWriteYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_STATUS, status);
    else
        _ZelTAVOWriteYkh8Reg16(hw, hw->flash_address, TAVO_YKH_FLASH_STATUS, status);
}

u16 ReadControl(tavo_hw *hw)
{
    if (DwordView(hw))
        return (u16)(_ZelTAVOReadYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_STATUS) >> 16);
    return _ZelTAVOReadYkh8Reg16(hw, hw->flash_address, TAVO_YKH_FLASH_CONTROL);
}

void WriteControl(tavo_hw *hw, u16 control)
{
    if (DwordView(hw))
        _ZelTAVOWriteYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_STATUS, (u32)control << 16);
    else
        _ZelTAVOWriteYkh8Reg16(hw, hw->flash_address, TAVO_YKH_FLASH_CONTROL, control);
}

// Reads the status until `ready` holds or `timeout_us` microseconds of
// waiting have passed, and answers the last status read. The time-out is
// counted in the waits themselves, not in polls: the first millisecond
// polls every microsecond (a cycle ends within it), later polls come a
// millisecond apart. A controller that never finishes then costs about ten
// thousand reads over its ten seconds, not ten million.
template <class Ready>
u16 PollStatus(tavo_hw *hw, u32 timeout_us, Ready ready)
{
    constexpr u32 kFinePollsUs = 1000;
    constexpr u32 kCoarseStepUs = 1000;
    u16 status = ReadStatus(hw);
    for (u32 waited = 0; !ready(status) && waited < timeout_us;) {
        u32 step = waited < kFinePollsUs ? 1 : kCoarseStepUs;
        if (step > timeout_us - waited)
            step = timeout_us - waited;
        tavo_usec_delay(step);
        waited += step;
        status = ReadStatus(hw);
    }
    return status;
}

// Programs the cycle kind and byte count, other control bits kept.
void ProgramControl(tavo_hw *hw, u32 cycle, u32 count)
{
    u16 control = ReadControl(hw);
    control = (u16)(control & ~(TAVO_YKH_CONTROL_CYCLE_MASK | TAVO_YKH_CONTROL_COUNT_MASK));
    control = (u16)(control | (cycle << TAVO_YKH_CONTROL_CYCLE_SHIFT) |
                    (((count - 1) << TAVO_YKH_CONTROL_COUNT_SHIFT) & TAVO_YKH_CONTROL_COUNT_MASK));
    WriteControl(hw, control);
}

// One framed data access: up to eleven attempts, each a fresh cycle. A read
// answers FLASH_DATA0 through *data; a failed read of it fails the access.
s32 Access(tavo_hw *hw, u32 offset, u32 count, u32 cycle, u32 write_value, u32 *data, const char *routine)
{
    const u32 address = (offset & TAVO_YKH_FLASH_LINEAR_MASK) + hw->nvm.flash_base;
    s32 result = TAVO_E_NVM;
    u32 attempt = 0;
    do {
        tavo_usec_delay(1);
        result = tavo_flash_cycle_init_ykh8lan(hw);
        if (result != TAVO_OK)
            break;
        ProgramControl(hw, cycle, count);
        _ZelTAVOWriteYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_ADDRESS, address);
        if (cycle == TAVO_YKH_CYCLE_WRITE)
            _ZelTAVOWriteYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_DATA0, write_value);
        result = tavo_flash_cycle_ykh8lan(hw, TAVO_YKH_FLASH_CYCLE_TIMEOUT);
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
        const u16 status = ReadStatus(hw);
        if (status & (TAVO_YKH_STATUS_ERROR | TAVO_YKH_STATUS_DONE))
            continue; // the controller answered: try once more
        TAVO_DEBUGOUT_AS(routine, "%s: Timeout error - flash cycle did not complete.\n");
        break;
    } while (attempt++ < TAVO_YKH_FLASH_CYCLE_REPEAT);
    return result;
}

} // namespace

s32 tavo_flash_cycle_init_ykh8lan(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 status = ReadStatus(hw);
    if (status == kNoController) {
        TAVO_DEBUGOUT("%s: Flash controller does not answer\n");
        return TAVO_E_NVM;
    }
    if (!(status & TAVO_YKH_STATUS_DESCRIPTOR_VALID)) {
        TAVO_DEBUGOUT("%s: Flash descriptor invalid.  SW Sequencing must be used.\n");
        return TAVO_E_NVM;
    }
    // Clear a previous cycle's error and access-error flags (write one to clear).
    WriteStatus(hw, (u16)(status | TAVO_YKH_STATUS_ERROR | TAVO_YKH_STATUS_ACCESS_ERROR));
    if (status & TAVO_YKH_STATUS_IN_PROGRESS) {
        bool gone = false;
        status = PollStatus(hw, TAVO_YKH_FLASH_BUSY_POLLS, [&gone](u16 now) {
            gone = now == kNoController; // gone while waiting: the cycle will never end
            return gone || !(now & TAVO_YKH_STATUS_IN_PROGRESS);
        });
        if (gone || (status & TAVO_YKH_STATUS_IN_PROGRESS)) {
            TAVO_DEBUGOUT("%s: Flash controller busy, cannot get access\n");
            return TAVO_E_NVM;
        }
    }
    WriteStatus(hw, (u16)(status | TAVO_YKH_STATUS_DONE));
    return TAVO_OK;
}

s32 tavo_flash_cycle_ykh8lan(tavo_hw *hw, u32 timeout)
{
    TAVO_DEBUGFUNC();
    WriteControl(hw, (u16)(ReadControl(hw) | TAVO_YKH_CONTROL_GO));
    const u16 status = PollStatus(hw, timeout, [](u16 now) { return (now & TAVO_YKH_STATUS_DONE) != 0; });
    return (status & TAVO_YKH_STATUS_DONE) && !(status & TAVO_YKH_STATUS_ERROR) ? TAVO_OK : TAVO_E_NVM;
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
    if (!data)
        return TAVO_E_NVM;
    return tavo_read_flash_data_ykh8lan(hw, offset << 1, 2, data);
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
    if (!data)
        return TAVO_E_NVM;
    return tavo_read_flash_data32_ykh8lan(hw, offset << 1, data);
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
    return tavo_write_flash_data_ykh8lan(hw, offset << 1, 2, data);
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
    offset <<= 1;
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
    const u16 status = ReadStatus(hw);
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
            s32 result = tavo_flash_cycle_init_ykh8lan(hw);
            if (result != TAVO_OK)
                return result;
            WriteControl(hw, (u16)((ReadControl(hw) & ~TAVO_YKH_CONTROL_CYCLE_MASK) |
                                   (TAVO_YKH_CYCLE_ERASE << TAVO_YKH_CONTROL_CYCLE_SHIFT)));
            _ZelTAVOWriteYkh8Reg(hw, hw->flash_address, TAVO_YKH_FLASH_ADDRESS, start + sector * sector_size);
            result = tavo_flash_cycle_ykh8lan(hw, TAVO_YKH_FLASH_CYCLE_TIMEOUT);
            if (result == TAVO_OK)
                break;
            const u16 after = ReadStatus(hw);
            if (!(after & (TAVO_YKH_STATUS_ERROR | TAVO_YKH_STATUS_DONE)))
                return result;
            if (++failures >= TAVO_YKH_FLASH_CYCLE_REPEAT)
                return TAVO_E_NVM;
        }
    }
    return TAVO_OK;
}
