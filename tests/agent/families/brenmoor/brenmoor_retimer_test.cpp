// Adapter_Brenmoor's retimer on a software-driven I2C bus: the I2C port
// chosen by the port-selection masks, the register frames and their
// checksums as the simulated retimer receives them, the identity and die
// numbering, the die hard reset, the CRC-16 and the EEPROM script.
#include <string>
#include <vector>

#include "brenmoor_family_support.h"
#include "sim/brenmoor/brenmoor_i2c_ports.h"
#include "sim/core/virtual_clock.h"

namespace {

using zkt::test::BrenmoorFamilyTest;

constexpr u32 kI2cPortConflict = 0xC86A2019u, kAdapterNotReady = 0xC86B600Cu;

// One register read (its value in `value`) and one register write of the
// retimer, each answering its status.
struct Transfer {
    const char *what;
    bool reads;
    u32 (*run)(Adapter_Brenmoor &adapter, u16 &value);
};
const Transfer kTransfers[] = {
    {"register read", true, [](Adapter_Brenmoor &adapter, u16 &value) { return adapter.ReadCI2C(0, 0x10, &value); }},
    {"register write", false, [](Adapter_Brenmoor &adapter, u16 &) { return adapter.WriteCI2C(0, 0x10, 0x1234); }},
};

class BrenmoorRetimerTest : public BrenmoorFamilyTest {
protected:
    // The retimers answer device 0, as the agent's commands address them.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open({"i2c-retimer-address 0"})); }
    zkt::sim::BrenmoorI2cPorts &ports() { return model().i2c_ports(); }
    // I2C port k serves the Ethernet ports of the mask.
    void Select(u32 k, u32 ethernet_ports)
    {
        for (u32 p = 0; p < 4; p++)
            model().registers().Poke(0x881C0 + 4 * p, p == k ? ethernet_ports << 1 : 0);
    }
    // This adapter's Ethernet port as a mask bit.
    u32 Own() const { return 1u << adapter_->phyPort; }
    // The bytes the retimer of port k received since `from`.
    std::vector<u8> Received(u32 k, size_t from)
    {
        const auto &all = ports().retimer(k).received();
        return std::vector<u8>(all.begin() + (long)from, all.end());
    }
};

TEST_F(BrenmoorRetimerTest, PortSelectionNeedsExactlyOneI2cPort)
{
    struct Case {
        std::vector<u32> masks; // per I2C port
        const char *message;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, "Error: Zero I2C ports configured on current Ethernet Port"},
        {{Own(), 0, Own() | 1, 0}, "Error: I2C Port Conflict 2 I2C Ports on a single Ethernet Port\r\n"},
        // Other Ethernet ports' bits do not count.
        {{~Own() & 0xF, 0, 0, 0}, "Error: Zero I2C ports configured on current Ethernet Port"},
    };
    for (const Case &c : cases) {
        for (u32 p = 0; p < 4; p++)
            model().registers().Poke(0x881C0 + 4 * p, c.masks[p] << 1);
        const unsigned requests = ports().retimer(0).requests() + ports().retimer(2).requests();
        u16 value = 0;
        std::string text = Printed([&] { EXPECT_EQ(adapter_->ReadCI2C(0, 0, &value), kI2cPortConflict); });
        EXPECT_EQ(value, 255);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        text = Printed([&] { EXPECT_EQ(adapter_->WriteCI2C(0, 0x10, 1), kI2cPortConflict); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(ports().retimer(0).requests() + ports().retimer(2).requests(), requests);
    }
}

// A port-selection register that cannot be read may hold this port's bit:
// the choice is not made from the others (a second I2C bus wired to the
// port would go unseen), nor is the failure told as a missing I2C port.
// The transfer does not start and the read's failure is the answer.
TEST_F(BrenmoorRetimerTest, PortSelectionThatCannotBeReadStartsNoTransfer)
{
    adapter_->adminQRegisterAccess = false; // the selection registers over BAR 0
    struct Case {
        const char *what;
        std::vector<u32> masks; // per I2C port
    } const cases[] = {
        {"the conflicting second port unreadable", {0, Own(), 0, Own()}},
        {"the only port unreadable", {0, 0, 0, Own()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (u32 p = 0; p < 4; p++)
            model().registers().Poke(0x881C0 + 4 * p, c.masks[p] << 1);
        const size_t from = ports().retimer(1).received().size();
        model().injected_faults().FailRegisters(0, 0x881CC, 0x881CF, zkt::sim::Faults::Access::Read, 1);
        u16 value = 0;
        u32 status = 0;
        const std::string text = Printed([&] { status = adapter_->ReadCI2C(0, 0, &value); });
        EXPECT_NE(status, 0u);
        EXPECT_EQ(value, 255);
        EXPECT_EQ(text.find("Zero I2C ports"), std::string::npos) << text;
        EXPECT_TRUE(Received(1, from).empty());
    }
}

TEST_F(BrenmoorRetimerTest, RegisterFramesAndTheirChecksums)
{
    Select(1, Own());
    zkt::sim::RetimerI2cSlave &retimer = ports().retimer(1);
    u16 value = 0;
    size_t from = retimer.received().size();
    ASSERT_EQ(adapter_->ReadCI2C(0, 0, &value), 0u);
    EXPECT_EQ(value, 0x03E5);
    EXPECT_EQ(Received(1, from), (std::vector<u8>{0x01, 0x00, 0xFE}));
    // The bit-bang enable is off again, the other bits as the transfer left them.
    EXPECT_EQ(model().registers().Peek(0x881AC + 4) & 0x100u, 0u);

    from = retimer.received().size();
    ASSERT_EQ(adapter_->WriteCI2C(0, 0x0210, 0x1234), 0u);
    EXPECT_EQ(Received(1, from), (std::vector<u8>{0x04, 0x10, 0x12, 0x34, 0xA5}));
    ASSERT_FALSE(retimer.writes().empty());
    EXPECT_EQ(retimer.writes().back(), (std::pair<u16, u16>{0x0210, 0x1234}));

    from = retimer.received().size();
    adapter_->ReadCI2C(0, 0x019F, &value);
    EXPECT_EQ(Received(1, from), (std::vector<u8>{0x03, 0x9F, 0x5D}));
    // 0x7FFF: the bytes add up past 0xFF; the carry is folded back (0x00,
    // not 0x01), so the retimer takes the request and answers the register.
    ASSERT_EQ(adapter_->WriteCI2C(0, 0x7FFF, 0xBEEF), 0u);
    from = retimer.received().size();
    ASSERT_EQ(adapter_->ReadCI2C(0, 0x7FFF, &value), 0u);
    EXPECT_EQ(Received(1, from), (std::vector<u8>{0xFF, 0xFF, 0x00}));
    EXPECT_EQ(value, 0xBEEF);
}

// A transfer starts by taking the bus in the I2C port's control register,
// keeping its other bits: when that register cannot be read, nothing is
// written to it, no frame goes out and the read's failure is the answer.
TEST_F(BrenmoorRetimerTest, AControlRegisterThatCannotBeReadStartsNoTransfer)
{
    Select(1, Own());
    adapter_->adminQRegisterAccess = false; // the control register over BAR 0
    const u32 control = 0x881AC + 4;
    for (const Transfer &c : kTransfers) {
        SCOPED_TRACE(c.what);
        model().registers().Poke(control, 0x00A00000);
        const size_t from = ports().retimer(1).received().size();
        const size_t writes = ports().retimer(1).writes().size();
        model().injected_faults().FailRegisters(0, control, control + 3, zkt::sim::Faults::Access::Read, 1);
        u16 value = 0;
        EXPECT_NE(c.run(*adapter_, value), 0u);
        if (c.reads) {
            EXPECT_EQ(value, 255);
        }
        EXPECT_EQ(model().registers().Peek(control), 0x00A00000u);
        EXPECT_TRUE(Received(1, from).empty());
        EXPECT_EQ(ports().retimer(1).writes().size(), writes);
    }
}

TEST_F(BrenmoorRetimerTest, IdentityAndDieFromSlice)
{
    Select(0, Own());
    zkt::sim::PhyEepromModel &eeprom = ports().retimer(0).eeprom();
    struct Case {
        u16 id_register;
        u32 slice, die;
        bool complaint;
    };
    const Case cases[] = {
        {0x11, 0x0305, 0x0301, false}, // id 17, low 5 < 8
        {0x11, 0x0309, 0x0300, false}, // id 17, low 9
        {0x12, 0x0305, 0x0300, false}, // id 18, low 5 >= 4
        {0x12, 0x0303, 0x0301, false},
        {0x00, 0x0303, 0x0301, false}, // bit 4 clear: id 18
        {0x13, 0x0304, 0x0301, false}, // id 19, low 4 < 5
        {0x10, 0x0207, 0x0200, false}, // id 16
        {0x14, 0x0207, 0x0200, false}, // id 20
        {0x15, 0x0207, 0x0200, true},  // id 21: not valid
    };
    for (const Case &c : cases) {
        eeprom.Write(0x19F, c.id_register);
        u32 die = 0;
        const std::string text = Printed([&] { die = adapter_->Orrimo_Get_Die_From_Slice(c.slice); });
        EXPECT_EQ(die, c.die) << std::hex << c.id_register << " " << c.slice;
        EXPECT_EQ(text.find("HW ID not valid, cannot return die\r\n") != std::string::npos, c.complaint);
    }
}

TEST_F(BrenmoorRetimerTest, HardResetSequenceOfADie)
{
    Select(0, Own());
    zkt::sim::RetimerI2cSlave &retimer = ports().retimer(0);
    const size_t before = retimer.writes().size();
    const u64 start = zkt::sim::Current()->clock.Peek();
    ASSERT_EQ(adapter_->cs4224_hard_reset_die(0x100), 0u);
    std::vector<std::pair<u16, u16>> expected = {{0x000F, 0x0060}, {0x020E, 0x0004}, {0x0210, 0x0005}};
    const u16 steps[][2] = {{0x004, 0xFFFF}, {0x235, 0}, {0x000, 3}, {0x001, 7}, {0x000, 0}, {0x001, 0}, {0x004, 0}};
    for (u16 base = 0x1000; base <= 0x4000; base += 0x1000) {
        for (const auto &step : steps) {
            expected.push_back({(u16)(base + step[0]), step[1]});
            expected.push_back({(u16)(base + 0x800 + step[0]), step[1]});
        }
    }
    expected.push_back({0x000D, 0xDEAD});
    // The die's device byte is its low eight bits (0): this retimer.
    const std::vector<std::pair<u16, u16>> seen(retimer.writes().begin() + (long)before, retimer.writes().end());
    EXPECT_EQ(seen, expected);
    EXPECT_GE(zkt::sim::Current()->clock.Peek() - start, (28 * 50 + 2000) * 1000000ull);
}

TEST(BrenmoorRetimerCrc, Crc16OfWordsMostSignificantByteFirst)
{
    // Against the CCITT CRC of Python's binascii.crc_hqx over the four bytes.
    struct Case {
        u32 word;
        u16 start, crc;
    };
    for (const Case &c : {Case{0, 0, 0}, Case{0x01020304, 0, 0x0D03}, Case{0x12345678, 0, 0xB42C},
                          Case{0xFFFFFFFF, 0, 0x99CF}, Case{0, 0x1D0F, 0x0E10}, Case{0x12345678, 0x1D0F, 0xBA3C}})
        EXPECT_EQ(Adapter_Brenmoor::CalculateChecksum(c.word, c.start), c.crc) << std::hex << c.word;
}

TEST_F(BrenmoorRetimerTest, EepromScriptAppliesItsWriteLines)
{
    Select(2, Own());
    zkt::sim::RetimerI2cSlave &retimer = ports().retimer(2);
    const std::string script = "write 0x0210 0x1234\n"
                               "write 20 ff\n"
                               "# a comment\n"
                               "writes 0x30 0x1\n"            // not the word
                               "write 0x10000 0x1\n"          // register past 16 bits
                               "write 0x31\n"                 // one number
                               "write 0x32 zz\n"              // not a number
                               "write 0x33 -1\n"              // negative
                               "write 0x34 0x5 trailing\n"    // a third field is ignored
                               "writewritewritewrite 1 2\n" + // a word past 16 characters
                               std::string(300, ' ') + "write 0x35 0x1\n" + // a line past the bound
                               "write 0x0036 0x0007";          // the last line without its end
    const bool routed = adapter_->adminQRegisterAccess;
    const size_t before = retimer.writes().size();
    ASSERT_EQ(adapter_->WriteOrrimoEEPROM(0, script), 0u);
    const std::vector<std::pair<u16, u16>> seen(retimer.writes().begin() + (long)before, retimer.writes().end());
    EXPECT_EQ(seen, (std::vector<std::pair<u16, u16>>{
                        {0x0210, 0x1234}, {0x0020, 0x00FF}, {0x0034, 0x0005}, {0x0036, 0x0007}, {0x000D, 0xDEAD}}));
    EXPECT_EQ(adapter_->adminQRegisterAccess, routed);

    // Another device in register 0: refused, nothing written.
    retimer.eeprom().SetIdentity(0x03E4);
    const size_t after = retimer.writes().size();
    const std::string text =
        Printed([&] { EXPECT_EQ(adapter_->WriteOrrimoEEPROM(0, "write 0x10 0x1\n"), kAdapterNotReady); });
    EXPECT_NE(text.find("ERROR: Did't detect Orrimo DevID In Register 0.  Expected 0x03E5, Found 3E4\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(retimer.writes().size(), after);
}

// The family adapter whose chosen read of one register fails (0: none), with
// the reads of that register counted.
class FailingReadAdapter : public Adapter_Brenmoor {
public:
    FailingReadAdapter(u32 slot, ZEL_DEVICE *record, u32 reg) : Adapter_Brenmoor(slot, record, kInitDefault), reg_(reg) {}
    u32 ReadMac(u32 reg, u32 *value) override
    {
        if (reg == reg_ && ++reads == failAt)
            return 0xC86A2002u;
        return Adapter_Brenmoor::ReadMac(reg, value);
    }
    u32 reads = 0, failAt = 0;

private:
    u32 reg_;
};

class BrenmoorRetimerHostTest : public BrenmoorFamilyTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartHostOnly({"i2c-retimer-address 0"})); }
};

// A transfer ends by clearing the bit-bang enable with the other bits of the
// control register as read: when that last read fails, the register is left
// as the transfer drove it rather than written from nothing.
TEST_F(BrenmoorRetimerHostTest, AControlRegisterThatCannotBeReadAtTheEndIsNotWritten)
{
    const u32 control = 0x881AC + 4;
    FailingReadAdapter adapter(2, adapterList->GetDevice(2), control);
    adapter.adminQRegisterAccess = false;
    auto &registers = model().registers();
    for (u32 p = 0; p < 4; p++)
        registers.Poke(0x881C0 + 4 * p, p == 1 ? (1u << adapter.phyPort) << 1 : 0);
    for (const Transfer &c : kTransfers) {
        SCOPED_TRACE(c.what);
        u16 value = 0;
        registers.Poke(control, 0x00A00000);
        adapter.reads = adapter.failAt = 0;
        c.run(adapter, value);
        ASSERT_GT(adapter.reads, 1u);
        EXPECT_EQ(registers.Peek(control) & 0x00A00100u, 0x00A00000u) << "enable off, other bits kept";
        registers.Poke(control, 0x00A00000);
        adapter.failAt = adapter.reads;
        adapter.reads = 0;
        c.run(adapter, value);
        EXPECT_EQ(registers.Peek(control) & 0x00A00000u, 0x00A00000u) << std::hex << registers.Peek(control);
    }
}

} // namespace
