// The external Nerida PHY of a WQ72EM_x part and the other PHY and firmware
// queries: the PHY flash read as an image under the software/firmware
// semaphore (given back every 1 KiB) and written page by page with the tail
// padded, PHY interface ownership that keeps to its own bits, the
// over-temperature checks, the PHY-reset block and the SFP class.
#include <vector>

#include "../debug_capture_support.h"
#include "dulme_test_support.h"
#include "sim/core/operation_faults.h"
#include "zel/adapters/module3/dulme_phy_flash.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kPhyNvm = 0x20000000;
constexpr u8 kNeridaDevice = 10, kPhyWq72 = 3;

std::vector<u32> g_phy_progress;
void PhyProgress(u32 percent)
{
    g_phy_progress.push_back(percent);
}

class DulmePhyFlashTest : public DulmeHostTest {
protected:
    void SetUp() override
    {
        char head[160];
        snprintf(head, sizeof(head), "\nfunction 0002:00:%02x.0\n  ids 0x1e5a 0x%04x 0x1e5a 0x0001\n", kNeridaDevice,
                 zel::dulme::kNeridaPhyIds[0]);
        StartHostFromText(DulmeTestTopology() + head + kBars256K +
                          "  class 0x020000\n  revision 0x01\n  capability pm\n  capability msix 64 3 0x0 3 0x2000\n"
                          "  driver dulme\n  model dulme\n  setting phy ext_t\n");
        g_phy_progress.clear();
    }
    zkt::sim::ExternalPhyFlash &Nvr() { return Model(kNeridaDevice).flash_phy().flash(); }
    // Where the PHY's semaphore bits are given back: the count of NVR
    // commands run by then.
    void WatchSemaphore()
    {
        const u32 sync = hw().rvals[DULME_RV_SW_FW_SYNC], mask = hw().phy.phy_semaphore_mask;
        Model(kNeridaDevice).registers().OnWrite(sync, [this, mask](u64, u32 before, u32 after) {
            if ((before & mask) && !(after & mask))
                gives_.push_back(Nvr().commands().size());
        });
    }
    std::vector<size_t> gives_;
};

TEST_F(DulmePhyFlashTest, TheImageReadGivesThePhyBackEveryKibibyte)
{
    ASSERT_EQ(Open(kNeridaDevice, kPhyNvm), ZEL_SUCCESS);
    std::vector<u8> pattern(2048);
    for (u32 i = 0; i < pattern.size(); i++)
        pattern[i] = (u8)(i * 5 + 1);
    Nvr().store().Program(0, pattern.data(), pattern.size());
    WatchSemaphore();
    std::vector<u8> image(2048, 0);
    ASSERT_EQ(_ZelDulmeReadNeridaPhyFlashImage(handle_, image.data(), (u32)image.size(), &PhyProgress), ZEL_SUCCESS);
    EXPECT_EQ(image, pattern);
    EXPECT_EQ(g_phy_progress, (std::vector<u32>{0, 12, 25, 37, 50, 62, 75, 87, 100}));
    // During the reads it is given back after the read at 0, after the one
    // at 1024 and at the end (512 reads); the preparation before and the
    // release after come with their own PHY register accesses.
    std::vector<size_t> during;
    for (size_t g : gives_) {
        if (g > 0 && (during.empty() || during.back() != g))
            during.push_back(g);
    }
    EXPECT_EQ(during, (std::vector<size_t>{1, 257, 512}));
}

TEST_F(DulmePhyFlashTest, APageRunningPastTheImageIsPaddedWithErasedBytes)
{
    ASSERT_EQ(Open(kNeridaDevice, kPhyNvm), ZEL_SUCCESS);
    std::vector<u8> image(258);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = (u8)(0x40 + i);
    ASSERT_EQ(ZelWritePhyFlashImage(handle_, image.data(), (u32)image.size(), 1, nullptr), ZEL_SUCCESS);
    zkt::sim::FlashStore &store = Nvr().store();
    EXPECT_EQ(store.Byte(0), 0x40);
    EXPECT_EQ(store.Byte(256), image[256]);
    EXPECT_EQ(store.Byte(257), image[257]);
    for (u32 at : {258u, 259u, 300u, 511u})
        EXPECT_EQ(store.Byte(at), 0xFF) << at;
    // Each page: 63 word commands and one that ends the page.
    const std::vector<u16> &commands = Nvr().commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0xC402), 2 * 63);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0xC002), 2);
}

// An NVR interface that stays busy fails the image read with the time-out and
// its message; the way out gives the PHY's semaphore bits and the flash
// ownership back, for the next owner.
TEST_F(DulmePhyFlashTest, AStuckNvrFailsTheImageReadAndGivesEverythingBack)
{
    ASSERT_EQ(Open(kNeridaDevice, kPhyNvm), ZEL_SUCCESS);
    const u32 sync = hw().rvals[DULME_RV_SW_FW_SYNC], mine = hw().phy.phy_semaphore_mask;
    std::vector<u8> image(512, 0x5A);
    Nvr().SetNvrHang(true);
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string printed = CaptureDebug(0x40, [&] {
        status = _ZelDulmeReadNeridaPhyFlashImage(handle_, image.data(), (u32)image.size(), nullptr);
    });
    Nvr().SetNvrHang(false);
    EXPECT_EQ(status, ZEL_TIMEOUT_ERROR);
    EXPECT_NE(printed.find("PHY flash read error."), std::string::npos) << printed;
    const u32 left = Model(kNeridaDevice).registers().Peek(sync);
    EXPECT_EQ(left & mine, 0u) << "the PHY's bits are given back";
    EXPECT_EQ(left & 0x1u, 0u) << "the flash ownership is given back";
    EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 0u) << "and the access layer knows it";
}

TEST_F(DulmePhyFlashTest, InterfaceOwnershipKeepsToItsOwnBits)
{
    ASSERT_EQ(Open(kNeridaDevice, kPhyNvm), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Model(kNeridaDevice).registers();
    const u32 sync = hw().rvals[DULME_RV_SW_FW_SYNC], mine = hw().phy.phy_semaphore_mask;
    const u32 other = mine == 0x2 ? 0x4 : 0x2;
    // Another port's bit is not ours: ours is taken anyway.
    Model(kNeridaDevice).firmware().SetSyncBits(other);
    ASSERT_EQ(ZelAcquirePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
    EXPECT_EQ(r.Peek(sync) & (mine | other), mine | other);
    ASSERT_EQ(ZelReleasePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
    EXPECT_EQ(r.Peek(sync) & (mine | other), other);
    EXPECT_EQ(r.Peek(sync) & 0x80000000u, 0u);
}

// Each register access of an interface ownership take in turn fails (the
// synchronisation register read, the write giving its semaphore back, and
// the accesses of the take itself): the take once answered success over
// every one of them. Each is now its failure, and the port's bits are not
// left set behind a take that failed; but for the claim's read of the
// resource bits and its write of them: the claim is then refused (without
// writing, or as not written), and the take's next attempt, 10 ms on,
// really takes the interface.
TEST_F(DulmePhyFlashTest, EveryFailedAccessOfTheInterfaceTakeIsItsFailure)
{
    using zkt::sim::OperationFaults;
    ASSERT_EQ(Open(kNeridaDevice, kPhyNvm), ZEL_SUCCESS);
    const u32 sync = hw().rvals[DULME_RV_SW_FW_SYNC], mine = hw().phy.phy_semaphore_mask;
    OperationFaults::Count();
    ASSERT_EQ(ZelAcquirePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
    OperationFaults::Stop();
    const u64 operations = OperationFaults::CountedOfAll();
    ASSERT_GE(operations, 3u);
    ASSERT_EQ(ZelReleasePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
    u32 retaken = 0;
    for (u64 k = 1; k <= operations; k++) {
        SCOPED_TRACE(k);
        OperationFaults::FailNthOfAny(k);
        const STATUS_CODE status = ZelAcquirePhyInterfaceOwnership(handle_);
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        if (status == ZEL_SUCCESS) {
            retaken++;
            EXPECT_EQ(adapter().PhyInterfaceOwned, 1u);
            EXPECT_EQ(Model(kNeridaDevice).registers().Peek(sync) & mine, mine);
            ASSERT_EQ(ZelReleasePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
            continue;
        }
        EXPECT_EQ(adapter().PhyInterfaceOwned, 0u);
        EXPECT_EQ(Model(kNeridaDevice).registers().Peek(sync) & mine, 0u);
        Model(kNeridaDevice).registers().Poke(sync, Model(kNeridaDevice).registers().Peek(sync) & ~0x80000000u);
    }
    EXPECT_EQ(retaken, 2u) << "only the claim's read and write are taken again";
}

TEST_F(DulmePhyFlashTest, OverTemperatureAndThePhyResetBlock)
{
    ASSERT_EQ(Open(kNeridaDevice, kPhyNvm), ZEL_SUCCESS);
    u8 hot = 7;
    ASSERT_EQ(ZelCheckOverheating(handle_, &hot), ZEL_SUCCESS);
    EXPECT_EQ(hot, 0);
    // The Nerida PHY raises its own alarm from its die temperature; the
    // other alarm bits stay what the PHY holds.
    struct Heat {
        const char *temperature, *alarm_at;
        u8 hot;
    } heats[] = {{"109", "110", 0}, {"110", "110", 1}, {"150", "110", 1}, {"90", "85", 1}, {"-40", "85", 0}};
    std::string error;
    for (const Heat &h : heats) {
        ASSERT_TRUE(Model(kNeridaDevice).Configure("nerida-temperature", h.temperature, &error)) << error;
        ASSERT_TRUE(Model(kNeridaDevice).Configure("nerida-alarm-at", h.alarm_at, &error)) << error;
        hot = 7;
        ASSERT_EQ(ZelCheckOverheating(handle_, &hot), ZEL_SUCCESS) << h.temperature;
        EXPECT_EQ(hot, h.hot) << h.temperature << " against " << h.alarm_at;
    }
    Model(kNeridaDevice).phy().Poke(30, 0xCC00, 0x4);
    u16 alarms = 0;
    ASSERT_EQ(ZelReadPhyRegister16Ex(handle_, 0x1E, 0xCC00, &alarms), ZEL_SUCCESS);
    EXPECT_EQ(alarms, 0x4) << "below the alarm: only the PHY's own bit";
    for (const char *refused : {"151", "-41", "hot", ""})
        EXPECT_FALSE(Model(kNeridaDevice).Configure("nerida-temperature", refused, &error)) << refused;
    Release();

    // WQ72: the firmware reports it in the device status while FWSM bit 0 is set.
    ASSERT_EQ(Open(kPhyWq72, kPhyNvm | 0x10), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Model(kPhyWq72).registers();
    const u32 fwsm = hw().rvals[DULME_RV_FWSM];
    struct Case {
        u32 fwsm, status;
        u8 hot;
    } cases[] = {{0x1, 0x100000, 1}, {0x0, 0x100000, 0}, {0x1, 0, 0}};
    for (const Case &c : cases) {
        r.Poke(fwsm, c.fwsm);
        r.Poke(0x8, (r.Peek(0x8) & ~0x100000u) | c.status);
        ASSERT_EQ(ZelCheckOverheating(handle_, &hot), ZEL_SUCCESS);
        EXPECT_EQ(hot, c.hot) << c.fwsm << " " << c.status;
    }
    // Flag 0x10 asks for the block, register 0x42D0 bit 0 gives it.
    r.Poke(0x42D0, 1);
    EXPECT_EQ(ZelCheckIfPhyResetIsBlocked(handle_), 1);
    r.Poke(0x42D0, 0);
    EXPECT_EQ(ZelCheckIfPhyResetIsBlocked(handle_), 0);
    // A block register that could not be read is no leave to reset the PHY.
    Model(kPhyWq72).injected_faults().FailRegisters(0, 0x42D0, 0x42D3, zkt::sim::Faults::Access::Read);
    EXPECT_EQ(ZelCheckIfPhyResetIsBlocked(handle_), 1);
    EXPECT_EQ(Model(kPhyWq72).injected_faults().RegisterFaultsLeft(0, 0x42D0), 0u);
}

TEST_F(DulmePhyFlashTest, TheSfpClassOfEveryModuleCode)
{
    ASSERT_EQ(Open(kPhyWq72, kPhyNvm), ZEL_SUCCESS);
    struct Case {
        std::vector<u32> codes;
        u32 sfp_class;
    } cases[] = {
        {{0, 3, 4, 7, 8, 9, 10}, 0},
        {{1, 2, 5, 6, 11, 12, 13, 14, 15, 16}, 1},
        {{0xFFFE}, 2},
        {{17, 0xFFFF, 0x100}, 3},
    };
    for (const Case &c : cases) {
        for (u32 code : c.codes) {
            hw().phy.sfp_type = code;
            EXPECT_EQ(ZelGetSfpType(handle_), c.sfp_class) << code;
        }
    }
}

} // namespace
} // namespace zkt::test
