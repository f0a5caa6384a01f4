// Fixtures of the flash tests: a simulated host whose network port carries a
// flash (the "flash-port" device model), and a small family module that
// claims that port and does what a family's flash-mapping step does: maps
// the register window and the flash window, names the bit-banged lines in
// the adapter's flash block, fills the flash slots with the access layer's
// flash routines, and identifies the chip.
#ifndef ZKT_TESTS_ZEL_FLASH_FLASH_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_FLASH_FLASH_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../zel_test_support.h"
#include "module_table.h"
#include "os_driver.h"
#include "os_settings.h"
#include "os_variables.h"
#include "sim/blocks/flash_port_model.h"
#include "sim/core/simulation.h"
#include "sim/core/topology.h"
#include "zel_adapter.h"
#include "zel_flash.h"
#include "zel_generic.h"
#include "zel_pci.h"

namespace zkt::test {

using zkt::sim::FlashPortModel;

// How the family reaches its flash.
struct FlashFamilyOptions {
    bool identify = true;       // identify the chip at open
    bool map_window = true;     // map the flash window into FlashMappedAddress
    bool split_lines = false;   // the split register layout without callbacks
    bool ownership = true;      // an ownership operation in slots 164/165
    bool parallel = false;      // a parallel chip: bytes through the window only
    u32 window_size = 0x200000; // the flash window (BAR 1)
    bool modules = false;       // two flash modules, the halves of the chip
};

class FlashFamily {
public:
    static constexpr u16 kDeviceId = 0x0F19;
    static constexpr u32 kRegisterWindow = 0x1000;

    explicit FlashFamily(const FlashFamilyOptions &options)
    {
        options_ = options;
        const MODULE_ENTRIES entries = {
            [] { return (u8)1; },
            [] { return ZEL_MODULE_VALIDITY_CODE(ZEL_MODULE_PROGRAMMABLE); },
            [](const DEVICE_LOCATION *) { return ZEL_SUCCESS; },
            [](const DEVICE_LOCATION *) { return (u8)0; },
            [](DEVICE_LOCATION, ZEL_DEVICE *) { return ZEL_SUCCESS; },
            [](const VENDOR_INFORMATION *, char *, u32 *) { return ZEL_WRONG_MODULE_FOR_DEVICE; },
            [](const DEVICE_LOCATION *location, u64 *mac_type) {
                *mac_type = Claims(location) ? ZEL_MAC_TYPE_CODE(ZEL_MODULE_PROGRAMMABLE, 1) : 0;
                return *mac_type ? ZEL_SUCCESS : ZEL_WRONG_MODULE_FOR_DEVICE;
            },
            [](const VENDOR_INFORMATION *information) { return (u8)(information->DeviceId == kDeviceId); },
            [](const DEVICE_LOCATION *location) { return (u8)Claims(location); },
            [](const DEVICE_LOCATION *, char *, u32 *) { return ZEL_WRONG_MODULE_FOR_DEVICE; },
            Open,
        };
        _ZelReplaceModuleEntries(ZEL_MODULE_PROGRAMMABLE, &entries, &previous_);
    }
    ~FlashFamily() { _ZelReplaceModuleEntries(ZEL_MODULE_PROGRAMMABLE, &previous_, nullptr); }
    FlashFamily(const FlashFamily &) = delete;
    FlashFamily &operator=(const FlashFamily &) = delete;

    static inline STATUS_CODE identify_status = ZEL_SUCCESS;

    static ZEL_FLASH_INFORMATION &Flash(ADAPTER_HANDLE h) { return _ZelHandleToStructurePtr(h)->Flash; }

private:
    static inline FlashFamilyOptions options_;

    static bool Claims(const DEVICE_LOCATION *location)
    {
        u32 ids = 0;
        return location && ZelReadPciConfig32(*location, 0, &ids) == ZEL_SUCCESS &&
               ids == ((u32)kDeviceId << 16 | zkt::sim::kPlaceholderVendor);
    }
    static u8 *Register(ADAPTER_HANDLE h, u32 offset)
    {
        return (u8 *)_ZelHandleToStructurePtr(h)->RegisterBase + offset;
    }
    static void SetRegisterBits(ADAPTER_HANDLE h, u32 offset, u32 bits, bool set)
    {
        const u32 value = ZelReadRegister32(Register(h, offset));
        ZelWriteRegister32(Register(h, offset), set ? value | bits : value & ~bits);
    }

    // Serial byte write as a family does it: write enable, one program
    // frame, then the busy bit.
    static STATUS_CODE SerialByteWrite(ADAPTER_HANDLE h, u32 offset, u8 value)
    {
        const ZEL_FLASH_INFORMATION &f = Flash(h);
        if (f.EnableBitBangInterface)
            f.EnableBitBangInterface(h);
        _ZelSerialFlashWriteEnable(h);
        STATUS_CODE status = ZelSerialWriteFlash8(h, offset, value);
        for (int i = 0; i < 100 && (_ZelSerialFlashReadStatusRegister(h) & 1); i++)
            ZelDelayMicroseconds(10);
        if (f.DisableBitBangInterface)
            f.DisableBitBangInterface(h);
        return status;
    }

    static STATUS_CODE Open(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS)
    {
        if (!Claims(&location))
            return ZEL_WRONG_MODULE_FOR_DEVICE;
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
        ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
        adapter->MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_PROGRAMMABLE, 1);
        ZEL_SET_SLOT(table, ReleaseAdapter, [](ADAPTER_HANDLE h) {
            ADAPTER_STRUCTURE *a = _ZelHandleToStructurePtr(h);
            if (a->RegisterBase)
                ZelUnmapAddress(a->RegisterBase, a->RegisterBasePhysical, kRegisterWindow);
            if (a->Flash.FlashMappedAddress)
                ZelUnmapAddress(a->Flash.FlashMappedAddress, a->Flash.FlashPhysicalAddress, options_.window_size);
            a->RegisterBase = nullptr;
            a->Flash.FlashMappedAddress = nullptr;
            return ZEL_SUCCESS;
        });
        ZEL_DEVICE *zel_device = static_cast<ZEL_DEVICE *>(device);
        const u64 registers = ZelGetMemoryResource(zel_device, 0, ZEL_RESOURCE_MEMORY);
        u32 length = kRegisterWindow;
        STATUS_CODE status = ZelMmapAddress(&adapter->RegisterBase, registers, &length);
        if (status != ZEL_SUCCESS)
            return status;
        adapter->RegisterBasePhysical = registers;
        ZEL_SET_SLOT(table, ReadMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 *value) {
            *value = ZelReadRegister32(Register(h, offset));
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, WriteMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 value) {
            return ZelWriteRegister32(Register(h, offset), value) ? ZEL_SUCCESS : ZEL_HARDWARE_FAILURE;
        });

        ZEL_FLASH_INFORMATION &flash = adapter->Flash;
        flash.FlashPhysicalAddress = ZelGetMemoryResource(zel_device, 1, ZEL_RESOURCE_MEMORY);
        flash.FlashSize = options_.window_size;
        if (options_.map_window || options_.parallel) {
            u32 window = options_.window_size;
            status = ZelMmapAddress(&flash.FlashMappedAddress, flash.FlashPhysicalAddress, &window);
            if (status != ZEL_SUCCESS)
                return status;
        }
        if (options_.split_lines) {
            flash.BitBangControlRegister = FlashPortModel::kSplitControl;
            flash.BitBangClockMask = FlashPortModel::kSplitClock;
            flash.BitBangChipSelectMask = FlashPortModel::kSplitSelect;
            flash.BitBangDataRegister = FlashPortModel::kSplitData;
            flash.BitBangDataInMask = FlashPortModel::kSplitDataIn;
            flash.BitBangDataOutMask = FlashPortModel::kSplitDataOut;
            flash.BitBangDataOutShift = 7;
            ZelWriteRegister32(Register(*handle, FlashPortModel::kSplitControl), FlashPortModel::kSplitSelect);
        } else {
            flash.BitBangControlRegister = FlashPortModel::kFlashAccess;
            flash.BitBangClockMask = FlashPortModel::kAccessClock;
            flash.BitBangChipSelectMask = FlashPortModel::kAccessSelect;
            flash.BitBangDataRegister = FlashPortModel::kFlashAccess;
            flash.BitBangDataInMask = FlashPortModel::kAccessDataIn;
            flash.BitBangDataOutMask = FlashPortModel::kAccessDataOut;
            flash.BitBangDataOutShift = 3;
            // The lines are the software's while it requests them.
            flash.EnableBitBangInterface = [](ADAPTER_HANDLE h) {
                SetRegisterBits(h, FlashPortModel::kFlashAccess,
                                FlashPortModel::kAccessRequest | FlashPortModel::kAccessSelect, true);
            };
            flash.DisableBitBangInterface = [](ADAPTER_HANDLE h) {
                SetRegisterBits(h, FlashPortModel::kFlashAccess, FlashPortModel::kAccessRequest, false);
            };
        }

        ZEL_SET_SLOT(table, FlashWriteEnable, [](ADAPTER_HANDLE h) {
            SetRegisterBits(h, FlashPortModel::kWindowControl, FlashPortModel::kWindowWriteEnable, true);
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, FlashWriteDisable, [](ADAPTER_HANDLE h) {
            SetRegisterBits(h, FlashPortModel::kWindowControl, FlashPortModel::kWindowWriteEnable, false);
            return ZEL_SUCCESS;
        });
        // Bytes inside the mapped window are read and written through it, the
        // rest over the serial lines.
        ZEL_SET_SLOT(table, ReadFlash8, [](ADAPTER_HANDLE h, u32 offset, u8 *value) {
            const ZEL_FLASH_INFORMATION &f = Flash(h);
            if (f.FlashMappedAddress && offset < f.FlashSize) {
                *value = ZelReadRegister8((u8 *)f.FlashMappedAddress + offset);
                return ZEL_SUCCESS;
            }
            return options_.parallel ? ZEL_FLASH_INDEX_OUT_OF_RANGE : ZelSerialReadFlash8(h, offset, value);
        });
        ZEL_SET_SLOT(table, WriteFlash8, [](ADAPTER_HANDLE h, u32 offset, u8 value) {
            const ZEL_FLASH_INFORMATION &f = Flash(h);
            if (f.FlashMappedAddress && offset < f.FlashSize)
                return ZelWriteRegister8((u8 *)f.FlashMappedAddress + offset, value) ? ZEL_SUCCESS
                                                                                       : ZEL_HARDWARE_FAILURE;
            return options_.parallel ? ZEL_FLASH_INDEX_OUT_OF_RANGE : SerialByteWrite(h, offset, value);
        });
        ZEL_SET_SLOT(table, ReadFlashImage, [](ADAPTER_HANDLE h, u8 *buffer, u32 *size, ZEL_PROGRESS_CALLBACK p) {
            if (!size)
                return ZEL_INVALID_PARAMETER;
            const u32 chip = Flash(h).FlashChipSize;
            if (!buffer || *size < chip) {
                *size = chip;
                return ZEL_NOT_ENOUGH_SPACE;
            }
            *size = chip;
            return ZelSerialReadFlashImageFromOffset(h, chip, buffer, 0, p, 0);
        });
        if (!options_.parallel) {
            ZEL_SET_SLOT(table, ReadFlash16, ZelSerialReadFlash16);
            ZEL_SET_SLOT(table, ReadFlash32, ZelSerialReadFlash32);
            ZEL_SET_SLOT(table, SerialFlashWriteStatusRegister, _ZelSerialFlashWriteStatusRegister);
            ZEL_SET_SLOT(table, EraseFlashImage, _ZelSerialEraseFlashImage);
            ZEL_SET_SLOT(table, EraseFlashRegion, _ZelSerialEraseFlashRegion);
        } else {
            ZEL_SET_SLOT(table, ReadFlash16, [](ADAPTER_HANDLE, u32, u16 *) { return ZEL_FLASH_INDEX_OUT_OF_RANGE; });
            ZEL_SET_SLOT(table, EraseFlashImage, ZelGenericEraseFlashImage);
        }
        ZEL_SET_SLOT(table, WriteFlashImage, [](ADAPTER_HANDLE h, u8 *image, u32 size, ZEL_PROGRESS_CALLBACK p) {
            return ZelGenericWriteFlashImage(h, image, size, p);
        });
        ZEL_SET_SLOT(table, WriteFlashImageEx,
                     [](ADAPTER_HANDLE h, u8 *image, u32 size, u32 flags, ZEL_PROGRESS_CALLBACK p) {
                         return ZelGenericWriteFlashImageEx(h, image, size, flags, p);
                     });
        ZEL_SET_SLOT(table, WriteFlashRegion,
                     [](ADAPTER_HANDLE h, u8 *data, u32 size, u32 offset, ZEL_PROGRESS_CALLBACK p) {
                         return ZelGenericWriteFlashRegion(h, data, size, offset, p);
                     });
        ZEL_SET_SLOT(table, WriteFlashRegionEx,
                     [](ADAPTER_HANDLE h, u8 *data, u32 size, u32 offset, u32 flags, ZEL_PROGRESS_CALLBACK p) {
                         return ZelGenericWriteFlashRegionEx(h, data, size, offset, flags, p);
                     });
        if (options_.ownership) {
            ZEL_SET_SLOT(table, AcquireFlashOwnership, [](ADAPTER_HANDLE h, u8) {
                ZelWriteRegister32(Register(h, FlashPortModel::kOwnership), 1);
                return (ZelReadRegister32(Register(h, FlashPortModel::kOwnership)) & 1) ? ZEL_SUCCESS
                                                                                        : ZEL_TIMEOUT_ERROR;
            });
            ZEL_SET_SLOT(table, ReleaseFlashOwnership, [](ADAPTER_HANDLE h) {
                ZelWriteRegister32(Register(h, FlashPortModel::kOwnership), 0);
                return ZEL_SUCCESS;
            });
        }

        if (options_.modules) {
            // Module 1 is the first half of the chip, module 2 the second; an
            // image holds them at the same offsets.
            ZEL_SET_SLOT(table, IsFlashModuleSupported, [](ADAPTER_HANDLE, u32 module) {
                return (u8)(module == 1 || module == 2);
            });
            ZEL_SET_SLOT(table, GetFlashModuleSize, [](ADAPTER_HANDLE h, u32, u32 *size) {
                *size = Flash(h).FlashChipSize / 2;
                return ZEL_SUCCESS;
            });
            ZEL_SET_SLOT(table, GetModuleFromComboImage,
                         [](ADAPTER_HANDLE h, u32 module, u8 *image, u32 size, u8 **data, u32 *length) {
                             const u32 half = Flash(h).FlashChipSize / 2;
                             const u32 start = (module - 1) * half;
                             if (start + half > size)
                                 return ZEL_FLASH_IMAGE_BAD;
                             *data = image + start;
                             *length = half;
                             return ZEL_SUCCESS;
                         });
            ZEL_SET_SLOT(table, ReadFlashModule, [](ADAPTER_HANDLE h, u32 module, u32 offset, u8 *buffer, u32 size) {
                const u32 half = Flash(h).FlashChipSize / 2;
                return ZelSerialReadFlashImageFromOffset(h, size, buffer, (module - 1) * half + offset, nullptr, 0);
            });
            ZEL_SET_SLOT(table, VerifyNvm, ZelGenericVerifyNvm);
            ZEL_SET_SLOT(table, VerifyFlash, _ZelVerifyFlash);
        }

        if (options_.parallel) {
            u32 size = 0;
            u16 id = 0;
            identify_status = _ZelGetFlashIdAndSize(*handle, &size, &id);
            flash.FlashId = id;
            flash.FlashChipSize = size;
            flash.FlashSize = size;
        } else if (options_.identify) {
            identify_status = _ZelSerialGetFlashInformation(*handle);
        }
        return ZEL_SUCCESS;
    }

    MODULE_ENTRIES previous_ = {};
};

// The host: bridge, root port and the flash port at 01:00.0, with the
// given model settings; the OS layer started.
inline std::string FlashTopology(const std::string &settings, u32 window_size = 0x200000)
{
    return "function 00:00.0\n  ids 0x1e5a 0x0c00 0x1e5a 0x0000\n  class 0x060000\n\n"
           "function 00:1c.0 bridge\n  ids 0x1e5a 0x0c1c\n  class 0x060400\n  buses 0 1 1\n\n"
           "function 01:00.0\n  ids 0x1e5a 0x0f19 0x1e5a 0x0001\n  class 0x020000\n"
           "  bar 0 mem32 128K\n  bar 1 mem32 " +
           std::to_string(window_size) + "\n  model flash-port\n" + settings;
}

class FlashHost {
public:
    FlashHost(const std::string &settings, const FlashFamilyOptions &options = {}) : family_(options)
    {
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
        std::string error;
        sim_ = zkt::sim::InstallTopology(FlashTopology(settings, options.window_size), "flash topology", &error);
        if (!sim_) {
            ADD_FAILURE() << error;
            return;
        }
        _ZelOsSpecInitializeGlobalPointers();
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}), ZEL_SUCCESS);
        ::testing::internal::GetCapturedStdout();
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        EXPECT_EQ(ZelInitializeAdapter(location, nullptr, &handle_, 0), ZEL_SUCCESS);
    }
    ~FlashHost()
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        if (!sim_)
            return;
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        _ZelResetDebugPrintState();
        _ZelResetOsLogFile();
        zkt::sim::Uninstall();
    }
    FlashHost(const FlashHost &) = delete;
    FlashHost &operator=(const FlashHost &) = delete;

    ADAPTER_HANDLE handle() const { return handle_; }
    ZEL_FLASH_INFORMATION &flash() { return FlashFamily::Flash(handle_); }
    FlashPortModel &port() { return *static_cast<FlashPortModel *>(sim_->Function("01:00.0")->model()); }
    zkt::sim::SpiFlashChip &chip() { return port().spi(); }
    zkt::sim::VirtualClock &clock() { return sim_->clock; }
    const ScratchDir &scratch() const { return scratch_; }

    // The debug lines of the given classes written while fn runs.
    template <typename Fn> std::string Logged(u32 mask, Fn fn)
    {
        const std::string path = scratch_.file("debug.log");
        ZelEnableDebugPrint(mask);
        EXPECT_EQ(ZelDebugPrintOpenFile(path.c_str()), ZEL_SUCCESS);
        fn();
        ZelDebugPrintCloseFile();
        ZelEnableDebugPrint(0);
        const std::string text = ReadFile(path);
        std::remove(path.c_str());
        return text;
    }

private:
    ScratchDir scratch_;
    FlashFamily family_;
    zkt::sim::Simulation *sim_ = nullptr;
    ADAPTER_HANDLE handle_ = nullptr;
};

// A pattern that differs from byte to byte and from page to page.
inline std::vector<u8> Pattern(size_t length, u32 seed = 1)
{
    std::vector<u8> bytes(length);
    u32 state = seed * 2654435761u + 1;
    for (size_t i = 0; i < length; i++) {
        state = state * 1103515245u + 12345u;
        bytes[i] = (u8)(state >> 16);
    }
    return bytes;
}

inline size_t Occurrences(const std::string &text, const std::string &line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        count++;
    return count;
}

} // namespace zkt::test

#endif
