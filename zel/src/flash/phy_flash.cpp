// The SPI flash behind the external copper PHY, reached only through the
// PHY's NVR interface in MDIO device 30: the host loads an SPI opcode with
// its data, dummy and address byte counts, the address and up to four data
// bytes, starts the command and polls for its end. Detection, ownership
// preparation and release, PHY reset, write enable, erase, byte and page
// programming, byte and image reads and the firmware version. Every poll is
// bounded, so a PHY that never finishes cannot hang the caller.
#include "phy_flash.h"

#include "phy_flash_internal.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_phy_calls.h"

namespace {

using zel::core::Adapter;
using zel::phy_nvm::Ownership;

constexpr u32 kPhyFlashTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kPhyFlashErrors = ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES;
constexpr u32 kFlashErrors = ZEL_DEBUG_FLASH | kPhyFlashErrors;

constexpr u32 kDevice = 30;
constexpr u32 kFirmwareVersion = 0x0020;
constexpr u32 kNvrControl = 0x0100;
constexpr u32 kNvrAddressHigh = 0x0102;
constexpr u32 kNvrAddressLow = 0x0103;
constexpr u32 kNvrDataHigh = 0x0104;
constexpr u32 kNvrDataLow = 0x0105;
constexpr u32 kGlobalControl2 = 0xC001;
constexpr u32 kNvrGlobalReset = 0xC006;
constexpr u32 kNvrConfig1 = 0xC450;
constexpr u32 kNvrProvisioning2 = 0xC451;
constexpr u32 kNvrProvisioning3 = 0xC452;
constexpr u32 kStandardControl = 0x0000;

constexpr u16 kStart = 0x8000;      // bit 15: start, reads 1 until the command ends
constexpr u16 kNvrBusy = 0x0100;    // bit 8: the interface is busy
constexpr u16 kAcquired = 0x2000;   // bit 13: set by the acquisition
constexpr u16 kConfigKept = 0xF88C; // configuration bits a change keeps
constexpr u16 kSoftReset = 0x8000;

constexpr u16 kReadJedec = 0x809F;
constexpr u16 kPhyFlashReadStatus = 0x8005;
constexpr u16 kReadStatusPaged = 0x80D7;
constexpr u16 kPhyFlashWriteEnable = 0xC006;
constexpr u16 kPhyFlashWriteDisable = 0xC004;
constexpr u16 kPhyFlashRead = 0x800B;
constexpr u16 kProgramLast = 0xC002;
constexpr u16 kProgramMore = 0xC402;
constexpr u16 kProgramLastPaged = 0xC082;
constexpr u16 kProgramMorePaged = 0xC482;
constexpr u16 kChipErase = 0xC0C7;
constexpr u16 kPageSizeConfig = 0xC03D;

constexpr u32 kPage = 256;
constexpr u32 kGroupsPerPage = 64;
constexpr u32 kNvrWaits = 300; // 10 ms apart
constexpr u32 kNvrWaitMs = 10;
constexpr u32 kDetectPolls = 500; // 1 ms apart
constexpr u32 kCommandPolls = 3000; // 10 us apart
constexpr u32 kCommandPollUs = 10;
constexpr u32 kPageBusyPolls = 60; // 100 us apart
constexpr u32 kPageBusyPollUs = 100;
constexpr u32 kEraseBusyPolls = 150; // 100 ms apart
constexpr u32 kEraseBusyPollMs = 100;
constexpr u32 kResetTries = 15;

bool IsPagedFlash(ADAPTER_HANDLE adapter)
{
    return Adapter(adapter)->PhyFlash.DeviceCode == ZEL_PHY_FLASH_DEVICE_PAGED;
}

void PhyFlashEntering(const char *name)
{
    ZelMaskedDebugPrint(kPhyFlashTrace, "Entering: %s\n", name);
}

// A register access of device 30; a failure prints its message.
STATUS_CODE Read(ADAPTER_HANDLE adapter, u32 reg, u16 *value, const char *message)
{
    const STATUS_CODE status = ZelReadPhyRegister16Ex(adapter, kDevice, reg, value);
    if (status != ZEL_SUCCESS && message)
        ZelMaskedDebugPrint(kPhyFlashErrors, "%s", message);
    return status;
}

STATUS_CODE Write(ADAPTER_HANDLE adapter, u32 reg, u16 value, const char *message)
{
    const STATUS_CODE status = ZelWritePhyRegister16Ex(adapter, kDevice, reg, value);
    if (status != ZEL_SUCCESS && message)
        ZelMaskedDebugPrint(kPhyFlashErrors, "%s", message);
    return status;
}

STATUS_CODE Fail(STATUS_CODE status, const char *message)
{
    ZelMaskedDebugPrint(kFlashErrors, "%s", message);
    return status;
}

// Reads the NVR control register until none of `bits` is set: a failed read
// ends the poll with its status, `polls` reads `wait_us` apart without the
// bits clearing give the time-out.
STATUS_CODE PollControl(ADAPTER_HANDLE adapter, u16 bits, u32 polls, u32 wait_us, const char *read_message)
{
    for (u32 poll = 0; poll < polls; poll++) {
        if (poll > 0)
            ZelDelayMicroseconds(wait_us);
        u16 control = 0;
        const STATUS_CODE status = Read(adapter, kNvrControl, &control, read_message);
        if (status != ZEL_SUCCESS)
            return status;
        if (!(control & bits))
            return ZEL_SUCCESS;
    }
    return ZEL_TIMEOUT_ERROR;
}

// A command word written and its end awaited (bounded).
STATUS_CODE RunCommand(ADAPTER_HANDLE adapter, u16 command, u16 wait_bits, const char *write_message,
                       const char *read_message)
{
    const STATUS_CODE status = Write(adapter, kNvrControl, command, write_message);
    if (status != ZEL_SUCCESS)
        return status;
    return PollControl(adapter, wait_bits, kCommandPolls, kCommandPollUs, read_message);
}

u16 Pack(u8 low, u8 high)
{
    return (u16)(low | (u16)high << 8);
}

// Waits while the flash reports itself busy; false when it stays busy.
bool WaitFlashReady(ADAPTER_HANDLE adapter, u32 polls, u32 wait_us)
{
    for (u32 poll = 0; poll < polls; poll++) {
        if (!_ZelNeridaIsPhyFlashBusy(adapter))
            return true;
        ZelDelayMicroseconds(wait_us);
    }
    return !_ZelNeridaIsPhyFlashBusy(adapter);
}

} // namespace

// The page write the external-PHY calls use unless another was set.
STATUS_CODE zel::generic::GenericPhyFlashPageWriter(ADAPTER_HANDLE adapter, u8 *image, u32 page, u32 length)
{
    return _ZelNeridaWritePhyFlashPageGeneric(adapter, image, length, page * kPage);
}

STATUS_CODE _ZelNeridaChangePhyNvrConfig(ADAPTER_HANDLE adapter, u32 dataBytes, u32 dummyBytes, u32 addressBytes)
{
    u16 value = 0;
    STATUS_CODE status = Read(adapter, kNvrConfig1, &value, "Can't read PHY NVR configuration register 1.\n");
    if (status != ZEL_SUCCESS)
        return status;
    value = (u16)((value & kConfigKept) | (dataBytes & 7) << 8 | (dummyBytes & 7) << 4 | (addressBytes & 3));
    return Write(adapter, kNvrConfig1, value, "Can't write PHY NVR configuration register 1.\n");
}

STATUS_CODE _ZelNeridaSetPhyFlashOffset(ADAPTER_HANDLE adapter, u32 offset)
{
    const STATUS_CODE status =
        Write(adapter, kNvrAddressHigh, (u16)(offset >> 16), "Can't set required offset - high word.\n");
    if (status != ZEL_SUCCESS)
        return status;
    return Write(adapter, kNvrAddressLow, (u16)offset, "Can't set required offset - low word.\n");
}

u8 _ZelNeridaIsPhyNvrBusy(ADAPTER_HANDLE adapter)
{
    u16 control = 0;
    if (Read(adapter, kNvrControl, &control, "Can't read PHY global control 2 register.\n") != ZEL_SUCCESS)
        return 1;
    return (control & kNvrBusy) ? 1 : 0;
}

STATUS_CODE _ZelNeridaWaitForNvr(ADAPTER_HANDLE adapter)
{
    for (u32 waits = 0; _ZelNeridaIsPhyNvrBusy(adapter); waits++) {
        if (waits == kNvrWaits)
            return Fail(ZEL_TIMEOUT_ERROR, "Timeout, PHY NVR is busy.\n");
        ZelDelayMilliseconds(kNvrWaitMs);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelNeridaAcquirePhyFlash(ADAPTER_HANDLE adapter)
{
    PhyFlashEntering("_ZelNeridaAcquirePhyFlash");
    u16 value = 0;
    STATUS_CODE status = Write(adapter, kNvrProvisioning3, 3, "Can't write PHY provisioning 3 register.\n");
    if (status != ZEL_SUCCESS)
        return status;
    if ((status = Read(adapter, kNvrControl, &value, "Can't read PHY NVR control register.\n")) != ZEL_SUCCESS ||
        (status = Write(adapter, kNvrControl, value | kAcquired, "Can't write PHY NVR control register.\n")) !=
            ZEL_SUCCESS)
        return status;
    if ((status = Read(adapter, kGlobalControl2, &value, "Can't write PHY global control 2 register.\n")) !=
            ZEL_SUCCESS ||
        (status = Write(adapter, kGlobalControl2, value | 0x0041, "Can't write PHY global control 2 register.\n")) !=
            ZEL_SUCCESS)
        return status;
    status = Read(adapter, kNvrGlobalReset, &value, "Can't read PHY NVR global reset control register.\n");
    if (status != ZEL_SUCCESS)
        return status;
    if (value == 0 &&
        (status = Write(adapter, kNvrGlobalReset, 0x4000, "Can't write PHY NVR global reset control register.\n")) !=
            ZEL_SUCCESS)
        return status;
    if ((status = Read(adapter, kStandardControl, &value, "Can't read PHY standard control register.\n")) !=
            ZEL_SUCCESS ||
        (status = Write(adapter, kStandardControl, value | kSoftReset,
                        "Can't write PHY NVR standard control register.\n")) != ZEL_SUCCESS ||
        (status = Read(adapter, kStandardControl, &value, "Can't read PHY NVR standard control register.\n")) !=
            ZEL_SUCCESS)
        return status;
    if ((value & kSoftReset) &&
        (status = Write(adapter, kStandardControl, value & ~kSoftReset,
                        "Can't write PHY NVR standard control register.\n")) != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(100);
    status = Read(adapter, kNvrGlobalReset, &value, "Can't read PHY NVR global reset control register.\n");
    if (status != ZEL_SUCCESS)
        return status;
    if ((value & 0x4000) &&
        (status = Write(adapter, kNvrGlobalReset, value & ~0x4000,
                        "Can't write PHY NVR global reset control register.\n")) != ZEL_SUCCESS)
        return status;
    return Write(adapter, kNvrProvisioning2, 0x01FF, "Can't write PHY NVR provisioning 2 register.\n");
}

STATUS_CODE _ZelNeridaPreparePhyFlash(ADAPTER_HANDLE adapter)
{
    PhyFlashEntering("_ZelNeridaPreparePhyFlash");
    STATUS_CODE status = _ZelNeridaWaitForNvr(adapter);
    if (status != ZEL_SUCCESS)
        return Fail(status, "Waiting for NVR interface timeout.\n");
    status = _ZelNeridaAcquirePhyFlash(adapter);
    if (status != ZEL_SUCCESS)
        return Fail(status, "Can't acquire PHY flash.\n");
    if (!IsPagedFlash(adapter))
        return ZEL_SUCCESS;
    u16 flash_status = 0;
    status = _ZelNeridaGetPhyFlashControl(adapter, &flash_status);
    if (status != ZEL_SUCCESS)
        return status;
    if (flash_status & 1)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kFlashErrors, "PHY flash page size is not supported.\n");
    _ZelNeridaChangePhyFlashPageSizeAt45bd041(adapter);
    ZelMaskedDebugPrint(kFlashErrors, "PHY flash page size is changed.\n");
    ZelMaskedDebugPrint(kFlashErrors, "PowerOn reset is required.\n");
    return ZEL_PHY_FLASH_WRITE_FAILED;
}

STATUS_CODE _ZelNeridaReleasePhyFlash(ADAPTER_HANDLE adapter)
{
    PhyFlashEntering("_ZelNeridaReleasePhyFlash");
    const char *control_message = "Can't write PHY global control 2 register.\n";
    u16 control = 0;
    STATUS_CODE status = Read(adapter, kGlobalControl2, &control, control_message);
    if (status != ZEL_SUCCESS)
        return status;
    control = (u16)((control & ~kSoftReset) | 0x0041);
    if ((status = Write(adapter, kGlobalControl2, control, control_message)) != ZEL_SUCCESS ||
        (status = Write(adapter, kGlobalControl2, control | kSoftReset, control_message)) != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(250);
    control = (u16)(control & ~(kSoftReset | 0x0001));
    if ((status = Write(adapter, kGlobalControl2, control, control_message)) != ZEL_SUCCESS)
        return status;
    u16 nvr = 0;
    if ((status = Read(adapter, kNvrControl, &nvr, "Can't read PHY NVR control register.\n")) != ZEL_SUCCESS ||
        (status = Write(adapter, kNvrControl, nvr, "Can't write PHY NVR control register.\n")) != ZEL_SUCCESS ||
        (status = Write(adapter, kNvrProvisioning3, 0, "Can't write PHY NVR provisioning 3 register.\n")) !=
            ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(200);
    return Write(adapter, kGlobalControl2, control & ~0x0040, control_message);
}

STATUS_CODE _ZelNeridaResetPhy(ADAPTER_HANDLE adapter)
{
    PhyFlashEntering("_ZelNeridaResetPhy");
    const char *read_message = "Can't read control register.\n";
    const char *write_message = "Can't write control register.\n";
    u16 value = 0;
    STATUS_CODE status = Read(adapter, kNvrProvisioning3, &value, read_message);
    if (status != ZEL_SUCCESS ||
        (status = Write(adapter, kNvrProvisioning3, (u16)((value & ~3) | 1), write_message)) != ZEL_SUCCESS ||
        (status = Read(adapter, kGlobalControl2, &value, read_message)) != ZEL_SUCCESS ||
        (status = Write(adapter, kGlobalControl2, value | kSoftReset, write_message)) != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(250);
    if ((status = Read(adapter, kNvrProvisioning3, &value, read_message)) != ZEL_SUCCESS ||
        (status = Write(adapter, kNvrProvisioning3, value & ~3, write_message)) != ZEL_SUCCESS ||
        (status = Read(adapter, kStandardControl, &value, read_message)) != ZEL_SUCCESS ||
        (status = Write(adapter, kStandardControl, value | kSoftReset, write_message)) != ZEL_SUCCESS)
        return status;
    for (u32 remaining = kResetTries; remaining > 0; remaining--) {
        status = ZelReadPhyRegister16Ex(adapter, 1, 0x0000, &value);
        if (status != ZEL_SUCCESS)
            return Fail(status, read_message);
        if (!(value & kSoftReset)) {
            ZelDelayMilliseconds(500);
            ZelMaskedDebugPrint(kPhyFlashTrace, "GlobalControlRegister check: PHY reset is done after %d ms.\n",
                                (int)(2000 - 100 * remaining));
            return ZEL_SUCCESS;
        }
        ZelDelayMilliseconds(100);
    }
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelNeridaGetPhyFlashControl(ADAPTER_HANDLE adapter, u16 *status_value)
{
    if (!status_value)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _ZelNeridaChangePhyNvrConfig(adapter, 1, 0, 0);
    if (status != ZEL_SUCCESS)
        return Fail(status, "Can't change NVR configuration.\n");
    status = RunCommand(adapter, IsPagedFlash(adapter) ? kReadStatusPaged : kPhyFlashReadStatus, kStart,
                        "Can't write command to external PHY.\n", "Can't read data from PHY.\n");
    if (status != ZEL_SUCCESS)
        return status;
    return Read(adapter, kNvrDataLow, status_value, "Can't read flash status register from external PHY.\n");
}

u8 _ZelNeridaIsPhyFlashBusy(ADAPTER_HANDLE adapter)
{
    u16 flash_status = 0;
    if (_ZelNeridaGetPhyFlashControl(adapter, &flash_status) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFlashErrors, "Can't read PHY flash control register.\n");
        return 1;
    }
    if (IsPagedFlash(adapter))
        return (flash_status & 0x80) ? 0 : 1;
    return (flash_status & 0x01) ? 1 : 0;
}

STATUS_CODE _ZelNeridaEnablePhyFlashWrite(ADAPTER_HANDLE adapter, u8 enable)
{
    STATUS_CODE status = _ZelNeridaChangePhyNvrConfig(adapter, 0, 0, 0);
    if (status != ZEL_SUCCESS)
        return status;
    status = RunCommand(adapter, enable ? kPhyFlashWriteEnable : kPhyFlashWriteDisable, kStart, "Can't write command.\n", nullptr);
    if (status != ZEL_SUCCESS)
        return status;
    u16 flash_status = 0;
    status = _ZelNeridaGetPhyFlashControl(adapter, &flash_status);
    if (status != ZEL_SUCCESS)
        return Fail(status, "Can't read PHY flash control word.\n");
    if (((flash_status & 0x02) != 0) != (enable != 0))
        return Fail(ZEL_CONFIGURATION_FAILED, "Can't change flash write state.\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelNeridaDetectPhyFlash(ADAPTER_HANDLE adapter)
{
    PhyFlashEntering("_ZelNeridaDetectPhyFlash");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 phy_id = 0;
    ZelGetPhyId(adapter, &phy_id);
    Ownership ownership(adapter);
    if (ownership.status() != ZEL_SUCCESS)
        return Fail(ownership.status(), "Waiting for NVR interface timeout.");
    STATUS_CODE status = _ZelNeridaChangePhyNvrConfig(adapter, 4, 0, 0);
    if (status != ZEL_SUCCESS)
        return status;
    if ((status = Write(adapter, kNvrControl, kReadJedec, "Can't write PHY NVR control register.\n")) != ZEL_SUCCESS)
        return status;
    status = PollControl(adapter, kStart | kNvrBusy, kDetectPolls, 1000, "Can't execute NVR command.\n");
    if (status == ZEL_TIMEOUT_ERROR)
        return Fail(ZEL_PHY_FLASH_NOT_FOUND, "NVR command timed out.\n");
    if (status != ZEL_SUCCESS)
        return status;
    u16 low = 0;
    u16 high = 0;
    if ((status = Read(adapter, kNvrDataLow, &low, "Can't read PHY NVR data low register.\n")) != ZEL_SUCCESS ||
        (status = Read(adapter, kNvrDataHigh, &high, "Can't read PHY NVR data low register.\n")) != ZEL_SUCCESS)
        return status;
    const u8 manufacturer = (u8)low;
    const u8 type = (u8)(low >> 8);
    const u8 capacity = (u8)high;
    u32 size = 0;
    if (manufacturer == 0x1F) {
        switch (type & 0x1F) {
        case 3: size = 0x40000; break;
        case 4: size = 0x80000; break;
        case 5: size = 0x100000; break;
        case 6: size = 0x200000; break;
        default: break;
        }
    } else if (manufacturer == 0x20 || manufacturer == 0xC2 || manufacturer == 0xEF) {
        if (capacity == 0x15 || capacity == 0xFF)
            size = 0x200000;
        else if (capacity == 0x13)
            size = 0x80000;
    }
    if (size == 0)
        return Fail(ZEL_PHY_FLASH_NOT_FOUND, "PHY flash is not available.\n");
    PHY_FLASH_INFORMATION &flash = Adapter(adapter)->PhyFlash;
    flash.ManufacturerCode = manufacturer;
    flash.DeviceCode = (u32)type << 8 | capacity;
    flash.Size = size;
    flash.Detected = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelNeridaErasePhyFlashWithoutPreparing(ADAPTER_HANDLE adapter)
{
    PhyFlashEntering("_ZelNeridaErasePhyFlashWithoutPreparing");
    STATUS_CODE status = ZEL_SUCCESS;
    if (IsPagedFlash(adapter)) {
        if ((status = _ZelNeridaChangePhyNvrConfig(adapter, 3, 0, 0)) != ZEL_SUCCESS ||
            (status = Write(adapter, kNvrDataLow, 0x8094, "Can't write data low word.\n")) != ZEL_SUCCESS ||
            (status = Write(adapter, kNvrDataHigh, 0x009A, "Can't write data low word.\n")) != ZEL_SUCCESS)
            return status;
    } else if ((status = _ZelNeridaEnablePhyFlashWrite(adapter, 1)) != ZEL_SUCCESS ||
               (status = _ZelNeridaChangePhyNvrConfig(adapter, 0, 0, 0)) != ZEL_SUCCESS) {
        return status;
    }
    status = RunCommand(adapter, kChipErase, kStart, "Can't write command.\n", nullptr);
    if (status != ZEL_SUCCESS)
        return status;
    if (!WaitFlashReady(adapter, kEraseBusyPolls, kEraseBusyPollMs * 1000))
        return ZEL_TIMEOUT_ERROR;
    u16 flash_status = 0;
    if ((status = _ZelNeridaGetPhyFlashControl(adapter, &flash_status)) != ZEL_SUCCESS)
        return status;
    if (flash_status & 0x20)
        return Fail(ZEL_PHY_FLASH_ERASE_FAILED, "Erase error.\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelNeridaErasePhyFlash(ADAPTER_HANDLE adapter)
{
    PhyFlashEntering("_ZelNeridaErasePhyFlash");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    Ownership ownership(adapter);
    if (ownership.status() != ZEL_SUCCESS)
        return Fail(ownership.status(), "Waiting for NVR interface timeout.");
    const STATUS_CODE status = _ZelNeridaErasePhyFlashWithoutPreparing(adapter);
    _ZelNeridaEnablePhyFlashWrite(adapter, 0);
    return status;
}

STATUS_CODE _ZelNeridaChangePhyFlashPageSizeAt45bd041(ADAPTER_HANDLE adapter)
{
    STATUS_CODE status = _ZelNeridaChangePhyNvrConfig(adapter, 3, 0, 0);
    if (status != ZEL_SUCCESS)
        return Fail(status, "Can't change NVR configuration.\n");
    if ((status = Write(adapter, kNvrDataLow, 0x802A, "Can't write data low word.\n")) != ZEL_SUCCESS ||
        (status = Write(adapter, kNvrDataHigh, 0x00A6, "Can't write data low word.\n")) != ZEL_SUCCESS)
        return status;
    return RunCommand(adapter, kPageSizeConfig, kStart, "Can't write command.\n", nullptr);
}

STATUS_CODE _ZelNeridaReadPhyFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 *value)
{
    PhyFlashEntering("_ZelNeridaReadPhyFlash8");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    Ownership ownership(adapter);
    if (ownership.status() != ZEL_SUCCESS)
        return Fail(ownership.status(), "Waiting for NVR interface timeout.\n");
    STATUS_CODE status = _ZelNeridaChangePhyNvrConfig(adapter, 1, 1, 3);
    if (status != ZEL_SUCCESS)
        return status;
    if ((status = _ZelNeridaSetPhyFlashOffset(adapter, offset)) != ZEL_SUCCESS)
        return Fail(status, "Can't set required offset for read.\n");
    if ((status = RunCommand(adapter, kPhyFlashRead, kStart | kNvrBusy, "Command write to NVR failed.\n", nullptr)) !=
        ZEL_SUCCESS)
        return status;
    u16 data = 0;
    if ((status = Read(adapter, kNvrDataLow, &data, "Can't read data from NVR interface.\n")) != ZEL_SUCCESS)
        return status;
    *value = (u8)data;
    return ZEL_SUCCESS;
}

// One byte programmed; the flash is left to finish before writes are
// disabled again, so the next access finds it ready.
STATUS_CODE _ZelNeridaWritePhyFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 value)
{
    PhyFlashEntering("_ZelNeridaWritePhyFlash8");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    Ownership ownership(adapter);
    if (ownership.status() != ZEL_SUCCESS)
        return Fail(ownership.status(), "ERROR: Failed to acquire PHY NVM ownership\n");
    STATUS_CODE status = _ZelNeridaChangePhyNvrConfig(adapter, 1, 0, 3);
    if (status != ZEL_SUCCESS)
        return Fail(status, "Can't change NVR configuration.\n");
    u32 size = 0;
    if ((status = ZelGetPhyFlashSize(adapter, &size)) != ZEL_SUCCESS)
        return Fail(status, "Can't get flash size.\n");
    if (offset >= size)
        return Fail(ZEL_INVALID_PARAMETER, "Specified offset is not in range of flash.\n");
    const bool paged = IsPagedFlash(adapter);
    if ((status = _ZelNeridaEnablePhyFlashWrite(adapter, 1)) != ZEL_SUCCESS)
        return Fail(status, "Can't enable write in PHY flash.\n");
    // Write enable ran its own command configuration.
    if ((status = _ZelNeridaChangePhyNvrConfig(adapter, 1, 0, 3)) != ZEL_SUCCESS)
        return Fail(status, "Can't change NVR configuration.\n");
    if ((status = _ZelNeridaSetPhyFlashOffset(adapter, offset)) != ZEL_SUCCESS)
        return Fail(status, "Can't set required offset for write.\n");
    if ((status = Write(adapter, kNvrDataLow, value, "Can't set data to write - low word.\n")) != ZEL_SUCCESS)
        return status;
    status = RunCommand(adapter, paged ? kProgramLastPaged : kProgramLast, kStart,
                        "Command write to NVR failed.\n", "Can't read PHY NVR control register.\n");
    if (status == ZEL_SUCCESS && !WaitFlashReady(adapter, kPageBusyPolls, kPageBusyPollUs))
        status = ZEL_TIMEOUT_ERROR;
    if (!paged)
        _ZelNeridaEnablePhyFlashWrite(adapter, 0);
    return status;
}

// Big-endian: the byte or word at the lower offset is the high half.
STATUS_CODE _ZelReadPhyFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u8 high = 0;
    u8 low = 0;
    STATUS_CODE status = ZelReadPhyFlash8(adapter, offset, &high);
    if (status != ZEL_SUCCESS)
        return Fail(status, "Can't read data from PHY flash - high byte.\n");
    if ((status = ZelReadPhyFlash8(adapter, offset + 1, &low)) != ZEL_SUCCESS)
        return Fail(status, "Can't read data from PHY flash - low byte.\n");
    *value = (u16)((u16)high << 8 | low);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelReadPhyFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u16 high = 0;
    u16 low = 0;
    STATUS_CODE status = ZelReadPhyFlash16(adapter, offset, &high);
    if (status != ZEL_SUCCESS)
        return Fail(status, "Can't read data from PHY flash - high word.\n");
    if ((status = ZelReadPhyFlash16(adapter, offset + 2, &low)) != ZEL_SUCCESS)
        return Fail(status, "Can't read data from PHY flash - low word.\n");
    *value = (u32)high << 16 | low;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWritePhyFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 value)
{
    STATUS_CODE status = ZelWritePhyFlash8(adapter, offset, (u8)(value >> 8));
    if (status != ZEL_SUCCESS)
        return Fail(status, "Can't write data to PHY flash - high byte.\n");
    if ((status = ZelWritePhyFlash8(adapter, offset + 1, (u8)value)) != ZEL_SUCCESS)
        return Fail(status, "Can't write data to PHY flash - low byte.\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWritePhyFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 value)
{
    STATUS_CODE status = ZelWritePhyFlash16(adapter, offset, (u16)(value >> 16));
    if (status != ZEL_SUCCESS)
        return Fail(status, "Can't write data to PHY flash - high word.\n");
    if ((status = ZelWritePhyFlash16(adapter, offset + 2, (u16)value)) != ZEL_SUCCESS)
        return Fail(status, "Can't write data to PHY flash - low word.\n");
    return ZEL_SUCCESS;
}

// Four bytes a command from address 0 on; the PHY advances the address. A
// last group shorter than four bytes stores only what the buffer holds.
STATUS_CODE _ZelNeridaReadPhyFlashImage(ADAPTER_HANDLE adapter, u8 *buffer, u32 length,
                                        ZEL_PROGRESS_CALLBACK progress)
{
    PhyFlashEntering("_ZelNeridaReadPhyFlashImage");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer && length > 0)
        return ZEL_INVALID_PARAMETER;
    Ownership ownership(adapter);
    if (ownership.status() != ZEL_SUCCESS)
        return Fail(ownership.status(), "Waiting for NVR interface timeout.\n");
    STATUS_CODE status = _ZelNeridaChangePhyNvrConfig(adapter, 4, 1, 3);
    if (status != ZEL_SUCCESS)
        return status;
    if ((status = _ZelNeridaSetPhyFlashOffset(adapter, 0)) != ZEL_SUCCESS)
        return Fail(status, "Can't set required offset for write.\n");
    for (u32 position = 0; position < length; position += 4) {
        if ((status = Write(adapter, kNvrControl, kPhyFlashRead, "Can't write command to NVR.")) != ZEL_SUCCESS)
            return status;
        status = PollControl(adapter, kStart | kNvrBusy, kCommandPolls, kCommandPollUs, "PHY flash read error.");
        if (status != ZEL_SUCCESS)
            return Fail(status, "PHY flash read error.");
        u16 low = 0;
        u16 high = 0;
        if ((status = Read(adapter, kNvrDataLow, &low, "Can't read data from PHY flash.")) != ZEL_SUCCESS ||
            (status = Read(adapter, kNvrDataHigh, &high, "Can't read data from PHY flash.")) != ZEL_SUCCESS)
            return status;
        const u8 bytes[4] = {(u8)low, (u8)(low >> 8), (u8)high, (u8)(high >> 8)};
        for (u32 i = 0; i < 4 && position + i < length; i++)
            buffer[position + i] = bytes[i];
        if (progress && position % kPage == 0)
            progress((u32)((u64)position * 100 / length));
    }
    if (progress)
        progress(100);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelNeridaWritePhyFlashPageGeneric(ADAPTER_HANDLE adapter, const u8 *image, u32 length, u32 pageOffset)
{
    if (!image)
        return ZEL_INVALID_PARAMETER;
    const bool paged = IsPagedFlash(adapter);
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 group = 0; group < kGroupsPerPage && status == ZEL_SUCCESS; group++) {
        u8 bytes[4];
        for (u32 i = 0; i < 4; i++) {
            const u64 at = (u64)pageOffset + group * 4 + i;
            bytes[i] = at < length ? image[at] : 0xFF;
        }
        const bool last = group == kGroupsPerPage - 1;
        const u16 command = paged ? (last ? kProgramLastPaged : kProgramMorePaged)
                                      : (last ? kProgramLast : kProgramMore);
        if ((status = Write(adapter, kNvrDataLow, Pack(bytes[0], bytes[1]), "Can't write command to NVR.")) !=
                ZEL_SUCCESS ||
            (status = Write(adapter, kNvrDataHigh, Pack(bytes[2], bytes[3]), "Can't write command to NVR.")) !=
                ZEL_SUCCESS ||
            (status = Write(adapter, kNvrControl, command, "Can't write command to NVR.")) != ZEL_SUCCESS)
            break;
        status = PollControl(adapter, kStart, kCommandPolls, kCommandPollUs, nullptr);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kFlashErrors, "NVR command error.");
    }
    if (!WaitFlashReady(adapter, kPageBusyPolls, kPageBusyPollUs))
        return ZEL_TIMEOUT_ERROR;
    return status;
}

STATUS_CODE _ZelNeridaWritePhyFlashImage(ADAPTER_HANDLE adapter, const u8 *image, u32 length, u8 erase,
                                         ZEL_PROGRESS_CALLBACK progress)
{
    PhyFlashEntering("_ZelNeridaWritePhyFlashImage");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image)
        return ZEL_INVALID_PARAMETER;
    Ownership ownership(adapter);
    if (ownership.status() != ZEL_SUCCESS)
        return Fail(ownership.status(), "Waiting for NVR interface timeout.\n");
    const bool paged = IsPagedFlash(adapter);
    STATUS_CODE status = ZEL_SUCCESS;
    if (erase == 1 && (status = _ZelNeridaErasePhyFlashWithoutPreparing(adapter)) != ZEL_SUCCESS)
        status = Fail(status, "Can't erase PHY flash.\n");
    const u32 pages = length / kPage + (length % kPage ? 1 : 0);
    for (u32 page = 0; page < pages && status == ZEL_SUCCESS; page++) {
        if (!paged && (status = _ZelNeridaEnablePhyFlashWrite(adapter, 1)) != ZEL_SUCCESS) {
            Fail(status, "Can't enable write in PHY flash.\n");
            break;
        }
        if ((status = _ZelNeridaChangePhyNvrConfig(adapter, 4, 0, 3)) != ZEL_SUCCESS)
            break;
        if ((status = _ZelNeridaSetPhyFlashOffset(adapter, page * kPage)) != ZEL_SUCCESS) {
            Fail(status, "Can't set required offset for write.\n");
            break;
        }
        status = _ZelNeridaWritePhyFlashPage(adapter, const_cast<u8 *>(image), page, length, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kFlashErrors, "Can't set write PHY flash page 0x%X.\n", page);
            break;
        }
        if (progress)
            progress((u32)((u64)page * 25600 / length));
    }
    if (status == ZEL_SUCCESS && progress) {
        progress(100);
        progress(100);
    }
    if (!paged)
        _ZelNeridaEnablePhyFlashWrite(adapter, 0);
    return status;
}

// The slot hands the version over untyped: it is one 16-bit word here.
STATUS_CODE _ZelNeridaGetExternalPhyFirmwareVersion(ADAPTER_HANDLE adapter, void *versionWord)
{
    PhyFlashEntering("_ZelNeridaGetExternalPhyFirmwareVersion");
    u16 *version = static_cast<u16 *>(versionWord);
    if (!version)
        return ZEL_INVALID_PARAMETER;
    return Read(adapter, kFirmwareVersion, version, "Can't read PHY global control 2 register.\n");
}
