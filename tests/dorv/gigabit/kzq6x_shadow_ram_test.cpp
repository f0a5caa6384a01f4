// The JQ40 shadow-RAM commit test on simulated ports: a port with its NVM
// flash passes and leaves word 0, the flash bank and the receive address as
// they were; a port without flash changes nothing; a commit that never
// flips the bank, a commit that never ends and a recovery whose commit never
// ends all fail, and every road that wrote word 0 puts it back.
#include <gtest/gtest.h>

#include <string>

#include "dorv.h"
#include "kzq6x_d.h"
#include "kzq6x_port_support.h"
#include "sim/core/faults.h"
#include "sim/core/topology.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace {

using zkt::test::RunTest;

// The JQ40 port with its NVM flash behind the MAC's flash lines (2 MiB).
const char kJqFlash[] = "  setting jq-flash jq40\n  setting mac-flash-chip spi\n  setting mac-flash-jedec 0xef4015\n"
                        "  setting mac-flash-size 2048K\n  setting mac-flash-size-register 0x2500\n";
constexpr u32 kRal0 = 0x5400;
constexpr u32 kBank = 0x1000;

class Kzq6xShadowRamTest : public zkt::test::Kzq6xPortFixture {
protected:
    static zkt::sim::GbeZv15Model &Jq40()
    {
        return *static_cast<zkt::sim::GbeZv15Model *>(zkt::sim::Current()->Function("02:00.1")->model());
    }
    _ADAPTER_NODE *OpenJq40() { return OpenNode(Location(2, 0, 1), DORV_INIT_TXRX | DORV_INIT_EEPROM); }
    static u16 Word0(_ADAPTER_NODE *node)
    {
        u16 word = 0;
        EXPECT_EQ(ZelReadEeprom16(node->AdapterHandle, 0, &word), ZEL_SUCCESS);
        return word;
    }
    // Word 0 of a bank as the flash holds it.
    static u16 FlashWord0(unsigned bank)
    {
        const auto &bytes = Jq40().jq_flash().store().bytes();
        return (u16)(bytes[bank * kBank] | bytes[bank * kBank + 1] << 8);
    }
    static unsigned ActiveBank() { return (Jq40().registers().Read32(0x12010) >> 25) & 1; }
};

TEST_F(Kzq6xShadowRamTest, CommitFlipsTheBankAndEverythingComesBack)
{
    StartHost(zkt::test::Jq40PortAs("0x1321", kJqFlash));
    _ADAPTER_NODE *node = OpenJq40();
    ASSERT_TRUE(DorvIsTestSupported(node, 49));
    const u16 word0 = Word0(node);
    const unsigned bank = ActiveBank();
    const u32 ral0 = _DorvKzq6xReadRegister(node, kRal0);
    ASSERT_EQ(FlashWord0(bank), word0);
    ASSERT_EQ(ral0 & 0xFFFF, word0);

    EXPECT_EQ(RunTest(node, 49), ZEL_SUCCESS);
    EXPECT_EQ(Jq40().commits(), 2u) << "the test's commit and the recovery's";
    EXPECT_EQ(Word0(node), word0);
    EXPECT_EQ(ActiveBank(), bank) << "flipped by each commit";
    EXPECT_EQ(FlashWord0(bank), word0);
    EXPECT_EQ(FlashWord0(bank ^ 1), (u16)~word0) << "the bank the test committed to";
    EXPECT_EQ(_DorvKzq6xReadRegister(node, kRal0), ral0);
    u16 flash_word = 0;
    ASSERT_EQ(ZelReadFlash16(node->AdapterHandle, kBank * bank, &flash_word), ZEL_SUCCESS);
    EXPECT_EQ(flash_word, word0) << "the flash road the test reads";
}

// The built-in machine's JQ40 port has its NVM flash: the shadow RAM test
// passes there through the public entry point and as test 49, and the port
// keeps the address it has always had.
TEST_F(Kzq6xShadowRamTest, BuiltInJq40PortPasses)
{
    StartHost(zkt::sim::DefaultTopology());
    _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), 0xFF000020u); // as the diagnostics tool opens it
    ASSERT_TRUE(DorvIsTestSupported(node, 49));
    const unsigned bank = ActiveBank();
    EXPECT_EQ(Word0(node), 0x5A02) << "02:5a:1e:00:21:00";
    EXPECT_EQ(DorvTestShadowRam(node), ZEL_SUCCESS);
    EXPECT_EQ(RunTest(node, 49), ZEL_SUCCESS);
    EXPECT_EQ(Jq40().commits(), 4u);
    EXPECT_EQ(ActiveBank(), bank);
    EXPECT_EQ(Word0(node), 0x5A02);
    EXPECT_EQ(FlashWord0(bank), 0x5A02);
}

// Without flash the test stops before anything is written.
TEST_F(Kzq6xShadowRamTest, NoFlashWritesNothing)
{
    std::string topology = zkt::test::Jq40PortAs("0x1321");
    const size_t at = topology.find("setting flash yes", topology.find("function 02:00.1"));
    topology.replace(at, 17, "setting flash no");
    StartHost(topology);
    _ADAPTER_NODE *node = OpenJq40();
    const u16 word0 = Jq40().eeprom().Word(0);
    EXPECT_EQ(RunTest(node, 49), KZQ6X_SHADOW_RAM_FAILED);
    EXPECT_EQ(Jq40().shadow_writes(), 0u);
    EXPECT_EQ(Jq40().commits(), 0u);
    EXPECT_EQ(Jq40().eeprom().Word(0), word0);
}

// Each failure after word 0 was written restores it; a restore whose commit
// never ends fails the test even though every check before it passed, so a
// pass never hides a changed MAC address. A flash control register that
// cannot be read after the commit shows neither its end nor the sector it
// went to: the test fails there, rather than judge the sector of a value
// never read.
TEST_F(Kzq6xShadowRamTest, FailuresRestoreWordZero)
{
    enum class Fault { kNoBankFlip, kCommitStuck, kRecoveryCommitStuck, kControlUnreadable, kRecoveryControlUnreadable };
    const struct {
        const char *name;
        Fault fault;
        unsigned commits;
    } cases[] = {
        // The port's flash has no second bank: the bank bit never changes.
        {"no bank flip", Fault::kNoBankFlip, 2},
        {"commit never ends", Fault::kCommitStuck, 0},
        {"recovery commit never ends", Fault::kRecoveryCommitStuck, 1},
        {"flash control unreadable after the commit", Fault::kControlUnreadable, 2},
        {"flash control unreadable after the recovery's commit", Fault::kRecoveryControlUnreadable, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StartHost(zkt::test::Jq40PortAs("0x1321", c.fault == Fault::kNoBankFlip ? "" : kJqFlash));
        _ADAPTER_NODE *node = OpenJq40();
        const u16 word0 = Word0(node);
        if (c.fault == Fault::kCommitStuck)
            Jq40().SetFlashUpdateStuck(true);
        if (c.fault == Fault::kRecoveryCommitStuck) {
            // Stuck from the moment the test checks the receive address
            // after its commit.
            Jq40().registers().OnRead(kRal0, [](u64, u32 stored) {
                if (Jq40().commits() == 1)
                    Jq40().SetFlashUpdateStuck(true);
                return stored;
            });
        }
        // The read of the test's start is spared; the next is the commit's,
        // the one after it the recovery's (a poll that once ended on it as
        // on a finished commit, and the test passed).
        zkt::sim::Faults &faults = Jq40().injected_faults();
        const bool unreadable = c.fault == Fault::kControlUnreadable || c.fault == Fault::kRecoveryControlUnreadable;
        if (unreadable)
            faults.FailRegisters(0, 0x12010, 0x12010, zkt::sim::Faults::Access::Read, 1,
                                 c.fault == Fault::kControlUnreadable ? 1 : 2);
        const std::string log = Logged([&] { EXPECT_EQ(RunTest(node, 49), KZQ6X_SHADOW_RAM_FAILED); }, 0x900000);
        if (unreadable) {
            EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x12010), 0u);
            EXPECT_NE(log.find(c.fault == Fault::kControlUnreadable ? "Shadow RAM commit status can't be read"
                                                                    : "MAC address recovery commit status can't be read"),
                      std::string::npos)
                << log;
        }
        EXPECT_EQ(Jq40().commits(), c.commits);
        EXPECT_EQ(Word0(node), word0) << "the shadow RAM holds the address again";
        TearDown();
    }
}

// After its commit and a device reset the test compares the reloaded
// receive address with the word it committed. A receive address that could
// not be read compared as 0, the very complement of a word 0 of 0xFFFF, and
// the test passed on a reload it never saw; it now fails there, and word 0
// comes back.
TEST_F(Kzq6xShadowRamTest, AReceiveAddressThatCannotBeReadFailsTheTest)
{
    StartHost(zkt::test::Jq40PortAs("0x1321", kJqFlash));
    _ADAPTER_NODE *node = OpenJq40();
    ASSERT_EQ(ZelWriteEeprom16(node->AdapterHandle, 0, 0xFFFF), ZEL_SUCCESS);
    ASSERT_EQ(ZelUpdateEepromChecksum(node->AdapterHandle), ZEL_SUCCESS);
    zkt::sim::Faults &faults = Jq40().injected_faults();
    // The first read of the receive address is the test start's (the
    // adapter opened for it); the second the check after the reset.
    faults.FailRegisters(0, kRal0, kRal0, zkt::sim::Faults::Access::Read, 1, 1);
    const std::string log = Logged([&] { EXPECT_EQ(RunTest(node, 49), KZQ6X_SHADOW_RAM_FAILED); }, 0x900000);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, kRal0), 0u) << "the fault was not reached";
    EXPECT_NE(log.find("RAL0 register can't be read"), std::string::npos) << log;
    EXPECT_EQ(Word0(node), 0xFFFF) << "the shadow RAM holds the address again";
}

} // namespace
