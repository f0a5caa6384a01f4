// The chipset LANs' flash (codes 50-60): bytes, words and dwords through the
// shared code's flash-register protocol, the image and region erases that
// erase both NVM banks, and the software-sequencing driver of the chipset's
// flash controller (opcode menu, prefix and atomic cycles, identification,
// erases, byte programming and reads) with its slot installer and the
// descriptor check that chooses it.
#include <string.h>

#include "kzq6x_flash.h"
#include "public_call.h"
#include "shared/tavo_osdep.h"
#include "shared/tavo_ykh8lan_nvm.h"
#include "zel_branding.h"
#include "zel_debug.h"
#include "zel_flash.h"

using namespace zel::module0;

namespace {

[[maybe_unused]] constexpr u32 kRegion = 0x00;
constexpr u32 kHwStatus = 0x04;
constexpr u32 kAddress = 0x08;
constexpr u32 kData0 = 0x10;
constexpr u32 kSsStatus = 0x90;
constexpr u32 kPrefixOpcodes = 0x94;
constexpr u32 kOpcodeTypes = 0x96;
constexpr u32 kOpcodeMenu = 0x98;

constexpr u8 kInProgress = 0x01, kDone = 0x04, kAccessError = 0x08;
constexpr u32 kGo = 0x02;
constexpr u16 kDescriptorValid = 0x4000;
constexpr u16 kOpcodeTypeValue = 0xFA6F;
constexpr u32 kShortPolls = 5000;
constexpr u32 kErasePolls = 15000000;
constexpr u32 kSector = 4096;
constexpr u32 kDescriptorSignature = 0x0FF0A55A;
constexpr u8 kReadIdOpcodes[] = {0x90, 0xAB, 0x15, 0x9F};

u8 *Window(ADAPTER_STRUCTURE *adapter)
{
    return HwOf(adapter)->flash_address;
}

void SetAddress(ADAPTER_STRUCTURE *adapter, u32 address)
{
    _ZelTAVOWriteYkh8Reg(HwOf(adapter), Window(adapter), kAddress, address & 0xFFFFFF);
}

// Control: clear `clear`, set `set`.
void SetControl(ADAPTER_STRUCTURE *adapter, u32 clear, u32 set)
{
    u32 control = 0;
    _ZelYkhFlashControlSSReadCtrl(adapter, &control);
    _ZelYkhFlashControlSSWriteCtrl(adapter, (control & ~clear) | set);
}

void Install(ADAPTER_STRUCTURE *adapter, u32 slot, const char *name, ZEL_SLOT_FUNCTION function)
{
    adapter->Functions.Slot[slot] = function;
    if (KZQ6X_PRIVATE *block = PrivateOf(adapter))
        block->FilledNames[slot] = name;
}

#define KZQ6X_INSTALL(adapter, slot, function)                                                                      \
    Install(adapter, ZEL_SLOT_##slot, #function, ZEL_SLOT_OPERATION(ZEL_SLOT_##slot, function))

} // namespace

// ---- Accesses through the shared code's flash registers ----
// An invalid handle or a missing out pointer answers 1.

namespace {

// The controller in the register space (codes 57-60) runs 32-bit cycles
// only: narrower accesses go through the dword that holds them, and a write
// programs the bytes it names with all-ones around them, which leaves the
// other bytes of the NOR flash as they are.
bool DwordCyclesOnly(ADAPTER_STRUCTURE *adapter)
{
    const u32 code = CodeOf(adapter);
    return code >= 57 && code <= 60;
}

// Where `bytes` (1 or 2) at a byte offset sit in their dword.
u32 LaneShift(u32 offset, u32 bytes)
{
    return 8 * (offset & (4 - bytes));
}

u32 LaneMask(u32 bytes)
{
    return bytes == 1 ? 0xFFu : 0xFFFFu;
}

bool ReadLane(ADAPTER_STRUCTURE *adapter, u32 offset, u32 bytes, u32 *value)
{
    u32 dword = 0;
    if (tavo_read_flash_data32_ykh8lan(HwOf(adapter), offset & ~3u, &dword) != TAVO_OK)
        return false;
    *value = (dword >> LaneShift(offset, bytes)) & LaneMask(bytes);
    return true;
}

bool WriteLane(ADAPTER_STRUCTURE *adapter, u32 offset, u32 bytes, u32 value)
{
    const u32 shift = LaneShift(offset, bytes);
    const u32 dword = ~(LaneMask(bytes) << shift) | (value & LaneMask(bytes)) << shift;
    return tavo_write_flash_data32_ykh8lan(HwOf(adapter), offset & ~3u, dword) == TAVO_OK;
}

bool ReadWord(ADAPTER_STRUCTURE *adapter, u32 offset, u16 *value)
{
    if (!DwordCyclesOnly(adapter))
        return tavo_read_flash_word_ykh8lan(HwOf(adapter), offset >> 1, value) == TAVO_OK;
    u32 lane = 0;
    if (!ReadLane(adapter, offset, 2, &lane))
        return false;
    *value = (u16)lane;
    return true;
}

bool WriteWord(ADAPTER_STRUCTURE *adapter, u32 offset, u16 value)
{
    if (!DwordCyclesOnly(adapter))
        return tavo_write_flash_word_ykh8lan(HwOf(adapter), offset >> 1, value) == TAVO_OK;
    return WriteLane(adapter, offset, 2, value);
}

// Both NVM banks; a bank that does not erase fails the erase.
STATUS_CODE EraseBothBanks(ADAPTER_STRUCTURE *adapter)
{
    for (u32 bank = 0; bank < 2; bank++)
        if (tavo_erase_flash_bank_ykh8lan(HwOf(adapter), bank) != TAVO_OK)
            return KZQ6X_FLASH_WRITE_FAILED;
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelYkh8ReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    if (DwordCyclesOnly(adapter)) {
        u32 lane = 0;
        if (!ReadLane(adapter, offset, 1, &lane))
            return KZQ6X_FLASH_WRITE_FAILED;
        *value = (u8)lane;
        return ZEL_SUCCESS;
    }
    return tavo_read_flash_byte_ykh8lan(HwOf(adapter), offset, value) == TAVO_OK ? ZEL_SUCCESS : KZQ6X_FLASH_WRITE_FAILED;
}

// Slot offsets are byte offsets; the shared code's word routines take word
// offsets, so a word is read at offset / 2 and a dword is two consecutive words.
STATUS_CODE _ZelYkh8ReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    return ReadWord(adapter, offset, value) ? ZEL_SUCCESS : KZQ6X_FLASH_READ_FAILED;
}

// Both halves must read: a dword with an unreadable half is not answered.
STATUS_CODE _ZelYkh8ReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    u16 low = 0, high = 0;
    if (!ReadWord(adapter, offset, &low) || !ReadWord(adapter, offset + 2, &high))
        return KZQ6X_FLASH_WRITE_FAILED;
    *value = (u32)low | (u32)high << 16;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelYkh8WriteFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    const bool written = DwordCyclesOnly(adapter) ? WriteLane(adapter, offset, 1, value)
                                                  : tavo_write_flash_byte_ykh8lan(HwOf(adapter), offset, value) == TAVO_OK;
    return written ? ZEL_SUCCESS : KZQ6X_FLASH_WRITE_FAILED;
}

STATUS_CODE _ZelYkh8WriteFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    return WriteWord(adapter, offset, value) ? ZEL_SUCCESS : KZQ6X_FLASH_WRITE_FAILED;
}

STATUS_CODE _ZelYkh8WriteFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    if (!WriteWord(adapter, offset, (u16)value) || !WriteWord(adapter, offset + 2, (u16)(value >> 16)))
        return KZQ6X_FLASH_WRITE_FAILED;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelYkh8EraseFlashImage(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    _ZelKzq6xMapAndIdFlash(handle);
    return EraseBothBanks(adapter);
}

STATUS_CODE _ZelYkh8EraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    _ZelKzq6xMapAndIdFlash(handle);
    const u64 start = offset & ~(u64)(kSector - 1);
    const u64 length = ((u64)size + kSector - 1) & ~(u64)(kSector - 1);
    if (start + length > adapter->Flash.FlashSize)
        return ZEL_INVALID_PARAMETER;
    // The controller erases the NVM as a whole: both banks, whatever the region.
    return EraseBothBanks(adapter);
}

// ---- The software-sequencing driver ----

STATUS_CODE _ZelYkhFlashControlSSReadStatus(ADAPTER_HANDLE handle, u8 *status)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!status)
        return ZEL_INVALID_PARAMETER;
    *status = _ZelTAVOReadYkh8Reg8(HwOf(adapter), Window(adapter), kSsStatus);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelYkhFlashControlSSWriteStatus(ADAPTER_HANDLE handle, u8 status)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelTAVOWriteYkh8Reg8(HwOf(adapter), Window(adapter), kSsStatus, status);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelYkhFlashControlSSReadCtrl(ADAPTER_HANDLE handle, u32 *control)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!control)
        return ZEL_INVALID_PARAMETER;
    *control = _ZelTAVOReadYkh8Reg(HwOf(adapter), Window(adapter), kSsStatus) >> 8;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelYkhFlashControlSSWriteCtrl(ADAPTER_HANDLE handle, u32 control)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // The status byte is written as 0: its clear-by-one bits stay as they are.
    _ZelTAVOWriteYkh8Reg(HwOf(adapter), Window(adapter), kSsStatus, control << 8);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelYkhFlashControlSSWriteOpcodeTypes(ADAPTER_HANDLE handle, u16 types)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelTAVOWriteYkh8Reg16(HwOf(adapter), Window(adapter), kOpcodeTypes, types);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelYkhFlashControlSSWriteOpcodeMenu(ADAPTER_HANDLE handle, const u8 *menu)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!menu)
        return ZEL_INVALID_PARAMETER;
    for (u32 half = 0; half < 2; half++) {
        const u8 *entries = menu + 4 * half;
        const u32 value = (u32)entries[0] | (u32)entries[1] << 8 | (u32)entries[2] << 16 | (u32)entries[3] << 24;
        _ZelTAVOWriteYkh8Reg(HwOf(adapter), Window(adapter), kOpcodeMenu + 4 * half, value);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelYkhFlashControlSSInitCycle(ADAPTER_HANDLE handle)
{
    u8 status = 0;
    STATUS_CODE result = _ZelYkhFlashControlSSReadStatus(handle, &status);
    if (result != ZEL_SUCCESS)
        return result;
    if (!(status & kAccessError)) {
        u32 polls = 0;
        while (status & kInProgress) {
            if (++polls > kShortPolls)
                return ZEL_TIMEOUT_ERROR;
            ZelDelayMicroseconds(1);
            _ZelYkhFlashControlSSReadStatus(handle, &status);
        }
    }
    return _ZelYkhFlashControlSSWriteStatus(handle, (u8)(status | kDone | kAccessError));
}

STATUS_CODE _ZelYkhFlashControlSSCycle(ADAPTER_HANDLE handle, u32 polls)
{
    u32 control = 0;
    STATUS_CODE result = _ZelYkhFlashControlSSReadCtrl(handle, &control);
    if (result != ZEL_SUCCESS)
        return result;
    _ZelYkhFlashControlSSWriteCtrl(handle, control | kGo);
    if (polls == 0)
        return ZEL_TIMEOUT_ERROR;
    for (u32 poll = 0; poll < polls; poll++) {
        u8 status = 0;
        _ZelYkhFlashControlSSReadStatus(handle, &status);
        if (status & kAccessError)
            return ZEL_HARDWARE_FAILURE;
        if (status & kDone)
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(1);
    }
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelYkhFlashControlGetFlashId(ADAPTER_HANDLE handle, u16 *id)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!id)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _ZelYkhFlashControlSSInitCycle(handle);
    if (status == ZEL_SUCCESS) {
        SetAddress(adapter, 0);
        SetControl(adapter, 0x4 | 0x70 | 0x300 | 0x4000, 0x4250); // data cycle, 3 bytes, menu entry 5
        status = _ZelYkhFlashControlSSCycle(handle, kShortPolls);
        u32 data = 0;
        if (status == ZEL_SUCCESS && !_ZelTAVOReadYkh8RegChecked(HwOf(adapter), Window(adapter), kData0, &data))
            status = ZEL_OS_IO_FAILURE; // no ID read: the caller's value stays
        else if (status == ZEL_SUCCESS)
            *id = (u16)((data & 0xFF) << 8 | ((data >> 8) & 0xFF));
    }
    // Parts that answer their device byte twice are read as a Winbond part.
    if (*id != 0 && (*id >> 8) == (*id & 0xFF))
        *id = (u16)(0xEF00 | (*id & 0xFF));
    return status;
}

STATUS_CODE _ZelYkhFlashControlWriteDisable(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE status = _ZelYkhFlashControlSSInitCycle(handle);
    if (status != ZEL_SUCCESS)
        return status;
    SetAddress(adapter, 0);
    SetControl(adapter, 0x4370, 0x30); // menu entry 3: write disable
    return _ZelYkhFlashControlSSCycle(handle, kShortPolls);
}

STATUS_CODE _ZelYkhFlashSSTWriteEnable(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u8 status = 0;
    _ZelYkhFlashControlSSReadStatus(handle, &status);
    if (!(status & (kDone | kAccessError)))
        return ZEL_SUCCESS;
    ZelDelayMilliseconds(1);
    const u8 kept = (u8)(status & 0x32);
    const STATUS_CODE started = _ZelYkhFlashControlSSInitCycle(handle);
    if (started != ZEL_SUCCESS)
        return started;
    _ZelTAVOWriteYkh8Reg(HwOf(adapter), Window(adapter), kData0, kept);
    SetAddress(adapter, 0);
    SetControl(adapter, 0x370, 0x400C); // data cycle, atomic with prefix 1, menu entry 0: write status
    return _ZelYkhFlashControlSSCycle(handle, kShortPolls);
}

STATUS_CODE _ZelYkhFlashControlWriteEnable(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if ((adapter->Flash.ChipInformation.FlashId >> 8) == 0xBF)
        return _ZelYkhFlashSSTWriteEnable(handle);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelYkhFlashControlSSEraseRegion(ADAPTER_HANDLE handle, u32 offset, u32 size)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelYkhFlashSSTWriteEnable(handle);
    const u32 end = offset + size;
    if (end <= offset)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u64 step = offset; step < end && status == ZEL_SUCCESS; step += kSector) {
        status = _ZelYkhFlashControlSSInitCycle(handle);
        if (status != ZEL_SUCCESS)
            break;
        SetAddress(adapter, (u32)step);
        SetControl(adapter, 0x4078, 0x64); // atomic, menu entry 6: sector erase
        status = _ZelYkhFlashControlSSCycle(handle, kErasePolls);
    }
    return status;
}

STATUS_CODE _ZelYkhFlashControlSSEraseFlash(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const FLASH_CHIP_INFORMATION &chip = adapter->Flash.ChipInformation;
    const u32 count = chip.BlockSize ? chip.FlashSize / chip.BlockSize : 0;
    STATUS_CODE status = _ZelYkhFlashControlSSInitCycle(handle);
    if (count == 0)
        return ZEL_SUCCESS;
    for (u32 block = 0; block < count && status == ZEL_SUCCESS; block++) {
        SetAddress(adapter, block * chip.BlockSize);
        SetControl(adapter, 0x437C, 0x74); // atomic, menu entry 7: block erase
        const STATUS_CODE cycle = _ZelYkhFlashControlSSCycle(handle, kErasePolls);
        if (cycle != ZEL_SUCCESS)
            return cycle;
        status = _ZelYkhFlashControlSSInitCycle(handle);
    }
    return status;
}

STATUS_CODE _ZelYkhFlashControlSSWriteData(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE status = _ZelYkhFlashControlSSInitCycle(handle);
    if (status != ZEL_SUCCESS)
        return status;
    SetAddress(adapter, offset);
    _ZelTAVOWriteYkh8Reg(HwOf(adapter), Window(adapter), kData0, value);
    SetControl(adapter, 0x4378, 0x4014); // data cycle, atomic, menu entry 1: program
    return _ZelYkhFlashControlSSCycle(handle, kShortPolls);
}

STATUS_CODE _ZelYkhFlashControlSSReadData(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _ZelYkhFlashControlSSInitCycle(handle);
    if (status != ZEL_SUCCESS)
        return status;
    SetAddress(adapter, offset);
    SetControl(adapter, 0x4374, 0x4020); // data cycle, menu entry 2: read
    status = _ZelYkhFlashControlSSCycle(handle, kShortPolls);
    u32 data = 0;
    if (status == ZEL_SUCCESS && !_ZelTAVOReadYkh8RegChecked(HwOf(adapter), Window(adapter), kData0, &data))
        return ZEL_OS_IO_FAILURE; // a data register that cannot be read is no flash byte
    if (status == ZEL_SUCCESS)
        *value = (u8)data;
    return status;
}

STATUS_CODE _ZelYkhFlashControlInitSwSeq(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!IsChipsetLan(CodeOf(adapter)) || !Window(adapter))
        return KZQ6X_FLASH_IMAGE_BAD;
    for (u8 opcode : kReadIdOpcodes) {
        u8 menu[8] = {0x01, 0x02, 0x03, 0x04, 0x05, opcode, 0, 0};
        _ZelYkhFlashControlSSWriteOpcodeMenu(handle, menu);
        _ZelYkhFlashControlSSWriteOpcodeTypes(handle, kOpcodeTypeValue);
        u16 id = 0;
        _ZelYkhFlashControlGetFlashId(handle, &id);
        if (_ZelLookupFlashChipIdAndStatus(id, nullptr) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "FlashId 0x%04x is not recognized, trying another method to ID\n", id);
            continue;
        }
        const FLASH_CHIP_INFORMATION *row = nullptr;
        u16 wanted = id;
        if (id == 0 || id == 0xFFFF || !_ZelGetFlashChipInformationById(&wanted, &row) || !row)
            continue;
        _ZelSerialPopulateFlashInformation(handle, row, row->FlashSize);
        menu[6] = row->SectorEraseCommand;
        menu[7] = row->BlockEraseCommand;
        _ZelYkhFlashControlSSWriteOpcodeMenu(handle, menu);
        _ZelTAVOWriteYkh8Reg16(HwOf(adapter), Window(adapter), kPrefixOpcodes, row->PrefixOpcodes);
        if (adapter->Flash.ChipInformation.FlashSize == 0) {
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Flash 0x%04x not in table, setting size to 64k default\n", id);
            adapter->Flash.ChipInformation.FlashSize = 0x10000;
        }
        return ZEL_SUCCESS;
    }
    return KZQ6X_FLASH_IMAGE_BAD;
}

void _ZelYkhSetSoftwareSequencing(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    KZQ6X_INSTALL(adapter, WriteFlash8, _ZelYkhFlashControlSSWriteData);
    KZQ6X_INSTALL(adapter, ReadFlash8, _ZelYkhFlashControlSSReadData);
    KZQ6X_INSTALL(adapter, EraseFlashImage, _ZelYkhFlashControlSSEraseFlash);
    KZQ6X_INSTALL(adapter, EraseFlashRegion, _ZelYkhFlashControlSSEraseRegion);
    KZQ6X_INSTALL(adapter, FlashWriteEnable, _ZelYkhFlashControlWriteEnable);
    KZQ6X_INSTALL(adapter, FlashWriteDisable, _ZelYkhFlashControlWriteDisable);
}

STATUS_CODE _ZelYkhDetectFlashComponents(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!(_ZelTAVOReadYkh8Reg16(HwOf(adapter), Window(adapter), kHwStatus) & kDescriptorValid))
        _ZelYkhSetSoftwareSequencing(handle);
    u8 bytes[4] = {};
    for (u32 i = 0; i < 4; i++)
        ZelReadFlash8(handle, i, &bytes[i]);
    const u32 signature = (u32)bytes[0] | (u32)bytes[1] << 8 | (u32)bytes[2] << 16 | (u32)bytes[3] << 24;
    if (signature != kDescriptorSignature)
        return KZQ6X_FLASH_IMAGE_BAD;
    u8 section = 0;
    ZelReadFlash8(handle, 4, &section);
    u8 component[3] = {};
    for (u32 i = 0; i < 3; i++)
        ZelReadFlash8(handle, (u32)section * 16 + i, &component[i]);
    const u32 size = 0x80000u << (component[0] & 7);
    adapter->Flash.ChipInformation.FlashSize = size;
    adapter->Flash.FlashChipSize = size;
    adapter->Flash.FlashSize = size;
    return ZEL_SUCCESS;
}
