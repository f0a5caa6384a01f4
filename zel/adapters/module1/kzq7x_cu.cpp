// The 100-megabit command unit: CSR commands, executing one command block at
// a time on the transmit ring with the suspend hand-over, the first block,
// the block fillers (configure, address setup, stop), the configure byte map
// and its defaults, the pause time, and starting, stopping and resetting the
// adapter.
#include <stdio.h>
#include <string.h>

#include "first_failure.h"
#include "kzq7x.h"
#include "kzq7x_blocks.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_phy_calls.h"
#include "zel_txrx_calls.h"

using namespace zel::kzq7x;

namespace {

constexpr u32 kCommandWord = 2;

// Two block images of the access layer's allocator, freed on scope exit.
struct ScratchPair {
    u8 *first = static_cast<u8 *>(_ZelAllocateMemory(KZQ7X_CB_BYTES, __FILE__, __LINE__));
    u8 *second = static_cast<u8 *>(_ZelAllocateMemory(KZQ7X_CB_BYTES, __FILE__, __LINE__));
    ~ScratchPair()
    {
        _ZelFreeMemory(first, __FILE__, __LINE__);
        _ZelFreeMemory(second, __FILE__, __LINE__);
    }
};

// The configure defaults; byte 0 depends on the MAC type.
constexpr u8 kConfigDefaults[KZQ7X_CONFIG_MAP_SIZE] = {0x16, 0x08, 0x00, 0x00, 0x00, 0x00, 0x32, 0x07,
                                                       0x01, 0x00, 0x2B, 0x00, 0x60, 0x00, 0xF2, 0x49,
                                                       0x00, 0x40, 0xF2, 0x80, 0x3F, 0x05};

} // namespace

// A command byte that could not be read counts as busy and is read again.
// A pointer or command byte the OS layer could not write is the answer: the
// controller never got the command, and the block it was to resume (a frame,
// a configure) would pass for executed.
STATUS_CODE _ZelKzq7xCsrIssueCommand(ADAPTER_HANDLE adapter, u8 command, u64 pointer)
{
    for (u32 attempt = 0; attempt < 100; attempt++) {
        u8 busy = 0xFF;
        ZelReadMacRegister8(adapter, KZQ7X_CSR_COMMAND, &busy);
        if (busy == 0) {
            if (pointer) {
                const STATUS_CODE written = ZelWriteMacRegister32(adapter, KZQ7X_CSR_GENERAL_POINTER, (u32)pointer);
                if (written != ZEL_SUCCESS)
                    return written;
            }
            return ZelWriteMacRegister8(adapter, KZQ7X_CSR_COMMAND, command);
        }
        ZelDelayMicroseconds(5);
    }
    ZelMaskedDebugPrint(0x20, "Command failed and timed out (this should not happen)\n");
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelKzq7xExecuteCb(ADAPTER_HANDLE adapter, const void *argument, u32 length, KZQ7X_CB_FILLER filler)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!data->CommandUnitRunning) {
        ZelMaskedDebugPrint(0x20, "_ZelKzq7xExecuteCb: Command issued when cmd unit not running\n");
        return KZQ7X_START_REQUIRED;
    }
    const bool transmit = filler == &_ZelKzq7xTransmitFrame;
    u32 count = 0;
    _ZelKzq7xGetTransmitResourceCount(adapter, &count);
    if (count <= (transmit ? 2u : 1u)) {
        if (!transmit)
            ZelMaskedDebugPrint(0x20, "_ZelKzq7xExecuteCb: No resources - ResourceCount = %d\n", count);
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    ScratchPair scratch;
    if (!scratch.first || !scratch.second) {
        ZelMaskedDebugPrint(0xA00000, "_ZelKzq7xExecuteCb: Memory allocation failed\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    KZQ7X_CB_NODE *node = data->CbToSend;
    node->ByteCount = 0;
    ZelKtoUMemcpy(scratch.first, node->Block, KZQ7X_CB_BYTES);
    filler(adapter, scratch.first, argument, length);
    Put16(scratch.first, kCommandWord, (u16)(Get16(scratch.first, kCommandWord) | KZQ7X_CB_SUSPEND));
    ZelUtoKMemcpy(node->Block, scratch.first, KZQ7X_CB_BYTES);
    // Clearing the suspend bit of the block before lets the suspended
    // controller move on to the new one.
    KZQ7X_CB_NODE *previous = node->Prev;
    ZelKtoUMemcpy(scratch.second, previous->Block, KZQ7X_CB_BYTES);
    Put16(scratch.second, kCommandWord, (u16)(Get16(scratch.second, kCommandWord) & ~KZQ7X_CB_SUSPEND));
    ZelUtoKMemcpy(previous->Block, scratch.second, KZQ7X_CB_BYTES);
    const STATUS_CODE status = _ZelKzq7xCsrIssueCommand(adapter, KZQ7X_CU_RESUME, 0);
    data->CbToSend = node->Next;
    return status;
}

STATUS_CODE _ZelKzq7xIssueFirstCb(ADAPTER_HANDLE adapter)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 count = 0;
    _ZelKzq7xGetTransmitResourceCount(adapter, &count);
    if (!data->CbToSend || count < 2) {
        ZelMaskedDebugPrint(0x800, "_ZelKzq7xIssueFirstCb: not enough command blocks (%d)\n", count);
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    u8 *block = static_cast<u8 *>(_ZelAllocateMemory(KZQ7X_CB_BYTES, __FILE__, __LINE__));
    if (!block)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    KZQ7X_CB_NODE *node = data->CbToSend;
    ZelKtoUMemcpy(block, node->Block, KZQ7X_CB_BYTES);
    Put16(block, kCommandWord, KZQ7X_CB_SUSPEND | KZQ7X_CB_NOP);
    ZelUtoKMemcpy(node->Block, block, KZQ7X_CB_BYTES);
    _ZelFreeMemory(block, __FILE__, __LINE__);
    // A start command the controller never got leaves its command unit idle:
    // every block executed after it would be resumed on a unit that never
    // ran, so the unit is not marked running and the block stays the next.
    const STATUS_CODE issued = _ZelKzq7xCsrIssueCommand(adapter, KZQ7X_CU_START, node->Physical);
    if (issued != ZEL_SUCCESS)
        return issued;
    data->CbToSend = node->Next;
    data->CommandUnitRunning = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xSetupConfigureCb(ADAPTER_HANDLE adapter, u8 *block, const void *, u32)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(_ZelHandleToStructurePtr(adapter));
    Put16(block, kCommandWord, KZQ7X_CB_CONFIGURE);
    memcpy(block + 8, data->ConfigureMap, KZQ7X_CONFIG_MAP_SIZE);
    data->PauseTime = data->ConfigureMap[16];
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xSetupMacAddress(ADAPTER_HANDLE adapter, u8 *block, const void *argument, u32 length)
{
    if (!ValidAdapter(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    Put16(block, kCommandWord, KZQ7X_CB_ADDRESS);
    memcpy(block + 8, argument, length < 6 ? length : 6);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xDisableCommandUnit(ADAPTER_HANDLE, u8 *block, const void *, u32)
{
    Put16(block, kCommandWord, KZQ7X_CB_END_OF_LIST | KZQ7X_CB_NOP);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xTransmitFrame(ADAPTER_HANDLE adapter, u8 *block, const void *frame, u32 length)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(_ZelHandleToStructurePtr(adapter));
    const bool cut = length > KZQ7X_MAX_FRAME;
    if (cut)
        length = KZQ7X_MAX_FRAME;
    memcpy(block + 16, frame, length);
    Put16(block, kCommandWord, KZQ7X_CB_TRANSMIT);
    Put32(block, 8, 0xFFFFFFFFu);
    Put16(block, 12, (u16)(length | 0x8000u));
    block[14] = (u8)(length / 8);
    block[15] = 1;
    data->CbToSend->ByteCount = length;
    return cut ? 0xC86A2022u : ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xExecuteConfigure(ADAPTER_HANDLE adapter)
{
    return _ZelKzq7xExecuteCb(adapter, nullptr, 0, &_ZelKzq7xSetupConfigureCb);
}

void _ZelKzq7xSetConfigDefaults(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    KZQ7X_ADAPTER_DATA *data = PrivateOf(adapter);
    if (!data)
        return;
    ZelMaskedDebugPrint(0x800, "Setup default config byte map\n");
    memset(data->ConfigureMap, 0, sizeof(data->ConfigureMap));
    memcpy(data->ConfigureMap, kConfigDefaults, sizeof(kConfigDefaults));
    data->ConfigureMap[0] = adapter->MacType < 0x10008 ? 0x16 : 0x18;
}

STATUS_CODE _ZelKzq7xGetConfigurationByteMap(ADAPTER_HANDLE adapter, u8 *map, u32 *size)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size)
        return ZEL_INVALID_PARAMETER;
    if (*size < KZQ7X_CONFIG_MAP_SIZE) {
        *size = KZQ7X_CONFIG_MAP_SIZE;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    if (!map)
        return ZEL_INVALID_PARAMETER;
    memcpy(map, data->ConfigureMap, KZQ7X_CONFIG_MAP_SIZE);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xSetConfigurationByteMap(ADAPTER_HANDLE adapter, u8 *map, u32 size)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (size < KZQ7X_CONFIG_MAP_SIZE)
        return ZEL_NOT_ENOUGH_SPACE;
    if (!map)
        return ZEL_INVALID_PARAMETER;
    memcpy(data->ConfigureMap, map, KZQ7X_CONFIG_MAP_SIZE);
    ZelMaskedDebugPrint(0x200, "_ZelKzq7xSetConfigurationByteMap: issuing configure command\n");
    return _ZelKzq7xExecuteConfigure(adapter);
}

void _ZelKzq7xDebugPrintConfigByteMap(ADAPTER_HANDLE adapter)
{
    const KZQ7X_ADAPTER_DATA *data = PrivateOf(_ZelHandleToStructurePtr(adapter));
    if (!data || !(ZelGetCurrentDebugPrintMask() & 0x1800))
        return;
    ZelMaskedDebugPrint(0x1800, "Printing configuration byte map\n");
    for (u32 row = 0; row < KZQ7X_CONFIG_MAP_SIZE; row += 8) {
        char line[64];
        u32 used = (u32)snprintf(line, sizeof(line), "0x%02X: ", row);
        for (u32 i = 0; i < 8; i++)
            used += (u32)snprintf(line + used, sizeof(line) - used, "%02X ", data->ConfigureMap[row + i]);
        ZelMaskedDebugPrint(0x1800, "%s\n", line);
    }
}

STATUS_CODE _ZelKzq7xGetFlowControlPauseTime(ADAPTER_HANDLE adapter, u32 *time)
{
    const KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!time)
        return ZEL_INVALID_PARAMETER;
    *time = data->PauseTime;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xSetFlowControlPauseTime(ADAPTER_HANDLE adapter, u32 time)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    data->RequestedPauseLow = (u8)time;
    data->RequestedPauseHigh = (u8)(time >> 8);
    return ZEL_SUCCESS;
}

void _ZelKZQ75InitMdiX(ADAPTER_HANDLE handle)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || adapter->RevisionId <= 14)
        return;
    u16 word3 = 0, reg28 = 0;
    // The MDI/MDI-X bit follows the EEPROM's: with either unread the PHY
    // register is left as it is.
    if (ZelReadEeprom16(handle, 3, &word3) != ZEL_SUCCESS || ZelReadPhyRegister16(handle, 28, &reg28) != ZEL_SUCCESS)
        return;
    reg28 = (word3 & 0x80) ? (u16)(reg28 | 0x80) : (u16)(reg28 & ~0x80u);
    ZelWritePhyRegister16(handle, 28, reg28);
}

STATUS_CODE _ZelKzq7xHardwareReset(ADAPTER_HANDLE adapter)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(0x800, "Resetting the hardware\n");
    u32 phy_id = 0;
    ZelGetPhyId(adapter, &phy_id);
    if (_ZelKzq7xIsIntegratedPhyId(phy_id)) {
        // The pulse is written over the control byte read; one that could
        // not be read gets no pulse rather than its other bits cleared.
        u8 control = 0;
        if (ZelReadMacRegister8(adapter, KZQ7X_GENERAL_CONTROL, &control) == ZEL_SUCCESS) {
            ZelWriteMacRegister8(adapter, KZQ7X_GENERAL_CONTROL, (u8)(control | 0x08));
            ZelDelayMilliseconds(100);
            ZelWriteMacRegister8(adapter, KZQ7X_GENERAL_CONTROL, (u8)(control & ~0x08u));
            ZelDelayMilliseconds(100);
        }
    }
    ZelMaskedDebugPrint(0x800, "Resetting the PHY\n");
    ZelWritePhyRegister16(adapter, 0, 0x9000);
    ZelMaskedDebugPrint(0x800, "Put CU and RU into selective reset\n");
    ZelWriteMacRegister32(adapter, KZQ7X_PORT, 2);
    ZelDelayMicroseconds(20);
    ZelMaskedDebugPrint(0x800, "Write the software reset port command to CSR register\n");
    ZelWriteMacRegister32(adapter, KZQ7X_PORT, 0);
    ZelDelayMicroseconds(20);
    ZelMaskedDebugPrint(0x800, "Issue CUC load base and RUC load base commands\n");
    _ZelKzq7xCsrIssueCommand(adapter, KZQ7X_CU_LOAD_BASE, 0);
    _ZelKzq7xCsrIssueCommand(adapter, KZQ7X_RU_LOAD_BASE, 0);
    ZelMaskedDebugPrint(0x800, "Setup MDI/MDI-X mode\n");
    _ZelKZQ75InitMdiX(adapter);
    ZelMaskedDebugPrint(0x800, "Mask off interrupts - they were enabled after reset\n");
    ZelSetInterrupts(adapter, 0);
    data->LoopbackMode = 0;
    data->HardwareResetDone = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xStartAdapter(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x10800, "Entering ZelKzq7xStartAdapter\n");
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    KZQ7X_ADAPTER_DATA *data = PrivateOf(adapter);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (data->AdapterStarted)
        return ZEL_SUCCESS;
    _ZelKzq7xSetConfigDefaults(handle);
    if (!data->HardwareResetDone)
        _ZelKzq7xHardwareReset(handle);
    ZelMaskedDebugPrint(0x800, "Setup transmit and receive structures\n");
    STATUS_CODE status = _ZelKzq7xSetupTransmitStructures(adapter);
    if (status == ZEL_SUCCESS)
        status = _ZelKzq7xSetupReceiveStructures(adapter);
    do {
        if (status != ZEL_SUCCESS)
            break;
        if (_ZelKzq7xGetCommandUnitStatus(handle) == 0) {
            ZelMaskedDebugPrint(0x800, "Command unit is idle, issue first CB\n");
            status = _ZelKzq7xIssueFirstCb(handle);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(0x800, "_ZelKzq7xIssueFirstCb failed.\n");
                break;
            }
        }
        ZelMaskedDebugPrint(0x800, "Reading MAC address\n");
        u8 mac[6] = {};
        status = ZelReadAdapterMacAddress(handle, mac);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(0x800, "ZelKzq7xStartAdapter: ZelReadAdapterMacAddress failed.\n");
            break;
        }
        status = _ZelKzq7xExecuteCb(handle, mac, sizeof(mac), &_ZelKzq7xSetupMacAddress);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(0x800, "_ZelKzq7xSetupMacAddress failed.\n");
            break;
        }
        status = _ZelKzq7xExecuteConfigure(handle);
    } while (false);
    // A failed start leaves the adapter stopped, so that the next start runs
    // every step again instead of answering success at once for an adapter
    // that was never set up.
    data->AdapterStarted = status == ZEL_SUCCESS;
    ZelMaskedDebugPrint(0x800, "Clearing adapter stats\n");
    _ZelKzq7xClearAdapterStatistics(handle);
    return status;
}

STATUS_CODE _ZelKzq7xSetTransmitUnit(ADAPTER_HANDLE adapter, u8 enable)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (enable == 1) {
        if (data->CommandUnitRunning)
            return ZEL_SUCCESS;
        if (!data->AdapterStarted)
            ZelMaskedDebugPrint(0x800, "_ZelKzq7xSetTransmitUnit: WARNING!!! AdapterStarted is FALSE!\n");
        ZelMaskedDebugPrint(0x800, "Enabling the command unit!\n");
        return _ZelKzq7xIssueFirstCb(adapter);
    }
    if (enable == 0) {
        ZelMaskedDebugPrint(0x800, "Disabling the command unit!\n");
        // A disable the controller never got leaves the unit running on its
        // ring: it stays marked so, and the ring is not freed under it.
        const STATUS_CODE status = _ZelKzq7xExecuteCb(adapter, nullptr, 0, &_ZelKzq7xDisableCommandUnit);
        if (status == ZEL_SUCCESS)
            data->CommandUnitRunning = 0;
        return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xStopAdapter(ADAPTER_HANDLE adapter)
{
    ZelMaskedDebugPrint(0x10800, "Entering ZelKzq7xStopAdapter\n");
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(0x800, "Updating stats one last time\n");
    _ZelKzq7xUpdateTxRxStatistics(adapter, 1, 1);
    ZelMaskedDebugPrint(0x800, "Disabling transmitter, receiver, and interrupts\n");
    _ZelKzq7xSetReceiveUnit(adapter, 0);
    _ZelKzq7xSetTransmitUnit(adapter, 0);
    ZelSetInterrupts(adapter, 0);
    data->ReceiveUnitRunning = 0;
    data->CommandUnitRunning = 0;
    data->AdapterStarted = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xResetAdapter(ADAPTER_HANDLE adapter)
{
    ZelMaskedDebugPrint(0x10000, "Entering _ZelKzq7xResetAdapter\n");
    if (!ValidAdapter(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelKzq7xStopAdapter(adapter);
    // Every step runs; the first that failed is the answer, where a reset
    // whose statistics area or start failed answered 0.
    zel::FirstFailure status;
    status.Add(_ZelKzq7xHardwareReset(adapter));
    _ZelKzq7xFreeStatisticsArea(adapter);
    status.Add(_ZelKzq7xAllocateStatisticsArea(adapter));
    status.Add(_ZelKzq7xStartAdapter(adapter));
    ZelSetInterrupts(adapter, 0);
    return status.status();
}
