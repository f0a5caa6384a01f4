// The diagnostics tool built over the FreeBSD OS layer, run whole on the
// FreeBSD stand-in: the device list read through /dev/pci, a run without
// words that opens, tests and releases each adapter through /dev/mem, a
// start on the wrong machine type, and a gigabit port opened through its OS
// driver whose registers and flash are reached by the driver's NVM requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netdriver.h"
#include "tests/support/qdmx_host.h"
#include "tests/zel/freebsd/freebsd_test_support.h"
#include "sim/gigabit/gbe_model.h"
#include "tova_main.h"
#include "zel_adapter.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

class ToolOnFreeBsd : public FreeBsdTest {
protected:
    // Runs the tool with its words; the exit code, what it printed to *said.
    u32 Run(std::vector<std::string> words, std::string *said)
    {
        words.insert(words.begin(), "tova64e");
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        const u32 code = TovaProgramMain((int)words.size(), argv.data());
        *said = ::testing::internal::GetCapturedStdout();
        return code;
    }

    bool Opened(const std::string &file)
    {
        for (const std::string &name : host().opened) {
            if (name == file)
                return true;
        }
        return false;
    }

    static size_t Count(const std::string &text, const std::string &needle)
    {
        size_t count = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            count++;
        return count;
    }
};

TEST_F(ToolOnFreeBsd, DeviceListComesThroughTheBusDevice)
{
    std::string said;
    EXPECT_EQ(Run({"/DEVICES"}, &said), 0u);
    EXPECT_TRUE(Opened("/dev/pci"));
    EXPECT_NE(said.find("1:00.0"), std::string::npos) << said;
    EXPECT_NE(said.find("2:00.1"), std::string::npos) << said;
}

TEST_F(ToolOnFreeBsd, RunWithoutWordsTestsEachGigabitAdapter)
{
    // A machine with the three gigabit ports of slot 1 only: the built-in
    // one also holds families whose adapters the tool cannot test yet.
    Reinstall(R"(
function 00:00.0
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pm
  capability pcie root-port speed 4 width 8 slot 1
)" + zkt::sim::GigabitDefaultTopology(0));
    std::string said;
    // The extended loopback test posts its frames through the DMA memory the
    // library maps from /dev/mem: the copies into that memory go through the
    // driver with the mapped address, which must reach the same memory.
    EXPECT_EQ(Run({}, &said), 0u) << said;
    EXPECT_EQ(Count(said, "Internal (Extended) Loopback Test...PASSED"), Count(said, "Testing adapter...")) << said;
    EXPECT_EQ(Count(said, "FIFO Test...PASSED"), Count(said, "Testing adapter...")) << said;
    EXPECT_TRUE(Opened("/dev/mem"));
    EXPECT_EQ(Count(said, "Testing completed."), Count(said, "Testing adapter...")) << said;
    EXPECT_GE(Count(said, "Testing completed."), 3u) << said;
}

// The chipset DMA engine's copies go between DMA blocks of the engine's own
// kernel device, which the FreeBSD layer asks its driver for.
TEST_F(ToolOnFreeBsd, ChipsetDmaEngineCopiesOnEveryChannel)
{
    Reinstall(QdmxHostTopology());
    std::string said;
    EXPECT_EQ(Run({"/QDMX"}, &said), 0u) << said;
    EXPECT_EQ(Count(said, "QDMX Test...PASSED\n"), 2u) << said;
}

// An OS layer that cannot start ends the run with 1, the code of a system
// the tool cannot run on, and not with 0: a run that tested nothing is no pass.
TEST_F(ToolOnFreeBsd, WrongMachineTypeEndsWithOne)
{
    host().machine_type = "i386";
    std::string said;
    EXPECT_EQ(Run({}, &said), 1u);
    EXPECT_NE(said.find("Attempt to Load on Incorrect OS"), std::string::npos) << said;
}

TEST_F(ToolOnFreeBsd, AdapterDrivenThroughItsOsDriverReachesRegistersAndFlash)
{
    // Without the kernel driver the gigabit port is opened through its OS
    // driver: its register and flash slots send the driver's NVM requests.
    // The driver's NVM space holds the registers below the flash, which
    // starts where the module says its flash begins.
    ASSERT_EQ(ZelInitializeOsEx(0x1u), ZEL_SUCCESS);
    if (!sim().netdrivers.Driver("pyrk"))
        sim().netdrivers.AddDriver("pyrk");
    ASSERT_TRUE(sim().netdrivers.Attach("01:00.0", "pyrk"));
    const zkt::sim::PciAddress address{0, 1, 0, 0};
    zkt::sim::SimNvm &nvm = sim().netdrivers.Nvm(address);
    ADAPTER_HANDLE handle = nullptr;
    ASSERT_EQ(ZelInitializeAdapter(Location(1, 0, 0), nullptr, &handle, ZEL_INIT_FORCE_DRIVERLESS), ZEL_SUCCESS);
    // Opened without the flash: its window is given here.
    constexpr u32 window = 0x8000;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    adapter->Functions.Slot[ZEL_SLOT_GetFlashSize] = (ZEL_SLOT_FUNCTION) + [](ADAPTER_HANDLE, u32 *size) {
        *size = window;
        return ZEL_SUCCESS;
    };
    adapter->Flash.FlashChipSize = window;
    u32 flash_offset = 0;
    ASSERT_EQ(ZelGetFlashOffset(handle, &flash_offset), ZEL_SUCCESS);
    nvm.nvm_base = flash_offset;
    nvm.image.assign(window, 0);
    for (u32 i = 0; i < window; i++)
        nvm.image[i] = (u8)(i * 7 + (i >> 8));
    zkt::sim::DeviceModel *model = sim().machine.Find(address)->model();

    host().nvm_records.clear();
    u32 value = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle, 0x8, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, (u32)model->Read(0, 0x8, 4));
    ASSERT_EQ(ZelWriteMacRegister32(handle, 0x5400, 0x12345678), ZEL_SUCCESS);
    EXPECT_EQ((u32)model->Read(0, 0x5400, 4), 0x12345678u);
    ASSERT_EQ(host().nvm_records.size(), 2u);
    for (const auto &record : host().nvm_records) {
        EXPECT_EQ(record.config & 0xFF, 0u); // module 0
        EXPECT_EQ(record.config & 0xF00, 0x100u);
        EXPECT_EQ(record.size, 4u);
    }

    u16 word = 0;
    ASSERT_EQ(ZelReadFlash16(handle, 0x10, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, (u16)(nvm.image[0x10] | nvm.image[0x11] << 8));
    EXPECT_EQ(host().nvm_records.back().offset, flash_offset + 0x10);

    std::vector<u8> image(window);
    u32 size = window;
    ASSERT_EQ(ZelReadFlashImage(handle, image.data(), &size, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(size, window);
    EXPECT_EQ(image, nvm.image);

    u32 failed = 0;
    EXPECT_EQ(_ZelBaseDriverVerifyFlash(handle, image.data(), window, &failed, nullptr), ZEL_SUCCESS);
    image[0x1234] ^= 0xFF;
    EXPECT_EQ(_ZelBaseDriverVerifyFlash(handle, image.data(), window, &failed, nullptr), 0xC86A2010u);
    EXPECT_EQ(failed, 0x1234u);
    EXPECT_EQ(_ZelBaseDriverVerifyFlash(handle, image.data(), window - 1, &failed, nullptr), 1u);

    // A busy driver is asked again for a register, every 10 ms up to 1000
    // times; a flash read is not asked again.
    host().driver_request_errors = {EBUSY, EBUSY};
    ASSERT_EQ(ZelReadMacRegister32(handle, 0x8, &value), ZEL_SUCCESS);
    host().driver_request_errors.assign(1000, EBUSY);
    const u64 slept = host().slept_us;
    EXPECT_EQ(ZelReadMacRegister32(handle, 0x8, &value), 0xC86A2045u);
    EXPECT_TRUE(host().driver_request_errors.empty());
    EXPECT_GE(host().slept_us - slept, 10000000u);
    host().driver_request_errors = {EBUSY};
    EXPECT_EQ(ZelReadFlash16(handle, 0x10, &word), 0xC86A2045u);
    EXPECT_TRUE(host().driver_request_errors.empty());
    EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
}

} // namespace
} // namespace zkt::test
