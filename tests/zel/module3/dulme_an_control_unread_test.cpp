// The ZV58 and ZV59 link and MAC code over an AN control (or AN control 2)
// that could not be read: no capability or layer decoded from it, no link
// set-up, start or restart built on it, nothing saved from it at a reset and
// nothing written over it; the same for the other registers and the PCI
// Express configuration word their starts set bits in.
#include <vector>

#include "dulme_test_support.h"

namespace zkt::test {
namespace dulme_an_unread {

constexpr u8 kZv59 = 0, kZv58 = 2;
constexpr u16 kZv59Backplane = 0x2A17, kZv58Backplane = 0x2A00;
constexpr u32 kCtrlExt = 0x18, kAutoc = 0x42A0, kLinks = 0x42A4, kAutoc2 = 0x42A8, kSync = 0x10160;
constexpr u32 kKr = 0x10000, kKx = 0x40000000, kKx4 = 0x80000000;
constexpr u32 kEvery = zkt::sim::Faults::kEvery;
constexpr s32 kFailed = (s32)ZEL_OS_IO_FAILURE;

class DulmeAnControlUnreadTest : public DulmeHostTest {
protected:
    // Opens the family's port as a backplane part with nothing saved yet.
    void OpenBackplane(u8 device)
    {
        ASSERT_EQ(Open(device), ZEL_SUCCESS);
        regs_ = &Model(device).registers();
        faults_ = &Model(device).injected_faults();
        hw().device_id = device == kZv58 ? kZv58Backplane : kZv59Backplane;
        hw().phy.type = dulme_phy_none;
        hw().phy.sfp_type = 0xFFFF;
        hw().phy.multispeed_fiber = 0;
        hw().mac.orig_link_settings_stored = false;
    }
    void FailReads(u32 reg, u32 count = kEvery)
    {
        faults_->FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read, count);
    }
    zkt::sim::RegisterFile *regs_ = nullptr;
    zkt::sim::Faults *faults_ = nullptr;
};

s32 Capabilities(dulme_hw *hw)
{
    u32 speed = 0;
    bool autoneg = false;
    return dulme_get_link_capabilities(hw, &speed, &autoneg);
}

// The link mode and speeds are decoded from AN control: a 0 from a failed read
// would pass for 1G without autonegotiation (or, in AN control 2, for KR).
TEST_F(DulmeAnControlUnreadTest, NamesNoCapabilityOrLayer)
{
    struct Case {
        const char *what;
        u8 device;
        u32 autoc, autoc2, unread;
        u64 (*call)(dulme_hw *);
        u64 answer;
    } cases[] = {
        {"ZV59 capabilities", kZv59, 0x8000 | kKr | kKx, 0, kAutoc, [](dulme_hw *hw) { return (u64)Capabilities(hw); },
         (u64)kFailed},
        {"ZV58 capabilities", kZv58, 0x8000 | kKx4 | kKx, 0, kAutoc,
         [](dulme_hw *hw) { return (u64)Capabilities(hw); }, (u64)kFailed},
        {"ZV58 layers", kZv58, 0x8000 | kKx4 | kKx, 0, kAutoc, dulme_get_supported_physical_layer, 0},
        {"ZV59 layers, AN control 2", kZv59, 0x6000, 0x20000, kAutoc2, dulme_get_supported_physical_layer, 0},
        // A module cable already identified: the 1G link mode a 0 would name
        // gives the module's layer.
        {"ZV59 layers", kZv59, 0x8000 | kKr | kKx, 0, kAutoc,
         [](dulme_hw *hw) {
             hw->phy.type = dulme_phy_sfp_passive_unknown;
             hw->phy.sfp_type = 3;
             hw->phy.ops.identify_sfp = nullptr;
             return dulme_get_supported_physical_layer(hw);
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenBackplane(c.device);
        regs_->Poke(kAutoc, c.autoc);
        regs_->Poke(kAutoc2, c.autoc2);
        FailReads(c.unread);
        EXPECT_EQ(c.call(&hw()), c.answer);
        faults_->Clear();
        Release();
    }
}

// A link set-up, start or pause advertisement changes AN control as read or
// waits by its link mode: over one that could not be read it writes nothing
// and answers the read's failure, instead of a link started as asked.
TEST_F(DulmeAnControlUnreadTest, StartsNoLinkAndWritesNothing)
{
    struct Case {
        const char *what;
        u8 device;
        u32 autoc;
        bool saved;  // the AN control saved at the first reset is the same
        u32 count;   // failed AN control reads
        s32 (*call)(dulme_hw *);
    } cases[] = {
        {"ZV59 pause advertisement", kZv59, 0x8000 | kKr | kKx, false, kEvery, dulme_setup_fc_generic},
        {"ZV58 set-up to 1G", kZv58, 0x8000 | kKx4 | kKx, true, 1,
         [](dulme_hw *hw) { return dulme_setup_mac_link_ZV58(hw, DULME_LINK_SPEED_1GB_FULL, false); }},
        {"ZV59 start waiting for autonegotiation", kZv59, 0x8000 | kKr | kKx, false, kEvery,
         [](dulme_hw *hw) { return dulme_start_mac_link_ZV59(hw, true); }},
        {"ZV59 SmartSpeed", kZv59, 0x8000 | kKr | kKx, true, 1,
         [](dulme_hw *hw) { return dulme_setup_mac_link_smartspeed(hw, 0xA0, false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenBackplane(c.device);
        regs_->Poke(kAutoc, c.autoc);
        regs_->Poke(kLinks, 0);
        hw().mac.orig_autoc = c.autoc;
        hw().mac.orig_link_settings_stored = c.saved;
        hw().fc.requested_mode = dulme_fc_full;
        FailReads(kAutoc, c.count);
        EXPECT_EQ(c.call(&hw()), kFailed);
        faults_->Clear();
        EXPECT_EQ(regs_->Peek(kAutoc), c.autoc);
        Release();
    }

    // Under LESM the protected read holds the MAC-register semaphore for the
    // write that follows; with nothing read no write follows, so it is given
    // back at once.
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x0F] = 0x300;
    image[0x302] = 0x310;
    image[0x311] = 0x8000;
    Model(kZv59).nvm().eeprom().SetImage(image);
    OpenBackplane(kZv59);
    ASSERT_TRUE(dulme_verify_lesm_fw_enabled_ZV59(&hw()));
    bool locked = true;
    u32 value = 0x5A5A;
    FailReads(kAutoc);
    EXPECT_EQ(hw().mac.ops.prot_autoc_read(&hw(), &locked, &value), kFailed);
    faults_->Clear();
    EXPECT_FALSE(locked);
    EXPECT_EQ(value, 0x5A5Au);
    EXPECT_EQ(regs_->Peek(kSync) & 0x8, 0u);
    // A pause set-up refusing its mode makes no write either, so it must not
    // have taken the semaphore: a held bit would lock every later set-up out.
    hw().fc.requested_mode = 9;
    EXPECT_EQ(dulme_setup_fc_generic(&hw()), DULME_ERR_BAD_CONFIG);
    EXPECT_EQ(regs_->Peek(kSync) & 0x8, 0u);
}

// The first reset saves AN control and AN control 2 as the originals every
// later reset writes back; a register that could not be read is not saved,
// compared or written over. The revision-0 start and the link stop for D3
// set bits only in registers they could read.
TEST_F(DulmeAnControlUnreadTest, MacResetSavesAndWritesBackNothingUnread)
{
    constexpr u32 kAutoc2Held = 0x00320005;
    struct Case {
        const char *what;
        bool saved, wol;
        u32 unread;
    } cases[] = {
        {"first reset, AN control", false, false, kAutoc},
        {"first reset, AN control 2", false, false, kAutoc2},
        {"later reset, AN control 2", true, false, kAutoc2},
        {"later reset with wake-on-LAN, AN control", true, true, kAutoc},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenBackplane(kZv59);
        regs_->Poke(kAutoc, 0x8000 | kKx);
        regs_->Poke(kAutoc2, kAutoc2Held);
        hw().mac.orig_autoc = 0x8000 | kKx;
        hw().mac.orig_autoc2 = 0x00020000;
        hw().mac.orig_link_settings_stored = c.saved;
        hw().wol_enabled = c.wol;
        FailReads(c.unread);
        (void)hw().mac.ops.reset_hw(&hw());
        faults_->Clear();
        EXPECT_EQ(hw().mac.orig_link_settings_stored, c.saved);
        if (c.saved) {
            EXPECT_EQ(hw().mac.orig_autoc, 0x8000u | kKx);
            EXPECT_EQ(regs_->Peek(c.unread), c.unread == kAutoc ? 0x8000u | kKx : kAutoc2Held);
        }
        Release();
    }

    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x01] = 0x2; // the link stops on D3
    Model(kZv59).nvm().eeprom().SetImage(image);
    OpenBackplane(kZv59);
    struct Bits {
        const char *what;
        u32 reg;
        void (*call)(dulme_hw *);
    } bits[] = {
        {"revision-0 start", kCtrlExt, [](dulme_hw *hw) { (void)dulme_start_hw_rev_0_ZV59(hw); }},
        {"link stop on D3", kAutoc2, dulme_stop_mac_link_on_d3_ZV59},
    };
    for (const Bits &b : bits) {
        SCOPED_TRACE(b.what);
        regs_->Poke(b.reg, 0x00000120);
        FailReads(b.reg);
        b.call(&hw());
        faults_->Clear();
        EXPECT_EQ(regs_->Peek(b.reg), 0x00000120u);
    }
    Release();

    // The PCI Express completion time-out range (configuration word 0xC8):
    // a word that could not be read keeps its other bits.
    struct Word {
        const char *what;
        u8 device;
        void (*call)(dulme_hw *);
    } words[] = {
        {"ZV58 completion time-out", kZv58, dulme_set_pcie_completion_timeout},
        {"ZV59 revision-0 start", kZv59, [](dulme_hw *hw) { (void)dulme_start_hw_rev_0_ZV59(hw); }},
    };
    for (const Word &w : words) {
        SCOPED_TRACE(w.what);
        zkt::sim::ConfigSpace &config = sim_->Function(Address(w.device))->config();
        config.Set(0xC8, 2, 0x0420);
        config.SetWritable(0xC8, 2, 0xFFFF);
        OpenBackplane(w.device);
        regs_->Poke(0x11000, 0x40000); // ZV58: capability version 2, no time-out set
        faults_->FailRegisters(zkt::sim::Faults::kConfigSpace, 0xC8, 0xC9, zkt::sim::Faults::Access::Read, kEvery);
        w.call(&hw());
        faults_->Clear();
        EXPECT_EQ(config.Get(0xC8, 2), 0x0420u);
        // A word that was read gets the bits over it (the model answers only
        // its range field, here 0).
        w.call(&hw());
        EXPECT_EQ(config.Get(0xC8, 2), 0x0005u);
        Release();
    }
}

} // namespace dulme_an_unread
} // namespace zkt::test
