// The EEPROM behind the QSM PHY: access preparation (the ownerships, the fuse
// control and the reset control) and its release, one byte per I2C command
// of the PHY's registers with the status wait, the slot byte operations,
// detection, erase, whole images and the access parameters in NIMB RAM.
#include "ulvo_ext_phy.h"
#include "ulvo_phy_memory.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_phy_calls.h"
#include "function_table.h"

// The fuse control value kept between preparation and release.
u16 Global_QsmFusesControl = 0;

namespace {

// Whether the last preparation opened the window. One that failed closed it
// again, or (its fuse control read failing) never saved the fuse control:
// its release then has nothing to put back, and writing the kept value
// would put a stale one into the fuse control.
bool g_window_open = false;

constexpr u32 kUlvoQsmEepromPrint = ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES;
constexpr u32 kUlvoQsmEepromVendor = 31;
constexpr u32 kFuses = 0xF418, kReset = 0xF404, kEepromStatus = 0xF428, kCommand = 0xF848, kAddress = 0xF849,
              kOperation = 0xF84A, kData = 0xF84B;
constexpr u16 kReadBit = 0x100;
constexpr u32 kBusyCode = 2, kStatusReads = 200;

ADAPTER_STRUCTURE *UlvoQsmEepromRecord(ADAPTER_HANDLE handle) { return _ZelHandleToStructurePtr(handle); }

// The PHY registers through the adapter's own PHY register operations, so
// that every family with a QSM PHY runs these steps.
STATUS_CODE UlvoQsmEepromRead(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    ADAPTER_STRUCTURE *adapter = UlvoQsmEepromRecord(handle);
    auto read = adapter ? zel::core::GetSlot<ZEL_SLOT_ReadPhyRegister16Ex>(&adapter->Functions) : nullptr;
    return read ? read(handle, kUlvoQsmEepromVendor, reg, value) : _ZelUlvoReadPhyRegister16Ex(handle, kUlvoQsmEepromVendor, reg, value);
}
STATUS_CODE UlvoQsmEepromWrite(ADAPTER_HANDLE handle, u32 reg, u16 value)
{
    ADAPTER_STRUCTURE *adapter = UlvoQsmEepromRecord(handle);
    auto write = adapter ? zel::core::GetSlot<ZEL_SLOT_WritePhyRegister16Ex>(&adapter->Functions) : nullptr;
    return write ? write(handle, kUlvoQsmEepromVendor, reg, value) : _ZelUlvoWritePhyRegister16Ex(handle, kUlvoQsmEepromVendor, reg, value);
}

// The family's preparation and release of the EEPROM span (its PHY flash
// ownership slots).
STATUS_CODE PrepareAccess(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = UlvoQsmEepromRecord(handle);
    auto prepare = adapter ? zel::core::GetSlot<ZEL_SLOT_AcquirePhyFlashOwnership>(&adapter->Functions) : nullptr;
    return prepare ? prepare(handle) : _ZelUlvoQsmPrepareEepromAccess(handle);
}
STATUS_CODE ReleaseAccess(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = UlvoQsmEepromRecord(handle);
    auto release = adapter ? zel::core::GetSlot<ZEL_SLOT_ReleasePhyFlashOwnership>(&adapter->Functions) : nullptr;
    return release ? release(handle) : _ZelUlvoQsmReleaseEepromAccess(handle);
}

void UlvoQsmEepromReport(ZEL_PROGRESS_CALLBACK progress, u32 index, u32 size)
{
    if (progress && index % 200 == 0)
        progress((u8)((u64)index * 100 / size));
}

// Opens the preparation span for one operation; when that fails after
// taking ownerships, they are given back before the failure is answered.
STATUS_CODE Prepare(ADAPTER_HANDLE handle, const char *refused)
{
    const STATUS_CODE status = PrepareAccess(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "%s", refused);
        if (UlvoQsmEepromRecord(handle)->PhyFlash.OwnershipHeld == 1)
            ReleaseAccess(handle);
    }
    return status;
}

// Runs a byte operation inside the preparation span: directly when it is
// already open, else opened and closed around it.
template <typename Operation>
STATUS_CODE Prepared(ADAPTER_HANDLE handle, const char *refused, Operation operation)
{
    if (UlvoQsmEepromRecord(handle)->PhyFlash.OwnershipHeld == 1)
        return operation();
    const STATUS_CODE prepared = Prepare(handle, refused);
    if (prepared != ZEL_SUCCESS)
        return prepared;
    const STATUS_CODE status = operation();
    ReleaseAccess(handle);
    return status;
}

} // namespace

STATUS_CODE _ZelQsmOpenEepromWindow(ADAPTER_HANDLE handle, u16 *saved_fuses)
{
    u16 fuses = 0;
    STATUS_CODE status = ZelReadPhyRegister16Ex(handle, kUlvoQsmEepromVendor, kFuses, &fuses);
    if (status != ZEL_SUCCESS)
        return status;
    *saved_fuses = fuses;
    if ((status = ZelWritePhyRegister16Ex(handle, kUlvoQsmEepromVendor, kFuses, (u16)(fuses | 1))) != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(200);
    if ((status = UlvoQsmEepromWrite(handle, kReset, 0x3000)) == ZEL_SUCCESS) {
        ZelDelayMilliseconds(50);
        status = UlvoQsmEepromWrite(handle, kReset, 0x2000);
    }
    // A window left half open would keep the PHY held in reset, or boot it
    // in download mode at its next release: it is closed again, and the
    // step's failure answered.
    if (status != ZEL_SUCCESS)
        _ZelQsmCloseEepromWindow(handle, fuses);
    return status;
}

STATUS_CODE _ZelQsmCloseEepromWindow(ADAPTER_HANDLE handle, u16 saved_fuses)
{
    STATUS_CODE status = ZelWritePhyRegister16Ex(handle, kUlvoQsmEepromVendor, kFuses, saved_fuses);
    if (status != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(200);
    return UlvoQsmEepromWrite(handle, kReset, 0);
}

STATUS_CODE _ZelUlvoQsmPrepareEepromAccess(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = UlvoQsmEepromRecord(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = _ZelUlvoAcquirePhyFlashOwnership(handle);
    if (status != ZEL_SUCCESS)
        return status;
    // From here on a failure leaves the ownerships held and marked, so the
    // caller's release gives them back.
    status = _ZelQsmOpenEepromWindow(handle, &Global_QsmFusesControl);
    g_window_open = status == ZEL_SUCCESS;
    return status;
}

STATUS_CODE _ZelUlvoQsmReleaseEepromAccess(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = UlvoQsmEepromRecord(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (adapter->PhyFlash.OwnershipHeld != 1) {
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Warning. Resources for QSM EEPROM access are already released.\n");
        return ZEL_SUCCESS;
    }
    // Both ownerships are given back even when the window cannot be closed
    // or the link management not handed back: a kept NVM ownership would
    // lock the NVM for everyone. The first failure is returned.
    STATUS_CODE status = g_window_open ? _ZelQsmCloseEepromWindow(handle, Global_QsmFusesControl) : ZEL_SUCCESS;
    g_window_open = false;
    const STATUS_CODE interface = ZelReleasePhyInterfaceOwnership(handle);
    if (interface != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "ERROR: Failed to turn off FW link management.\n");
    if (status == ZEL_SUCCESS)
        status = interface;
    const STATUS_CODE nvm = ZelReleaseFlashOwnership(handle);
    if (nvm != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "ERROR: Failed to get NVM ownership (to arbitrate PHY flash access).\n");
        return status != ZEL_SUCCESS ? status : nvm;
    }
    adapter->PhyFlash.OwnershipHeld = 0;
    return status;
}

STATUS_CODE _ZelUlvoQsmWaitForEepromOperationCompletion(ADAPTER_HANDLE handle, u8 *data)
{
    ZelDelayMicroseconds(100);
    u16 status_word = 0;
    bool read = false;
    for (u32 poll = 0; poll < kStatusReads; poll++) {
        if (UlvoQsmEepromRead(handle, kOperation, &status_word) != ZEL_SUCCESS)
            break;
        read = true;
        const u32 code = (status_word >> 8) & 7;
        if (code != kBusyCode) {
            ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Operation completed with status code %d.\n", code);
            break;
        }
        ZelDelayMicroseconds(200);
    }
    if (data)
        *data = read ? (u8)status_word : 0;
    const u32 code = read ? (status_word >> 8) & 7 : 0;
    return code <= 1 ? ZEL_SUCCESS : ULVO_PHY_TIMEOUT;
}

STATUS_CODE _ZelUlvoQsmReadPhyEepromByte(ADAPTER_HANDLE handle, u32 address, u8 *value)
{
    STATUS_CODE status = UlvoQsmEepromWrite(handle, kAddress, (u16)address);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Can't write address to I2C interface.\n");
    } else {
        u16 command = 0;
        UlvoQsmEepromRead(handle, kCommand, &command);
        UlvoQsmEepromWrite(handle, kCommand, (u16)(command | kReadBit));
        u8 data = 0;
        status = _ZelUlvoQsmWaitForEepromOperationCompletion(handle, &data);
        if (value)
            *value = data;
    }
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Successful read reom address 0x%04X.\n", address);
    else
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Read fgailed at address 0x%04X.\n", address);
    return status;
}

STATUS_CODE _ZelUlvoQsmWritePhyEepromByte(ADAPTER_HANDLE handle, u32 address, u8 value)
{
    STATUS_CODE status = UlvoQsmEepromWrite(handle, kAddress, (u16)address);
    u16 word = 0;
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Can't write address to I2C interface.\n");
    } else if (UlvoQsmEepromRead(handle, kData, &word),
               (status = UlvoQsmEepromWrite(handle, kData, (u16)((word & 0xFF00) | value))) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Can't write data to I2C interface.\n");
    } else if (UlvoQsmEepromRead(handle, kCommand, &word),
               (status = UlvoQsmEepromWrite(handle, kCommand, (u16)(word & ~kReadBit))) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Can't execute I2C command.\n");
    } else {
        u8 written = 0;
        status = _ZelUlvoQsmWaitForEepromOperationCompletion(handle, &written);
        if (written != value)
            ZelMaskedDebugPrint(kUlvoQsmEepromPrint,
                                "Write should be successful at address 0x%04X but values wanted (0x%X) and written "
                                "(0x%X) differs.\n",
                                address, value, written);
    }
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Successful write to address 0x%04X.\n", address);
    else
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Write fgailed at address 0x%04X.\n", address);
    return status;
}

STATUS_CODE _ZelUlvoQsmReadPhyEeprom8(ADAPTER_HANDLE handle, u32 address, u8 *value)
{
    if (!UlvoQsmEepromRecord(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (address > 0xFFFF)
        return ZEL_INVALID_PARAMETER;
    return Prepared(handle, "Can't prepare EEPROM access.\n",
                    [&] { return _ZelUlvoQsmReadPhyEepromByte(handle, address, value); });
}

STATUS_CODE _ZelUlvoQsmWritePhyEeprom8(ADAPTER_HANDLE handle, u32 address, u8 value)
{
    if (!UlvoQsmEepromRecord(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (address > 0xFFFF)
        return ZEL_INVALID_PARAMETER;
    return Prepared(handle, "Can't disable link manageability.\n",
                    [&] { return _ZelUlvoQsmWritePhyEepromByte(handle, address, value); });
}

STATUS_CODE _ZelUlvoQsmDetectPhyEeprom(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = UlvoQsmEepromRecord(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 status_word = 0;
    STATUS_CODE status = UlvoQsmEepromRead(handle, kEepromStatus, &status_word);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Can't read EEPROM status.\n");
        return status;
    }
    if (!(status_word & 2)) {
        u8 byte = 0;
        if ((status = _ZelUlvoQsmReadPhyEeprom8(handle, 0, &byte)) != ZEL_SUCCESS)
            return status;
    }
    ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "QSM EEPROM detected..\n");
    adapter->PhyEeprom.Size = ULVO_QSM_EEPROM_SIZE;
    adapter->PhyEeprom.Detected = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmErasePhyEeprom(ADAPTER_HANDLE handle)
{
    if (!UlvoQsmEepromRecord(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = Prepare(handle, "Can't disable link manageability.\n");
    if (status != ZEL_SUCCESS)
        return status;
    for (u32 address = 0; address < ULVO_QSM_EEPROM_SIZE; address++) {
        if ((status = _ZelUlvoQsmWritePhyEepromByte(handle, address, 0)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Can't erase byte in QSMs EEPROM.\n");
            break;
        }
    }
    ReleaseAccess(handle);
    return status;
}

STATUS_CODE _ZelUlvoQsmReadPhyEepromImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    if (!UlvoQsmEepromRecord(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    // The buffer holds the whole EEPROM.
    if (!buffer || size < ULVO_QSM_EEPROM_SIZE)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = Prepare(handle, "Can't disable link manageability.\n");
    if (status != ZEL_SUCCESS)
        return status;
    if ((status = _ZelUlvoQsmWaitForEepromOperationCompletion(handle, nullptr)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Timeout in waiting for QSMs I2C interface.\n");
    } else {
        for (u32 index = 0; index < size; index++) {
            if ((status = _ZelUlvoQsmReadPhyEepromByte(handle, index & 0xFFFF, &buffer[index])) != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Can't read byte from QSMs EEPROM.\n");
                break;
            }
            UlvoQsmEepromReport(progress, index, size);
        }
    }
    ReleaseAccess(handle);
    return status;
}

STATUS_CODE _ZelUlvoQsmWritePhyEepromImage(ADAPTER_HANDLE handle, const u8 *image, u32 size,
                                           ZEL_PROGRESS_CALLBACK progress)
{
    if (!UlvoQsmEepromRecord(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (size > ULVO_QSM_EEPROM_SIZE || (!image && size))
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = Prepare(handle, "Can't disable link manageability.\n");
    if (status != ZEL_SUCCESS)
        return status;
    for (u32 index = 0; index < size; index++) {
        if ((status = _ZelUlvoQsmWritePhyEepromByte(handle, index, image[index])) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Can't write byte to QSMs EEPROM.\n");
            break;
        }
        UlvoQsmEepromReport(progress, index, size);
    }
    ReleaseAccess(handle);
    return status;
}

STATUS_CODE _ZelUlvoQsmSetEepromAccessParameters(ADAPTER_HANDLE handle, u32 a, u32 b, u32 c)
{
    STATUS_CODE status = ZEL_SUCCESS;
    if ((status = UlvoQsmEepromWrite(handle, 0xF860, (u16)((c >> 8) & 0xFF))) != ZEL_SUCCESS ||
        (status = UlvoQsmEepromWrite(handle, 0xF861, (u16)(c & 0xFF))) != ZEL_SUCCESS)
        return status;
    if (b > 0xFFFF && (status = UlvoQsmEepromWrite(handle, 0xF866, 1)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoQsmEepromPrint, "Can't write data to NIMB RAM.\n");
        return status;
    }
    const u16 rest[][2] = {{0xF862, (u16)((b >> 8) & 0xFF)},
                           {0xF863, (u16)(b & 0xFF)},
                           {0xF864, (u16)((a >> 8) & 0xFF)},
                           {0xF865, (u16)(a & 0xFF)}};
    for (const auto &row : rest) {
        if ((status = UlvoQsmEepromWrite(handle, row[0], row[1])) != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}
