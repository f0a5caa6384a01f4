// The adapter's MAC address through the firmware's manage-MAC commands or the
// shadow RAM, and the fix-ups a blank flash needs through the SPI
// controller: a MAC address and an immediate field written by sector
// read-modify-write, the shadow-RAM checksum computed and stored; and the
// preserved-field checksum recomputed inside an image before it is written.
#include <string.h>

#include <vector>

#include "ozuk_adapter.h"
#include "ozuk_aq_more.h"
#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "ozuk_i_update.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kTrace = 0x10000;
constexpr u32 kOzukIMacFlashFlash = 0x80000;
constexpr u32 kSector = 4096;
constexpr u16 kChecksumBase = 0xBABA;
constexpr u16 kChecksumTlv = 0x3F;
constexpr STATUS_CODE kNoMemory = 0xC86A2013u;
constexpr STATUS_CODE kHardware = 0xC86A2019u;
constexpr STATUS_CODE kBadImage = 0xC86A200Bu;
constexpr STATUS_CODE kNotSupported = 0xC86A0007u;
constexpr STATUS_CODE kCorruptPointers = 0xC86A2038u;

// One 4 KiB sector of the flash held for a read-modify-write: Load reads the
// sector a byte position falls in (writing back the one held before when
// asked), Store writes the held sector back.
class SectorEdit {
public:
    explicit SectorEdit(ADAPTER_HANDLE handle) : handle_(handle), data_(kSector) {}
    STATUS_CODE Load(u32 position)
    {
        const u32 sector = position / kSector;
        if (held_ && sector == sector_)
            return ZEL_SUCCESS;
        u32 size = kSector;
        const STATUS_CODE status = _ZelOzukSpiReadFlashSector(handle_, sector, data_.data(), &size);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Failed to read Flash sector\n");
            held_ = false;
            return status;
        }
        held_ = true;
        sector_ = sector;
        return ZEL_SUCCESS;
    }
    u8 &At(u32 position) { return data_[position % kSector]; }
    STATUS_CODE Store(const char *failure)
    {
        const STATUS_CODE status = _ZelOzukSpiWriteFlashSector(handle_, sector_, data_.data(), kSector);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOzukIMacFlashFlash, "%s", failure);
        return status;
    }

private:
    ADAPTER_HANDLE handle_;
    std::vector<u8> data_;
    u32 sector_ = 0;
    bool held_ = false;
};

bool PointerUnset(u16 pointer)
{
    return pointer == 0 || pointer == 0x7FFF || pointer == 0xFFFF;
}

} // namespace

STATUS_CODE _ZelOzukReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *mac)
{
    return ZelReadMacAddressFromEeprom(handle, 0, mac);
}

STATUS_CODE _ZelOzukSetAdapterMacAddress(ADAPTER_HANDLE handle, u32, u8 *mac)
{
    return ZelWriteMacAddressToEeprom(handle, 0, mac);
}

STATUS_CODE _ZelOzukReadAdapterMacAddressAq(ADAPTER_HANDLE handle, u8 *mac)
{
    ZelMaskedDebugPrint(kTrace, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !mac)
        return ZEL_INVALID_PARAMETER;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    // In multi-port mode the answer holds a record per port.
    const u16 size = hw->multi_port_mode ? OZUK_MANAGE_MAC_MULTI_PORT_SIZE : 16;
    void *buffer = ozuk_calloc(hw, 1, size);
    if (!buffer)
        return kNoMemory;
    STATUS_CODE status = kHardware;
    if (ozuk_aq_manage_mac_read(hw, buffer, size, nullptr) == OZUK_SUCCESS && hw->port_info) {
        memcpy(mac, hw->port_info->mac_addr, 6);
        status = ZEL_SUCCESS;
    }
    ozuk_free(hw, buffer);
    return status;
}

STATUS_CODE _ZelOzukSetAdapterMacAddressAq(ADAPTER_HANDLE handle, u32, u8 *mac)
{
    ZelMaskedDebugPrint(kTrace, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !mac || !hw->port_info)
        return ZEL_INVALID_PARAMETER;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    return ozuk_aq_manage_mac_write(hw, mac, hw->port_info->lport, 0, nullptr) == OZUK_SUCCESS ? ZEL_SUCCESS
                                                                                               : kHardware;
}

STATUS_CODE _ZelOzukSpiWriteMacAddressByIndex(ADAPTER_HANDLE handle, u32 type, const u8 *mac, u32 index)
{
    ZelMaskedDebugPrint(kTrace, "Entering %s (MAC Address type: %d)\n", __func__, type);
    if (!OpenAdapter(handle) || !mac || type == 1 || type == 8)
        return ZEL_INVALID_PARAMETER;
    u32 offset = 0, last = 0;
    STATUS_CODE status = _ZelOzukGetMacAddressOffset(handle, type, index, &offset, &last, nullptr, 0);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Failed to get MAC address offset\n");
        return status;
    }
    // The offsets are shadow-RAM words: they lie in the valid bank, where
    // the address is read back from.
    u32 bank = 0;
    if ((status = _ZelOzukSpiGetShadowRamValidBankOffset(handle, &bank)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Failed to get ShadowRam pointer\n");
        return status;
    }
    // The kind-5 address is stored last byte first, as the firmware's own
    // write stores it, so that reading it back gives the address written.
    u8 bytes[6];
    for (u32 i = 0; i < 6; i++)
        bytes[i] = type == 5 ? mac[5 - i] : mac[i];
    SectorEdit edit(handle);
    u32 position = bank + 2 * offset;
    for (u32 i = 0; i < 6; i++) {
        if ((status = edit.Load(position)) != ZEL_SUCCESS)
            return status;
        edit.At(position) = bytes[i];
        const u32 next = (type == 3 && i == 3) ? bank + 2 * last : position + 1;
        if (i == 5 || next / kSector != position / kSector) {
            if ((status = edit.Store("ERROR: Failed to replace Flash sector\n")) != ZEL_SUCCESS)
                return status;
        }
        position = next;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukSpiWriteImmediateField(ADAPTER_HANDLE handle, u16 id, u16 value)
{
    ZelMaskedDebugPrint(kTrace, "Entering %s\n", __func__);
    if (!OpenAdapter(handle))
        return ZEL_INVALID_PARAMETER;
    u16 pointer = 0, length = 0;
    STATUS_CODE status = ZelReadFlash16(handle, 2 * 0x4E, &pointer);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Failed to get Immediate Fiels module offset\n");
        return status;
    }
    if (pointer == 0x7FFF || pointer == 0xFFFF) {
        ZelMaskedDebugPrint(0x40000, "ERROR: Invalid Immediate Field module pointer\n");
        return kNotSupported;
    }
    // The module's first word, resolved as on the shadow RAM.
    const u32 start = _ZelOzukImmediateFieldStart(pointer);
    if ((status = ZelReadFlash16(handle, 2 * start, &length)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Failed to get Immediate Fiels module size\n");
        return status;
    }
    // Pairs of words follow the length word: the field ID, then its value.
    SectorEdit edit(handle);
    for (u32 j = 0; j + 1 < length; j += 2) {
        const u32 at = 2 * (start + 1 + j);
        if ((status = edit.Load(at)) != ZEL_SUCCESS)
            return status;
        const u16 found = (u16)(edit.At(at) | edit.At(at + 1) << 8);
        if (found != id)
            continue;
        const u32 place = at + 2;
        if ((status = edit.Load(place)) != ZEL_SUCCESS)
            return status;
        edit.At(place) = (u8)value;
        edit.At(place + 1) = (u8)(value >> 8);
        return edit.Store("ERROR: Failed to replace Flash sector\n");
    }
    ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Did not found requested Immediate Field ID (0x%X)\n", id);
    return kNotSupported;
}

STATUS_CODE _ZelOzukUpdateChecksumInBuffer(ADAPTER_HANDLE handle, u8 *image, u32 size)
{
    ZelMaskedDebugPrint(kTrace, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !image)
        return ZEL_INVALID_PARAMETER;
    u8 *module = nullptr;
    u32 module_size = 0;
    STATUS_CODE status = _ZelOzukGetModuleFromComboImage(handle, 0, image, size, &module, &module_size);
    if (status == ZEL_SUCCESS && (u64)(module - image) + module_size > size)
        status = 0xC86A2010u; // the bank does not lie wholly inside the image
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Failed to get active ShadowRam\n");
        return status;
    }
    u16 *words = reinterpret_cast<u16 *>(module);
    const u32 word_count = module_size / 2;
    u16 length = 0;
    if ((status = _ZelOzukGetPfa(handle, module, module_size, &length, nullptr)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Failed to get PFA size\n");
        return status;
    }
    std::vector<u16> pfa(length);
    if ((status = _ZelOzukGetPfa(handle, module, module_size, &length, pfa.data())) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Failed to read PFA module\n");
        return status;
    }
    u16 pointer = 0;
    if ((status = _ZelOzukReadWord(handle, 0x40, &pointer, words, word_count)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x40000, "Can't read PFA offset\n");
        return status;
    }
    if (PointerUnset(pointer)) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: PFA pointer is not set\n");
        return kBadImage;
    }
    u16 checksum_at = 0;
    if ((status = _ZelOzukGetTlvOffset(handle, kChecksumTlv, words, word_count, &checksum_at)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Failed to get Checksum offset\n");
        return status;
    }
    if (checksum_at >= word_count)
        return kBadImage;
    u16 sum = 0;
    for (u32 i = 0; i < length; i++) {
        if (pointer + i != checksum_at)
            sum = (u16)(sum + pfa[i]);
    }
    words[checksum_at] = (u16)(kChecksumBase - sum);
    ZelMaskedDebugPrint(kOzukIMacFlashFlash, "Calculated checksum 0x%X \n", words[checksum_at]);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukSpiCalculateChecksum(ADAPTER_HANDLE handle, u16 *checksum)
{
    ZelMaskedDebugPrint(kTrace, "Entering %s\n", __func__);
    if (!OpenAdapter(handle) || !checksum)
        return ZEL_INVALID_PARAMETER;
    u32 words = 0, bank = 0;
    STATUS_CODE status = ZelGetEepromSize(handle, &words);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 size = 2 * words;
    if ((status = _ZelOzukSpiGetShadowRamValidBankOffset(handle, &bank)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "Failed to get Shadow RAM pointer\n");
        return status;
    }
    u16 vpd = 0, alt = 0;
    if ((status = _ZelOzukSpiReadFlash16(handle, bank + 0x5E, &vpd)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "Failed to get VPD pointer\n");
        return status;
    }
    if ((status = _ZelOzukSpiReadFlash16(handle, bank + 0x7C, &alt)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "Failed to get PCIe ALT Auto-Load pointer\n");
        return status;
    }
    vpd = (u16)(vpd * 2);
    alt = (u16)(alt * 2);
    if ((u32)vpd + 1024 >= size || (u32)alt + 1024 >= size)
        return kCorruptPointers;
    u16 sum = 0;
    for (u32 p = bank; p < bank + size; p += 2) {
        if (p == bank + 0x7E)
            p = bank + 0x80;
        if (p == bank + vpd)
            p += 1024;
        if (p == bank + alt)
            p += 1024;
        if (p >= bank + size)
            break;
        u16 word = 0;
        if ((status = _ZelOzukSpiReadFlash16(handle, p, &word)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIMacFlashFlash, "Failed to read flash at offset: %x\n", p);
            *checksum = (u16)(kChecksumBase - sum);
            return status;
        }
        sum = (u16)(sum + word);
    }
    *checksum = (u16)(kChecksumBase - sum);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukSpiUpdateChecksum(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kTrace, "Entering %s\n", __func__);
    if (!OpenAdapter(handle))
        return ZEL_INVALID_PARAMETER;
    u32 bank = 0;
    STATUS_CODE status = _ZelOzukSpiGetShadowRamValidBankOffset(handle, &bank);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Failed to get ShadowRam pointer\n");
        return status;
    }
    u16 checksum = 0;
    if ((status = _ZelOzukSpiCalculateChecksum(handle, &checksum)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Failed calculate checksum\n");
        return status;
    }
    SectorEdit edit(handle);
    const u32 at = bank + 0x7E;
    if ((status = edit.Load(at)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIMacFlashFlash, "ERROR: Failed to read flash sector\n");
        return status;
    }
    edit.At(at) = (u8)checksum;
    edit.At(at + 1) = (u8)(checksum >> 8);
    return edit.Store("ERROR: Failed to write new checksum\n");
}
