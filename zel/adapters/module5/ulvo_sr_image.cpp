// Whole shadow-RAM images written to a 40-gigabit adapter through the
// firmware or the OS driver, or into a buffer, after the adapter's own
// fields are carried into them: MAC addresses, the pointer words of its
// flash modules, protected blocks, the PF allocation and OEM technology
// fields and the feature configuration.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "eeprom_slots.h"
#include "function_table.h"
#include "netdriver.h"
#include "ulvo_adapter.h"
#include "ulvo_base_driver.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash.h"
#include "ulvo_glue.h"
#include "ulvo_nvm_config.h"
#include "ulvo_nvm_mac.h"
#include "ulvo_secure_update.h"
#include "ulvo_sr_image.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kUlvoSrImageErrors = 0x80000;
constexpr u32 kPage = 4096, kComparedAgainFrom = 0xF000;
constexpr u32 kKindStart = 0, kKindContinue = 1;
constexpr STATUS_CODE kNotInitialised = 0xC86A2014u, kBadArgument = 0xC86A200Bu, kProtectedRegion = 0xC86A2035u;
constexpr STATUS_CODE kNoChunkBuffer = 0xC86A0002u;
constexpr STATUS_CODE kCarryFailed = 0xC86A2056u, kMergeFailed = 0xC86A2037u, kBlocksFailed = 0xC86A2029u;
constexpr u32 kPointerWordsFirst[] = {3, 4, 5, 9, 11, 12, 14, 15, 64, 70};
constexpr u32 kPointerWordsOther[] = {4, 5, 9, 11, 12, 14, 15, 64, 70};
constexpr u32 kPfTableWord = 72;
constexpr u16 kOwnAllocationWordVendor = 0x1137; // a subsystem vendor whose boards keep the image's word

bool EepromInitialised(ADAPTER_HANDLE handle, const char *function)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (adapter && (adapter->InitFlags & ULVO_FLAG_EEPROM))
        return true;
    ZelMaskedDebugPrint(kUlvoSrImageErrors, "%s: Access to the Shadow RAM (aka EEPROM) was not initialized. Use the proper init "
                                 "level.\n",
                        function);
    return false;
}

STATUS_CODE CarryMacAddresses(ADAPTER_HANDLE handle, u16 *image, u32 count, const char *function)
{
    const STATUS_CODE status = _ZelUlvoWriteMacAddressToImage(handle, image, count);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "%s: Can not update image to write", function);
    return status;
}

u16 DeviceWord(ADAPTER_HANDLE handle, u32 word, STATUS_CODE *status)
{
    u16 value = 0;
    if (*status == ZEL_SUCCESS)
        *status = ZelReadEeprom16(handle, word, &value);
    return value;
}

// The protected blocks a list holds, with their data buffers freed at the end.
struct BlockList {
    std::vector<ulvo_protected_block> rows;
    bool owned_data = false;
    ~BlockList()
    {
        if (owned_data)
            for (ulvo_protected_block &row : rows)
                ZelFreeMemory(row.data);
    }
};

// Counts then fills the blocks of an image (or of the device, without one).
STATUS_CODE ListBlocks(hw_40g *hw, u32 selection, const u16 *image, u32 count, BlockList *list, const char *failure)
{
    u32 found = 0;
    if (ulvo_get_protected_blocks(hw, nullptr, &found, selection, image, count) != ULVO_SUCCESS || !found)
        return ZEL_NOT_IMPLEMENTED;
    list->rows.assign(found, ulvo_protected_block{});
    if (ulvo_get_protected_blocks(hw, list->rows.data(), &found, selection, image, count) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "%s", failure);
        return kBlocksFailed;
    }
    list->rows.resize(found);
    return ZEL_SUCCESS;
}


// The admin-queue image write past its chunk buffer.
STATUS_CODE WriteImageInChunks(ADAPTER_HANDLE handle, u16 *chunk, u16 *image, u32 count, u8 skip_mac,
                               u32 skip_pointers, void *current)
{
    if (!EepromInitialised(handle, "_ZelUlvoWriteSharedShadowRamImage"))
        return kNotInitialised;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!skip_mac &&
        (status = CarryMacAddresses(handle, image, count, "_ZelUlvoWriteSharedShadowRamImage")) != ZEL_SUCCESS)
        return status;
    if (!skip_pointers)
        _ZelUlvoWritePointersToImage(handle, image, count);
    u32 size = 0;
    if ((status = ZelGetEepromSize(handle, &size)) != ZEL_SUCCESS)
        return status;
    if (count > size)
        count = size;
    // What was written gets its checksum even when a chunk failed; the
    // failure is what the caller hears of.
    const STATUS_CODE written =
        count ? UlvoWriteShadowRamChunksIn(handle, chunk, 0, count, image, static_cast<const u16 *>(current))
              : ZEL_SUCCESS;
    const STATUS_CODE checksum = ZelUpdateEepromChecksum(handle);
    return written != ZEL_SUCCESS ? written : checksum;
}
} // namespace

STATUS_CODE _ZelUlvoWritePointersToImage(ADAPTER_HANDLE handle, u16 *image, u32 count)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !image)
        return ZEL_INVALID_PARAMETER;
    const bool first = adapter->MacType == ULVO_MAC_TYPE_FIRST;
    const u32 *words = first ? kPointerWordsFirst : kPointerWordsOther;
    const u32 n = first ? sizeof(kPointerWordsFirst) / sizeof(u32) : sizeof(kPointerWordsOther) / sizeof(u32);
    for (u32 i = 0; i < n; i++) {
        u16 value = 0;
        if (words[i] < count && ZelReadEeprom16(handle, words[i], &value) == ZEL_SUCCESS)
            image[words[i]] = value;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoWriteSharedShadowRamImage(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 skip_mac,
                                              u32 skip_pointers, void *current)
{
    if (!image)
        return kBadArgument;
    // The chunk buffer comes first: without it nothing is carried into the
    // caller's image and nothing is sent.
    u16 *chunk = UlvoAllocateShadowRamChunk();
    if (!chunk)
        return kNoChunkBuffer;
    const STATUS_CODE status = WriteImageInChunks(handle, chunk, image, count, skip_mac, skip_pointers, current);
    ZelFreeMemory(chunk);
    return status;
}

STATUS_CODE _ZelUlvoWriteShadowRamImage(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 skip_mac, void *current)
{
    return ZelWriteSharedEepromImage(handle, image, count, skip_mac, 0, current);
}

STATUS_CODE _ZelUlvoBaseDriverWriteSharedEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 skip_mac,
                                                     u32, void *current)
{
    if (!EepromInitialised(handle, __func__))
        return kNotInitialised;
    if (!image)
        return kBadArgument;
    u32 version = 0;
    STATUS_CODE status = _ZelUlvoGetFirmwareVersionFromDevice(handle, &version);
    u8 bytes[4] = {};
    if (status == ZEL_SUCCESS)
        status = ZelReadFlashModule(handle, ULVO_MODULE_EMP_IMAGE, ULVO_EMP_VERSION_OFFSET, bytes, 4);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Can't read flash module.\n");
        return status;
    }
    const u32 flash_version = (u32)(bytes[0] | bytes[1] << 8) << 16 | (u32)(bytes[2] | bytes[3] << 8);
    ZelMaskedDebugPrint(kUlvoSrImageErrors, "FW version from flash: %X.\n", flash_version);
    if (!skip_mac && (status = CarryMacAddresses(handle, image, count, __func__)) != ZEL_SUCCESS)
        return status;
    u32 size = 0;
    if ((status = ZelGetEepromSize(handle, &size)) != ZEL_SUCCESS)
        return status;
    if (count > size)
        count = size;
    // Without the caller's current image the device's own words stand in.
    std::vector<u16> device;
    const u16 *now = static_cast<const u16 *>(current);
    if (!now) {
        device.resize(count);
        if (count && (status = ZelReadEepromBuffer16(handle, 0, count, device.data())) != ZEL_SUCCESS)
            return status;
        now = device.data();
    }
    const u32 bytes_total = 2 * count;
    bool page_mode = false, word_mode = false, first_request = true;
    u32 interval = 1000;
    for (u32 at = 0; at < bytes_total;) {
        const u32 word = at / 2;
        if (page_mode && at >= kComparedAgainFrom)
            page_mode = false;
        bool page = page_mode;
        if (!page) {
            const bool differs = image[word] != now[word] && !_ZelUlvoIsFlashModulePointer(handle, flash_version, word);
            if (!differs) {
                at += 2;
                continue;
            }
            page = at % kPage == 0 && at >= kPage && !word_mode;
        }
        const u32 length = page ? (bytes_total - at < kPage ? bytes_total - at : kPage) : 2;
        interval = page ? 20000 : 1000;
        const u32 kind = first_request ? kKindStart : kKindContinue;
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Write offset: 0x%X, data size %d.\n", at, length);
        const u8 *data = reinterpret_cast<const u8 *>(image) + at;
        status = UlvoBaseDriverRetried(
            [&] { return _ZelBaseDriverWriteFlash(handle, kind, 0, 0, at, const_cast<u8 *>(data), length); });
        first_request = false;
        if (status == kProtectedRegion && length > 2) {
            ZelMaskedDebugPrint(kUlvoSrImageErrors, "Read Only word detected on page at address %d, switch to writing word by "
                                         "word.\n",
                                at);
            page_mode = false;
            word_mode = true;
            continue; // the same page again, word by word
        }
        if (status == kProtectedRegion)
            status = ZEL_SUCCESS; // a read-only word counts as written
        if (status != ZEL_SUCCESS) {
            _ZelUlvoBaseDriverStopTransaction(handle, 0);
            ZelMaskedDebugPrint(kUlvoSrImageErrors, "Error: Can not write Shadow RAM, offset: %d.\n", at);
            return status;
        }
        word_mode = false;
        page_mode = page;
        // A driver that does not come back ends the write with its
        // transaction stopped, not left open for the next write to run into.
        if ((status = _ZelUlvoBaseDriverWaitForDriverReadiness(handle, 4000, interval)) != ZEL_SUCCESS) {
            _ZelUlvoBaseDriverStopTransaction(handle, 0);
            return status;
        }
        at += length;
    }
    if ((status = ZelUpdateEepromChecksum(handle)) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Error: Can not update Shadow RAM checksum in flash.\n");
    return status;
}

STATUS_CODE _ZelUlvoWriteShadowRamImageToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 skip_mac,
                                                u16 *destination, u32 destination_count)
{
    if (!image || !destination)
        return kBadArgument;
    if (!skip_mac && _ZelUlvoWriteMacAddressToImage(handle, image, count) != ZEL_SUCCESS)
        return kCarryFailed;
    memcpy(destination, image, 2u * (count < destination_count ? count : destination_count));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoWriteShadowRamImageKeepConfig(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 write,
                                                  void *current, u32 selection, void *blocks, u32 block_count)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !image)
        return ZEL_INVALID_PARAMETER;
    u32 type = 0;
    STATUS_CODE status = _ZelUlvoGetRequiredUpdateType(handle, &type, reinterpret_cast<u8 *>(image), 2 * count);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Can't retrieve required update type.\n");
        return status;
    }
    if (type == ULVO_UPDATE_FLAT)
        return ZEL_SUCCESS;
    if ((status = _ZelUlvoAcquireFlashOwnership(handle, 1)) != ZEL_SUCCESS)
        return status;
    const u16 *now = static_cast<const u16 *>(current);
    BlockList fresh, kept;
    if (blocks) {
        const auto *given = static_cast<ulvo_protected_block *>(blocks);
        fresh.rows.assign(given, given + block_count);
        kept.rows.assign(given, given + block_count);
    } else if ((status = ListBlocks(hw, selection, image, count, &fresh, "Error: Cannot read new EEPROM blocks!\n")) ==
               ZEL_SUCCESS) {
        status = ListBlocks(hw, selection, now, now ? count : 0, &kept, "Error: Cannot read current EEPROM blocks!\n");
    }
    if (status == ZEL_SUCCESS && fresh.rows.size() != kept.rows.size()) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Cannot merge config data with new EEPROM image!\n");
        status = kMergeFailed;
    }
    for (size_t i = 0; status == ZEL_SUCCESS && i < kept.rows.size(); i++) {
        if (fresh.rows[i].size != kept.rows[i].size) {
            ZelMaskedDebugPrint(kUlvoSrImageErrors, "Block size mismatch at block %d!\n", (int)i);
            status = kMergeFailed;
        }
    }
    if (status == ZEL_SUCCESS) {
        kept.owned_data = true;
        for (ulvo_protected_block &row : kept.rows) {
            row.data = static_cast<u16 *>(ZelAllocateMemory(row.size * (u32)sizeof(u16)));
            if (!row.data)
                status = ZEL_NOT_ENOUGH_SPACE;
        }
    }
    if (status == ZEL_SUCCESS &&
        ulvo_read_protected_blocks(hw, kept.rows.data(), (u32)kept.rows.size(), now, now ? count : 0) !=
            ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Error: Cannot read current EEPROM blocks content!\n");
        status = kBlocksFailed;
    }
    if (status == ZEL_SUCCESS) {
        for (size_t i = 0; i < kept.rows.size(); i++)
            fresh.rows[i].data = kept.rows[i].data;
        if (ulvo_write_protected_blocks(hw, fresh.rows.data(), (u32)fresh.rows.size(), image, count) !=
            ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoSrImageErrors, "Error: Cannot write current EEPROM blocks content!\n");
            status = kBlocksFailed;
        }
    }
    _ZelUlvoReleaseFlashOwnership(handle);
    if (status != ZEL_SUCCESS)
        return status;
    if (type == ULVO_UPDATE_TO_FLAT)
        return _ZelUlvoKeepConfigInTransitionToFlat(handle, image, count, now, 0x40);
    if (write == 1 && type != ULVO_UPDATE_TO_STRUCTURED)
        return ZelWriteSharedEepromImage(handle, image, count, 0, 1, current);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoPreserveMfpConfig(ADAPTER_HANDLE handle, u16 *image, u32 count)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !image)
        return ZEL_INVALID_PARAMETER;
    if (_ZelUlvoGetFlashProgrammingMode(handle) == 1) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Error: MFP configuration preservation not supported in Flash Blank mode.\n");
        return ZEL_FEATURE_NOT_ENABLED;
    }
    ZelMaskedDebugPrint(kUlvoSrImageErrors, "Preserving PF Allocation and OEM Technology fields.\n");
    STATUS_CODE status = ZEL_SUCCESS;
    if (kPfTableWord >= count)
        return kBadArgument;
    const u32 device_table = DeviceWord(handle, kPfTableWord, &status);
    if (!(adapter->MacType == ULVO_MAC_TYPE_FIRST && adapter->SubsystemVendorId == kOwnAllocationWordVendor)) {
        const u32 word = image[kPfTableWord] + 4u;
        const u16 value = DeviceWord(handle, device_table + 4, &status);
        if (status != ZEL_SUCCESS)
            return status;
        if (word >= count)
            return kBadArgument;
        image[word] = value;
    }
    // The PF allocation record: its length K first, then K words.
    const u32 r = image[kPfTableWord] + 5u;
    if (r >= count)
        return kBadArgument;
    const u32 t = r + image[r];
    const u32 r_device = device_table + 5;
    const u32 t_device = r_device + DeviceWord(handle, r_device, &status);
    const u16 k_device = DeviceWord(handle, t_device, &status);
    if (status != ZEL_SUCCESS)
        return status;
    if (t >= count || (u64)t + image[t] + 1 > count) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Error: Incorrect pointer to PF allocations.\n");
        return kBadArgument;
    }
    if (image[t] != k_device) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Error: Can not preserve PF allocations, size mismatch.\n");
        return ZEL_SUCCESS;
    }
    if (!k_device)
        return ZEL_SUCCESS;
    // The device's record reaches the image only whole: a read that fails
    // leaves the image's own record and is the answer, so that the update
    // stops before it writes allocations the device never had.
    std::vector<u16> record(k_device);
    if ((status = ZelReadEepromBuffer16(handle, t_device + 1, k_device, record.data())) != ZEL_SUCCESS)
        return status;
    memcpy(image + t + 1, record.data(), 2u * k_device);
    return ZEL_SUCCESS;
}

// The image is the second table's untyped image: shadow-RAM words.
STATUS_CODE _ZelUlvoPreserveFeatureConfig(ADAPTER_HANDLE handle, void *image_words, u32 count)
{
    const hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    u16 *const image = static_cast<u16 *>(image_words);
    if (!hw || !image)
        return ZEL_INVALID_PARAMETER;
    u32 device_count = 0;
    STATUS_CODE status = _ZelUlvoReadNvmConfig(handle, nullptr, &device_count);
    if (status == ZEL_FEATURE_NOT_ENABLED) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Info: Feature Configuration pointer not set on device.\n");
        return status;
    }
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Error: Read of Feature Configuration on device fail.\n");
        return status;
    }
    if (!device_count) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Warning: Empty list of Feature Configuration on device.\n");
        return ZEL_SUCCESS;
    }
    std::vector<u8> device(4 * device_count);
    if ((status = _ZelUlvoReadNvmConfig(handle, device.data(), &device_count)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Error: Cannot read ANVM Feature Configuration from device.\n");
        return status;
    }
    u32 image_count = 0;
    status = _ZelUlvoReadNvmConfigFromBuffer(handle, image, count, nullptr, &image_count);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "No preservation of Feature Configuration in image.\n");
        if (!hw->nvm_transition)
            return status;
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "But there can be no such feature during transition.\n");
    }
    std::vector<u8> entries(4 * image_count + 4);
    if ((status = _ZelUlvoReadNvmConfigFromBuffer(handle, image, count, entries.data(), &image_count)) !=
        ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Error: Cannot read ANVM Feature Configuration from image.\n");
        return status;
    }
    for (u32 d = 0; d < device_count; d++) {
        for (u32 i = 0; i < image_count; i++) {
            if (memcmp(&entries[4 * i], &device[4 * d], 2) == 0) {
                memcpy(&entries[4 * i + 2], &device[4 * d + 2], 2);
                break;
            }
        }
    }
    if ((status = _ZelUlvoWriteNvmConfigToBuffer(handle, image, count, entries.data(), image_count)) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoSrImageErrors, "Error: Feature Configuration preservation failed.\n");
    return status;
}

void _ZelUlvoFillShadowRamImageSlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    if (!(flags & ULVO_FLAG_EEPROM))
        return;
    ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
    ZEL_SET_SLOT(table, WriteEepromImage, _ZelUlvoWriteShadowRamImage);
    ZEL_SET_SLOT(table, WriteEepromImageToBuffer, _ZelUlvoWriteShadowRamImageToBuffer);
    ZEL_SET_SLOT(table, WriteEepromImageKeepConfig, _ZelUlvoWriteShadowRamImageKeepConfig);
    if (_ZelUlvoIsDriverless() && adapter->BaseDriverDescriptor >= 0)
        ZEL_SET_SLOT(table, WriteSharedEepromImage, _ZelUlvoBaseDriverWriteSharedEepromImage);
    else
        ZEL_SET_SLOT(table, WriteSharedEepromImage, _ZelUlvoWriteSharedShadowRamImage);
}
