// Fixture of the JQ40/JQ63 NVM module and image-update tests: a simulated
// host with a JQ40 port (02:00.0) and a JQ63 port (02:00.1), each with its
// NVM flash laid out by the simulator, opened through the gigabit module with
// flash initialisation, which identifies the flash and puts the family's
// flash operations into the adapter's table.
#ifndef ZKT_TESTS_ZEL_JQNVM_JQNVM_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_JQNVM_JQNVM_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "../linux/os_linux_support.h"
#include "sim/gigabit/gbe_jq_flash.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "zel/adapters/module0/gbe_device_ids.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel/adapters/module0/kzq6x_flash_modules.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"

namespace zkt::test {

struct JqPort {
    bool jq63 = false;
    u32 flash_size = 0x200000;
    bool secured = false;
    const char *peer = "accept";
    u16 device = 0; // 0: the family's usual ID
};

// Each port's flash chip is reached both through the MAC's flash lines
// (identification) and through the flash engine (everything else).
inline std::string JqTopology(const JqPort &jq40, const JqPort &jq63)
{
    auto port = [](const char *location, u16 device, const char *mac, const JqPort &p) {
        u32 exponent = 0; // the chip's size as a power of two
        while ((1u << exponent) < p.flash_size)
            exponent++;
        char text[1536];
        snprintf(text, sizeof(text),
                 "function %s\n  ids 0x%04x 0x%04x 0x%04x 0x0001\n  class 0x020000\n  revision 0x01\n"
                 "  interrupt 1 11\n  bar 0 mem32 128K\n  bar 2 io 32\n  bar 3 mem32 16K\n  capability pm\n"
                 "  capability msi 1 64\n  capability msix 10 3 0x0 3 0x2000\n"
                 "  capability pcie endpoint speed 2 width 4\n  model gigabit-zv15\n  setting nvm spi16\n"
                 "  setting shadow-words 4096\n  setting mac-address %s\n  setting link-mode copper\n"
                 "  setting flash yes\n  setting firmware present\n  setting jq-flash %s\n"
                 "  setting jq-flash-size 0x%x\n  setting jq-flash-secured %s\n  setting jq-firmware %s\n"
                 "  setting mac-flash-chip spi\n  setting mac-flash-jedec 0xef40%02x\n  setting mac-flash-size %uK\n"
                 "  setting mac-flash-size-register 0x%x\n  setting mac-flash-secured %s\n",
                 location, zel::gbe::kVendorId, device, zel::gbe::kVendorId, mac, p.jq63 ? "jq63" : "jq40",
                 p.flash_size, p.secured ? "yes" : "no", p.peer, exponent, p.flash_size >> 10,
                 0x2000u | (exponent - 16) << 8, p.secured ? "yes" : "no");
        return std::string(text);
    };
    return std::string("function 00:1d.0 bridge\n  ids 0x1e5a 0x0c1d\n  class 0x060400\n  buses 0 2 2\n"
                       "  capability pcie root-port speed 4 width 4 slot 2\n\n") +
           port("02:00.0", jq40.device ? jq40.device : 0x1321, "02:5a:1e:00:21:00", jq40) + "\n" +
           port("02:00.1", jq63.device ? jq63.device : 0x1341, "02:5a:1e:00:31:00", jq63);
}

class JqNvmTest : public ::testing::Test {
protected:
    // The ports as the test wants them, before SetUp builds the host.
    JqPort jq40_port_{false};
    JqPort jq63_port_{true};

    void SetUp() override { Build(); }
    void TearDown() override { Teardown(); }

    void Build()
    {
        std::string error;
        sim_ = zkt::sim::InstallTopology(JqTopology(jq40_port_, jq63_port_), "jqnvm", &error);
        ASSERT_NE(sim_, nullptr) << error;
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
        _ZelOsSpecInitializeGlobalPointers();
        ::testing::internal::CaptureStdout();
        const STATUS_CODE started = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0});
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, ZEL_SUCCESS);
    }
    void Teardown()
    {
        Release();
        if (sim_) {
            ZelExitOs();
            _ZelOsSpecInitializeGlobalPointers();
            _ZelResetDebugPrintState();
            _ZelResetOsLogFile();
            zkt::sim::Uninstall();
            sim_ = nullptr;
        }
    }
    // Builds the host again with other port settings.
    void Rebuild()
    {
        Teardown();
        Build();
    }

    static DEVICE_LOCATION Location(bool jq63)
    {
        DEVICE_LOCATION location = {};
        location.Bus = 2;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0, jq63 ? 1 : 0);
        return location;
    }
    // Opens a port with flash initialisation: the open identifies the flash
    // and puts the family's flash operations in place.
    void OpenPort(bool jq63)
    {
        jq63_ = jq63;
        ASSERT_EQ(ZelInitializeAdapter(Location(jq63), nullptr, &handle_, ZEL_INIT_FULL | ZEL_INIT_FLASH), ZEL_SUCCESS);
        u32 size = 0;
        ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
        ASSERT_EQ(size, flash().store().size());
    }
    void Release()
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        handle_ = nullptr;
    }

    zkt::sim::GbeZv15Model &model() { return model(jq63_); }
    zkt::sim::GbeZv15Model &model(bool jq63)
    {
        return *static_cast<zkt::sim::GbeZv15Model *>(sim_->Function(jq63 ? "02:00.1" : "02:00.0")->model());
    }
    zkt::sim::GbeJqFlash &flash() { return model().jq_flash(); }
    const std::vector<u8> &bytes() { return flash().store().bytes(); }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
    const char *SlotName(u32 slot)
    {
        const char *name = zel::module0::PrivateOf(&adapter())->FilledNames[slot];
        return adapter().Functions.Slot[slot] ? name : nullptr;
    }
    u16 Word(u32 word)
    {
        u16 value = 0;
        EXPECT_EQ(ZelReadEeprom16(handle_, word, &value), ZEL_SUCCESS);
        return value;
    }
    u64 Now() { return sim_->clock.Peek(); }
    // The image the port's flash was laid out from, with another seed (new content).
    std::vector<u8> Image(u8 seed, zkt::sim::JqImageLayout *layout = nullptr)
    {
        zkt::sim::JqImageSpec spec = flash().spec();
        spec.seed = seed;
        return zkt::sim::BuildJqImage(spec, layout);
    }
    static u16 ImageWord(const std::vector<u8> &image, u32 word)
    {
        return (u16)(image[2 * word] | image[2 * word + 1] << 8);
    }
    static void SetImageWord(std::vector<u8> &image, u32 word, u16 value)
    {
        image[2 * word] = (u8)value;
        image[2 * word + 1] = (u8)(value >> 8);
    }

    zkt::sim::Simulation *sim_ = nullptr;
    ScratchDir scratch_;
    ADAPTER_HANDLE handle_ = nullptr;
    bool jq63_ = false;
};

} // namespace zkt::test

#endif
