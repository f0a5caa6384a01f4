// The generic hardware tests: the MSI/MSI-X switch in configuration space,
// the MSI test through the node's DMA page, the MSI-X table's save, set-up
// and restore, the FIFO pattern test, the EEPROM checksum test and the
// flash-security check, with the seeding of the random generator and the
// shuffle of the node's random table.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dorv.h"
#include "dorv_internal.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

constexpr u32 kInfoMask = 0x100000;
constexpr u32 kFailMask = 0x900000;
constexpr u32 kMsiEnable = 1u << 16;
constexpr u32 kMsixEnable = 1u << 31;
constexpr u32 kWriteAttempts = 5;
constexpr u16 kMsiMessage = 0xBEEF;
constexpr u32 kFifoPatterns = 5;
constexpr u32 kShuffleSwaps = 1024;

// Gigabit MAC types whose packet buffer has ECC the FIFO test must switch off,
// and where its state is kept (bit 16 of the packet-buffer ECC register).
constexpr u32 kEccMacTypes[] = {0x37, 0x39, 0x3A, 0x3B, 0x3C};
constexpr u32 kPacketBufferEccRegister = 0x100C;
constexpr u32 kPacketBufferEccOn = 1u << 16;


// Call sites of the verified writes, for the retry line.
enum Site : u32 { kSiteMsixOff = 1, kSiteMsiOn, kSiteMsiOff, kSiteMsixOn, kSiteMsixRestore, kSiteMsiRestore };

STATUS_CODE ReadConfig(_ADAPTER_NODE *node, u32 offset, u32 *value)
{
    return ZelReadPciConfig32(node->DeviceLocation, offset / 4, value);
}
STATUS_CODE WriteConfig(_ADAPTER_NODE *node, u32 offset, u32 value)
{
    return ZelWritePciConfig32(node->DeviceLocation, offset / 4, value);
}

// Writes a control dword and reads it back, up to five times; false when it
// never stuck.
bool WriteVerified(_ADAPTER_NODE *node, u32 offset, u32 value, u32 site)
{
    for (u32 attempt = 0; attempt < kWriteAttempts; attempt++) {
        WriteConfig(node, offset, value);
        u32 read = 0;
        ReadConfig(node, offset, &read);
        if (read == value)
            return true;
        ZelMaskedDebugPrint(kInfoMask, " MsgControl word didnt write line %d attempt %d, trying again\n", site, attempt);
        ZelDelayMilliseconds(10);
    }
    return false;
}

// One capability's control dword: saved, the enable bit changed, written.
struct ControlChange {
    u32 offset;
    u32 bit;
    bool enable;
    u32 site;
    const char *line;
    u32 *saved;
};

bool ApplyChange(_ADAPTER_NODE *node, const ControlChange &change, bool *touched)
{
    if (!change.offset)
        return true;
    u32 value = 0;
    // A control word that cannot be read cannot be saved, nor put back
    // afterwards: the switch fails before anything is written.
    if (ReadConfig(node, change.offset, &value) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFailMask, " MsgControl word at 0x%x could not be read\n", change.offset);
        return false;
    }
    *change.saved = value;
    *touched = true;
    const bool stuck = WriteVerified(node, change.offset, change.enable ? value | change.bit : value & ~change.bit,
                                     change.site);
    if (stuck)
        ZelMaskedDebugPrint(kInfoMask, "%s", change.line);
    return stuck;
}

bool RestoreControl(_ADAPTER_NODE *node, u32 offset, const u32 *saved, u32 site, const char *line)
{
    if (!offset || !saved)
        return true;
    const bool stuck = WriteVerified(node, offset, *saved, site);
    ZelMaskedDebugPrint(kInfoMask, "%s", line);
    return stuck;
}

bool HasPacketBufferEcc(_ADAPTER_NODE *node)
{
    const u32 type = ZelGetMacType(node->AdapterHandle);
    for (u32 ecc_type : kEccMacTypes) {
        if (type == ecc_type)
            return true;
    }
    return false;
}

} // namespace

void _DorvSeedRandomNumberGenerator(void)
{
    // One seeding for the whole library: a seed a caller set stays.
    _DorvSeedRandomGeneratorOnce();
}

void _DorvShuffleRandomTable(_ADAPTER_NODE *node, u8 reset)
{
    if (!node)
        return;
    if (reset == 1) {
        for (u32 i = 0; i < 256; i++)
            node->RandomTable[i] = static_cast<u8>(i);
    }
    _DorvSeedRandomNumberGenerator();
    for (u32 swap = 0; swap < kShuffleSwaps; swap++) {
        const u32 first = static_cast<u32>(std::rand()) & 0xFF;
        const u32 second = static_cast<u32>(std::rand()) & 0xFF;
        const u8 kept = node->RandomTable[first];
        node->RandomTable[first] = node->RandomTable[second];
        node->RandomTable[second] = kept;
    }
}

STATUS_CODE _DorvGenericSetMsiTypeInterrupts(_ADAPTER_NODE *node, u8 enable_msi, u8 setup, u32 *msi_saved,
                                             u32 *msix_saved)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const u32 msi = node->MsiCapabilityOffset, msix = node->MsiXCapabilityOffset;
    if (!setup) {
        const bool msix_ok = RestoreControl(node, msix, msix_saved, kSiteMsixRestore,
                                            " Restored original MSIx in PCI Express\n");
        const bool msi_ok = RestoreControl(node, msi, msi_saved, kSiteMsiRestore,
                                           " Restored original MSI in PCI Express\n");
        return msix_ok && msi_ok ? ZEL_SUCCESS : DORV_INTERRUPT_TEST_FAILED;
    }
    u32 msi_value = 0, msix_value = 0;
    const ControlChange msix_off = {msix, kMsixEnable, false, kSiteMsixOff, " Disabled MSIx in PCI Express\n", &msix_value};
    const ControlChange msi_on = {msi, kMsiEnable, true, kSiteMsiOn, " Enabled MSI in PCI Express\n", &msi_value};
    const ControlChange msi_off = {msi, kMsiEnable, false, kSiteMsiOff, " Disabled MSI in PCI Express\n", &msi_value};
    const ControlChange msix_on = {msix, kMsixEnable, true, kSiteMsixOn, " Enabled MSIx in PCI Express\n", &msix_value};
    const ControlChange *order[2] = {&msix_off, &msi_on};
    if (!enable_msi) {
        order[0] = &msi_off;
        order[1] = &msix_on;
    }
    bool msi_touched = false, msix_touched = false;
    bool stuck = true;
    for (const ControlChange *change : order) {
        if (!stuck)
            break;
        stuck = ApplyChange(node, *change, change->offset == msi ? &msi_touched : &msix_touched);
    }
    if (msi_touched && msi_saved)
        *msi_saved = msi_value;
    if (msix_touched && msix_saved)
        *msix_saved = msix_value;
    if (stuck)
        return ZEL_SUCCESS;
    // A control word that does not stick leaves the device in neither mode:
    // put back what was changed and fail instead of testing the wrong mode.
    RestoreControl(node, msix_touched ? msix : 0, &msix_value, kSiteMsixRestore,
                   " Restored original MSIx in PCI Express\n");
    RestoreControl(node, msi_touched ? msi : 0, &msi_value, kSiteMsiRestore, " Restored original MSI in PCI Express\n");
    return DORV_INTERRUPT_TEST_FAILED;
}

STATUS_CODE _DorvGenericTestMsiInterrupts(_ADAPTER_NODE *node, u32 cause_register, u32 cause_set_register,
                                          u32 mask_clear_register, u32 mask_set_register, const u8 *enabled_causes)
{
    if (!node || !enabled_causes)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kInfoMask, "Entering Generic PCI-E MSI Interrupt Test\n");
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 msi = node->MsiCapabilityOffset;
    void *page = node->MsiDmaPage; // DMA memory: reached through the K copies only
    if (!msi || !page) {
        ZelMaskedDebugPrint(kFailMask, " MSI Interrupt Test: Failed. The adapter has no MSI capability\n");
        return DORV_INTERRUPT_TEST_FAILED;
    }
    u32 msi_saved = 0, msix_saved = 0;
    if (_DorvGenericSetMsiTypeInterrupts(node, 1, 1, &msi_saved, &msix_saved) != ZEL_SUCCESS)
        return DORV_INTERRUPT_TEST_FAILED; // what the switch changed is back already

    // A message dword that could not be saved could not be put back: the
    // test would leave the function's MSI address or data its own. It stops
    // before writing any of them.
    u32 message[3] = {};
    for (u32 i = 0; i < 3; i++) {
        if (ReadConfig(node, msi + 4 * (i + 1), &message[i]) == ZEL_SUCCESS)
            continue;
        ZelMaskedDebugPrint(kFailMask, " MSI Interrupt Test: Failed. The MSI message dword %d could not be saved\n",
                            i + 1);
        _DorvGenericSetMsiTypeInterrupts(node, 1, 0, &msi_saved, &msix_saved);
        return DORV_INTERRUPT_TEST_FAILED;
    }
    WriteConfig(node, msi + 4, static_cast<u32>(node->MsiDmaPagePhysical));
    WriteConfig(node, msi + 8, static_cast<u32>(node->MsiDmaPagePhysical >> 32));
    WriteConfig(node, msi + 12, kMsiMessage);

    STATUS_CODE status = ZEL_SUCCESS;
    u32 cause = 0;
    for (u32 j = 0; j < 32 && status == ZEL_SUCCESS; j++) {
        if (!enabled_causes[j])
            continue;
        const u32 bit = 1u << j;
        ZelKMemset(page, 0, sizeof(u16));
        ZelWriteMacRegister32(handle, mask_clear_register, 0xFFFFFFFFu);
        ZelDelayMilliseconds(10);
        ZelReadMacRegister32(handle, cause_register, &cause);
        ZelWriteMacRegister32(handle, mask_set_register, bit);
        ZelDelayMicroseconds(1);
        ZelMaskedDebugPrint(kInfoMask, " MSI Interrupt Test: Pass %d, Setting ICS for bit %x\n", j, bit);
        ZelWriteMacRegister32(handle, cause_set_register, bit);
        ZelDelayMilliseconds(10);
        ZelReadMacRegister32(handle, cause_register, &cause);
        ZelMaskedDebugPrint(kInfoMask, " MSI Interrupt Test: Pass %d, Read ICR: %x\n", j, cause);
        if (!(cause & bit)) {
            ZelMaskedDebugPrint(kFailMask,
                                " MSI Interrupt Test: Failed. The ICR did not respond to the ICS trigger for bit %d\n",
                                bit);
            status = DORV_INTERRUPT_TEST_FAILED;
            break;
        }
        u16 received = 0;
        ZelKtoUMemcpy(&received, page, sizeof(received));
        ZelWriteMacRegister32(handle, mask_clear_register, bit);
        if (received != kMsiMessage) {
            ZelMaskedDebugPrint(kFailMask, " MSI Interrupt Test: Failed. Message Received/Expected %4.4X/%4.4X\n",
                                received, kMsiMessage);
            status = DORV_INTERRUPT_TEST_FAILED;
            break;
        }
        ZelDelayMilliseconds(10);
    }

    if (_DorvGenericSetMsiTypeInterrupts(node, 1, 0, &msi_saved, &msix_saved) != ZEL_SUCCESS)
        status = DORV_INTERRUPT_TEST_FAILED;
    // A dword that did not go back leaves the function with the test's
    // message address or data: no pass.
    for (u32 i = 0; i < 3; i++) {
        if (WriteConfig(node, msi + 4 * (i + 1), message[i]) == ZEL_SUCCESS)
            continue;
        ZelMaskedDebugPrint(kFailMask, " MSI Interrupt Test: Failed. The MSI message dword %d could not be put back\n",
                            i + 1);
        status = DORV_INTERRUPT_TEST_FAILED;
    }
    return status;
}

STATUS_CODE _DorvGenericSetupAndRestoreMsix(_ADAPTER_NODE *node, u32 *save_area, u8 setup)
{
    if (!node || !save_area)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    auto read = [&](u32 index, u32 *value) {
        const STATUS_CODE status = ZelReadMsixMemory32(handle, index, value);
        ZelDelayMicroseconds(1);
        return status;
    };
    auto write = [&](u32 index, u32 value) {
        const STATUS_CODE status = ZelWriteMsixMemory32(handle, index, value);
        ZelDelayMicroseconds(1);
        return status == ZEL_SUCCESS;
    };
    // No more entries than the save area's 2048 bytes hold.
    const u32 vectors = node->MsiXVectors ? std::min(node->MsiXVectorCount, 128u) : 0;
    if (!setup) {
        // The vector control first, so the entry stays masked while it
        // changes. A dword that does not go back leaves the table the test's:
        // the restore says so, and still puts back the rest.
        bool restored = true;
        for (u32 j = 0; j < vectors; j++) {
            for (const u32 word : {3u, 0u, 1u, 2u}) {
                if (write(4 * j + word, save_area[4 * j + word]))
                    continue;
                ZelMaskedDebugPrint(kFailMask, " MSIx Table[%d] DWORD%d could not be put back\n", j, word);
                restored = false;
            }
        }
        return restored ? ZEL_SUCCESS : DORV_INTERRUPT_TEST_FAILED;
    }
    // A table word that could not be read has no value to put back: the
    // table is then left as found, nothing programmed, and the read's status
    // tells the caller there is nothing to test and nothing to restore.
    for (u32 j = 0; j < vectors; j++) {
        for (u32 word = 0; word < 4; word++) {
            const STATUS_CODE status = read(4 * j + word, &save_area[4 * j + word]);
            if (status == ZEL_SUCCESS)
                continue;
            ZelMaskedDebugPrint(kFailMask, " MSI-X Interrupt Test: Failed. Cannot save MSI-X table entry %d DWORD%d: %s\n",
                                j, word, ZelGetStatusCodeDescription(status));
            return status;
        }
    }
    for (u32 j = 0; j < vectors; j++) {
        const _DORV_MSIX_VECTOR &vector = node->MsiXVectors[j];
        write(4 * j, static_cast<u32>(vector.PhysicalAddress));
        write(4 * j + 1, static_cast<u32>(vector.PhysicalAddress >> 32));
        write(4 * j + 2, vector.ClearMask);
        write(4 * j + 3, 0);
    }
    for (u32 j = 0; j < vectors; j++)
        ZelKMemset(node->MsiXVectors[j].Address, 0, sizeof(u32));
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvFifoPatternTest(_ADAPTER_NODE *node, u32 dword_count, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const bool ecc = HasPacketBufferEcc(node);
    u32 ecc_register = 0;
    if (ecc) {
        ZelReadMacRegister32(handle, kPacketBufferEccRegister, &ecc_register);
        const STATUS_CODE status = _ZelConfigureEcc(handle, 0);
        if (status != ZEL_SUCCESS)
            return status;
    }
    _DorvSeedRandomNumberGenerator();
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 round = 0; round < kFifoPatterns; round++) {
        if (dorv::StopRequested(stop))
            break;
        const u32 pattern = dorv::PatternForRound(round);
        ZelMaskedDebugPrint(kInfoMask, "Running pattern test with pattern 0x%08x\n", pattern);
        // A read that failed is a mismatch whatever the pattern (0 among
        // them): its value is no FIFO dword's.
        const auto read_back = [&](u32 k, u32 *read) {
            *read = 0;
            const STATUS_CODE status = ZelReadFifo32(handle, k, read);
            if (status == ZEL_SUCCESS)
                return *read == pattern;
            *read = 0;
            ZelMaskedDebugPrint(kFailMask, "_DorvFifoPatternTest: Cannot read DWORD %d: %s\n", k,
                                ZelGetStatusCodeDescription(status));
            return false;
        };
        for (u32 k = 0; k < dword_count; k++) {
            u32 read = 0;
            ZelWriteFifo32(handle, k, pattern);
            if (read_back(k, &read))
                continue;
            ZelMaskedDebugPrint(kFailMask,
                                "_DorvFifoPatternTest: DWORD %d ReadValue 0x%08x but expected 0x%08x. Rereading..\n", k,
                                read, pattern);
            if (read_back(k, &read))
                continue;
            ZelMaskedDebugPrint(kFailMask,
                                "_DorvFifoPatternTest: DWORD %d ReadValue 0x%08x but expected 0x%08x. Failing..\n", k,
                                read, pattern);
            result = DORV_FIFO_TEST_FAILED;
            break;
        }
    }
    // ECC goes back to what it was on every way out.
    if (ecc)
        _ZelConfigureEcc(handle, (ecc_register & kPacketBufferEccOn) ? 1 : 0);
    return result;
}

STATUS_CODE _DorvGenericTestFifo(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const u32 size = ZelGetFifoSize(node->AdapterHandle);
    ZelMaskedDebugPrint(kInfoMask, "Entering generic FIFO test.\n");
    // A buffer of no dword would pass five patterns having written nothing:
    // the test was not run, and says so.
    if (size / 4 == 0) {
        ZelMaskedDebugPrint(kInfoMask, "FIFO test not run: the packet buffer reports size 0\n");
        return DORV_TEST_NOT_SUPPORTED;
    }
    ZelStopAdapter(node->AdapterHandle);
    return _DorvFifoPatternTest(node, size / 4, stop);
}

STATUS_CODE _DorvGenericTestEeprom(_ADAPTER_NODE *node, u32 checksum_word_offset)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelStopAdapter(handle);
    u16 stored = 0, computed = 0;
    // A word that could not be read is no checksum to compare.
    if (const STATUS_CODE read = ZelReadEeprom16(handle, checksum_word_offset, &stored); read != ZEL_SUCCESS)
        return read;
    if (const STATUS_CODE sum = ZelCalculateEepromChecksum(handle, &computed); sum != ZEL_SUCCESS)
        return sum;
    if (stored != computed)
        return DORV_EEPROM_TEST_FAILED;
    const STATUS_CODE size_word = ZelVerifyEepromSizeWord(handle);
    return size_word == ZEL_SUCCESS || size_word == ZEL_NOT_IMPLEMENTED ? ZEL_SUCCESS : DORV_EEPROM_UNCONFIGURED;
}

STATUS_CODE _DorvGenericTestFlashSecurity(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kInfoMask, "DorvGenericTestFlashSecurity: Running FLASH security Test\n");
    switch (ZelGetFlashProgrammingMode(node->AdapterHandle)) {
    case 0:
        return ZEL_SUCCESS;
    case 3:
        return DORV_TEST_NOT_SUPPORTED;
    default:
        return DORV_FLASH_SECURITY_FAILED;
    }
}
