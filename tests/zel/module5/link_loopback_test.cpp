// Link state, FEC mode and loopback modes of a simulated 40-gigabit port:
// the link information's speed and flow-control bits, the link status
// register, MAC loopback by the set-loopback command (firmware 6 and later)
// and by the MAC registers (earlier firmware), the link reset's request,
// flow-control registers, refusals and failed steps, the speed capabilities,
// and the release switching loopback off or resetting the link.
#include <gtest/gtest.h>

#include <functional>

#include "brenmoor_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_phy.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kLinkStatus = 0x1E2420, kMacLoopback = 0x1E2000, kLinkControl = 0x8C260, kPortSetup = 0x8E040;

class LinkLoopbackTest : public BrenmoorTest {
protected:
    void Open(const std::string &settings, u16 device, INIT_FLAGS flags)
    {
        Build(settings, device);
        ASSERT_EQ(Reopen(flags), ZEL_SUCCESS);
        // The simulated capability list has Flex10 on, which refuses speed
        // settings; the link tests run without it.
        hw_->dev_caps.flex10_enable = false;
    }
    zkt::sim::BrenmoorPortState &port() { return firmware().port.state; }
    u32 Register(u32 offset) { return model().registers().Peek(offset); }
};

TEST_F(LinkLoopbackTest, LinkStateFromTheFirmwareMapsSpeedFlowControlAndFec)
{
    Open("firmware-version 6.1", kFirstGeneration, 0x10000000);
    struct Case {
        u8 speed, info, fec;
        u32 expected_speed, flow_control, fec_mode;
        u8 up, media_flag;
    };
    const Case cases[] = {
        {0x01, 0x61, 0x00, 0x400, 3, 1, 1, 1}, // bits 5 and 6: both pause directions
        {0x10, 0x41, 0x10, 0x200, 1, 2, 1, 1}, // bit 6 alone
        {0x20, 0x21, 0x04, 0x100, 2, 4, 1, 0}, // bit 5 alone
        {0x80, 0x00, 0x08, 0x800, 0, 8, 0, 0}, // link down
        {0x03, 0x01, 0x0C, 0, 0, 4, 1, 0},     // two speed bits name no speed
    };
    for (const Case &c : cases) {
        port().link_speed = c.speed;
        port().link_info = c.info;
        port().fec_config = c.fec;
        LINK_STATE state;
        memset(&state, 0xAB, sizeof(state));
        ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.Size, sizeof(LINK_STATE));
        EXPECT_EQ(state.SpeedDuplex, c.expected_speed) << (int)c.speed;
        EXPECT_EQ(state.FlowControl, c.flow_control) << (int)c.info;
        EXPECT_EQ(state.LinkEstablished, c.up);
        EXPECT_EQ(state.LinkEstablishedCopy, c.media_flag);
        EXPECT_EQ(state.LoopbackMode, 0u);
        // The FEC mode reaches callers only on QSM ports.
        EXPECT_EQ(state.Reserved[1], 0u);
        u32 fec = 0;
        ASSERT_EQ(_ZelUlvoGetFecMode(handle_, &fec), ZEL_SUCCESS);
        EXPECT_EQ(fec, c.fec_mode) << (int)c.fec;
    }
    // The tools queue is given back on every path.
    EXPECT_EQ(hw_->tools_aq_refcount, 0u);
}

// A refresh of the link information the firmware refuses leaves nothing to
// tell of the port: the link from the last answer (up at 40 Gb/s here) is
// not the port's now, so the state and the speed capabilities answer the
// refusal, with no link in the record (cleared but for its size) and the
// capabilities word as it was.
TEST_F(LinkLoopbackTest, LinkReadsWithoutALinkInformationAnswer)
{
    Open("firmware-version 6.1", kFirstGeneration, 0x10000000);
    port().link_speed = 0x10;
    port().link_info = 0x41;
    LINK_STATE state = {};
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    ASSERT_EQ(state.LinkEstablished, 1u);
    ASSERT_EQ(state.SpeedDuplex, 0x200u);
    u32 speeds = 0xABCD;
    struct Case {
        const char *name;
        u32 spared; // link-information reads answered first
        std::function<STATUS_CODE()> call;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"link state", 0, [&] { return ZelGetLinkState(handle_, &state); },
         [&] {
             EXPECT_EQ(state.LinkEstablished, 0u);
             EXPECT_EQ(state.SpeedDuplex, 0u);
             EXPECT_EQ(state.Size, sizeof(LINK_STATE));
         }},
        // This firmware's default abilities bring a link-information read
        // of their own; the refresh for the 10-gigabit speed is the next.
        {"speed capabilities", 1, [&] { return ZelGetLinkCapabilities(handle_, &speeds); },
         [&] { EXPECT_EQ(speeds, 0xABCDu); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        firmware().faults->AnswerCommand("admin", 0x0607, ULVO_AQ_RC_EIO, zkt::sim::Faults::kEvery, c.spared);
        EXPECT_EQ(c.call(), 0xC86A0A02u);
        firmware().faults->SetCommandAnswer("admin", 0x0607, 0, 0);
        c.check();
        EXPECT_EQ(hw_->tools_aq_refcount, 0u);
        EXPECT_EQ(c.call(), ZEL_SUCCESS) << "answered again once the firmware does";
    }
    EXPECT_EQ(state.LinkEstablished, 1u);
    EXPECT_EQ(speeds, 0x3A0u);
}

TEST_F(LinkLoopbackTest, LinkStateFromTheStatusRegisterWithoutTheFirmwareFlag)
{
    struct Case {
        u16 device;
        u32 value;
        u32 speed;
        u8 up;
    };
    const Case cases[] = {
        {kFirstGeneration, 0x40000000u | 2u << 27, 0x80, 1},
        {kFirstGeneration, 3u << 27, 0x200, 0},
        {kFirstGeneration, 4u << 27, 0x100, 0},
        {kFirstGeneration, 5u << 27, 0, 0},
        {kSecondGeneration, 0x40000000u | 2u << 27, 0x400, 1},
        {kSecondGeneration, 3u << 27, 0x800, 0},
        {kSecondGeneration, 4u << 27, 0x80, 0},
    };
    for (const Case &c : cases) {
        Open("", c.device, 0);
        model().registers().Poke(kLinkStatus, c.value);
        LINK_STATE state;
        memset(&state, 0xAB, sizeof(state));
        ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.SpeedDuplex, c.speed) << std::hex << c.value;
        EXPECT_EQ(state.LinkEstablished, c.up);
        EXPECT_EQ(state.LinkEstablishedCopy, c.up);
        EXPECT_EQ(state.LoopbackMode, 0u);
    }
    // A status register that cannot be read names no speed: down at speed 0,
    // not the speed of a register reading 0.
    Open("", kFirstGeneration, 0);
    model().registers().Poke(kLinkStatus, 0x40000000u | 2u << 27);
    model().injected_faults().FailRegisters(0, kLinkStatus, kLinkStatus + 3, zkt::sim::Faults::Access::Read);
    LINK_STATE state;
    memset(&state, 0xAB, sizeof(state));
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 0u);
    EXPECT_EQ(state.SpeedDuplex, 0u);
}

TEST_F(LinkLoopbackTest, LinkSettingsAreTheStoredRecord)
{
    Open("", kFirstGeneration, 0x10000000);
    LINK_SETTINGS settings = {};
    ASSERT_EQ(ZelGetLinkSettings(handle_, &settings), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(&settings, &_ZelHandleToStructurePtr(handle_)->LinkSettings, sizeof(settings)), 0);
    EXPECT_EQ(_ZelUlvoGetLinkSettings(handle_, nullptr), 1u);
}

TEST_F(LinkLoopbackTest, MacLoopbackByCommandOnFirmwareSix)
{
    Open("firmware-version 6.0", kFirstGeneration, 0x10000000);
    ASSERT_EQ(_ZelHandleToStructurePtr(handle_)->MacType, ULVO_MAC_TYPE_FIRST);
    u32 mode = 0xFF;
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 1));
    EXPECT_EQ(port().loopback, 1);
    ASSERT_EQ(_ZelUlvoGetLoopbackMode(handle_, &mode), ZEL_SUCCESS);
    EXPECT_EQ(mode, 1u);
    // Asking for the current mode sends nothing.
    const size_t sent = pf_queue().log().size();
    EXPECT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 1));
    size_t set_loopback = 0;
    for (size_t i = sent; i < pf_queue().log().size(); i++)
        set_loopback += zkt::sim::DescGet16(pf_queue().log()[i].written, 2) == 0x0618;
    EXPECT_EQ(set_loopback, 0u);
    // The registers stay untouched on this firmware.
    EXPECT_EQ(Register(kMacLoopback) & 0x8000, 0u);
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 0));
    EXPECT_EQ(port().loopback, 0);
    ASSERT_EQ(_ZelUlvoGetLoopbackMode(handle_, &mode), ZEL_SUCCESS);
    EXPECT_EQ(mode, 0u);
    // Modes without a mechanism on this device are refused.
    for (u32 refused : {2u, 3u, 4u, 5u, 7u})
        EXPECT_FALSE(_ZelUlvoSetLoopbackMode(handle_, refused)) << refused;
}

// The loopback code asks the device which firmware runs (the EMP image's
// version word) instead of trusting what the open read: after the image
// changes to an older firmware the register method is used, and a version
// that cannot be read refuses the switch and the question.
TEST_F(LinkLoopbackTest, LoopbackFollowsTheFirmwareVersionOnTheDevice)
{
    Open("firmware-version 6.0", kFirstGeneration, 0x10000000);
    std::vector<u16> &words = firmware().nvm.words;
    const u32 version_word = (((u32)words[11] & 0x7FFF) << 12) / 2 + 968 / 2;
    ASSERT_EQ(words[version_word], 6u);
    words[version_word] = 5; // the image now holds firmware 5.0
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 1));
    EXPECT_EQ(port().loopback, 0) << "no set-loopback command before firmware 6";
    EXPECT_EQ(Register(kMacLoopback) & 0x8000, 0x8000u) << "the register method";
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 0));

    words[11] = 0xFFFF; // no EMP image to read
    std::string lines;
    u8 switched = 1;
    u32 mode = 0xFF;
    STATUS_CODE asked = ZEL_SUCCESS;
    lines = DebugOutput(ZEL_DEBUG_ALL, [&] {
        switched = _ZelUlvoSetLoopbackMode(handle_, 1);
        asked = _ZelUlvoGetLoopbackMode(handle_, &mode);
    });
    EXPECT_EQ(switched, 0);
    EXPECT_NE(asked, ZEL_SUCCESS);
    EXPECT_NE(lines.find("Can't read FW version from device. \n"), std::string::npos) << lines;
    EXPECT_EQ(Register(kMacLoopback) & 0x8000, 0u) << "nothing switched";
}

TEST_F(LinkLoopbackTest, RegisterMacLoopbackBeforeFirmwareSixRestoresTheLinkControl)
{
    Open("firmware-version 5.0", kFirstGeneration, 0x10000000);
    // The link control word lives in the SerDes block's port MAC registers.
    model().windows().serdes().Poke(zkt::sim::BrenmoorHssModel::kMac, kLinkControl, 0x20000300u | 1u << 23);
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 1));
    EXPECT_EQ(Register(kMacLoopback) & 0x8000, 0x8000u);
    EXPECT_EQ(Register(kLinkControl), 0x40000400u);
    EXPECT_EQ(Register(kPortSetup), 7u);
    EXPECT_EQ(port().loopback, 0); // no set-loopback command on this firmware
    u32 mode = 0;
    ASSERT_EQ(_ZelUlvoGetLoopbackMode(handle_, &mode), ZEL_SUCCESS);
    EXPECT_EQ(mode, 1u);
    // The PHY debug mode is back off once the registers are written.
    EXPECT_EQ(port().phy_debug, 0);
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 0));
    EXPECT_EQ(Register(kMacLoopback) & 0x8000, 0u);
    EXPECT_EQ(Register(kLinkControl), 0x20000300u);
    EXPECT_EQ(Register(kPortSetup), 1u);
}

// The register method reads each register through the firmware before it
// changes bits in it. A read the firmware refuses leaves that register as
// it was: the link control would otherwise be built from nothing (its
// speed and autonegotiation bits lost) and the loopback bits of the MAC
// register written over the rest. The answer stays true; the mode read
// back tells what took effect.
TEST_F(LinkLoopbackTest, RegisterMacLoopbackWritesNothingOverARefusedRead)
{
    constexpr u32 kLinkBefore = 0x20000300u | 1u << 23, kLoopbackBefore = 0x11;
    for (const bool enable : {true, false}) {
        SCOPED_TRACE(enable ? "enable" : "disable");
        Open("firmware-version 5.0", kFirstGeneration, 0x10000000);
        model().windows().serdes().Poke(zkt::sim::BrenmoorHssModel::kMac, kLinkControl, kLinkBefore);
        model().registers().Poke(kMacLoopback, kLoopbackBefore | (enable ? 0 : 0x8000));
        firmware().SetReturnCode(0xFF03, ULVO_AQ_RC_EINVAL, -1);
        EXPECT_TRUE(_ZelUlvoSetLoopbackModeMac(handle_, enable));
        firmware().SetReturnCode(0xFF03, 0, 0);
        EXPECT_EQ(model().windows().serdes().Peek(zkt::sim::BrenmoorHssModel::kMac, kLinkControl), kLinkBefore);
        EXPECT_EQ(Register(kMacLoopback), kLoopbackBefore | (enable ? 0 : 0x8000));
        if (enable) {
            EXPECT_EQ(Register(kPortSetup), 0u) << "no port set-up without the link control";
        }
    }
}

// The mode's last step reads the MAC loopback register (through the
// firmware, or directly on a slow platform). A read that failed answered
// success with mode 0, so a switch took a port whose loop is unknown for
// one without loopback. The read's failure is the answer, the mode stays 0
// and a switch from the unknown mode is refused without touching the register.
TEST_F(LinkLoopbackTest, AnUnreadableMacLoopbackRegisterShowsNoMode)
{
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "slow platform, register read" : "firmware read refused");
        Open(slow ? "" : "firmware-version 5.0", slow ? 0x4E15 : kFirstGeneration, 0x10000000);
        ASSERT_EQ(hw_->slow_platform, slow);
        model().registers().Poke(kMacLoopback, 0x11);
        if (slow)
            model().injected_faults().FailRegisters(0, kMacLoopback, kMacLoopback, zkt::sim::Faults::Access::Read,
                                                    zkt::sim::Faults::kEvery);
        else
            firmware().SetReturnCode(0xFF03, ULVO_AQ_RC_EINVAL, -1);
        u32 mode = 9;
        EXPECT_NE(_ZelUlvoGetLoopbackMode(handle_, &mode), ZEL_SUCCESS);
        EXPECT_EQ(mode, 0u);
        EXPECT_FALSE(_ZelUlvoSetLoopbackMode(handle_, 1));
        model().injected_faults().Clear();
        firmware().SetReturnCode(0xFF03, 0, 0);
        EXPECT_EQ(Register(kMacLoopback), 0x11u);
    }
}

// The switch steps' failures on the register method: a VSI that cannot be
// read still answers the mode question (no loopback) but refuses every switch
// that needs the VSI, and a VSI update that fails refuses the switch loopback;
// nothing is left half on.
TEST_F(LinkLoopbackTest, SwitchStepFailuresRefuseTheSwitchAndLeaveTheRegistersAlone)
{
    Open("firmware-version 5.0", kFirstGeneration, 0x10000000);
    struct Case {
        const char *name;
        u32 opcode;
        u32 mode;
        const char *message;
    };
    const Case cases[] = {
        {"VSI read, MAC loopback", 0x0212, 1, "ERROR: failed to get VSI parameters\n"},
        {"VSI read, switch loopback", 0x0212, 6, "ERROR: failed to get VSI parameters\n"},
        {"VSI update, MAC loopback", 0x0211, 1, "ERROR: failed to update VSI parameters\n"},
        {"VSI update, switch loopback", 0x0211, 6, "ERROR: failed to update VSI parameters\n"},
    };
    for (const Case &c : cases) {
        firmware().faults->AnswerCommand("admin", c.opcode, ULVO_AQ_RC_EINVAL, zkt::sim::Faults::kEvery);
        u8 switched = 1;
        u32 mode = 0xFF;
        STATUS_CODE asked = ZEL_INVALID_PARAMETER;
        const std::string lines = DebugOutput(ZEL_DEBUG_ALL, [&] {
            switched = _ZelUlvoSetLoopbackMode(handle_, c.mode);
            asked = _ZelUlvoGetLoopbackMode(handle_, &mode);
        });
        firmware().faults->Clear();
        EXPECT_EQ(switched, 0) << c.name;
        EXPECT_EQ(asked, ZEL_SUCCESS) << c.name;
        EXPECT_EQ(mode, 0u) << c.name;
        EXPECT_NE(lines.find(c.message), std::string::npos) << c.name << lines;
        EXPECT_EQ(Register(kMacLoopback) & 0x8000, 0u) << c.name << ": no register loopback behind a failed switch";
        EXPECT_EQ(_ZelUlvoInterfaceFromHandle(handle_)->switch_loopback, 0) << c.name;
        // A VEB made for a switch that then failed is deleted again: left in
        // the switch, every retry would take one more until none are left.
        EXPECT_EQ(_ZelUlvoInterfaceFromHandle(handle_)->veb_seid, 0) << c.name;
        size_t vebs = 0;
        for (const auto &element : firmware().switch_state.elements())
            vebs += element.second.type == zkt::sim::BrenmoorSwitch::kVeb;
        EXPECT_EQ(vebs, 0u) << c.name;
        ASSERT_EQ(_ZelUlvoGetLoopbackMode(handle_, &mode), ZEL_SUCCESS);
        EXPECT_EQ(mode, 0u) << c.name;
    }
}

TEST_F(LinkLoopbackTest, ReleaseSwitchesLoopbackOff)
{
    Open("firmware-version 6.1", kFirstGeneration, 0x90000000);
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 1));
    ASSERT_EQ(port().loopback, 1);
    ASSERT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
    handle_ = nullptr;
    hw_ = nullptr;
    EXPECT_EQ(port().loopback, 0);
}

LINK_SETTINGS Settings(u8 autoneg, u32 speeds, u32 flow, u32 fec)
{
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    settings.AutoNegEnabled = autoneg;
    settings.AutoNegAdvertisedSpeedDuplex = autoneg ? speeds : 0;
    settings.ForcedSpeedDuplex = autoneg ? 0xFFFF : speeds;
    settings.AutoNegAdvertisedFlowControl = flow;
    settings.FecRequest = fec;
    return settings;
}

TEST_F(LinkLoopbackTest, LinkResetSendsTheRequestedConfiguration)
{
    struct Case {
        const char *name;
        const char *firmware;
        u8 autoneg;
        u32 speeds, flow, fec;
        u8 link_speed, abilities, fec_byte;
    };
    // Firmware 5.x keeps the autonegotiation bit; 6.x takes it out of the
    // request. FEC word 0xC asks for automatic FEC.
    const Case cases[] = {
        {"autoneg", "firmware-version 5.0", 1, 0x80 | 0x200, 0, 0xC, 0x18, 0x38, 0x10},
        {"forced", "firmware-version 5.0", 0, 0x200, 3, 4, 0x10, 0x2B, 0x04},
        {"forced on 6.0", "firmware-version 6.0", 0, 0x400, 1, 8, 0x01, 0x2A, 0x08},
        {"fec none", "firmware-version 5.0", 1, 0x1000, 2, 1, 0x40, 0x39, 0x00},
    };
    for (const Case &c : cases) {
        Open(c.firmware, kFirstGeneration, 0x10000000);
        port().abilities = 0x18;
        LINK_SETTINGS settings = Settings(c.autoneg, c.speeds, c.flow, c.fec);
        LINK_STATE state = {};
        ASSERT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(port().speeds, c.link_speed) << c.name;
        EXPECT_EQ(port().abilities, c.abilities) << c.name;
        EXPECT_EQ(port().fec_config & 0x1C, c.fec_byte) << c.name;
        EXPECT_EQ(state.Size, sizeof(LINK_STATE)) << c.name;
        LINK_SETTINGS stored = {};
        ASSERT_EQ(ZelGetLinkSettings(handle_, &stored), ZEL_SUCCESS);
        EXPECT_EQ(memcmp(&stored, &settings, sizeof(settings)), 0) << c.name;
    }
}

TEST_F(LinkLoopbackTest, LinkResetFlowControlRegisters)
{
    struct Case {
        u32 flow;
        u32 tx, rx, extra;
    };
    const Case cases[] = {{0, 0x0, 0x0, 0x0}, {1, 0x18, 0x8, 0x55}, {2, 0x08, 0x4, 0x55}, {3, 0x08, 0x8, 0x55}};
    for (const Case &c : cases) {
        Open("firmware-version 5.0", kFirstGeneration, 0x10000000);
        model().registers().Poke(0x1E4640, 0x18);
        model().registers().Poke(0x1E2400, 0x4);
        model().registers().Poke(0x1C0980, 0x55);
        LINK_SETTINGS settings = Settings(1, 0x200, c.flow, 1);
        ASSERT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(Register(0x1E4640), c.tx) << c.flow;
        EXPECT_EQ(Register(0x1E2400), c.rx) << c.flow;
        EXPECT_EQ(Register(0x1C0980), c.extra) << c.flow;
        EXPECT_EQ(port().abilities & 0x3, c.flow == 3 ? 3u : c.flow == 2 ? 1u : c.flow == 1 ? 2u : 0u) << c.flow;
    }
}

// The flow-control registers are changed by read-modify-write through the
// firmware. A register the firmware will not read keeps every bit it had
// (its other bits are unknown), and a refused read or write fails the reset
// before the PHY is configured, the caller still learning the link's state.
// The reset first reads the loopback mode through the same reads: with all
// of them refused the mode is unknown and the reset stops at that step.
TEST_F(LinkLoopbackTest, LinkResetFlowControlOverRefusedRegisterCommands)
{
    constexpr u32 kTx = 0x1E4640, kRx = 0x1E2400, kTxBefore = 0xFFFFFFE7, kRxBefore = 0xFFFFFFF3;
    struct Case {
        u32 flow;
        u16 refused; // debug-read 0xFF03 or debug-write 0xFF04
        u32 spared;  // commands let through first: the loopback mode's read
        STATUS_CODE status;
    };
    const Case cases[] = {{2, 0xFF03, 1, 0xC86A0A02u}, {1, 0xFF03, 1, 0xC86A0A02u}, {3, 0xFF03, 1, 0xC86A0A02u},
                          {0, 0xFF04, 0, 0xC86A0A02u}, {3, 0xFF04, 0, 0xC86A0A02u}, {2, 0xFF03, 0, 0xC86A2005u}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flow " << c.flow << " refused 0x" << std::hex << c.refused << " spared "
                                        << c.spared);
        Open("firmware-version 5.0", kFirstGeneration, 0x10000000);
        model().registers().Poke(kTx, kTxBefore);
        model().registers().Poke(kRx, kRxBefore);
        LINK_SETTINGS settings = Settings(1, 0x200, c.flow, 1);
        firmware().faults->AnswerCommand("admin", c.refused, ULVO_AQ_RC_EINVAL, zkt::sim::Faults::kEvery, c.spared);
        LINK_STATE state = {};
        const std::string text =
            DebugOutput(ZEL_DEBUG_LINK_RESET, [&] { EXPECT_EQ(ZelResetLink(handle_, &settings, &state), c.status); });
        if (c.status == 0xC86A2005u) {
            EXPECT_NE(text.find("ERROR: Failed to set Loopback mode = 0x0\n"), std::string::npos) << text;
        }
        firmware().SetReturnCode(c.refused, 0, 0);
        EXPECT_EQ(Register(kTx), kTxBefore);
        EXPECT_EQ(Register(kRx), kRxBefore);
        EXPECT_EQ(port().speeds, 0x3C) << "no set-PHY-config sent";
        EXPECT_EQ(state.Size, sizeof(LINK_STATE));
    }
}

TEST_F(LinkLoopbackTest, LinkResetRefusalsAndNpar)
{
    // Two forced speeds while autonegotiation is off on firmware 6.0: refused
    // before anything is sent, the link state still filled.
    Open("firmware-version 6.0", kFirstGeneration, 0x10000000);
    port().abilities = 0x08;
    port().speeds = 0x3C;
    LINK_SETTINGS settings = Settings(0, 0x80 | 0x200, 0, 1);
    LINK_STATE state = {};
    EXPECT_EQ(ZelResetLink(handle_, &settings, &state), 0xC86A2005u);
    EXPECT_EQ(state.Size, sizeof(LINK_STATE));
    EXPECT_EQ(port().speeds, 0x3C);
    // NPAR: nothing changes and the reset succeeds.
    hw_->dev_caps.npar_enable = 1;
    settings = Settings(1, 0x200, 0, 1);
    EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(port().speeds, 0x3C);
    hw_->dev_caps.npar_enable = 0;
    // Flex10 refuses speed and duplex settings.
    hw_->dev_caps.flex10_enable = true;
    EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), 0xC86A0007u);
    EXPECT_EQ(port().speeds, 0x3C);
}

TEST_F(LinkLoopbackTest, LinkResetFailuresGiveTheStepsStatusAndStillFillTheLinkState)
{
    // Each step of the reset that fails: its status and message, the request
    // never sent, and the caller's link state filled all the same.
    Open("firmware-version 6.1", kFirstGeneration, 0x10000000);
    constexpr u16 kAbilities = 0x0600, kSetConfig = 0x0601;
    struct Case {
        const char *name;
        u16 opcode;
        u32 count, spared;
        STATUS_CODE status;
        const char *message;
    };
    const Case cases[] = {
        // The abilities are read by the loopback set-up first (which gets on
        // without them), then for the speed capabilities and by their link
        // refresh (for the 10-gigabit speed), then the current and the
        // default ones.
        {"no scratch record", 0, 0, 0, ZEL_NOT_ENOUGH_SPACE, ""},
        {"speed capabilities refused", kAbilities, 1, 1, 0xC86A0A02u, "ERROR: Failed to get link capabilities\n"},
        {"current and default abilities refused", kAbilities, zkt::sim::Faults::kEvery, 3, 0xC86A2005u,
         "ERROR: Failed to get PHY capabilities\n"},
        {"configuration refused", kSetConfig, 1, 0, 0xC86A2005u, "ERROR: AQ set link settings failed\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        port().speeds = 0x3C;
        LINK_SETTINGS settings = Settings(1, 0x200, 0, 1);
        LINK_STATE state = {};
        std::string text;
        if (c.opcode) {
            // Not EIO: that is the "PHY still coming up" answer, asked again.
            firmware().faults->AnswerCommand("admin", c.opcode, ULVO_AQ_RC_EINVAL, c.count, c.spared);
            text = DebugOutput(ZEL_DEBUG_LINK_RESET,
                               [&] { EXPECT_EQ(ZelResetLink(handle_, &settings, &state), c.status); });
            firmware().faults->SetCommandAnswer("admin", c.opcode, 0, 0);
        } else {
            zkt::sim::HeapShortage shortage(sizeof(LINK_SETTINGS));
            EXPECT_EQ(ZelResetLink(handle_, &settings, &state), c.status);
            EXPECT_EQ(shortage.refused(), 1u);
        }
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(port().speeds, 0x3C) << "no new configuration";
        EXPECT_EQ(state.Size, sizeof(LINK_STATE));
    }
    LINK_SETTINGS settings = Settings(1, 0x200, 0, 1);
    EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_SUCCESS);
}

TEST_F(LinkLoopbackTest, LinkResetSetsTheLoopbackMode)
{
    Open("firmware-version 6.1", kFirstGeneration, 0x10000000);
    LINK_SETTINGS settings = Settings(1, 0x200, 0, 1);
    settings.LoopbackMode = 1;
    LINK_STATE state = {};
    ASSERT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    EXPECT_EQ(port().loopback, 1);
    EXPECT_EQ(state.LoopbackMode, 1u);
    settings.LoopbackMode = 0;
    ASSERT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    EXPECT_EQ(port().loopback, 0);
}

TEST_F(LinkLoopbackTest, LinkCapabilitiesFromTheDefaultAbilities)
{
    Open("firmware-version 6.1", kFirstGeneration, 0x10000000);
    u32 speeds = 0;
    ASSERT_EQ(ZelGetLinkCapabilities(handle_, &speeds), ZEL_SUCCESS);
    // The default abilities' speed byte 0x3C: firmware bits 0x04, 0x08,
    // 0x10 and 0x20 in access-layer bits.
    EXPECT_EQ(speeds, 0x20u | 0x80u | 0x200u | 0x100u);
    // A PHY still coming up: four refusals are retried, a fifth is not.
    firmware().SetReturnCode(0x0600, 5, 4);
    speeds = 0;
    EXPECT_EQ(ZelGetLinkCapabilities(handle_, &speeds), ZEL_SUCCESS);
    EXPECT_EQ(speeds, 0x3A0u);
    firmware().SetReturnCode(0x0600, 5, 5);
    EXPECT_EQ(ZelGetLinkCapabilities(handle_, &speeds), 0xC86A0A02u);
    EXPECT_EQ(hw_->tools_aq_refcount, 0u);
}

TEST_F(LinkLoopbackTest, ReleaseUnderTheLoopbackFlagResetsTheLinkWithAutonegotiation)
{
    Open("firmware-version 5.0", kFirstGeneration, 0x91000000);
    port().abilities = 0x08;
    port().speeds = 0x02;
    ASSERT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
    handle_ = nullptr;
    hw_ = nullptr;
    EXPECT_EQ(port().abilities & 0x38, 0x38);
    EXPECT_EQ(port().loopback, 0);
}

// A restart through the port's link-mode configuration (bit 31) retrains an
// up link: down for the SerDes time of its speed, or the set delay, then up
// again at that speed, the firmware's link information with it. A link the
// MAC sees down is not brought up by it. Before, the bit was only stored and
// the link never dropped, so a time-to-link run saw nothing to time.
TEST_F(LinkLoopbackTest, ALinkRestartRetrainsForTheSerdesTimeOrTheSetDelay)
{
    struct Case {
        const char *name, *settings;
        u8 speed;
        bool mac_up;
        u64 down_ms; // 0: stays down
    };
    const Case cases[] = {
        {"40 Gb/s", "firmware-version 6.1", 0x10, true, 200},
        {"10 Gb/s", "firmware-version 6.1", 0x08, true, 120},
        {"1 Gb/s", "firmware-version 6.1", 0x04, true, 60},
        {"set delay", "firmware-version 6.1\nlink-up-delay 35", 0x10, true, 35},
        {"MAC link down", "firmware-version 6.1", 0x10, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.settings, kFirstGeneration, 0x10000000);
        port().link_speed = c.speed;
        if (!c.mac_up)
            model().registers().Poke(kLinkStatus, 0);
        const u64 start = clock().Peek();
        ASSERT_EQ(ZelWriteMacRegister32(handle_, kLinkControl, Register(kLinkControl) | 1u << 31), ZEL_SUCCESS);
        EXPECT_EQ(Register(kLinkStatus) & 0x40000000u, 0u);
        if (c.down_ms == 0) {
            clock().Advance(1000000000ull);
            EXPECT_EQ(Register(kLinkStatus) & 0x40000000u, 0u);
            continue;
        }
        EXPECT_EQ(port().link_info & 1, 0);
        clock().Advance(start + c.down_ms * 1000000ull - 1000 - clock().Peek());
        EXPECT_EQ(Register(kLinkStatus) & 0x40000000u, 0u) << "still retraining";
        clock().Advance(2000);
        EXPECT_EQ(Register(kLinkStatus) & 0x40000000u, 0x40000000u);
        EXPECT_EQ(port().link_info & 1, 1);
        EXPECT_EQ(port().link_speed, c.speed);
    }
}

// The firmware's autonegotiation restart with the link enabled (0x0605)
// retrains an up link the same way; before, the link stayed up throughout.
// A restart that enables a link taken down before brings it up at once.
TEST_F(LinkLoopbackTest, TheFirmwaresRestartRetrainsAnUpLink)
{
    Open("firmware-version 6.1", kFirstGeneration, 0x10000000);
    port().link_speed = 0x08; // 10 Gb/s
    ASSERT_EQ(ulvo_aq_set_link_restart_an(hw_, true, nullptr), 0);
    const u64 start = clock().Peek(); // the command's answer polled for a moment: at most that early
    EXPECT_EQ(port().link_info & 1, 0);
    EXPECT_EQ(Register(kLinkStatus) & 0x40000000u, 0u);
    clock().Advance(start + 110000000ull - clock().Peek());
    EXPECT_EQ(port().link_info & 1, 0) << "still retraining";
    clock().Advance(10000000);
    EXPECT_EQ(port().link_info & 1, 1);
    EXPECT_EQ(Register(kLinkStatus) & 0x40000000u, 0x40000000u);

    ASSERT_EQ(ulvo_aq_set_link_restart_an(hw_, false, nullptr), 0);
    EXPECT_EQ(port().link_info & 1, 0);
    ASSERT_EQ(ulvo_aq_set_link_restart_an(hw_, true, nullptr), 0);
    EXPECT_EQ(port().link_info & 1, 1);
}

} // namespace
} // namespace zkt::test
