// The gigabit module's whole-NVM operations over its EEPROM word access:
// image writes that keep the adapter's MAC addresses and skip unchanged
// words, images copied into buffers, the MAC addresses of each LAN port,
// the LAN port itself, the version text, the ETrack ID, the manageability
// CRCs of each family's layout, and the names the filler finds all the
// EEPROM operations by.
#include <string.h>

#include <bit>
#include <functional>
#include <initializer_list>

#include "eeprom_slots.h"
#include "first_failure.h"
#include "kzq6x_eeprom.h"
#include "kzq6x_otp.h"
#include "shared/tavo_api.h"
#include "shared/tavo_regs.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_generic.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::module0;

constexpr u32 kEecdBit20 = 1u << 20;
constexpr u32 kAlternatePointer = 0x37;
constexpr u32 kKzq6xNvmImageSizeWord = 0x12;

using zel::FirstFailure;

// Word offsets of the MAC address of each LAN port in an image.
u32 PortLayout(u32 code, const u32 **offsets)
{
    static const u32 kPorts[4] = {0x00, 0x80, 0xC0, 0x100};
    *offsets = kPorts;
    if (code == 31 || (code >= 50 && code <= 55) || (code >= 57 && code <= 62) || (code >= 68 && code <= 70))
        return 1;
    if (code == 20)
        return 2;
    return 4;
}

u32 PortOffset(u32 port)
{
    static const u32 kPorts[4] = {0x00, 0x80, 0xC0, 0x100};
    return port >= 1 && port <= 3 ? kPorts[port] : 0x00;
}

STATUS_CODE ReadAddress(ADAPTER_HANDLE handle, u32 first, u8 *mac)
{
    return _ZelReadEepromMacWords(handle, first, mac);
}

STATUS_CODE WriteAddress(ADAPTER_HANDLE handle, u32 first, const u8 *mac)
{
    return _ZelWriteEepromMacWords(handle, first, mac);
}

// The adapter's LAN port, with the failed read that leaves it unknown: the
// device status of codes 64 and above, word 0x21 where it swaps ports 0
// and 1. `port` holds what could be told without the failed read.
STATUS_CODE LanPort(ADAPTER_HANDLE handle, u32 *port)
{
    *port = 0;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    STATUS_CODE status = ZEL_SUCCESS;
    if (code >= 53 && code <= 60) {
        // the chipset LAN parts have one port
    } else if (code < 64) {
        *port = adapter->Location.DeviceFunction >> 5;
    } else {
        u32 device_status = 0;
        status = ZelReadMacRegister32(handle, TAVO_STATUS, &device_status);
        *port = (device_status >> 2) & 3;
    }
    if (status == ZEL_SUCCESS && (code == 20 || (code >= 61 && code <= 63))) {
        u16 word = 0;
        status = ZelReadEeprom16(handle, 0x21, &word);
        if (status == ZEL_SUCCESS && (word & (1u << 12)))
            *port = *port == 0 ? 1 : 0;
    }
    return status;
}

// Where the second MAC address of a code lives (kind 2): success with its
// first word, `none` for a code without one, or the failed read of the port
// or of the pointer that leads to it.
STATUS_CODE SecondAddressWord(ADAPTER_HANDLE handle, u32 code, u32 *word, STATUS_CODE none)
{
    u32 port = 0;
    u16 pointer = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    switch (code) {
    case 11:
        *word = 0x9B;
        return ZEL_SUCCESS;
    case 30:
        *word = 0x80;
        return ZEL_SUCCESS;
    case 20:
    case 40:
        if ((status = LanPort(handle, &port)) == ZEL_SUCCESS)
            *word = port == 1 ? 0x52 : 0x42;
        return status;
    case 62:
        if ((status = LanPort(handle, &port)) == ZEL_SUCCESS &&
            (status = ZelReadEeprom16(handle, port == 1 ? 0x59 : 0x56, &pointer)) == ZEL_SUCCESS)
            *word = (u32)pointer + 9;
        return status;
    default:
        return none;
    }
}

// Words of the image from start to count - 1, skipping those the current
// image already holds and those the caller leaves out.
template <typename Skip>
STATUS_CODE WriteWords(ADAPTER_HANDLE handle, const u16 *image, const u16 *current, u32 start, u32 count, Skip skip)
{
    for (u32 word = start; word < count; word++) {
        if ((current && current[word] == image[word]) || skip(word))
            continue;
        const STATUS_CODE status = _ZelKzq6xWriteEeprom16(handle, word, image[word]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

// A ZV13 or ZV14 whose NVM lives in its on-board flash.
bool OnboardNvmFlash(ADAPTER_STRUCTURE *adapter)
{
    return (u32)HwOf(adapter)->nvm.type == 4;
}

// The flash's own commands and geometry go into the image of an on-board
// flash: sector-erase command, flash configuration, size code, chip erase.
STATUS_CODE PrepareImageForOnboardFlash(ADAPTER_HANDLE handle, u32 code, u16 *image, u32 words)
{
    union {
        ZEL_FLASH_INFORMATION info;
        u8 bytes[ZEL_FLASH_INFORMATION_SIZE]; // the whole block is copied out
    } block{};
    const STATUS_CODE status = ZelGetFlashInfoStructure(handle, &block); // maps and identifies the flash
    if (status != ZEL_SUCCESS)
        return status;
    const ZEL_FLASH_INFORMATION &flash = block.info;
    const FLASH_CHIP_INFORMATION &chip = flash.ChipInformation;
    if (words > 0x11)
        image[0x11] = (u16)((image[0x11] & 0x00FF) | chip.SectorEraseCommand << 8);
    if (words > kKzq6xNvmImageSizeWord) {
        u16 configuration = (u16)(0x7E00 | (image[kKzq6xNvmImageSizeWord] & 0x53));
        if (chip.SectorSize == 4096)
            configuration |= 0x0004;
        if (code == 31)
            configuration |= 0x0090;
        image[kKzq6xNvmImageSizeWord] = configuration;
    }
    if (code == 31 && words >= 16) {
        const u32 bytes = chip.FlashSize ? chip.FlashSize : flash.FlashChipSize;
        const u32 size_code = (u32)std::countr_zero(bytes >> 7); // 32 when there is no size
        image[0x0F] = (u16)((image[0x0F] & ~0x0F00u) | (size_code & 0xF) << 8);
    }
    if (words > 74)
        image[0x4A] = (u16)(chip.ChipEraseCommand << 8);
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelZQ6xWriteMacAddressToImage(ADAPTER_HANDLE handle, u16 *image, u32 words)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    const u32 *offsets = nullptr;
    const u32 ports = PortLayout(code, &offsets);
    FirstFailure result;
    for (u32 p = 0; p < ports; p++) {
        for (u32 i = 0; i < 3 && offsets[p] + i < words; i++)
            result.Add(ZelReadEeprom16(handle, offsets[p] + i, &image[offsets[p] + i]));
    }
    if (code > 64 && words > 55) {
        const u16 pointer = image[kAlternatePointer];
        if (pointer != 0x0000 && pointer != 0xFFFF) {
            for (u32 i = 0; i < 3 * ports && (u32)pointer + i < words; i++)
                image[pointer + i] = 0xFFFF;
        }
    }
    return result.status();
}

STATUS_CODE _ZelKzq6xWriteEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 image_mac, void *current)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image || words == 0)
        return ZEL_EEPROM_IMAGE_BAD;
    const u32 code = CodeOf(adapter);
    u32 size = 0;
    STATUS_CODE status = _ZelKzq6xGetEepromSize(handle, &size);
    if (status == ZEL_SUCCESS && image_mac == 0)
        status = _ZelZQ6xWriteMacAddressToImage(handle, image, words);
    if (status == ZEL_SUCCESS) {
        const u32 count = words < size ? words : size;
        if ((code == 30 || code == 31) && OnboardNvmFlash(adapter))
            status = PrepareImageForOnboardFlash(handle, code, image, words);
        else
            ZelUpdateEepromSizeWord(handle, image, words, nullptr);
        // Bit 20 is cleared over the control register as read; one that
        // cannot be read is not written back as 0, and the image waits.
        if (status == ZEL_SUCCESS && (code == 30 || code == 31) && adapter->EepromInfo.eeprom_type == 2)
            status = ModifyRegister(adapter, TAVO_EECD, kEecdBit20, 0);
        // A locked size word of a ZV11 goes through the firmware, not the loop.
        bool size_word_done = false;
        u16 device_size_word = 0;
        if (status == ZEL_SUCCESS && code == 20 && words > kKzq6xNvmImageSizeWord && ZelReadEeprom16(handle, kKzq6xNvmImageSizeWord, &device_size_word) == ZEL_SUCCESS &&
            image[kKzq6xNvmImageSizeWord] != device_size_word && device_size_word != 0xFFFF &&
            _ZelKzq6xIsEepromSizeWordReadOnly(handle)) {
            status = _ZelKZV11WriteWord12h(handle, image[kKzq6xNvmImageSizeWord], size);
            size_word_done = true;
        }
        if (status == ZEL_SUCCESS)
            status = WriteWords(handle, image, static_cast<const u16 *>(current), 0, count,
                                [size_word_done](u32 word) { return size_word_done && word == kKzq6xNvmImageSizeWord; });
        if (status == ZEL_SUCCESS)
            status = ZelUpdateEepromChecksumAndCrc(handle);
    }
    u16 first = 0;
    ZelReadEeprom16(handle, 0, &first);
    if (adapter->EepromInfo.eeprom_type == 1)
        _ZelKzq6xReloadEeprom(adapter);
    return status;
}

STATUS_CODE _ZelKzv2xWriteEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 image_mac, void *current)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image || words == 0)
        return ZEL_EEPROM_IMAGE_BAD;
    const u32 code = CodeOf(adapter);
    u32 size = 0;
    STATUS_CODE status = _ZelKzq6xGetEepromSize(handle, &size);
    u32 start = 0;
    if (status == ZEL_SUCCESS && image_mac == 0) {
        status = _ZelZQ6xWriteMacAddressToImage(handle, image, words);
        start = 3;
    }
    if (status == ZEL_SUCCESS) {
        const u32 count = words < size ? words : size;
        ZelUpdateEepromSizeWord(handle, image, words, nullptr);
        status = WriteWords(handle, image, static_cast<const u16 *>(current), start, count, [code](u32 word) {
            return code == 70 && (word == 0x10 || word == 0x40 || word == 0x4A || word == 0x7F0 || word == 0x7F1);
        });
        if (status == ZEL_SUCCESS)
            status = ZelUpdateEepromChecksumAndCrc(handle);
    }
    if (adapter->EepromInfo.eeprom_type == 1)
        _ZelKzq6xReloadEeprom(adapter);
    return status;
}

namespace {

constexpr STATUS_CODE kCannotMergeImages = 0xC86A2037u;
constexpr u32 kAllBlockTypes = 0xFFFFFFFFu;

// A protected-block list with the data buffers of its blocks; everything is
// freed at the end, also a list the caller handed over.
class BlockList {
public:
    ~BlockList()
    {
        if (!blocks)
            return;
        for (u16 i = 0; i < count; i++) {
            if (blocks[i].buffer)
                ZelFreeMemory(blocks[i].buffer);
        }
        ZelFreeMemory(blocks);
    }
    bool Allocate(u16 entries)
    {
        blocks = static_cast<tavo_nvm_protected_block *>(
            ZelAllocateMemory((u32)(entries ? entries : 1) * sizeof(tavo_nvm_protected_block)));
        count = entries;
        return blocks != nullptr;
    }
    tavo_nvm_protected_block *blocks = nullptr;
    u16 count = 0;
};

// The protected blocks of the given types in an image (or the device).
STATUS_CODE ListBlocks(tavo_hw *hw, u32 mask, u16 *image, u32 words, BlockList *list, const char *failure)
{
    u16 count = 0;
    if (tavo_get_protected_blocks(hw, nullptr, &count, mask, image, words) != TAVO_OK)
        return ZEL_NOT_IMPLEMENTED;
    if (!list->Allocate(count))
        return ZEL_NOT_ENOUGH_SPACE;
    if (tavo_get_protected_blocks(hw, list->blocks, &count, mask, image, words) != TAVO_OK) {
        ZelMaskedDebugPrint(ZEL_DEBUG_EEPROM, "%s", failure);
        return ZEL_EEPROM_READ_FAILED;
    }
    list->count = count;
    return ZEL_SUCCESS;
}

} // namespace

// Keeps of a caller's block list only the blocks the new image has too; a
// block the new image has with another length cannot be merged.
STATUS_CODE _ZelKzq6xFitProtectedBlocksToImage(ADAPTER_HANDLE handle, tavo_nvm_protected_block *blocks, u16 *count,
                                               u16 *image, u32 words)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    BlockList fresh;
    const STATUS_CODE status =
        ListBlocks(HwOf(adapter), kAllBlockTypes, image, words, &fresh, "Error: Cannot read new EEPROM blocks!\n");
    if (status != ZEL_SUCCESS)
        return status;
    for (u16 i = 0; i < *count;) {
        const tavo_nvm_protected_block *match = nullptr;
        for (u16 j = 0; j < fresh.count && !match; j++) {
            if (fresh.blocks[j].word_offset == blocks[i].word_offset)
                match = &fresh.blocks[j];
        }
        if (!match) {
            for (u16 k = i; k + 1 < *count; k++)
                blocks[k] = blocks[k + 1];
            (*count)--;
            continue;
        }
        if (match->size != blocks[i].size) {
            ZelMaskedDebugPrint(ZEL_DEBUG_EEPROM, "Cannot merge config data with new EEPROM image!\n");
            return kCannotMergeImages;
        }
        i++;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xWriteEepromImageKeepConfig(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 write,
                                                void *current, u32 mask, void *blocks, u32 count)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering _ZelKzq6xWriteEepromImageKeepConfig\n");
    // The list passes to the module, which frees it whatever happens.
    BlockList list;
    list.blocks = static_cast<tavo_nvm_protected_block *>(blocks);
    list.count = (u16)count;
    if (list.blocks) {
        for (u16 i = 0; i < list.count; i++)
            list.blocks[i].buffer = nullptr;
    }
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image)
        return ZEL_EEPROM_IMAGE_BAD;
    tavo_hw *hw = HwOf(adapter);
    u16 *current_image = static_cast<u16 *>(current);
    const u32 current_words = current_image ? words : 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!list.blocks) {
        status = ListBlocks(hw, mask, current_image, current_words, &list, "Error: Cannot read current EEPROM blocks!\n");
        if (status != ZEL_SUCCESS)
            return status;
        status = _ZelKzq6xFitProtectedBlocksToImage(handle, list.blocks, &list.count, image, words);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(ZEL_DEBUG_EEPROM, "Cannot merge config data with new EEPROM image!\n");
            return status;
        }
    }
    for (u16 i = 0; i < list.count; i++) {
        list.blocks[i].buffer = static_cast<u16 *>(ZelAllocateMemory((list.blocks[i].size ? list.blocks[i].size : 1) * 2));
        if (!list.blocks[i].buffer)
            return ZEL_NOT_ENOUGH_SPACE;
    }
    if (list.count > 0) {
        if (tavo_read_protected_blocks(hw, list.blocks, list.count, current_image, current_words) != TAVO_OK) {
            ZelMaskedDebugPrint(ZEL_DEBUG_EEPROM, "Error: Cannot read current EEPROM blocks content!\n");
            return ZEL_EEPROM_READ_FAILED;
        }
        if (tavo_write_protected_blocks(hw, list.blocks, list.count, image, words) != TAVO_OK) {
            ZelMaskedDebugPrint(ZEL_DEBUG_EEPROM, "Error: Cannot write current EEPROM blocks content!\n");
            return ZEL_EEPROM_READ_FAILED;
        }
    }
    if (write == 1)
        status = ZelWriteEepromImage(handle, image, words, 1, current);
    return status;
}

STATUS_CODE _ZelKzq6xWriteEepromImageToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 image_mac,
                                              u16 *buffer, u32 buffer_words)
{
    if (!handle)
        return ZEL_INVALID_PARAMETER;
    if (!image || !buffer)
        return ZEL_EEPROM_IMAGE_BAD;
    u32 start = 0;
    if (image_mac == 0) {
        const STATUS_CODE status = _ZelZQ6xWriteMacAddressToImage(handle, image, words);
        if (status != ZEL_SUCCESS)
            return status;
        start = 3;
    }
    const u32 count = words < buffer_words ? words : buffer_words;
    ZelUpdateEepromSizeWord(handle, image, words, nullptr);
    for (u32 word = start; word < count; word++) {
        const bool port_address = image_mac == 0 && ((word >= 0x80 && word < 0x83) || (word >= 0xC0 && word < 0xC3) ||
                                                     (word >= 0x100 && word < 0x103));
        if (!port_address)
            buffer[word] = image[word];
    }
    return ZEL_SUCCESS;
}

u32 _ZelKzq6xGetLanPort(ADAPTER_HANDLE handle)
{
    u32 port = 0;
    LanPort(handle, &port); // the call has no status: what could be told
    return port;
}

STATUS_CODE _ZelKzq6xReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 kind, u8 *mac)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mac)
        return ZEL_INVALID_PARAMETER;
    u32 first = 0;
    if (kind == 2) {
        const STATUS_CODE status = SecondAddressWord(handle, CodeOf(adapter), &first, ZEL_INVALID_PARAMETER);
        if (status != ZEL_SUCCESS)
            return status;
    } else if (kind == 6) {
        u16 pointer = 0;
        const STATUS_CODE status = ZelReadEeprom16(handle, kAlternatePointer, &pointer);
        if (status != ZEL_SUCCESS)
            return status;
        first = pointer;
    } else if (kind != 0) {
        return ZEL_INVALID_PARAMETER;
    }
    STATUS_CODE status = ReadAddress(handle, first, mac);
    u32 port = 0;
    if (status == ZEL_SUCCESS && kind != 2 && (status = LanPort(handle, &port)) == ZEL_SUCCESS && port == 1)
        mac[5] ^= 1;
    return status;
}

STATUS_CODE _ZelKzq6xWriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 kind, const u8 *mac)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mac)
        return ZEL_INVALID_PARAMETER;
    if (kind == 0) {
        u8 address[6];
        memcpy(address, mac, sizeof(address)); // the caller's address stays as it is
        u32 port = 0;
        const STATUS_CODE status = LanPort(handle, &port);
        if (status != ZEL_SUCCESS)
            return status;
        if (port == 1)
            address[5] ^= 1;
        return WriteAddress(handle, 0, address);
    }
    if (kind != 2)
        return ZEL_FEATURE_NOT_SUPPORTED;
    u32 first = 0;
    const STATUS_CODE status = SecondAddressWord(handle, CodeOf(adapter), &first, ZEL_FEATURE_NOT_SUPPORTED);
    if (status != ZEL_SUCCESS)
        return status;
    return WriteAddress(handle, first, mac);
}

STATUS_CODE _ZelKZV20ReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 kind, u8 *mac)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mac)
        return ZEL_INVALID_PARAMETER;
    if (kind != 0 && kind != 6)
        return ZEL_FEATURE_NOT_SUPPORTED;
    // The port's words: a port that cannot be told reads no other port's.
    u32 port = 0;
    STATUS_CODE status = LanPort(handle, &port);
    if (status != ZEL_SUCCESS)
        return status;
    if (kind == 0)
        return ReadAddress(handle, PortOffset(port), mac);
    u16 pointer = 0;
    status = ZelReadEeprom16(handle, kAlternatePointer, &pointer);
    if (status != ZEL_SUCCESS)
        return status;
    return ReadAddress(handle, (u32)pointer + 3 * (port <= 3 ? port : 0), mac);
}

STATUS_CODE _ZelKZV20WriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 kind, const u8 *mac)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mac)
        return ZEL_INVALID_PARAMETER;
    if (kind != 0)
        return ZEL_FEATURE_NOT_SUPPORTED;
    const u32 code = CodeOf(adapter);
    FirstFailure result;
    // Where a JQ40 keeps its address is the flash control's to say; one that
    // cannot be read sends the address nowhere.
    bool to_flash = false;
    if (code == 68) {
        u32 control = 0;
        const STATUS_CODE read = ZelReadMacRegister32(handle, 0x12010, &control);
        if (read != ZEL_SUCCESS)
            return read;
        to_flash = !(control & (1u << 6));
    }
    if (to_flash) {
        for (u32 i = 0; i < 6; i++)
            result.Add(ZelWriteFlash8(handle, i, mac[i]));
    } else {
        // A port that cannot be told writes no other port's address.
        u32 port = 0;
        const STATUS_CODE status = LanPort(handle, &port);
        if (status != ZEL_SUCCESS)
            return status;
        result.Add(WriteAddress(handle, PortOffset(port), mac));
        if (code <= 64)
            return result.status();
    }
    u16 pointer = 0;
    if (ZelReadEeprom16(handle, kAlternatePointer, &pointer) == ZEL_SUCCESS && pointer != 0x0000 && pointer != 0xFFFF) {
        const u32 function = adapter->Location.DeviceFunction >> 5;
        result.Add(WriteAddress(handle, (u32)pointer + 3 * (function <= 3 ? function : 0), mac));
    }
    return result.status();
}

STATUS_CODE _ZelKzq6xGetEepromVersion(ADAPTER_HANDLE handle, char *text)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !text)
        return ZEL_INVALID_PARAMETER;
    u16 compatibility = 0, high = 0, low = 0, version = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, 0x03, &compatibility);
    if (status == ZEL_SUCCESS)
        status = ZelReadEeprom16(handle, 0x08, &high);
    if (status == ZEL_SUCCESS)
        status = ZelReadEeprom16(handle, 0x09, &low);
    if (status == ZEL_SUCCESS)
        status = ZelReadEeprom16(handle, 0x05, &version);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 code = CodeOf(adapter);
    constexpr u32 kLength = 64;
    if (code >= 65) {
        if (version == 0xFFFF)
            return ZEL_NOT_IMPLEMENTED;
        ZelPrintStringFormattedSafe(text, kLength, "%x.%x", version >> 12, version & 0xFF);
        return ZEL_SUCCESS;
    }
    if (code >= 11 && code <= 49) {
        if (!(compatibility & (1u << 11))) {
            ZelPrintStringFormattedSafe(text, kLength, "%04x%04x", high, low);
            return ZEL_SUCCESS;
        }
        if (!(high == 0xFFFF && low == 0xFFFF)) {
            ZelPrintStringFormattedSafe(text, kLength, "%d.%d.%d", high >> 12, (high >> 4) & 0xFF, high & 0xF);
            return ZEL_SUCCESS;
        }
    }
    if (code >= 11 && code <= 64 && version != 0xFFFF) {
        ZelPrintStringFormattedSafe(text, kLength, "%d.%d", (version >> 12) & 7, (version >> 4) & 0xFF);
        return ZEL_SUCCESS;
    }
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelKzq6xReadETrackId(ADAPTER_HANDLE handle, u32 *etrack_id)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!etrack_id)
        return ZEL_INVALID_PARAMETER;
    tavo_fw_version version = {};
    tavo_get_fw_version(HwOf(adapter), &version);
    *etrack_id = version.etrack_id;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xWriteETrackId(ADAPTER_HANDLE handle, u32 etrack_id)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE status = ZelWriteEeprom16(handle, 0x42, etrack_id & 0xFFFF);
    if (status != ZEL_SUCCESS)
        return status;
    return ZelWriteEeprom16(handle, 0x43, etrack_id >> 16);
}

u32 _ZelKzq6xGetAsfEepromSupport(ADAPTER_HANDLE handle, void *, u32)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    switch (CodeOf(adapter)) {
    case 7: case 8: case 30: case 31:
        return 1;
    case 11: case 13: case 20: case 40: case 61: case 62:
        return 2;
    default:
        return 0;
    }
}

namespace {

// The manageability structures of the JQ80 layout: every check runs, a later
// failure replaces an earlier one.
STATUS_CODE _ZelJQ80EvaluateEepromAsfCrc(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 update)
{
    auto word = [&](u32 index, u16 *value) { return _ZelReadEepromBuffer16(handle, index, image, words, value); };
    auto asf2 = [&](u32 index) { return _ZelEvaluateEepromAsf2Crc(handle, image, words, index, update); };
    u16 p = 0;
    if (word(0x51, &p) != ZEL_SUCCESS || p == 0xFFFF)
        return ZEL_SUCCESS;
    const STATUS_CODE first = asf2((u32)p + 3);
    STATUS_CODE r = asf2((u32)p + 7);
    if (r == ZEL_SUCCESS || r == ZEL_EEPROM_READ_FAILED)
        r = first;
    STATUS_CODE status = asf2((u32)p + 11);
    if (status != ZEL_SUCCESS)
        r = status;
    u16 q = 0;
    status = word((u32)p + 12, &q);
    if (status != ZEL_SUCCESS) {
        r = status;
    } else if (q != 0xFFFF) {
        for (u32 i = 0; i < 3; i++) {
            status = asf2((u32)q + i);
            if (status != ZEL_SUCCESS) {
                r = status;
                break;
            }
        }
    }
    status = _ZelEvaluateEepromSidebandCrc(handle, image, words, (u16)(p + 15), update);
    if (status != ZEL_SUCCESS && status != ZEL_EEPROM_READ_FAILED)
        r = status;
    u16 s = 0, m = 0;
    status = word((u32)p + 3, &s);
    if (status == ZEL_SUCCESS)
        status = word((u32)s + 1, &m);
    if (status != ZEL_SUCCESS)
        return status;
    if (((m >> 8) & 7) == 2) {
        for (u32 offset : {6u, 5u, 8u, 13u, 14u}) {
            status = asf2((u32)p + offset);
            if (status != ZEL_SUCCESS)
                r = status;
        }
    }
    return r;
}

} // namespace

STATUS_CODE _ZelKzq6xEvaluateManageabilityCrcs(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 update)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    auto word = [&](u32 index, u16 *value) { return _ZelReadEepromBuffer16(handle, index, image, words, value); };
    auto asf1 = [&](u32 crc_word, u32 start_byte) {
        return _ZelEvaluateEepromAsf1Crc(handle, image, words, (u16)crc_word, start_byte, update);
    };
    // Runs the checks in order; the first failure ends them.
    auto chain = [](std::initializer_list<std::function<STATUS_CODE()>> checks) {
        for (const auto &check : checks) {
            const STATUS_CODE status = check();
            if (status != ZEL_SUCCESS)
                return status;
        }
        return ZEL_SUCCESS;
    };
    auto asf2 = [&](u32 index) { return [=, &handle] { return _ZelEvaluateEepromAsf2Crc(handle, image, words, index, update); }; };
    const u32 code = CodeOf(adapter);
    u16 mode_word = 0;
    switch (code) {
    case 7:
    case 8:
        return asf1(0xF7, 128);
    case 11:
    case 13:
        return chain({[&] { return asf1(0xF7, 128); },
                      [&] { return _ZelEvaluateEepromAsf2Checksum(handle, image, words, update); }});
    case 20: {
        STATUS_CODE status = word(0x13, &mode_word);
        if (status != ZEL_SUCCESS)
            return status;
        status = chain({[&] { return asf1(0xF7, 128); }, asf2(0xFA), asf2(0xFB)});
        if (status == ZEL_SUCCESS && ((mode_word >> 8) & 7) == 2)
            status = chain({asf2(0xFC), asf2(0xFD)});
        return status;
    }
    case 30: {
        const STATUS_CODE status = word(0x10, &mode_word);
        if (status != ZEL_SUCCESS)
            return status;
        return (mode_word & 1) ? asf1(0x137, 256) : asf1(0xF7, 128);
    }
    case 40:
    case 61:
    case 62:
    case 63: {
        const bool tv3lan = code == 40;
        STATUS_CODE status = word(tv3lan ? 0x13 : 0x54, &mode_word);
        if (status != ZEL_SUCCESS)
            return status;
        if (((mode_word >> 8) & 7) == 2)
            return tv3lan ? chain({asf2(0x48), asf2(0x44), asf2(0x40), asf2(0x46), asf2(0x47)})
                          : chain({asf2(0x56), asf2(0x58), asf2(0x59), asf2(0x5B)});
        u16 n = 0;
        status = word(tv3lan ? 0x44 : 0x56, &n);
        if (status != ZEL_SUCCESS || n == 0)
            return status;
        return tv3lan ? chain({[&] { return asf1((u32)n + 183, 2u * n); }, asf2(0x45)})
                      : chain({[&] { return asf1((u32)n + 183, 2u * n); }, asf2(0x50), asf2(0x57)});
    }
    case 64: {
        const STATUS_CODE status = word(0x54, &mode_word);
        if (status != ZEL_SUCCESS || ((mode_word >> 8) & 7) != 2)
            return status;
        for (u16 pointer : {(u16)0x57, (u16)0x11, (u16)0x91, (u16)0xD1, (u16)0x111}) {
            const STATUS_CODE crc = _ZelEvaluateEepromSidebandCrc(handle, image, words, pointer, update);
            if (crc != ZEL_SUCCESS)
                return crc;
        }
        return ZEL_SUCCESS;
    }
    case 65:
    case 67:
    case 68:
    case 70:
        return _ZelJQ80EvaluateEepromAsfCrc(handle, image, words, update);
    default:
        return ZEL_SUCCESS;
    }
}

// ---- Names ----

namespace {

#define KZQ6X_EEPROM_OPERATION(function) ZEL_NAMED_OPERATION(function)

const Operation kEepromOperations[] = {
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xGetEepromSize),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xManuallyDetectEeprom),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xReadEeprom16),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xWriteEeprom16),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xReadEepromBuffer16),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xCalculateEepromChecksum),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xValidateEepromChecksum),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xUpdateEepromChecksum),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xIsEepromSizeWordReadOnly),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xCalculateEepromSizeWord),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xUpdateEepromSizeWord),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xVerifyEepromSizeWord),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xGenericCalculateEepromSizeWord),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xGenericUpdateEepromSizeWord),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xGenericVerifyEepromSizeWord),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xWriteEepromImage),
    KZQ6X_EEPROM_OPERATION(_ZelKzv2xWriteEepromImage),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xWriteEepromImageToBuffer),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xWriteEepromImageKeepConfig),
    KZQ6X_EEPROM_OPERATION(_ZelKZV11EraseEepromImage),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xReadMacAddressFromEeprom),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xWriteMacAddressToEeprom),
    KZQ6X_EEPROM_OPERATION(_ZelKZV20ReadMacAddressFromEeprom),
    KZQ6X_EEPROM_OPERATION(_ZelKZV20WriteMacAddressToEeprom),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xGetLanPort),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xGetEepromVersion),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xReadETrackId),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xWriteETrackId),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xEvaluateManageabilityCrcs),
    KZQ6X_EEPROM_OPERATION(_ZelKzq6xGetAsfEepromSupport),
    KZQ6X_EEPROM_OPERATION(_ZelGenericWriteEepromImageToBuffer),
};

} // namespace

namespace zel::module0 {

const Operation *FindEepromOperation(const char *name)
{
    for (const Operation &operation : kEepromOperations) {
        if (name && strcmp(operation.name, name) == 0)
            return &operation;
    }
    return FindOtpOperation(name);
}

const char *EepromOperationName(ZEL_SLOT_FUNCTION function)
{
    for (const Operation &operation : kEepromOperations) {
        if (operation.function == function)
            return operation.name;
    }
    return OtpOperationName(function);
}

} // namespace zel::module0
