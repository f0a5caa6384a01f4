// Fixture of the chipset LAN flash, NVM and MAC tests: a host with one
// chipset LAN function of a chosen device ID (its generation follows from
// it) at 00:19.0, opened through a test open that maps the register window
// and, on generations 19 to 24, the separate flash-register window of BAR 1;
// a shared-code record bound to it with the MAC and NVM set-up done (the PHY
// set-up on request).
#ifndef ZKT_TESTS_ZEL_CHIPNVM_CHIPNVM_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_CHIPNVM_CHIPNVM_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../module0/gbe_test_support.h"
#include "sim/gigabit/gbe_chipset_flash.h"
#include "sim/gigabit/gbe_chipset_model.h"
#include "zel/adapters/module0/shared/tavo_ykh8lan.h"
#include "zel/adapters/module0/shared/tavo_ykh8lan_nvm.h"

namespace zkt::test {

// Device IDs by generation.
constexpr u16 kYkh8Lan = 0x1230;  // 19: the hardware reports the valid bank
constexpr u16 kYkh10Lan = 0x1250; // 21
constexpr u16 kWkhLan = 0x1260;   // 22: 16-bit flash window in BAR 1
constexpr u16 kWkhGwq = 0x1280;   // 24
constexpr u16 kWkhTwq = 0x1290;   // 25: 32-bit flash registers in the MAC space

class ChipsetHost {
public:
    ChipsetHost(u16 device_id, const std::string &settings)
    {
        // The PHY each line carries: YQD on the YKH parts, then Ekw, WVQ and GWQ.
        const u32 generation = zel::gbe::MacTypeOf(device_id);
        const char *phy = generation <= 21   ? "0x01410d50"
                          : generation == 22 ? "0x0e5a0d60"
                          : generation == 23 ? "0x0e5a0d80"
                                             : "0x0e5a0d90";
        const std::string text = zkt::sim::ChipsetLanTopology(device_id, phy) + settings;
        std::string error;
        sim_ = zkt::sim::InstallTopology(text, "chipset topology", &error);
        EXPECT_NE(sim_, nullptr) << error;
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
    }
    ~ChipsetHost()
    {
        _ZelResetDebugPrintState();
        _ZelResetOsLogFile();
        zkt::sim::Uninstall();
    }
    zkt::sim::Simulation *sim() { return sim_; }

private:
    ScratchDir scratch_;
    zkt::sim::Simulation *sim_ = nullptr;
};

class ChipsetNvmTest : public ::testing::Test {
protected:
    // Installs the host and opens the function through the module's own open
    // with the given flags; the record is the module's.
    STATUS_CODE OpenWithModule(u16 device_id, INIT_FLAGS flags, const std::string &settings = "")
    {
        host_ = std::make_unique<ChipsetHost>(device_id, settings);
        EXPECT_NE(host_->sim(), nullptr);
        _ZelOsSpecInitializeGlobalPointers();
        ::testing::internal::CaptureStdout();
        const STATUS_CODE started = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0});
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(started, ZEL_SUCCESS);
        for (u32 type = tavo_ykh8lan; type <= tavo_wkh7lan; type++)
            previous_[type - tavo_ykh8lan] =
                tavo_replace_family_installer((tavo_mac_type)type, tavo_init_function_pointers_ykh8lan);
        return Reopen(flags);
    }
    STATUS_CODE Reopen(INIT_FLAGS flags)
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        handle_ = nullptr;
        DEVICE_LOCATION location = {};
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0x19, 0);
        return ZelInitializeAdapter(location, nullptr, &handle_, flags);
    }

    // Installs the host, opens the function and runs the MAC and NVM set-up;
    // the NVM set-up's result goes to nvm_setup_.
    void Boot(u16 device_id, const std::string &settings = "")
    {
        host_ = std::make_unique<ChipsetHost>(device_id, settings);
        ASSERT_NE(host_->sim(), nullptr);
        _ZelOsSpecInitializeGlobalPointers();
        ::testing::internal::CaptureStdout();
        const STATUS_CODE started = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0});
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, ZEL_SUCCESS);
        const MODULE_ENTRIES entries = Module0WithTestOpen();
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, &entries, nullptr);
        for (u32 type = tavo_ykh8lan; type <= tavo_wkh7lan; type++)
            previous_[type - tavo_ykh8lan] =
                tavo_replace_family_installer((tavo_mac_type)type, tavo_init_function_pointers_ykh8lan);
        DEVICE_LOCATION location = {};
        location.Bus = 0;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0x19, 0);
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle_, 0), ZEL_SUCCESS);
        hw_.back = handle_;
        hw_.register_base = (u8 *)_ZelHandleToStructurePtr(handle_)->RegisterBase;
        hw_.device_id = device_id;
        hw_.vendor_id = zel::gbe::kVendorId;
        if (model().generation() < 25) {
            flash_physical_ = host_->sim()->Function("00:19.0")->BarAddress(1);
            u32 length = zkt::sim::GbeChipsetFlash::kWindowBytes;
            ASSERT_EQ(ZelMmapAddress(&flash_window_, flash_physical_, &length), ZEL_SUCCESS);
            hw_.flash_address = (u8 *)flash_window_;
        }
        ASSERT_EQ(tavo_setup_init_funcs(&hw_, false), TAVO_OK);
        ASSERT_EQ(tavo_init_mac_params(&hw_), TAVO_OK);
        nvm_setup_ = tavo_init_nvm_params(&hw_);
    }
    void BootWithPhy(u16 device_id, const std::string &settings = "")
    {
        Boot(device_id, settings);
        ASSERT_EQ(nvm_setup_, TAVO_OK);
        ASSERT_EQ(tavo_init_phy_params(&hw_), TAVO_OK);
    }
    // Closes everything; a test that boots several hosts calls it between them.
    void TearDown() override
    {
        if (!host_)
            return;
        for (u32 type = tavo_ykh8lan; type <= tavo_wkh7lan; type++)
            tavo_replace_family_installer((tavo_mac_type)type, previous_[type - tavo_ykh8lan]);
        if (flash_window_)
            ZelUnmapAddress(flash_window_, flash_physical_, zkt::sim::GbeChipsetFlash::kWindowBytes);
        if (handle_)
            ZelReleaseAdapter(handle_);
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, nullptr, nullptr);
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        host_.reset();
        flash_window_ = nullptr;
        handle_ = nullptr;
        hw_ = {};
    }

    zkt::sim::GbeChipsetModel &model()
    {
        return *static_cast<zkt::sim::GbeChipsetModel *>(host_->sim()->Function("00:19.0")->model());
    }
    zkt::sim::GbeChipsetFlash &flash() { return model().chipset_flash(); }
    zkt::sim::RegisterFile &regs() { return model().registers(); }

    // An NVM image whose words are their own index plus a mark, with the
    // checksum fix-up bits set and the checksum holding.
    static std::vector<u16> Image(u16 mark)
    {
        std::vector<u16> image(2048);
        for (u32 i = 0; i < image.size(); i++)
            image[i] = (u16)(i + mark);
        image[0x03] |= 0x0001;
        image[0x19] |= 0x0040;
        image[0x13] = 0x8000 | (u16)(0x13 + mark);
        zkt::sim::GigabitModel::FixChecksum(image);
        return image;
    }
    std::vector<u16> ReadWords(u16 offset, u16 words, s32 expected = TAVO_OK)
    {
        std::vector<u16> data(words ? words : 1, 0xDEAD);
        EXPECT_EQ(hw_.nvm.ops.read(&hw_, offset, words, data.data()), expected);
        return data;
    }
    // A device reset and a fresh NVM set-up, as after a power cycle and a
    // new open: what was not committed is gone.
    void ResetAndReopen()
    {
        model().Reset();
        ASSERT_EQ(tavo_init_nvm_params(&hw_), TAVO_OK);
    }

    std::unique_ptr<ChipsetHost> host_;
    ADAPTER_HANDLE handle_ = nullptr;
    tavo_hw hw_ = {};
    s32 nvm_setup_ = TAVO_E_CONFIG;
    void *flash_window_ = nullptr;
    u64 flash_physical_ = 0;
    tavo_family_installer previous_[tavo_wkh7lan - tavo_ykh8lan + 1] = {};
};

} // namespace zkt::test

#endif
