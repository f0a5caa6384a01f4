// Carrying a 40-gigabit device's MAC addresses into a new NVM image before
// it is written: serial, LAN, manageability and SAN addresses by index, the
// port addresses following each port's first PF into the image's own PF to
// port assignment, and the four 40-gigabit addresses kept in auto-generated
// records.
#include <string.h>

#include "ulvo_adapter.h"
#include "ulvo_blank_flash.h"
#include "ulvo_eeprom.h"
#include "ulvo_nvm_mac.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kUlvoNvmMacImageErrors = 0x80000;
constexpr u32 kUlvoNvmMacImageAutogenPointerWord = 7, kBlankPointerWord = 59;
constexpr STATUS_CODE kUlvoNvmMacImagePastImage = 0xC86A2038u;
constexpr STATUS_CODE kUlvoNvmMacImageNoImmediate = 0xC86A0007u;
constexpr u32 kPfs = 16, kPorts = 4;
constexpr u32 kMacRecords[] = {47, 49, 51, 53};
constexpr u16 kMacRecordsVersion = 0x2047;

void Fail(const char *text)
{
    ZelMaskedDebugPrint(kUlvoNvmMacImageErrors, "%s", text);
}

// A record's start and length (in words) from the auto-generated area,
// word by word through the reader.
template <typename Read> STATUS_CODE Record(Read &&read, u32 r, u32 *start, u32 *words)
{
    u16 p = 0, base = 0, offset = 0, length = 0;
    STATUS_CODE status = read(kUlvoNvmMacImageAutogenPointerWord, &p);
    if (status == ZEL_SUCCESS)
        status = read(p + r, &base);
    if (status == ZEL_SUCCESS)
        status = read(p + r + 1, &offset);
    *start = (u32)base + offset;
    if (status == ZEL_SUCCESS)
        status = read(*start - 1, &length);
    *words = 2u * (length >> 5);
    return status;
}

} // namespace

STATUS_CODE _ZelUlvoWriteMacAddressToImageByIndex(ADAPTER_HANDLE handle, u32 type, u32 index, u16 *image, u32 count)
{
    if (type == 3 || !image)
        return ZEL_INVALID_PARAMETER;
    u32 offset = 0;
    STATUS_CODE status = _ZelUlvoGetMacAddressOffset(handle, type, index, &offset, nullptr, image, count);
    if (status != ZEL_SUCCESS)
        return status;
    if (offset + 3 >= count)
        return kUlvoNvmMacImagePastImage;
    u8 address[6] = {};
    if ((status = ZelReadMacAddressFromEepromByIndex(handle, type, address, index)) != ZEL_SUCCESS)
        return status;
    const u16 words[3] = {(u16)(address[0] | address[1] << 8), (u16)(address[2] | address[3] << 8),
                          (u16)(address[4] | address[5] << 8)};
    memcpy(image + offset, words, sizeof(words));
    if (type == 5) {
        status = _ZelUlvoWriteMacAddressToImmediateField(handle, 5, words, index, image, count);
        if (status == kUlvoNvmMacImageNoImmediate)
            status = ZEL_SUCCESS;
    }
    return status;
}

STATUS_CODE _ZelUlvoWriteMacAddressToImage(ADAPTER_HANDLE handle, u16 *image, u32 count)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !image)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _ZelUlvoWriteMacAddressToImageByIndex(handle, 5, 0, image, count);
    if (status != ZEL_SUCCESS) {
        Fail("Error: Failed to preserve PCIe Serial MAC Address.\n");
        return status;
    }
    for (u32 index = 0; index < kPfs; index++) {
        if ((status = _ZelUlvoWriteMacAddressToImageByIndex(handle, 4, index, image, count)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoNvmMacImageErrors, "Error: Failed to preserve LAN MAC Address (index %d).\n", index);
            return status;
        }
        if ((status = _ZelUlvoWriteMacAddressToImageByIndex(handle, 2, index, image, count)) != ZEL_SUCCESS) {
            Fail("Error: Failed to preserve BMC MAC Address.\n");
            return status;
        }
        if ((status = _ZelUlvoWriteMacAddressToImageByIndex(handle, 1, index, image, count)) != ZEL_SUCCESS) {
            Fail("Error: Failed to preserve SAN MAC Address.\n");
            return status;
        }
    }
    // Each PF's LAN entry in the image, and each device port's first PF.
    u32 lan[kPfs] = {}, image_port[kPfs] = {};
    int first_pf[kPorts] = {-1, -1, -1, -1};
    for (u32 pf = 0; pf < kPfs; pf++) {
        if ((status = _ZelUlvoGetMacAddressOffset(handle, 4, pf, &lan[pf], nullptr, image, count)) != ZEL_SUCCESS) {
            Fail("Error: Failed to read LAN MAC Address offset.\n");
            return status;
        }
        if (lan[pf] + 3 >= count) {
            Fail("Error: Illegal value of LAN MAC Address offset.\n");
            return kUlvoNvmMacImagePastImage;
        }
        u32 port = 0;
        if ((status = _ZelUlvoReadPfPortNum(handle, pf, &port, nullptr, 0)) != ZEL_SUCCESS) {
            Fail("Error: Failed to read PF Port Num (EEPROM).\n");
            return status;
        }
        if (port < kPorts && first_pf[port] < 0)
            first_pf[port] = (int)pf;
        if ((status = _ZelUlvoReadPfPortNum(handle, pf, &image_port[pf], image, count)) != ZEL_SUCCESS) {
            Fail("Error: Failed to read PF Port Num (NVM image).\n");
            return status;
        }
    }
    u8 addresses[kPorts][6] = {};
    bool done[kPorts] = {}, used[kPorts] = {};
    for (u32 p = 0; p < kPorts; p++) {
        if ((status = ZelReadMacAddressFromEepromByIndex(handle, 3, addresses[p], p)) != ZEL_SUCCESS) {
            Fail("Error: Failed to read Port MAC address.\n");
            return status;
        }
        if (first_pf[p] < 0)
            continue;
        const u32 f = (u32)first_pf[p];
        const u32 s = image_port[f];
        if (s >= kPorts || used[s])
            continue;
        // A port address equal to another PF's LAN address becomes the first PF's.
        for (u32 pf = 0; pf < kPfs; pf++)
            if (pf != f && memcmp(addresses[p], image + lan[pf], 6) == 0)
                memcpy(addresses[p], image + lan[f], 6);
        if ((status = _ZelUlvoWriteMacAddressForPort(handle, addresses[p], s, image, count)) != ZEL_SUCCESS) {
            Fail("Error: Failed to write Port MAC address to image.\n");
            return status;
        }
        done[p] = used[s] = true;
    }
    for (u32 p = 0; p < kPorts; p++) {
        if (done[p])
            continue;
        u32 s = 0;
        while (s < kPorts && used[s])
            s++;
        if (s == kPorts)
            break; // no image port left: the address is dropped
        if ((status = _ZelUlvoWriteMacAddressForPort(handle, addresses[p], s, image, count)) != ZEL_SUCCESS) {
            Fail("Error: Failed to write Port MAC address to image.\n");
            return status;
        }
        used[s] = true;
    }
    if (adapter->MacType == ULVO_MAC_TYPE_FIRST &&
        (status = _ZelUlvoPreserve40gMacAddresses(handle, image, count)) != ZEL_SUCCESS)
        Fail("Error: Failed to preserve 40Gb MAC addresses.\n");
    return status;
}

STATUS_CODE _ZelUlvoPreserve40gMacAddresses(ADAPTER_HANDLE handle, u16 *image, u32 count)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 device_map = 0, image_map = 0;
    STATUS_CODE status = _ZelUlvoGetNvmMapVersion(handle, &device_map, nullptr, nullptr, 0);
    if (status == ZEL_SUCCESS)
        status = _ZelUlvoGetNvmMapVersion(handle, &image_map, nullptr, image, count);
    if (status != ZEL_SUCCESS) {
        Fail("ERROR: Can not retrieve NVM image Map Version.\n");
        return status;
    }
    if (adapter->MacType != ULVO_MAC_TYPE_FIRST || device_map <= kMacRecordsVersion ||
        image_map <= kMacRecordsVersion) {
        Fail("ERROR: 40Gb MAC addresses not supported.\n");
        return ZEL_SUCCESS;
    }
    const bool blank = _ZelUlvoGetFlashProgrammingMode(handle) == 1;
    for (u32 i = 0; i < 4; i++) {
        u16 record[4] = {};
        status = blank ? _ZelUlvoBlankFlashPreserveAutogenPtrData(handle, image, count, kMacRecords[i], record, 4)
                       : _ZelUlvoPreserveAutogenPtrData(handle, image, count, kMacRecords[i], record, 4);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoNvmMacImageErrors, "ERROR: failed to preserve 40Gb MAC filed %d.\n", i);
            return status;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoPreserveAutogenPtrData(ADAPTER_HANDLE handle, u16 *image, u32 count, u32 r, u16 *record,
                                           u32 capacity)
{
    if (!image)
        return ZEL_INVALID_PARAMETER;
    u32 device_start = 0, device_words = 0, image_start = 0, image_words = 0;
    STATUS_CODE status = Record([&](u32 word, u16 *value) { return ZelReadEeprom16(handle, word, value); }, r,
                                &device_start, &device_words);
    if (status == ZEL_SUCCESS)
        status = Record([&](u32 word, u16 *value) { return _ZelUlvoReadWord(handle, word, value, image, count); }, r,
                        &image_start, &image_words);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 n = device_words < image_words ? device_words : image_words;
    // Both records must lie inside the image before anything is copied.
    if ((u64)device_start + n > count || (u64)image_start + n > count)
        return kUlvoNvmMacImagePastImage;
    for (u32 i = 0; i < n; i++) {
        u16 word = 0;
        if ((status = ZelReadEeprom16(handle, device_start + i, &word)) != ZEL_SUCCESS)
            return status;
        image[image_start + i] = word;
    }
    if (record && n && n <= capacity)
        memcpy(record, image + image_start, n * sizeof(u16));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoBlankFlashPreserveAutogenPtrData(ADAPTER_HANDLE handle, u16 *, u32, u32 r, u16 *, u32)
{
    // The valid bank's words straight from the flash; the record is only
    // located, nothing is copied.
    u32 bank = 0;
    STATUS_CODE status = _ZelUlvoBlankFlashGetShadowRamPointer(handle, &bank);
    if (status != ZEL_SUCCESS)
        return status;
    u16 p = 0, base = 0, offset = 0, length = 0;
    status = ZelReadFlash16(handle, bank + 2 * kBlankPointerWord, &p);
    if (status == ZEL_SUCCESS)
        status = ZelReadFlash16(handle, bank + 2 * (u32)(p + r), &base);
    if (status == ZEL_SUCCESS)
        status = ZelReadFlash16(handle, bank + 2 * (u32)(p + r + 1), &offset);
    if (status == ZEL_SUCCESS)
        status = ZelReadFlash16(handle, bank + 2 * ((u32)base + offset - 1), &length);
    return status;
}
