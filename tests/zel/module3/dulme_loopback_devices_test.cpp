// Loopback on the other 10-gigabit devices against the model: the embedded
// ports' transceiver sequences in the port's SerDes space (written out by
// hand as step tables), frames coming back in transceiver loopback on the
// embedded ports and the ZV58, PHY loopback on the WQ72, the PHY state of
// external loopback through a loopback plug, the bounded wait of the SFP-N
// sequence, and an ext_t PHY no step covers.
#include <string>
#include <vector>

#include "../debug_capture_support.h"
#include "dulme_queue_support.h"
#include "sim/blocks/tesk_space.h"
#include "zel/adapters/module3/dulme.h"

namespace zkt::test {
namespace dulme_loopback_devices {

constexpr u8 kWq70 = 1, kZv58 = 2, kWq72 = 3;

// One read-modify-write the sequence makes: the bits it must set and clear.
struct Step {
    u32 target, reg, set, clear;
};
using Steps = std::vector<Step>;

class DulmeLoopbackDevicesTest : public dulme_queue::DulmeQueueTest {
protected:
    // Opens the function as the device ID of a role, ready for traffic.
    void OpenAs(u8 device, u16 id = 0)
    {
        if (id)
            sim_->Function(Address(device))->config().Set(0x02, 2, id);
        device_ = device;
        OpenWithTraffic(device);
    }
    STATUS_CODE Loopback(u32 mode, u32 forced = 0x80) { return DulmeResetToLoopback(handle_, mode, forced); }
    u32 ModeRead() { return DulmeLoopbackRead(handle_); }
    zkt::sim::TeskSpace &Space() { return Model(device_).serdes_space(); }
    // The space's writes since `mark` against the steps, in order.
    void ExpectSteps(size_t mark, const Steps &steps, const char *name)
    {
        const auto &writes = Space().writes();
        ASSERT_EQ(writes.size() - mark, steps.size()) << name;
        for (size_t i = 0; i < steps.size(); i++) {
            const zkt::sim::TeskSpace::Write &w = writes[mark + i];
            const Step &s = steps[i];
            EXPECT_EQ(w.device, s.target) << name << " step " << i;
            EXPECT_EQ(w.offset, s.reg) << name << " step " << i;
            EXPECT_EQ(w.after & s.set, s.set) << name << " step " << i << std::hex << " 0x" << w.after;
            EXPECT_EQ(w.after & s.clear, 0u) << name << " step " << i << std::hex << " 0x" << w.after;
        }
    }
    u8 device_ = 0;
};

TEST_F(DulmeLoopbackDevicesTest, EmbeddedTransceiverSequencesAndFramesComingBack)
{
    constexpr u32 k31 = 0x80000000u;
    // The WQ72EM_a ports read the mode back from bit 10 of 0x4010, which the
    // SFP-N sequence leaves (it loops with bit 11): it reads back none.
    struct Case {
        const char *name;
        u8 device;
        u16 id;
        u32 read_back;
        Steps apply, revert;
    } cases[] = {
        {"WQ72EM_a SFP-N", kWq72EmADevice, 0x2A71, 0,
         {{0, 0x420C, 0x400, 0x20000300},
          {0, 0x5054, 0x40, 0},
          {0, 0x5054, k31, 0},
          {0, 0x5900, k31, 0},
          {0, 0x4100, 0x600, 0},
          {0, 0x5054, k31, 0},
          {0, 0x5900, k31, 0},
          {0, 0x4228, 0x8, 0},
          {0, 0x420C, 0x400, 0x20000300},
          {0, 0x4010, 0x800, 0},
          {0, 0x4B00, 0x4, 0},
          {0, 0x4294, 0x80, 0},
          {0, 0x4224, 0x400000, 0}},
         {{0, 0x4228, 0, 0x8},
          {0, 0x420C, 0x20000000, 0x700},
          {0, 0x4010, 0, 0x800},
          {0, 0x4B00, 0, 0x4},
          {0, 0x4294, 0, 0x80},
          {0, 0x4224, 0, 0x400000}}},
        {"WQ72EM_a KR", kWq72EmADevice, 0x2A7C, 3,
         {{0, 0x5054, 0x40, 0}, {0, 0x4010, 0x400, 0}, {0, 0x5900, 1, ~1u}, {0, 0x4100, 0x600, 0}},
         {{0, 0x4010, 0, 0x400}, {0, 0x5900, 0x254, ~0x254u}, {0, 0x4100, 0x400, 0}, {0, 0x5054, 0, 0x60}}},
        {"WQ72EM_x KR", kWq72EmXDevice, 0x2A60, 3,
         {{0, 0x420C, 0x400, 0x20000300},
          {0, 0x4B00, 0x4, 0},
          {0, 0x4E08, 0x20000, 0},
          {0, 0x4100, 0x600, 0},
          {0, 0x4010, 0x800, 0},
          {0, 0x4C18, 0x40, 0},
          {0, 0x420C, k31, 0}},
         {{0, 0x420C, 0x20000000, 0x700},
          {0, 0x4B00, 0, 0x4},
          {0, 0x4E08, 0, 0x20000},
          {0, 0x4100, 0, 0x600},
          {0, 0x4010, 0, 0x800},
          {0, 0x4C18, 0, 0x40},
          {0, 0x420C, k31, 0}}},
        {"KX4", kWq72EmXDevice, 0x2A62, 3,
         {{2, 0x4C, 0xB00, 0x20000400}, {1, 0x4000, 0x20, 0}},
         {{2, 0x4C, 0x20000000, 0xF00}, {1, 0x4000, 0, 0x20}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenAs(c.device, c.id);
        size_t mark = Space().writes().size();
        ASSERT_EQ(_ZelDulmeApplyLoopbackMode(handle_, 3), ZEL_SUCCESS);
        ExpectSteps(mark, c.apply, c.name);
        EXPECT_EQ(ModeRead(), c.read_back);
        EXPECT_TRUE(FrameComesBack(handle_, PatternFrame(120, 9)));
        mark = Space().writes().size();
        ASSERT_EQ(_ZelDulmeRevertLoopbackMode(handle_, 3), ZEL_SUCCESS);
        ExpectSteps(mark, c.revert, c.name);
        EXPECT_EQ(ModeRead(), 0u);
        Release();
    }
}

// A side-band register the WQ72EM_a sequences cannot read (the firmware
// refuses the read) ends the sequence with the failure: the steps before stay
// applied, the failing register and those after it are not written (KR's
// 0x5900 is read before its value is written, so its read failing writes
// nothing there either).
TEST_F(DulmeLoopbackDevicesTest, ASideBandReadThatFailsEndsTheEmbeddedSequence)
{
    struct Case {
        const char *name;
        u16 id;
        bool apply;
        u32 failing;
        std::vector<u32> written; // target 0 registers, in order
    } cases[] = {
        {"KR apply, 0x4010", 0x2A7C, true, 0x4010, {0x5054}},
        {"KR apply, 0x5900 read first", 0x2A7C, true, 0x5900, {0x5054, 0x4010}},
        {"KR revert, 0x4100", 0x2A7C, false, 0x4100, {0x4010, 0x5900}},
        {"SGMII apply, 0x5900", 0x2A72, true, 0x5900, {0x4010}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenAs(kWq72EmADevice, c.id);
        if (!c.apply) {
            ASSERT_EQ(_ZelDulmeApplyLoopbackMode(handle_, 3), ZEL_SUCCESS);
        }
        const size_t mark = Space().writes().size();
        Space().FailReads(0, c.failing, 0x1);
        const STATUS_CODE status =
            c.apply ? _ZelDulmeApplyLoopbackMode(handle_, 3) : _ZelDulmeRevertLoopbackMode(handle_, 3);
        Space().FailReads(0, c.failing, 0);
        EXPECT_EQ(status, 0xC86A4012u);
        std::vector<u32> written;
        for (size_t i = mark; i < Space().writes().size(); i++)
            written.push_back(Space().writes()[i].offset);
        EXPECT_EQ(written, c.written);
        Release();
    }
}

TEST_F(DulmeLoopbackDevicesTest, SgmiiApplyLeavesTheModeWordYetReadsBackTransceiver)
{
    OpenAs(kWq72EmADevice, 0x2A72);
    const size_t mark = Space().writes().size();
    ASSERT_EQ(_ZelDulmeApplyLoopbackMode(handle_, 3), ZEL_SUCCESS);
    ExpectSteps(mark, {{0, 0x4010, 0x400, 0}, {0, 0x5900, 0x1, 0}}, "SGMII");
    EXPECT_EQ(zel::dulme::PrivateOf(&adapter())->LoopbackMode, 0u);
    EXPECT_EQ(ModeRead(), 3u);
    EXPECT_TRUE(FrameComesBack(handle_, PatternFrame(64, 2)));
}

// The SFP-N sequence waits for bit 31 of 0x5054 to clear; a link that never
// finishes restarting ends it after the bounded polls with a time-out.
TEST_F(DulmeLoopbackDevicesTest, SfpNWaitIsBounded)
{
    OpenAs(kWq72EmADevice, 0x2A71);
    Model(kWq72EmADevice).ravesk().link().HoldRestarts(true);
    const size_t mark = Space().writes().size();
    const u64 before = Now();
    EXPECT_EQ(_ZelDulmeApplyLoopbackMode(handle_, 3), ZEL_TIMEOUT_ERROR);
    EXPECT_GE(Now() - before, 100000000ull) << "100 polls 1 ms apart";
    EXPECT_EQ(Space().writes().size() - mark, 3u) << "nothing after the wait";
}

TEST_F(DulmeLoopbackDevicesTest, Zv58TransceiverAndWq72PhyLoopbackBringFramesBack)
{
    // The ZV58 of the test host refuses the link set-up that follows in
    // ZelResetLink (its link mode is not one it lists), so its loopback is
    // set through the module's set operation.
    OpenAs(kZv58);
    LINK_SETTINGS s = DulmeLinkSettings(false, 0x80);
    s.LoopbackMode = 3;
    ASSERT_EQ(_ZelDulmeSetLoopbackMode(handle_, &s), ZEL_SUCCESS);
    EXPECT_EQ(Model(kZv58).analog().Peek(0x24) & 0x1, 0x1);
    EXPECT_EQ(Model(kZv58).analog().Peek(7) & 0x10, 0x10);
    EXPECT_EQ(ModeRead(), 3u);
    EXPECT_TRUE(FrameComesBack(handle_, PatternFrame(200, 4)));
    s.LoopbackMode = 0;
    ASSERT_EQ(_ZelDulmeSetLoopbackMode(handle_, &s), ZEL_SUCCESS);
    EXPECT_EQ(Model(kZv58).analog().Peek(0x24) & 0x1, 0);
    EXPECT_EQ(Model(kZv58).analog().Peek(7) & 0x10, 0);
    EXPECT_EQ(ModeRead(), 0u);
    Release();

    OpenAs(kWq72);
    ASSERT_EQ(Loopback(2), ZEL_SUCCESS);
    EXPECT_EQ(Model(kWq72).phy().Peek(30, 0xC47A) & 0x803, 0x803);
    EXPECT_EQ(Reg(kWq72, 0x4330) & 0x1, 0x1u);
    EXPECT_EQ(ModeRead(), 2u);
    EXPECT_TRUE(FrameComesBack(handle_, PatternFrame(300, 5)));
    ASSERT_EQ(Loopback(0), ZEL_SUCCESS);
    EXPECT_EQ(Model(kWq72).phy().Peek(30, 0xC47A) & 0x803, 0);
    EXPECT_EQ(ModeRead(), 0u);
}

// The ZV58's analog switches when an analog register cannot be read: the
// read-modify-write writes nothing and the call answers the failure, so no
// register is rewritten from a byte of 0 it never read and a switch that
// cannot be read is no "loopback off". Counted in analog reads let through.
TEST_F(DulmeLoopbackDevicesTest, Zv58AnalogSwitchesAnswerAnAnalogReadThatFails)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kAnalog = 0x4800;
    enum Call { kApply, kRevert, kPowerUp, kModeRead };
    const struct {
        const char *name;
        Call call;
        u8 switch_before; // analog 0x24; 7 and 11 to 13 start at 0xF5
        u32 skip;
        u8 switch_after, reg7_after, reg11_after;
    } cases[] = {
        {"transceiver apply: 0x24", kApply, 0x40, 0, 0x40, 0xF5, 0xF5},
        {"transceiver apply: 7", kApply, 0x40, 1, 0x41, 0xF5, 0xF5},
        {"transceiver revert: 0x24", kRevert, 0x41, 0, 0x41, 0xF5, 0xF5},
        {"transmitter power-up: the check", kPowerUp, 0x10, 0, 0x10, 0xF5, 0xF5},
        {"transmitter power-up: 0x24", kPowerUp, 0x10, 1, 0x10, 0xF5, 0xF5},
        {"transmitter power-up: 11", kPowerUp, 0x10, 2, 0x00, 0xF5, 0xF5},
        {"mode read back", kModeRead, 0x01, 0, 0x01, 0xF5, 0xF5},
    };
    OpenAs(kZv58);
    zkt::sim::DulmeModel &zv58 = Model(kZv58);
    for (const auto &c : cases) {
        zv58.analog().Poke(0x24, c.switch_before);
        for (u32 reg : {7u, 11u, 12u, 13u})
            zv58.analog().Poke(reg, 0xF5);
        zv58.injected_faults().FailRegisters(0, kAnalog, kAnalog, Access::Read, 1, c.skip);
        STATUS_CODE status = ZEL_SUCCESS;
        u32 mode = 7;
        switch (c.call) {
        case kApply: status = _ZelDulmeApplyTranscieverLoopbackMode(handle_); break;
        case kRevert: status = _ZelDulmeRevertTranscieverLoopbackMode(handle_); break;
        case kPowerUp: status = _ZelZV58EnableTxDrovel(handle_); break;
        case kModeRead: status = _ZelDulmeGetLoopbackMode(handle_, &mode); break;
        }
        EXPECT_EQ(status, ZEL_OS_IO_FAILURE) << c.name;
        EXPECT_EQ(zv58.analog().Peek(0x24), c.switch_after) << c.name;
        EXPECT_EQ(zv58.analog().Peek(7), c.reg7_after) << c.name;
        EXPECT_EQ(zv58.analog().Peek(11), c.reg11_after) << c.name;
        EXPECT_EQ(zv58.analog().Peek(12), 0xF5) << c.name;
        if (c.call == kModeRead) {
            EXPECT_EQ(mode, 0u) << c.name << ": no mode read back";
            // The fault spent, the switch reads back.
            ASSERT_EQ(_ZelDulmeGetLoopbackMode(handle_, &mode), ZEL_SUCCESS);
            EXPECT_EQ(mode, 3u);
        }
    }
}

// The mode read back from a side-band or analog register that could not be
// read answers the failure, not "no loopback"; and the ZV59's transceiver
// loopback sets its analog bits in the registers as read, so one that could
// not be read is left as it is (written from nothing its other bits would be
// cleared).
TEST_F(DulmeLoopbackDevicesTest, ALoopbackRegisterItCouldNotReadIsNoModeAndNotWrittenOver)
{
    const struct {
        const char *name;
        u8 device;
        u16 id;
        u32 target, reg; // a side-band register
    } side_band[] = {
        {"WQ72EM_x KR", kWq72EmXDevice, 0x2A60, 0, 0x4E08},
        {"KX4", kWq72EmXDevice, 0x2A62, 1, 0x4000},
    };
    for (const auto &c : side_band) {
        SCOPED_TRACE(c.name);
        OpenAs(c.device, c.id);
        ASSERT_EQ(_ZelDulmeApplyLoopbackMode(handle_, 3), ZEL_SUCCESS);
        Space().FailReads(c.target, c.reg, 0x1);
        u32 mode = 7;
        EXPECT_EQ(_ZelDulmeGetLoopbackMode(handle_, &mode), 0xC86A4012u);
        Space().FailReads(c.target, c.reg, 0);
        EXPECT_EQ(mode, 0u);
        Release();
    }

    using Access = zkt::sim::Faults::Access;
    constexpr u32 kCoreAnalog = 0x14F00;
    OpenAs(0);
    zkt::sim::DulmeModel &zv59 = Model(0);
    zv59.analog().Poke(0x86, 0x02);
    zv59.injected_faults().FailRegisters(0, kCoreAnalog, kCoreAnalog, Access::Read);
    u32 mode = 7;
    EXPECT_EQ(_ZelDulmeGetLoopbackMode(handle_, &mode), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(zv59.injected_faults().RegisterFaultsLeft(0, kCoreAnalog), 0u);
    EXPECT_EQ(mode, 0u);
    zv59.analog().Poke(0x86, 0x58);
    zv59.analog().Poke(0, 0x30);
    zv59.injected_faults().FailRegisters(0, kCoreAnalog, kCoreAnalog, Access::Read);
    EXPECT_EQ(_ZelDulmeApplyTranscieverLoopbackMode(handle_), ZEL_SUCCESS) << "the semaphore's status";
    EXPECT_EQ(zv59.injected_faults().RegisterFaultsLeft(0, kCoreAnalog), 0u);
    EXPECT_EQ(zv59.analog().Peek(0x86), 0x58);
    EXPECT_EQ(zv59.analog().Peek(0), 0x31) << "the register read is still changed";
}

TEST_F(DulmeLoopbackDevicesTest, ExternalLoopbackMovesThePhyStateAndLoopsThroughThePlug)
{
    OpenAs(kWq70);
    std::string error;
    ASSERT_TRUE(Model(kWq70).Configure("cable", "loopback", &error)) << error;
    const std::string applied = CaptureDebug(0x101000, [&] { ASSERT_EQ(Loopback(4), ZEL_SUCCESS); });
    EXPECT_NE(applied.find("External loopback mode NOT established."), std::string::npos)
        << "the state moves a while after the bit";
    sim_->clock.Advance(1000000000ull);
    EXPECT_EQ((Model(kWq70).phy().Peek(7, 0xC810) >> 9) & 0x1F, 4);
    EXPECT_EQ(ModeRead(), 4u);
    EXPECT_TRUE(FrameComesBack(handle_, PatternFrame(90, 6)));
    const std::string reverted = CaptureDebug(0x101000, [&] { ASSERT_EQ(Loopback(0), ZEL_SUCCESS); });
    EXPECT_NE(reverted.find("PHY state  moved to autonegotiation."), std::string::npos) << reverted;
    EXPECT_EQ((Model(kWq70).phy().Peek(7, 0xC810) >> 9) & 0x1F, 2);
}

// The SFP-N sequence's wait reads 0x5054 until bit 31 clears; a read that
// fails there saw nothing of the bit and ends the sequence with its status,
// as any other side-band read of the sequence does (the restart is not known
// to be over, so the SerDes is not reset behind it).
TEST_F(DulmeLoopbackDevicesTest, SfpNWaitReadThatFailsEndsTheSequence)
{
    OpenAs(kWq72EmADevice, 0x2A71);
    bool armed = false;
    Space().AddWriteObserver([&](u32 device, u32 offset, u32 after) {
        if (device == 0 && offset == 0x5054 && (after & 0x80000000u) && !armed) {
            armed = true;
            Space().FailReads(0, 0x5054, 0xC86A4012u);
        } else if (armed && offset != 0x5054) {
            Space().FailReads(0, 0x5054, 0);
        }
    });
    const size_t mark = Space().writes().size();
    EXPECT_EQ(_ZelDulmeApplyLoopbackMode(handle_, 3), 0xC86A4012u);
    std::vector<u32> written;
    for (size_t i = mark; i < Space().writes().size(); i++)
        written.push_back(Space().writes()[i].offset);
    EXPECT_EQ(written, (std::vector<u32>{0x420C, 0x5054, 0x5054})) << "nothing after the failed wait";
}

// MAC loopback changes single bits of the MAC control and the
// autonegotiation control. A read of either that fails leaves the register
// as it was: written from a failed read, the MAC control would lose its CRC
// strip and padding bits, the autonegotiation control its link set-up.
TEST_F(DulmeLoopbackDevicesTest, MacLoopbackLeavesARegisterItCouldNotRead)
{
    using Access = zkt::sim::Faults::Access;
    OpenAs(0);
    ASSERT_EQ(hw().mac.type, zel::dulme::kMacZv59);
    struct Case {
        const char *name;
        bool apply;
        u32 reg;
    } cases[] = {{"apply, MAC control", true, 0x4240},
                 {"apply, autonegotiation control", true, 0x42A0},
                 {"revert, MAC control", false, 0x4240},
                 {"revert, autonegotiation control", false, 0x42A0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.apply)
            _ZelDulmeApplyMacLoopbackMode(handle_);
        Poke(0, c.reg, Reg(0, c.reg) | 0x00C00404u);
        const u32 before = Reg(0, c.reg);
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg, Access::Read, 1);
        if (c.apply)
            _ZelDulmeApplyMacLoopbackMode(handle_);
        else
            _ZelDulmeRevertMacLoopbackMode(handle_);
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, c.reg), 0u);
        EXPECT_EQ(Reg(0, c.reg), before);
        _ZelDulmeRevertMacLoopbackMode(handle_);
    }
}

// An ext_t PHY on an adapter none of the external steps covers: apply sets
// the PHY's external-loopback bit that the revert clears.
TEST_F(DulmeLoopbackDevicesTest, UncoveredExtTPhyGetsTheExternalBit)
{
    std::string error;
    ASSERT_TRUE(Model(kZv58).Configure("phy", "ext_t", &error)) << error;
    OpenAs(kZv58);
    hw().phy.type = dulme_phy_ext_t;
    ASSERT_NE(ZelGetMediaType(handle_), 1u) << "not the fibre step";
    ASSERT_EQ(_ZelDulmeApplyExternalLoopbackMode(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(kZv58).phy().Peek(1, 0xE400) & 0x8000, 0x8000);
    ASSERT_EQ(_ZelDulmeRevertExternalLoopbackMode(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(kZv58).phy().Peek(1, 0xE400) & 0x8000, 0);
}

} // namespace dulme_loopback_devices
} // namespace zkt::test
