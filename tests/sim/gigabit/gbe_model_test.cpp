// The gigabit device model: its place in the built-in machine, its topology
// settings, the serial EEPROM state machines at the pin level, and the
// register behaviour (word engine, MDI control and PHY, semaphores,
// statistics, reset, firmware peer) through the machine's memory accesses.
#include <gtest/gtest.h>

#include "sim/blocks/model_log.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module0/gbe_device_ids.h"
#include "zel/adapters/module0/shared/tavo_regs.h"

namespace zkt::sim {
namespace {

// ---- The EEPROM at the pin level ----

// Drives the pins as software does: data set up, clock up, clock down.
class Pins {
public:
    // Only a reference is kept, so the EEPROM must outlive this object.
    explicit Pins(GbeEeprom &eeprom) : eeprom_(eeprom) {}
    void Select(bool on)
    {
        // The SPI part is selected by a low level and the Microwire part by a high one. Callers
        // pass the logical state and this line turns it into the pin level.
        chip_select_ = eeprom_.kind() == GbeEeprom::Kind::Spi ? !on : on;
        eeprom_.Pins(false, chip_select_, false);
    }
    void Out(u32 value, unsigned bits)
    {
        // Bits go out highest first: Out(0x5, 3) sends 1, 0, 1. The data pin holds its value
        // through both clock edges, so the bit is stable whichever edge the part samples.
        for (unsigned i = bits; i-- > 0;) {
            const bool bit = (value >> i) & 1;
            eeprom_.Pins(false, chip_select_, bit);
            eeprom_.Pins(true, chip_select_, bit);
            eeprom_.Pins(false, chip_select_, bit);
        }
    }
    u32 In(unsigned bits)
    {
        u32 value = 0;
        for (unsigned i = 0; i < bits; i++) {
            eeprom_.Pins(true, chip_select_, false);
            // The output is sampled while the clock is high, before the falling edge, and shifted
            // in from the right, so the first bit received ends up highest.
            value = (value << 1) | (eeprom_.DataOut() ? 1 : 0);
            eeprom_.Pins(false, chip_select_, false);
        }
        return value;
    }

private:
    GbeEeprom &eeprom_;
    // This is the pin level, not the logical state. For SPI false means selected, so a test has to
    // call Select before it clocks anything.
    bool chip_select_ = false;
};

TEST(GbeEeprom, SpiReadWriteLatchPagesAndBusyTime)
{
    VirtualClock clock;
    GbeEeprom eeprom;
    eeprom.SetClock(&clock);
    // The part has 16 address bits, 64 words and 8-byte pages. The page size decides where the
    // write below wraps.
    eeprom.Configure(GbeEeprom::Kind::Spi, 16, 64, 8);
    for (u32 i = 0; i < 64; i++)
        eeprom.SetWord(i, (u16)(0x1100 + i));
    Pins pins(eeprom);

    // A read streams bytes, low byte of each word first.
    pins.Select(true);
    pins.Out(0x03, 8);
    // SPI addresses count bytes, so word 5, holding 0x1105, starts at byte 10.
    pins.Out(2 * 5, 16);
    EXPECT_EQ(pins.In(8), 0x05u);
    EXPECT_EQ(pins.In(8), 0x11u);
    // The address advances by itself: word 6 is 0x1106, and its low byte arrives first, giving
    // 0x0611.
    EXPECT_EQ(pins.In(16), 0x0611u);
    pins.Select(false);

    // A write without the latch is ignored.
    pins.Select(true);
    pins.Out(0x02, 8);
    pins.Out(0, 16);
    pins.Out(0xAB, 8);
    pins.Select(false);
    EXPECT_EQ(eeprom.Word(0), 0x1100);

    // With the latch: the bytes wrap inside the 8-byte page and are
    // programmed at deselect; the part is busy for its write time.
    pins.Select(true);
    // The write-enable opcode needs a select cycle of its own; the deselect completes it before
    // the write opcode starts.
    pins.Out(0x06, 8);
    pins.Select(false);
    pins.Select(true);
    pins.Out(0x02, 8);
    pins.Out(6, 16); // byte 6: word 3 low byte
    // Starting at byte 6, 0xA1 and 0xA2 land in bytes 6 and 7, then the address wraps and 0xA3 and
    // 0xA4 land in bytes 0 and 1. Read as low-byte-first words, that makes word 3 0xA2A1 and word
    // 0 0xA4A3.
    for (u32 byte : {0xA1, 0xA2, 0xA3, 0xA4})
        pins.Out(byte, 8);
    pins.Select(false);
    EXPECT_EQ(eeprom.Word(3), 0xA2A1);
    EXPECT_EQ(eeprom.Word(0), 0xA4A3) << "wrapped to the start of the page";
    EXPECT_EQ(eeprom.page_programs(), 1u);
    pins.Select(true);
    pins.Out(0x05, 8);
    // Bit 0 of the status byte is the busy flag. Status can be read while the write is still in
    // progress.
    EXPECT_EQ(pins.In(8) & 1, 1u) << "busy";
    pins.Select(false);
    clock.Advance(3000000);
    pins.Select(true);
    pins.Out(0x05, 8);
    // The whole byte is compared, so the write-enable latch must be clear as well as the busy bit;
    // another write would need opcode 0x06 again.
    EXPECT_EQ(pins.In(8), 0u) << "ready, the latch cleared";
    pins.Select(false);
}

TEST(GbeEeprom, MicrowireEnableWriteAndReady)
{
    VirtualClock clock;
    GbeEeprom eeprom;
    eeprom.SetClock(&clock);
    // Microwire addresses count words, so 6 bits reach all 64, and word 9 is sent as 9 rather than
    // 18.
    eeprom.Configure(GbeEeprom::Kind::Microwire, 6, 64, 0);
    eeprom.SetWord(9, 0x1357);
    Pins pins(eeprom);

    pins.Select(true);
    // 0x6 is binary 110: the start bit, then 10 for read. The write below is 101, the start bit
    // and 01.
    pins.Out(0x6, 3); // start bit and read
    pins.Out(9, 6);
    EXPECT_EQ(pins.In(16), 0x1357u);
    pins.Select(false);

    pins.Select(true);
    pins.Out(0x5, 3); // write without erase/write enable
    pins.Out(9, 6);
    pins.Out(0xBEEF, 16);
    pins.Select(false);
    EXPECT_EQ(eeprom.Word(9), 0x1357);

    pins.Select(true);
    // Binary 10011 is the start bit, 00, and the two highest address bits set, which select this
    // command. The four bits after it fill up the address: 5 + 4 clocks equal the 3 + 6 of the
    // other commands.
    pins.Out(0x13, 5); // erase/write enable
    pins.Out(0, 4);
    pins.Select(false);
    pins.Select(true);
    pins.Out(0x5, 3);
    pins.Out(9, 6);
    pins.Out(0xBEEF, 16);
    pins.Select(false);
    EXPECT_EQ(eeprom.Word(9), 0xBEEF);
    // Selecting the part again puts its ready state on the data output, with no opcode or clock
    // pulse needed.
    pins.Select(true);
    EXPECT_FALSE(eeprom.DataOut()) << "busy while programming";
    clock.Advance(3000000);
    EXPECT_TRUE(eeprom.DataOut()) << "ready";
    pins.Select(false);
    // Opcodes are recorded with their start bit, and the write refused for lack of the enable is
    // among them.
    EXPECT_EQ(eeprom.opcodes(), (std::vector<u8>{0x6, 0x5, 0x13, 0x5}));
}

// A program that reads the EEPROM over and over (the agent's soak runs read
// it with every register dump) must not grow the part's history without
// end: it keeps the most recent opcodes and addresses.
TEST(GbeEeprom, HistoryKeepsItsMostRecentEntries)
{
    VirtualClock clock;
    GbeEeprom eeprom;
    eeprom.SetClock(&clock);
    eeprom.Configure(GbeEeprom::Kind::Spi, 16, 64, 8);
    Pins pins(eeprom);
    // Ten reads more than the limit make sure that old entries have to be dropped.
    const u32 reads = (u32)zkt::sim::kModelLogEntries + 10;
    for (u32 i = 0; i < reads; i++) {
        pins.Select(true);
        pins.Out(0x03, 8);
        pins.Out(2 * (i % 64), 16);
        pins.In(16);
        pins.Select(false);
    }
    const std::vector<u32> addresses = eeprom.addresses();
    // The size is only bounded from above, so the history may drop several entries at once, as
    // long as the newest survive.
    EXPECT_LE(eeprom.opcodes().size(), zkt::sim::kModelLogEntries);
    ASSERT_LE(addresses.size(), zkt::sim::kModelLogEntries);
    ASSERT_FALSE(addresses.empty());
    EXPECT_EQ(addresses.back(), 2 * ((reads - 1) % 64)) << "the latest kept";
    EXPECT_EQ(eeprom.opcodes().back(), 0x03);
}

// ---- The model in the built-in machine ----

class GbeModelTest : public ::testing::Test {
protected:
    void SetUp() override { sim_ = &Install(); }
    void TearDown() override { Uninstall(); }

    SimFunction &Port() { return *sim_->Function("01:00.2"); }
    // The cast is unchecked and relies on this function carrying a gigabit model, which the first
    // test below confirms through Kind().
    GigabitModel &Model() { return *static_cast<GigabitModel *>(Port().model()); }
    // Accesses go through the machine at the port's BAR 0 address and so have the device's side
    // effects: a read can clear a counter or take a semaphore. Reading a register twice is not
    // always harmless in these tests.
    u32 Read(u32 offset) { return (u32)sim_->machine.ReadMemory(Port().BarAddress(0) + offset, 4); }
    void Write(u32 offset, u32 value) { sim_->machine.WriteMemory(Port().BarAddress(0) + offset, 4, value); }

    Simulation *sim_ = nullptr;
};

TEST_F(GbeModelTest, TheBuiltInMachineHasTheGigabitPort)
{
    ASSERT_NE(sim_->Function("01:00.2"), nullptr);
    EXPECT_EQ(Port().model()->Kind(), "gigabit");
    EXPECT_EQ(Port().config().Get(0x00, 2), zel::gbe::kVendorId);
    EXPECT_EQ(Port().config().Get(0x02, 2), zel::gbe::kDefaultDeviceId);
    EXPECT_EQ(Port().config().Get(0x2E, 2), zel::gbe::kDefaultSubsystemId);
    const u32 status = Read(TAVO_STATUS);
    // The device reports its own PCI function number, the 2 of 01:00.2.
    EXPECT_EQ((status & TAVO_STATUS_FUNC_MASK) >> TAVO_STATUS_FUNC_SHIFT, 2u);
    EXPECT_EQ(status & (TAVO_STATUS_LU | TAVO_STATUS_FD | TAVO_STATUS_SPEED_1000),
              TAVO_STATUS_LU | TAVO_STATUS_FD | TAVO_STATUS_SPEED_1000);
    // The address is stored low byte first: 02 5A 1E 00 here and 10 00 in the next register, whose
    // bit 31 marks the entry valid.
    EXPECT_EQ(Read(TAVO_RA), 0x001E5A02u);
    EXPECT_EQ(Read(TAVO_RA + 4), 0x80000010u);
    u16 sum = 0;
    // The first 64 words, checksum word included, must add up to 0xBABA modulo 65536; the cast
    // drops the carries.
    for (u32 i = 0; i < 0x40; i++)
        sum = (u16)(sum + Model().eeprom().Word(i));
    EXPECT_EQ(sum, 0xBABA);
    EXPECT_EQ(Read(TAVO_FWSM), TAVO_FWSM_FW_VALID | (2u << 1));
    EXPECT_EQ(Read(TAVO_HICR) & TAVO_HICR_EN, TAVO_HICR_EN);
}

TEST(GbeModelSettings, BadSettingsNameTheirLine)
{
    struct Case {
        const char *setting;
        const char *message;
    };
    const Case cases[] = {
        {"nvm flash", "nvm must be"},
        {"mac-address 00:11:22", "mac-address must be"},
        {"link 1000-half", "link must be"},
        {"phy-address 40", "phy-address must be"},
        {"firmware-mode 9", "firmware-mode must be"},
        {"colour blue", "has no setting"},
    };
    for (const Case &c : cases) {
        const std::string text = std::string("function 00:02.0\n  ids 0x1e5a 0x12d1\n  bar 0 mem32 128K\n"
                                             "  model gigabit\n  setting ") +
                                 c.setting + "\n";
        std::string error;
        EXPECT_EQ(InstallTopology(text, "gbe.topology", &error), nullptr) << c.setting;
        EXPECT_NE(error.find("gbe.topology:5:"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    Simulation *sim = InstallTopology("function 00:02.0\n  ids 0x1e5a 0x12d1\n  bar 0 mem32 128K\n  model gigabit\n"
                                      "  setting nvm microwire6\n  setting link down\n  setting firmware none\n",
                                      "gbe.topology", &error);
    ASSERT_NE(sim, nullptr) << error;
    GigabitModel *model = static_cast<GigabitModel *>(sim->Function("00:02.0")->model());
    // Six address bits give 2^6 = 64 words.
    EXPECT_EQ(model->eeprom().word_count(), 64u);
    EXPECT_FALSE(model->phy().link_up());
    EXPECT_EQ(model->registers().Read32(TAVO_FWSM), 0u);
    // This test has no fixture to clean up after it, so it removes its own machine.
    Uninstall();
}

TEST_F(GbeModelTest, WordEngineReadsAndWritesTheImage)
{
    // The word address starts at bit 2 and bit 0 starts the read. On completion bit 1 is set and
    // the data fills the upper half: writing 0xC1 reads back as 0x000600C2.
    Write(TAVO_EERD, (0x30u << 2) | 1);
    EXPECT_EQ(Read(TAVO_EERD), (6u << 16) | (0x30u << 2) | 2) << "the PBA section's length word";
    // For a write the data travels in the upper half of the same word, and completion again shows
    // in bit 1.
    Write(TAVO_EEWR, (0x1234u << 16) | (0x44u << 2) | 1);
    EXPECT_EQ(Read(TAVO_EEWR) & 2, 2u);
    EXPECT_EQ(Model().eeprom().Word(0x44), 0x1234);
    // With the engine stuck, a started read does not report completion, which is what a polling
    // driver's timeout has to handle.
    Model().SetEerdStuck(true);
    Write(TAVO_EERD, (0x31u << 2) | 1);
    EXPECT_EQ(Read(TAVO_EERD) & 2, 0u);
}

TEST_F(GbeModelTest, GrantAndPinsOfTheControlRegister)
{
    EXPECT_EQ(Read(TAVO_EECD) & (TAVO_EECD_PRES | TAVO_EECD_AUTO_RD), TAVO_EECD_PRES | TAVO_EECD_AUTO_RD);
    // The default port is of the ZV15 generation: bits 11-14 give the size,
    // 512 words = 64 << 3.
    EXPECT_EQ((Read(TAVO_EECD) >> 11) & 0xFu, 3u);
    EXPECT_EQ(Read(TAVO_EECD) & TAVO_EECD_GNT, 0u);
    // The grant appears only once software has set the request bit.
    Write(TAVO_EECD, TAVO_EECD_REQ | TAVO_EECD_CS);
    EXPECT_EQ(Read(TAVO_EECD) & TAVO_EECD_GNT, TAVO_EECD_GNT);
    Model().SetNvmGrantWithheld(true);
    // The request is still set from the write above, so withholding overrides a grant that was
    // already visible.
    EXPECT_EQ(Read(TAVO_EECD) & TAVO_EECD_GNT, 0u);
}

TEST_F(GbeModelTest, MdiControlReachesThePhy)
{
    // Bit 27 selects a read, the PHY address starts at bit 21 and the register number at bit 16.
    // The answer repeats the command with the ready bit, 0x10000000, and the data in the low half;
    // register 2 is the upper half of the PHY's id.
    const u32 read_id1 = 0x08000000u | (1u << 21) | (2u << 16);
    Write(TAVO_MDIC, read_id1);
    EXPECT_EQ(Read(TAVO_MDIC), read_id1 | 0x10000000u | (Model().phy().id() >> 16));
    // 0x04000000 makes it a write, here to register 4. The PHY reset further down has to undo this
    // value.
    Write(TAVO_MDIC, 0x04000000u | (1u << 21) | (4u << 16) | 0x0C01);
    EXPECT_EQ(Model().phy().Peek(4), 0x0C01);
    Write(TAVO_MDIC, 0x08000000u | (5u << 21) | (2u << 16));
    EXPECT_EQ(Read(TAVO_MDIC) & 0x50000000u, 0x50000000u) << "nobody at address 5: ready with error";

    // The link bit latches low until read.
    Model().phy().SetLink(false);
    // The link is already up again, yet the first status read still reports the loss and releases
    // the latch; the second shows the present state. A single read would mistake a past drop for a
    // current one.
    Model().phy().SetLink(true);
    EXPECT_EQ(Model().phy().Read(GbePhy::kStatus) & GbePhy::kStatusLink, 0);
    EXPECT_EQ(Model().phy().Read(GbePhy::kStatus) & GbePhy::kStatusLink, GbePhy::kStatusLink);
    // A PHY reset keeps the link, restores the registers.
    Model().phy().Write(GbePhy::kControl, GbePhy::kControlReset);
    EXPECT_EQ(Model().phy().Peek(4), 0x0DE1);
    // The control register reads its default again, so the reset bit just written has cleared
    // itself.
    EXPECT_EQ(Model().phy().Peek(GbePhy::kControl), 0x1140);
}

TEST_F(GbeModelTest, SemaphoresAndTheSoftwareFlag)
{
    // Reading returns the bit as it was and then sets it, so a 0 means the reader now owns the
    // semaphore. The order of these two reads is the point of the check.
    EXPECT_EQ(Read(TAVO_SWSM) & 1, 0u) << "free: this read takes it";
    EXPECT_EQ(Read(TAVO_SWSM) & 1, 1u);
    // The value 2 clears the software bit and asks for the firmware bit in one write. The read
    // after it sees 2, not 3, because it reports the state before taking the software bit again.
    Write(TAVO_SWSM, 2);
    EXPECT_EQ(Read(TAVO_SWSM) & 3, 2u) << "the write gave the software bit back and set the firmware bit";
    Model().SetFirmwareHoldsSwesmbi(true);
    Write(TAVO_SWSM, 2);
    // While the firmware holds the semaphore the written bit does not stick, so software must read
    // back to learn whether it got it.
    EXPECT_EQ(Read(TAVO_SWSM) & 2, 0u);
    Model().SetFirmwareSyncBits(0x0004);
    // The firmware's ownership bits appear in the upper half: 0x0004 shows as 0x0004 << 16.
    EXPECT_EQ(Read(TAVO_SW_FW_SYNC), 0x00040000u);
    Model().SetSoftwareFlag(GigabitModel::SoftwareFlag::HeldByFirmware);
    EXPECT_EQ(Read(TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, TAVO_EXTCNF_CTRL_SWFLAG);
}

TEST_F(GbeModelTest, StatisticsClearWhenReadAndResetRestoresTheDevice)
{
    Model().Count(0x4074, 12);
    EXPECT_EQ(Read(0x4074), 12u);
    EXPECT_EQ(Read(0x4074), 0u);
    Write(0x4074, 5);
    EXPECT_EQ(Read(0x4074), 0u) << "read-only";

    // Both registers are given values the reset must undo; otherwise the checks after it could
    // pass without a reset having happened.
    Write(TAVO_VFTA + 8, 0x55);
    Write(TAVO_RA, 0);
    Write(TAVO_CTRL, TAVO_CTRL_RST);
    // The reset bit written just above is not in the value read back, so it clears itself.
    EXPECT_EQ(Read(TAVO_CTRL), 0x200u) << "the ZV15's reset value";
    EXPECT_EQ(Read(TAVO_VFTA + 8), 0u);
    EXPECT_EQ(Read(TAVO_EECD) & TAVO_EECD_AUTO_RD, 0u) << "the EEPROM is being read";
    // The reload takes virtual time: after 1000000 ns the done bit is back, and with it the
    // station address zeroed above.
    sim_->clock.Advance(1000000);
    EXPECT_EQ(Read(TAVO_EECD) & TAVO_EECD_AUTO_RD, TAVO_EECD_AUTO_RD);
    EXPECT_EQ(Read(TAVO_RA), 0x001E5A02u);

    // The disable request in the control register shows as the enable bit going away in the status
    // register, where software waits for it.
    Write(TAVO_CTRL, TAVO_CTRL_GIO_MASTER_DISABLE);
    EXPECT_EQ(Read(TAVO_STATUS) & TAVO_STATUS_GIO_MASTER_ENABLE, 0u);
}

TEST_F(GbeModelTest, FirmwareAnswersCommandBlocks)
{
    // Command 0x01 with its checksum in byte 3.
    Write(TAVO_HOST_IF, 0xFF000001u);
    // The block has to be in place before this bit hands it to the firmware. The command stays
    // pending until the clock moves; then the bit clears and the status-valid bit appears.
    Write(TAVO_HICR, TAVO_HICR_EN | TAVO_HICR_C);
    EXPECT_EQ(Read(TAVO_HICR) & (TAVO_HICR_C | TAVO_HICR_SV), TAVO_HICR_C);
    sim_->clock.Advance(3000000);
    EXPECT_EQ(Read(TAVO_HICR) & (TAVO_HICR_C | TAVO_HICR_SV), TAVO_HICR_SV);
    const u32 answer = Read(TAVO_HOST_IF);
    EXPECT_EQ((answer >> 16) & 0xFF, GigabitModel::kCommandOk);
    // The four bytes must add up to 0 modulo 256, the rule the request follows too: 0x01 + 0xFF =
    // 0x100.
    EXPECT_EQ((u8)(answer + (answer >> 8) + (answer >> 16) + (answer >> 24)), 0) << "the answer's checksum";
    EXPECT_EQ(Read(TAVO_HOST_IF + 4), GigabitModel::kFirmwareVersion);

    // A wrong checksum is answered as such.
    Write(TAVO_HOST_IF, 0x00000001u);
    Write(TAVO_HICR, TAVO_HICR_EN);
    Write(TAVO_HICR, TAVO_HICR_EN | TAVO_HICR_C);
    sim_->clock.Advance(3000000);
    EXPECT_EQ((Read(TAVO_HOST_IF) >> 16) & 0xFF, GigabitModel::kCommandBadChecksum);
    // The command with the wrong checksum is recorded as well as answered.
    ASSERT_EQ(Model().commands().size(), 2u);

    // Without firmware nobody answers.
    Model().SetFirmwarePresent(false);
    Write(TAVO_HICR, 0);
    Write(TAVO_HICR, TAVO_HICR_C);
    sim_->clock.Advance(10000000);
    // With no firmware the command bit stays set even after 10000000 ns, and the enable bit reads
    // 0, which tells software that nobody is there to answer.
    EXPECT_EQ(Read(TAVO_HICR) & (TAVO_HICR_C | TAVO_HICR_EN), TAVO_HICR_C);
    EXPECT_EQ(Model().commands().size(), 2u);
}

} // namespace
} // namespace zkt::sim
