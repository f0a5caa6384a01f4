// The iWARP cluster flash: the fixed serial part behind the flash command
// (0x28) and data (0x2C) registers; commands with their busy, work-done and
// FIFO polls and the FIFO recovery; reads of 8, 16 and 32 bits and of
// images; sector and chip erase; programming and image writes in steps with
// a progress callback.
#include <string.h>

#include "vanq_i.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_os.h"

using namespace zel::vanq;

namespace {

constexpr u32 kVanqFlashDebug = 0x80000u;
// Reads of the command register a poll makes before it gives up (1 us
// apart: ten seconds).
u32 g_polls = 10000000;
constexpr u32 kFifoPasses = 8;
constexpr u32 kWriteStatus = 0x01, kProgram = 0x02, kReadStatus = 0x05, kWriteEnable = 0x06, kRead = 0x0B,
              kChipErase = 0xC7, kSectorErase = 0xD8;
constexpr u32 kOpcodes[] = {kWriteStatus, kProgram, kReadStatus, kWriteEnable, kRead, kChipErase, kSectorErase};
constexpr char kChipName[] = "Numonyx M25P080";

bool KnownOpcode(u32 opcode)
{
    for (u32 known : kOpcodes) {
        if (known == opcode)
            return true;
    }
    return false;
}

bool FifoReady(u32 value)
{
    return (value & 6) == 2;
}

// A controller register the OS layer could not read shows nothing: the
// polls read it again as they would a busy one, rather than take the
// failed read's 0 for a free controller (a command written meanwhile is
// lost), a finished program or a ready FIFO.
bool ReadFlashRegister(ADAPTER_HANDLE handle, u32 reg, u32 *value)
{
    return ZelReadMacRegister32(handle, reg, value) == ZEL_SUCCESS;
}

STATUS_CODE WriteEnable(ADAPTER_HANDLE handle)
{
    const STATUS_CODE status = _ZelVanqWriteFlashCommand(handle, kWriteEnable, 0);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kVanqFlashDebug, "Failed to enable flash for write\n");
    return status;
}

// The steps of an image of `words` whole words: 100 steps of a hundredth
// (the last takes what remains), or one word a step for a small image.
struct Steps {
    u32 count;
    u32 chunk;
    u32 words;
    u32 Size(u32 step) const { return count == 100 && step == count - 1 ? words - chunk * step : chunk; }
};

Steps StepsOf(u32 length)
{
    const u32 words = length / 4;
    const u32 chunk = length / 400;
    if (chunk >= 1)
        return {100, chunk, words};
    return {words, 1, words};
}

} // namespace

u32 _ZelVanqSetFlashPollLimit(u32 polls)
{
    const u32 was = g_polls;
    g_polls = polls ? polls : 1;
    return was;
}

STATUS_CODE _ZelVanqMapAndIdFlash(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter || adapter->MacType != VANQ_MAC_TYPE)
        return ZEL_SUCCESS;
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    flash.FlashId = kFlashChipId;
    flash.FlashSize = kFlashBytes;
    flash.FlashChipSize = kFlashBytes;
    FLASH_CHIP_INFORMATION &chip = flash.ChipInformation;
    chip.FlashId = kFlashChipId;
    chip.FlashSize = kFlashBytes;
    chip.SectorSize = 0;
    chip.BlockSize = kFlashSectorBytes;
    chip.Name = kChipName;
    chip.WriteStrategy = 0;
    chip.ChipEraseCommand = kChipErase;
    chip.SectorEraseCommand = 0;
    chip.BlockEraseCommand = kSectorErase;
    chip.ReadCommand = kRead;
    chip.ProgramCommand = kProgram;
    chip.PrefixOpcodes = kWriteEnable;
    chip.UnprotectRequired = 0;
    flash.FlashInformationValid = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqGetFlashChipId(ADAPTER_HANDLE handle, u16 *id)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!id)
        return ZEL_INVALID_PARAMETER;
    *id = adapter->Flash.FlashId;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqGetFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size)
        return ZEL_INVALID_PARAMETER;
    *size = adapter->Flash.ChipInformation.FlashSize;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqGetFlashChipIdString(ADAPTER_HANDLE handle, char *text, u32 *length, void *)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const char *name = adapter->Flash.ChipInformation.Name;
    if (!name || !length)
        return ZEL_INVALID_PARAMETER;
    const u32 name_length = (u32)strlen(name);
    if (*length < name_length) {
        *length = name_length;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    if (!text)
        return ZEL_INVALID_PARAMETER;
    ZelStringCopySafe(text, *length, name, name_length);
    if (*length > name_length)
        text[name_length] = '\0';
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqPollFlashCmdNotBusy(ADAPTER_HANDLE handle)
{
    for (u32 i = 0; i < g_polls; i++) {
        u32 value = 0;
        if (ReadFlashRegister(handle, VANQ_FLASH_COMMAND, &value) && !(value & 1))
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(1);
    }
    ZelMaskedDebugPrint(kVanqFlashDebug, "Flash command register busy timeout. Fatal flash controller error\n");
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelVanqWriteFlashCommand(ADAPTER_HANDLE handle, u32 opcode, u32 argument)
{
    STATUS_CODE status = _ZelVanqPollFlashCmdNotBusy(handle);
    if (status != ZEL_SUCCESS)
        return status;
    if (!KnownOpcode(opcode))
        return VANQ_FLASH_BAD_OPCODE;
    status = ZelWriteMacRegister32(handle, VANQ_FLASH_COMMAND, opcode << 24 | (argument & 0xFFFFFF));
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelVanqPollFlashCmdNotBusy(handle);
}

STATUS_CODE _ZelVanqPollFlashCmdWorkDone(ADAPTER_HANDLE handle)
{
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 i = 0; i < g_polls; i++) {
        status = _ZelVanqWriteFlashCommand(handle, kReadStatus, 0);
        u32 value = 0;
        if (status == ZEL_SUCCESS && ReadFlashRegister(handle, VANQ_FLASH_DATA, &value) && !(value & 1))
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(1);
    }
    ZelMaskedDebugPrint(kVanqFlashDebug, "Flash command is in progress. Fatal flash controller error\n");
    return status != ZEL_SUCCESS ? status : ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelVanqPollFlashFifoStatus(ADAPTER_HANDLE handle)
{
    for (u32 pass = 0; pass < kFifoPasses; pass++) {
        bool ready = false;
        for (u32 i = 0; i < g_polls && !ready; i++) {
            u32 value = 0;
            ready = ReadFlashRegister(handle, VANQ_FLASH_COMMAND, &value) && FifoReady(value);
            if (!ready)
                ZelDelayMicroseconds(1);
        }
        if (ready) {
            if (pass == 0)
                return ZEL_SUCCESS;
            // Ready after a recovery: an empty word, then the part is write
            // enabled with its status register cleared once more.
            ZelWriteMacRegister32(handle, VANQ_FLASH_DATA, 0);
            STATUS_CODE status = _ZelVanqPollFlashCmdWorkDone(handle);
            if (status != ZEL_SUCCESS)
                return status;
            status = WriteEnable(handle);
            if (status != ZEL_SUCCESS)
                return status;
            return _ZelVanqWriteFlashCommand(handle, kWriteStatus, 0);
        }
        STATUS_CODE status = WriteEnable(handle);
        if (status != ZEL_SUCCESS)
            return status;
        status = _ZelVanqWriteFlashCommand(handle, kWriteStatus, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kVanqFlashDebug, "Failed to write flash status register\n");
            return status;
        }
    }
    ZelMaskedDebugPrint(kVanqFlashDebug, "Flash FIFO is not empty. Fatal flash controller error\n");
    return VANQ_FLASH_FIFO_STUCK;
}

STATUS_CODE _ZelVanqReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    // A data register that could not be read holds no word of the part.
    const STATUS_CODE status = _ZelVanqWriteFlashCommand(handle, kRead, offset);
    if (status != ZEL_SUCCESS)
        return status;
    u32 word = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, VANQ_FLASH_DATA, &word);
    if (read == ZEL_SUCCESS)
        *value = word;
    return read;
}

// The narrow reads take the aligned 32-bit word and pick the bytes of the
// offset from it, so that 8-, 16- and 32-bit reads show the same bytes.
STATUS_CODE _ZelVanqReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u32 word = 0;
    const STATUS_CODE status = _ZelVanqReadFlash32(handle, offset & ~3u, &word);
    if (status == ZEL_SUCCESS)
        *value = (u8)(word >> (8 * (offset & 3)));
    return status;
}

STATUS_CODE _ZelVanqReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u32 word = 0;
    STATUS_CODE status = _ZelVanqReadFlash32(handle, offset & ~3u, &word);
    if (status != ZEL_SUCCESS)
        return status;
    if ((offset & 3) < 3) {
        *value = (u16)(word >> (8 * (offset & 3)));
        return ZEL_SUCCESS;
    }
    // The last byte of a word: the second byte is the next word's first.
    u8 next = 0;
    status = _ZelVanqReadFlash8(handle, offset + 1, &next);
    if (status == ZEL_SUCCESS)
        *value = (u16)(word >> 24 | (u32)next << 8);
    return status;
}

STATUS_CODE _ZelVanqReadFlashData(ADAPTER_HANDLE handle, u32 offset, u32 count, u32 *words)
{
    if (!words && count)
        return ZEL_INVALID_PARAMETER;
    const u32 base = offset & 0xFFFFFCu;
    for (u32 j = 0; j < count; j++) {
        const STATUS_CODE status = _ZelVanqReadFlash32(handle, base + 4 * j, &words[j]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqWriteFlashData(ADAPTER_HANDLE handle, const u8 *data, u32 offset, u32 count)
{
    STATUS_CODE status = _ZelVanqPollFlashFifoStatus(handle);
    if (status != ZEL_SUCCESS)
        return status;
    const ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    const u32 program = adapter ? adapter->Flash.ChipInformation.ProgramCommand : kProgram;
    const u32 base = offset & 0xFFFFFCu;
    for (u32 j = 0; j < count; j++) {
        u32 word = 0;
        memcpy(&word, data + 4 * j, 4);
        // A data word the OS layer could not write would have the program
        // command store whatever the register held.
        status = ZelWriteMacRegister32(handle, VANQ_FLASH_DATA, word);
        if (status != ZEL_SUCCESS)
            return status;
        status = WriteEnable(handle);
        if (status != ZEL_SUCCESS)
            return status;
        // The program command's busy wait may time out while the part
        // programs, so the work-done wait decides; a command the OS layer
        // could not write never reached the part, and the wait would find
        // it idle over a word left erased.
        status = _ZelVanqWriteFlashCommand(handle, program, base + 4 * j);
        if (status != ZEL_SUCCESS && status != ZEL_TIMEOUT_ERROR)
            return status;
        status = _ZelVanqPollFlashCmdWorkDone(handle);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqEraseFlashSectors(ADAPTER_STRUCTURE *adapter, u32 length, u8 command, u32 sector_size)
{
    ZelMaskedDebugPrint(kVanqFlashDebug, "Entering _ZelVanqEraseFlashSectors...\n");
    if (!adapter || !sector_size)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = adapter;
    const u32 sectors = length / sector_size + (length % sector_size ? 1 : 0);
    for (u32 i = 0; i < sectors; i++) {
        const u32 start = i * sector_size;
        ZelMaskedDebugPrint(kVanqFlashDebug, "Erasing Sector cmd(%x) range %d-%d\n", command, start, start + sector_size);
        STATUS_CODE status = WriteEnable(handle);
        if (status != ZEL_SUCCESS)
            return status;
        status = _ZelVanqWriteFlashCommand(handle, command, start);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kVanqFlashDebug, "Failed to erase Sector range %d-%d\n", start, start + sector_size);
            return status;
        }
        status = _ZelVanqPollFlashCmdWorkDone(handle);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqEraseEntireFlashImage(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kVanqFlashDebug, "Entering _ZelVanqEraseEntireFlashImage ...\n");
    const ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = WriteEnable(handle);
    if (status != ZEL_SUCCESS)
        return status;
    status = _ZelVanqWriteFlashCommand(handle, adapter->Flash.ChipInformation.ChipEraseCommand, 0);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kVanqFlashDebug, "Failed to erase entire flash\n");
        return status;
    }
    return _ZelVanqPollFlashCmdWorkDone(handle);
}

STATUS_CODE _ZelVanqWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length, ZEL_PROGRESS_CALLBACK callback)
{
    ZelMaskedDebugPrint(kVanqFlashDebug, "Entering _ZelVanqWriteFlashImage...\n");
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 flash_size = 0;
    ZelGetFlashSize(handle, &flash_size);
    if (!image || length > flash_size)
        return VANQ_FLASH_IMAGE_BAD;
    const FLASH_CHIP_INFORMATION &chip = adapter->Flash.ChipInformation;
    if (!adapter->Flash.FlashInformationValid && (chip.BlockEraseCommand == 0 || length <= chip.SectorSize))
        return VANQ_FLASH_ID_UNKNOWN;
    STATUS_CODE status = _ZelVanqEraseFlashSectors(adapter, length, chip.BlockEraseCommand, chip.BlockSize);
    if (status != ZEL_SUCCESS)
        return status;
    const Steps steps = StepsOf(length);
    u32 offset = 0;
    for (u32 step = 0; step < steps.count; step++) {
        const u32 words = steps.Size(step);
        status = _ZelVanqWriteFlashData(handle, image + offset, offset, words);
        if (status != ZEL_SUCCESS)
            return status;
        if (callback)
            callback(100 - (steps.count - step));
        offset += 4 * words;
    }
    // The bytes past the last whole word go in one more word, padded with
    // the erased value so that the flash keeps 0xFF there.
    if (length % 4) {
        u8 tail[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        memcpy(tail, image + offset, length % 4);
        status = _ZelVanqWriteFlashData(handle, tail, offset, 1);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *size, ZEL_PROGRESS_CALLBACK callback)
{
    ZelMaskedDebugPrint(kVanqFlashDebug, "Entering _ZelVanqReadFlashImage ...\n");
    if (!ValidAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size)
        return ZEL_INVALID_PARAMETER;
    u32 flash_size = 0;
    ZelGetFlashSize(handle, &flash_size);
    if (!buffer || *size < flash_size) {
        *size = flash_size;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    const Steps steps = StepsOf(*size);
    u32 offset = 0;
    for (u32 step = 0; step < steps.count; step++) {
        for (u32 j = 0; j < steps.Size(step); j++) {
            u32 word = 0;
            const STATUS_CODE status = _ZelVanqReadFlash32(handle, offset, &word);
            if (status != ZEL_SUCCESS)
                return status;
            memcpy(buffer + offset, &word, 4);
            offset += 4;
        }
        if (callback)
            callback(100 - (steps.count - step));
    }
    if (*size % 4) {
        u32 word = 0;
        const STATUS_CODE status = _ZelVanqReadFlash32(handle, offset, &word);
        if (status != ZEL_SUCCESS)
            return status;
        memcpy(buffer + offset, &word, *size % 4);
    }
    return ZEL_SUCCESS;
}
