// Fixtures of the flash-window, flash-engine and PHY NVM tests: on top of
// the flash port host, the slot sets a family filler installs for a mapped
// flash window, for a software-sequenced flash engine, and for the external
// PHYs the port's MDIO and I2C buses reach (the copper PHY with its flash,
// the fibre PHY with its EEPROM).
#ifndef ZKT_TESTS_ZEL_FLASH_FLASH_NVM_SUPPORT_H
#define ZKT_TESTS_ZEL_FLASH_FLASH_NVM_SUPPORT_H

#include <algorithm>
#include <functional>
#include <vector>

#include "flash_test_support.h"
#include "generic_slots.h"
#include "phy_flash.h"
#include "zel_phy_calls.h"

namespace zkt::test {

inline ADAPTER_FUNCTION_TABLE *Table(ADAPTER_HANDLE h)
{
    return &_ZelHandleToStructurePtr(h)->Functions;
}

inline u32 RegisterOf(ADAPTER_HANDLE h, u32 offset)
{
    u32 value = 0;
    ZelReadMacRegister32(h, offset, &value);
    return value;
}

// Reads through the window for slots 140 to 143, writes for 147 to 149.
inline void InstallWindowSlots(ADAPTER_HANDLE h)
{
    ADAPTER_FUNCTION_TABLE *table = Table(h);
    ZEL_SET_SLOT(table, ReadFlash32, ZelMemReadFlash32WithSemaphore);
    ZEL_SET_SLOT(table, ReadFlash16, ZelMemReadFlash16WithSemaphore);
    ZEL_SET_SLOT(table, ReadFlash8, ZelMemReadFlash8WithSemaphore);
    ZEL_SET_SLOT(table, ReadFlashImage, ZelMemReadFlashImageWithSemaphore);
    ZEL_SET_SLOT(table, WriteFlash32, ZelMemWriteFlash32WithSemaphore);
    ZEL_SET_SLOT(table, WriteFlash16, ZelMemWriteFlash16WithSemaphore);
    ZEL_SET_SLOT(table, WriteFlash8, ZelMemWriteFlash8WithSemaphore);
}

// The engine's registers named in the flash block and its routines in the
// slots the engine's family fills.
inline void InstallSwseqSlots(ADAPTER_HANDLE h)
{
    ZEL_FLASH_INFORMATION &flash = FlashFamily::Flash(h);
    flash.FlswControlRegister = FlashPortModel::kFlswControl;
    flash.FlswDataRegister = FlashPortModel::kFlswData;
    flash.FlswCountRegister = FlashPortModel::kFlswCount;
    ADAPTER_FUNCTION_TABLE *table = Table(h);
    ZEL_SET_SLOT(table, ReadFlash32, ZelFlswReadFlash32);
    ZEL_SET_SLOT(table, ReadFlash16, ZelFlswReadFlash16);
    ZEL_SET_SLOT(table, ReadFlash8, ZelFlswReadFlash8);
    ZEL_SET_SLOT(table, ReadFlashImage, [](ADAPTER_HANDLE a, u8 *buffer, u32 *size, ZEL_PROGRESS_CALLBACK p) {
        return _ZelFlswReadFlashImage(a, reinterpret_cast<u32 *>(buffer), size, p);
    });
    ZEL_SET_SLOT(table, FlashWriteEnable, _ZelFlswFlashWriteEnable);
    ZEL_SET_SLOT(table, FlashWriteDisable, _ZelFlswFlashWriteDisable);
    ZEL_SET_SLOT(table, WriteFlash32, ZelFlswWriteFlash32);
    ZEL_SET_SLOT(table, WriteFlash16, ZelFlswWriteFlash16);
    ZEL_SET_SLOT(table, WriteFlash8, ZelFlswWriteFlash8);
    ZEL_SET_SLOT(table, EraseFlashRegion, ZelFlswEraseFlashRegion);
    ZEL_SET_SLOT(table, WriteFlashRegion, _ZelFlswWriteFlashRegion);
}

// ---- The port's MDIO and I2C buses, as a family reaches its PHYs ----

class PhyBus {
public:
    static inline u32 phy_address = 0;

    // One MDIO access; a PHY that does not answer is a hardware failure.
    static STATUS_CODE Mdio(ADAPTER_HANDLE h, u32 device, u32 reg, bool write, u16 *data)
    {
        if (write)
            ZelWriteMacRegister32(h, FlashPortModel::kMdioData, *data);
        ZelWriteMacRegister32(h, FlashPortModel::kMdioCommand,
                              (reg & 0xFFFF) | (device & 0x1F) << 16 | (phy_address & 0x1F) << 21 |
                                  (write ? FlashPortModel::kMdioWrite : 0) | FlashPortModel::kBusStart);
        if (RegisterOf(h, FlashPortModel::kMdioCommand) & FlashPortModel::kBusError)
            return ZEL_HARDWARE_FAILURE;
        if (!write)
            *data = (u16)RegisterOf(h, FlashPortModel::kMdioData);
        return ZEL_SUCCESS;
    }
    static STATUS_CODE I2c(ADAPTER_HANDLE h, u8 device, u16 reg, bool write, u16 *data)
    {
        if (write)
            ZelWriteMacRegister32(h, FlashPortModel::kI2cData, *data);
        ZelWriteMacRegister32(h, FlashPortModel::kI2cCommand,
                              reg | (u32)device << 16 | (write ? FlashPortModel::kI2cWrite : 0) |
                                  FlashPortModel::kBusStart);
        if (RegisterOf(h, FlashPortModel::kI2cCommand) & FlashPortModel::kBusError)
            return ZEL_HARDWARE_FAILURE;
        if (!write)
            *data = (u16)RegisterOf(h, FlashPortModel::kI2cData);
        return ZEL_SUCCESS;
    }

    // Device-addressed registers at the current PHY address, the address
    // itself, the identifier, the I2C combined registers and the PHY NVM
    // ownership of the port.
    static void Install(ADAPTER_HANDLE h, u32 address)
    {
        phy_address = address;
        ADAPTER_FUNCTION_TABLE *table = Table(h);
        ZEL_SET_SLOT(table, ReadPhyRegister16Ex, [](ADAPTER_HANDLE a, u32 device, u32 reg, u16 *value) {
            return Mdio(a, device, reg, false, value);
        });
        ZEL_SET_SLOT(table, WritePhyRegister16Ex, [](ADAPTER_HANDLE a, u32 device, u32 reg, u16 value) {
            return Mdio(a, device, reg, true, &value);
        });
        ZEL_SET_SLOT(table, GetPhyAddress, [](ADAPTER_HANDLE) { return phy_address; });
        ZEL_SET_SLOT(table, SetPhyAddress, [](ADAPTER_HANDLE, u32 a) {
            if (a > 31)
                return ZEL_INVALID_PARAMETER;
            phy_address = a;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, GetPhyId, [](ADAPTER_HANDLE a, u32 *id) {
            u16 high = 0;
            u16 low = 0;
            STATUS_CODE status = Mdio(a, 1, 2, false, &high);
            if (status == ZEL_SUCCESS)
                status = Mdio(a, 1, 3, false, &low);
            *id = (u32)high << 16 | low;
            return status;
        });
        ZEL_SET_SLOT(table, ReadI2CCombined, [](ADAPTER_HANDLE a, u16 reg, u16 *value, u8 device) {
            return I2c(a, device, reg, false, value);
        });
        ZEL_SET_SLOT(table, WriteI2CCombined, [](ADAPTER_HANDLE a, u16 reg, u16 value, u8 device) {
            return I2c(a, device, reg, true, &value);
        });
    }
    static void InstallPortOwnership(ADAPTER_HANDLE h)
    {
        ADAPTER_FUNCTION_TABLE *table = Table(h);
        ZEL_SET_SLOT(table, AcquirePhyFlashOwnership, [](ADAPTER_HANDLE a) {
            ZelWriteMacRegister32(a, FlashPortModel::kPhyNvmOwnership, 1);
            return (RegisterOf(a, FlashPortModel::kPhyNvmOwnership) & 1) ? ZEL_SUCCESS : ZEL_TIMEOUT_ERROR;
        });
        ZEL_SET_SLOT(table, ReleasePhyFlashOwnership, [](ADAPTER_HANDLE a) {
            return ZelWriteMacRegister32(a, FlashPortModel::kPhyNvmOwnership, 0);
        });
    }
};

// The copper PHY's flash routines in the PHY NVM slots.
inline void InstallPhyFlashSlots(ADAPTER_HANDLE h, u32 address)
{
    PhyBus::Install(h, address);
    ADAPTER_FUNCTION_TABLE *table = Table(h);
    ZEL_SET_SLOT(table, AcquirePhyFlashOwnership, _ZelNeridaPreparePhyFlash);
    ZEL_SET_SLOT(table, ReleasePhyFlashOwnership, _ZelNeridaReleasePhyFlash);
    ZEL_SET_SLOT(table, WritePhyFlash8, _ZelNeridaWritePhyFlash8);
    ZEL_SET_SLOT(table, WritePhyFlash16, _ZelWritePhyFlash16);
    ZEL_SET_SLOT(table, WritePhyFlash32, _ZelWritePhyFlash32);
    ZEL_SET_SLOT(table, WritePhyFlashImage, _ZelNeridaWritePhyFlashImage);
    ZEL_SET_SLOT(table, ReadPhyFlash8, _ZelNeridaReadPhyFlash8);
    ZEL_SET_SLOT(table, ReadPhyFlash16, _ZelReadPhyFlash16);
    ZEL_SET_SLOT(table, ReadPhyFlash32, _ZelReadPhyFlash32);
    ZEL_SET_SLOT(table, ReadPhyFlashImage, _ZelNeridaReadPhyFlashImage);
    ZEL_SET_SLOT(table, ErasePhyFlash, _ZelNeridaErasePhyFlash);
    ZEL_SET_SLOT(table, GetPhyFlashInfo, _ZelNeridaDetectPhyFlash);
    ZEL_SET_SLOT(table, GetPhyFirmwareVersion, [](ADAPTER_HANDLE a, void *version) {
        return _ZelNeridaGetExternalPhyFirmwareVersion(a, static_cast<u16 *>(version));
    });
}

// The fibre PHY's EEPROM routines, on MDIO (the 10-gigabit set) or behind
// I2C (the 40-gigabit set).
inline void InstallPhyEepromSlots(ADAPTER_HANDLE h, bool i2c)
{
    PhyBus::Install(h, 0);
    PhyBus::InstallPortOwnership(h);
    ADAPTER_FUNCTION_TABLE *table = Table(h);
    if (i2c) {
        ZEL_SET_SLOT(table, GetPhyAddress, _ZelOrrimoGetI2CPhyAddress);
        ZEL_SET_SLOT(table, ReadPhyRegister16, _ZelOrrimoReadI2CPhyRegister16);
        ZEL_SET_SLOT(table, WritePhyRegister16, _ZelOrrimoWriteI2CPhyRegister16);
        ZEL_SET_SLOT(table, ReadPhyRegister16Ex, _ZelOrrimoReadI2CPhyRegister16Ex);
        ZEL_SET_SLOT(table, WritePhyRegister16Ex, _ZelOrrimoWriteI2CPhyRegister16Ex);
        ZEL_SET_SLOT(table, GetPhyEepromInfo, _ZelOrrimoDetectI2CPhyEeprom);
    } else {
        ZEL_SET_SLOT(table, ReadPhyRegister16, _ZelOrrimoReadMdioPhyRegister16);
        ZEL_SET_SLOT(table, WritePhyRegister16, _ZelOrrimoWriteMdioPhyRegister16);
        ZEL_SET_SLOT(table, GetPhyEepromInfo, _ZelOrrimoDetectMdioPhyEeprom);
    }
    ZEL_SET_SLOT(table, GetPhyFirmwareVersion, [](ADAPTER_HANDLE a, void *version) {
        return _ZelOrrimoGetPhyFirmwareVersion(a, static_cast<u16 *>(version));
    });
    ZEL_SET_SLOT(table, GetPhyFirmwareVersionEx, [](ADAPTER_HANDLE a, u32 index, void *record) {
        return _ZelOrrimoGetPhyFirmwareVersionEx(a, index, static_cast<PHY_FIRMWARE_VERSION_RECORD *>(record));
    });
    ZEL_SET_SLOT(table, GetPhyFirmwareVersionExString, _ZelOrrimoGetPhyFirmwareVersionExString);
    ZEL_SET_SLOT(table, WritePhyEeprom8, _ZelOrrimoWritePhyEeprom8);
    ZEL_SET_SLOT(table, WritePhyEepromImage,
                 [](ADAPTER_HANDLE a, const u8 *image, u32 size, u8, ZEL_PROGRESS_CALLBACK p) {
                     return _ZelOrrimoWritePhyEepromImage(a, image, size, 0, p);
                 });
    ZEL_SET_SLOT(table, ReadPhyEeprom8, _ZelOrrimoReadPhyEeprom8);
    ZEL_SET_SLOT(table, ReadPhyEepromImage, _ZelOrrimoReadPhyEepromImage);
    ZEL_SET_SLOT(table, ErasePhyEeprom, _ZelOrrimoErasePhyEeprom);
}

// One operation of a bus-failure sweep: what sets the device up, the call,
// and whether the bytes a success promises are there.
struct BusOperation {
    const char *name;
    std::function<void()> prepare;
    std::function<STATUS_CODE()> run;
    std::function<bool()> right;
};

// Runs each operation once cleanly, then once with each of its bus
// accesses failing in turn: a run that succeeds must have the right bytes,
// and most failed accesses must end the call with a failure. `after` runs
// after each failing run (checks, clean-up).
inline void SweepBusFailures(FlashPortModel &port, const std::vector<BusOperation> &operations,
                             const std::function<void()> &after)
{
    for (const BusOperation &operation : operations) {
        SCOPED_TRACE(operation.name);
        operation.prepare();
        const u32 before = port.bus_accesses();
        ASSERT_EQ(operation.run(), ZEL_SUCCESS);
        ASSERT_TRUE(operation.right());
        const u32 accesses = port.bus_accesses() - before;
        ASSERT_GT(accesses, 0u);
        u32 failures = 0;
        for (u32 failing = 0; failing < accesses; failing++) {
            SCOPED_TRACE(failing);
            operation.prepare();
            port.FailBusAccesses(failing);
            const STATUS_CODE status = operation.run();
            port.FailBusAccesses(0, 0);
            if (status == ZEL_SUCCESS)
                EXPECT_TRUE(operation.right());
            else
                failures++;
            after();
        }
        EXPECT_GT(failures, accesses / 2) << "most accesses end the call when they fail";
    }
}

// Percentages a progress callback was given.
class ProgressLog {
public:
    ProgressLog() { values().clear(); }
    static void Record(u32 percent) { values().push_back(percent); }
    static std::vector<u32> &values()
    {
        static std::vector<u32> log;
        return log;
    }
    static bool Rising()
    {
        return std::is_sorted(values().begin(), values().end()) && (values().empty() || values().back() <= 100);
    }
};

inline std::vector<u8> StoreBytes(zkt::sim::FlashStore &store, u64 offset, u64 length)
{
    return std::vector<u8>(store.bytes().begin() + (long)offset, store.bytes().begin() + (long)(offset + length));
}

inline void Fill(zkt::sim::FlashStore &store, const std::vector<u8> &bytes, u64 offset = 0)
{
    for (size_t i = 0; i < bytes.size(); i++)
        store.Poke(offset + i, bytes[i]);
}

} // namespace zkt::test

#endif
