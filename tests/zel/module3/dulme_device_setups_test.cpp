// The 10-gigabit module's device set-ups against the model: LinkSec
// programming with its shrinking threshold, its default key and a log without
// key words, MACsec frames marked on receive; the CM tag, the CTS/SIA headers
// from a seeded generator and their info, double VLAN, wake-up, the VXLAN
// port, interrupts, the throttle timer, the pause time of the current queue,
// the VF count and the side band's statuses.
#include <stdlib.h>

#include <string>
#include <vector>

#include "../debug_capture_support.h"
#include "dulme_queue_support.h"
#include "zel/adapters/module3/dulme_setups.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_pciexp.h"

namespace zkt::test {
namespace dulme_setups {

constexpr u8 kZv59 = 0, kWq70 = 1, kZv58 = 2, kWq72 = 3;
constexpr STATUS_CODE kNotSupported = 0xC86A2026u;

class DulmeSetupsTest : public dulme_queue::DulmeQueueTest {
protected:
    u32 R(u32 offset) { return Reg(device_, offset); }
    void OpenAt(u8 device, INIT_FLAGS flags = 0)
    {
        device_ = device;
        ASSERT_EQ(Open(device, flags), ZEL_SUCCESS);
    }
    u8 device_ = kZv59;
};

TEST_F(DulmeSetupsTest, LinkSecProgramsBothDirectionsAndShrinksTheThreshold)
{
    OpenAt(kZv59);
    u8 mac[6] = {};
    ASSERT_EQ(ZelReadAdapterMacAddress(handle_, mac), ZEL_SUCCESS);
    const u32 mac_low = mac[0] | mac[1] << 8 | mac[2] << 16 | (u32)mac[3] << 24, mac_high = mac[4] | mac[5] << 8;
    ASSERT_EQ(_ZelDulmeSetupMacSecDefaults(handle_), ZEL_SUCCESS);
    std::string log;
    std::vector<u32> high_bits;
    for (int i = 0; i < 3; i++) {
        log += CaptureDebug(0x18 | ZEL_DEBUG_MAC_READS | ZEL_DEBUG_MAC_WRITES,
                            [&] { ASSERT_EQ(_ZelDulmeSetupMacSecOffload(handle_, 0, 1), ZEL_SUCCESS); });
        high_bits.push_back(R(0x8A04) >> 8);
    }
    EXPECT_EQ(high_bits, (std::vector<u32>{0xFFFF, 0xFF, 0}));
    EXPECT_EQ(R(0x8A04) & 0xFF, 0x22u) << "authenticate and encrypt, with the SCI";
    struct Expect {
        u32 reg, value;
    } expected[] = {
        {0x8A08, mac_low}, {0x8A0C, mac_high}, {0x8A14, 0x01000000}, {0x8F04, 0x88},  {0x8F08, mac_low},
        {0x8F0C, mac_high}, {0x8F10, 0x4},     {0x8F14, 1},          {0x8F18, 0x1000000}, {0x8800, 0},
        {0x8D00, 0},
    };
    for (const Expect &e : expected)
        EXPECT_EQ(R(e.reg), e.value) << std::hex << e.reg;
    EXPECT_EQ(R(0x8A10) & 0x18, 0x8u) << "SA select 1";
    for (u32 i = 0; i < 4; i++) {
        EXPECT_EQ(R(0x8F20 + 4 * i), R(0x8A1C + 4 * i)) << "one default key for both directions";
        char word[16];
        snprintf(word, sizeof(word), "%08X", R(0x8A1C + 4 * i));
        EXPECT_EQ(log.find(word), std::string::npos) << "key word " << word << " logged";
        snprintf(word, sizeof(word), "%x", R(0x8A1C + 4 * i));
        EXPECT_EQ(log.find(word), std::string::npos) << "key word " << word << " logged";
    }
    EXPECT_NE(log.find("LinkSec initialization complete."), std::string::npos);

    // The second SA, off leaving everything, the ZV58 refusing on only.
    adapter().Offload.MacSec.TransmitSaSelection = 2;
    ASSERT_EQ(_ZelDulmeSetupMacSecOffload(handle_, 0, 1), ZEL_SUCCESS);
    EXPECT_EQ(R(0x8A10) & 0x18, 0x18u);
    const u32 control = R(0x8A04);
    EXPECT_EQ(_ZelDulmeSetupMacSecOffload(handle_, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(R(0x8A04), control);
    Release();
    OpenAt(kZv58);
    EXPECT_EQ(_ZelDulmeSetupMacSecOffload(handle_, 1, 1), kNotSupported);
    EXPECT_EQ(_ZelDulmeSetupMacSecOffload(handle_, 1, 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelDulmeSetupCmTagOffload(handle_, 1), kNotSupported);
    EXPECT_EQ(R(0x8A04), 0u);
}

TEST_F(DulmeSetupsTest, DefaultKeyComesFromTheEnvironmentOrIsDrawn)
{
    OpenAt(kZv59);
    ASSERT_EQ(setenv("ZKT_LINKSEC_KEY", "00112233445566778899aabbccddeeff", 1), 0);
    ASSERT_EQ(_ZelDulmeSetupMacSecOffload(handle_, 1, 1), ZEL_SUCCESS);
    EXPECT_EQ(R(0x8A1C), 0x33221100u) << "key bytes in order, least significant first";
    EXPECT_EQ(R(0x8F2C), 0xFFEEDDCCu);
    // A malformed key falls back to the run's drawn key.
    ASSERT_EQ(setenv("ZKT_LINKSEC_KEY", "0011", 1), 0);
    ASSERT_EQ(_ZelDulmeSetupMacSecOffload(handle_, 1, 1), ZEL_SUCCESS);
    const u32 drawn = R(0x8A1C);
    ASSERT_EQ(unsetenv("ZKT_LINKSEC_KEY"), 0);
    ASSERT_EQ(_ZelDulmeSetupMacSecOffload(handle_, 1, 1), ZEL_SUCCESS);
    EXPECT_EQ(R(0x8A1C), drawn) << "one drawn key per run";
}

// With LinkSec on a frame leaves with its SecTAG (and the SCI the defaults
// ask for) and integrity value, and comes back as it was sent, marked
// processed without error; one changed on its way is marked with the
// integrity error; with LinkSec off it travels as given.
TEST_F(DulmeSetupsTest, LinkSecProtectsFramesOnTheWireAndChecksThemBack)
{
    OpenWithTraffic(kZv59);
    MacLoopback();
    ASSERT_EQ(ZelSetTxDescriptorType(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    const std::vector<u8> frame = PatternFrame(80, 7);
    // The offloads ride on a packet context.
    DULME_PACKET_CONTEXT context = {};
    context.MacHeaderLength = 14;
    context.PayloadLength = 66;
    ASSERT_EQ(ZelUpdatePacketContextInfo(handle_, &context), ZEL_SUCCESS);
    struct Case {
        const char *name;
        bool on;
        const char *fault; // a sent-frame fault on the way back
        size_t wire;       // the frame's length on the wire
        u32 result;        // the status word's LinkSec bits
    } cases[] = {
        {"off", false, nullptr, 80, 0},
        {"on", true, nullptr, 80 + 16 + 16, 0x1000},
        {"changed on its way", true, "1:40", 80 + 16 + 16, 0x2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ZelSetOffloadMode(handle_, c.on ? 0x4000 : 0), ZEL_SUCCESS);
        if (c.fault) {
            std::string error;
            ASSERT_TRUE(Model(kZv59).Configure("corrupt-frame", c.fault, &error)) << error;
        }
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), (u32)frame.size(), 0, nullptr), ZEL_SUCCESS);
        const std::vector<u8> wire = Model(kZv59).dma().SentFrames().back();
        EXPECT_EQ(wire.size(), c.wire);
        EXPECT_EQ(wire[12] == 0x88 && wire[13] == 0xE5, c.on) << "the SecTAG's EtherType";
        std::vector<u8> back(2048);
        u32 length = (u32)back.size();
        s32 status = 0;
        ASSERT_EQ(ZelReceiveDataOnQueue(handle_, 0, back.data(), &length, &status), ZEL_SUCCESS);
        EXPECT_EQ((u32)status & 0xFF000u, c.result);
        back.resize(length);
        if (!c.fault) {
            EXPECT_EQ(back, frame) << "SecTAG and integrity value off again";
        }
    }
}

// A generator whose values a test sets.
std::vector<int> g_draws;
size_t g_next = 0;
int Draw()
{
    return g_draws[g_next++ % g_draws.size()];
}

TEST_F(DulmeSetupsTest, CtsSiaHeadersTakeTheGeneratorsValues)
{
    OpenAt(kZv59);
    zel::dulme::SetHeaderRandom(Draw);
    g_draws = {47, 3, 5};
    // The settings are asked by the offload mode's selector bit of the
    // header (types 1 to 3 of the register table below).
    struct Case {
        u32 mode;
        u32 type, header, control;
    } cases[] = {
        {0x10000000, 1, (47 % 30 + 2) << 18, 0x80008909},
        {0x20000000, 2, 1, (47 % 15 + 1) << 19 | 0x80003263},
        {0x70000000, 1, (47 % 30 + 2) << 18, 0x80008909}, // the first type present
        {0x40000000, 3, (5 % 2) << 17 | (3 % 2) << 16 | (47 % 28 + 2) << 18, 0x80000000},
    };
    for (const Case &c : cases) {
        g_next = 0;
        ASSERT_EQ(_ZelDulmeEnableCtsSiaHeader(handle_, c.mode, 1), ZEL_SUCCESS);
        u32 header = 0, control = 0, length = 0, second = 0, third = 0;
        ASSERT_EQ(ZelGetCtsSiaHeaderInfo(handle_, c.mode, &header, &control, &length, &second, &third), ZEL_SUCCESS);
        EXPECT_EQ(header, c.header) << c.mode;
        EXPECT_EQ(control, c.control) << c.mode;
        EXPECT_EQ(length, c.type == 2 ? 19u : 18u) << c.mode;
        EXPECT_EQ(second, c.type == 3 ? 16u : 0u) << c.mode;
        EXPECT_EQ(third, c.type == 3 ? 17u : 0u) << c.mode;
        for (u32 other : {0x5B84u, 0x5B8Cu, 0x5B04u}) {
            if (other != (c.type == 1 ? 0x5B84u : c.type == 2 ? 0x5B8Cu : 0x5B04u)) {
                EXPECT_EQ(R(other), 0x7FFFFFFFu) << "the other headers stay disabled";
            }
        }
    }
    zel::dulme::SetHeaderRandom(nullptr);
    // A selector without a header's bit (the plain type numbers among them):
    // zeros in the first two outputs, the others untouched.
    for (u32 selector : {0u, 1u, 3u, 0x8000000u}) {
        u32 header = 5, control = 5, length = 5;
        ASSERT_EQ(ZelGetCtsSiaHeaderInfo(handle_, selector, &header, &control, &length, nullptr, nullptr),
                  ZEL_SUCCESS);
        EXPECT_EQ(header + control, 0u) << selector;
        EXPECT_EQ(length, 5u) << selector;
    }
    ASSERT_EQ(ZelUpdateSiaHeaderInfo(handle_, 0x1234, 0x80000001), ZEL_SUCCESS);
    EXPECT_EQ(R(0x5B00), 0x1234u);
    EXPECT_EQ(R(0x5B04), 0x80000001u);
    ASSERT_EQ(_ZelDulmeEnableCtsSiaHeader(handle_, 0x40000000, 0), ZEL_SUCCESS);
    EXPECT_EQ(R(0x5B04), 0x7FFFFFFFu);
}

// The settings answered are the header and control words as they stand; a
// word that could not be read (once answered as 0 with success, a header
// the frame builder then took as set) is the read's failure, the outputs
// untouched.
TEST_F(DulmeSetupsTest, AHeaderWordItCouldNotReadIsTheFailure)
{
    OpenAt(kZv59);
    for (u32 reg : {0x5B80u, 0x5B84u, 0x5B00u, 0x5B04u}) {
        SCOPED_TRACE(testing::Message() << std::hex << reg);
        const u32 selector = reg >= 0x5B80 ? 0x10000000u : 0x40000000u;
        const STATUS_CODE failed = ArmFailedRegisterRead(Model(kZv59).injected_faults(), handle_, reg);
        ASSERT_NE(failed, ZEL_SUCCESS);
        u32 header = 5, control = 5, length = 5;
        EXPECT_EQ(ZelGetCtsSiaHeaderInfo(handle_, selector, &header, &control, &length, nullptr, nullptr), failed);
        EXPECT_EQ(Model(kZv59).injected_faults().RegisterFaultsLeft(0, reg), 0u);
        EXPECT_EQ(header + control + length, 15u);
        Model(kZv59).injected_faults().Clear();
    }
}

// A wake-up register access the OS layer could not make is the call's
// answer. The wake-up filter test clears the status before each phase and
// judges the bits read after the phase's packet: a lost clear left the bits
// of the phase before, and a lost read reported no wake-up as if read.
TEST_F(DulmeSetupsTest, AWakeUpAccessThatDoesNotComeThroughIsTheAnswer)
{
    struct Case {
        const char *name;
        u32 reg;
        zkt::sim::Faults::Access access;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
    } const cases[] = {
        {"the filter write", 0x5808, zkt::sim::Faults::Access::Write,
         [](ADAPTER_HANDLE h) { return ZelSetWakeUpFilters(h, 0x2F); }},
        {"the status clear", 0x5810, zkt::sim::Faults::Access::Write, [](ADAPTER_HANDLE h) { return ZelClearWakeUpStatus(h); }},
        {"the status read", 0x5810, zkt::sim::Faults::Access::Read,
         [](ADAPTER_HANDLE h) {
             u32 status = 0;
             return ZelGetWakeUpStatus(h, &status);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenAt(kZv59);
        Poke(kZv59, 0x5810, 0x13);
        auto &faults = Model(kZv59).injected_faults();
        faults.FailRegisters(0, c.reg, c.reg, c.access);
        EXPECT_NE(c.call(handle_), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, c.reg), 0u) << "the fault was not reached";
        Release();
    }
}

// The tag, double-VLAN and LinkSec receive controls change some bits over
// the values as read. A control that could not be read is left as it is
// (written from nothing its other bits would be cleared, and an unread
// double-VLAN pair would not even be seen as set) and the failure is the
// answer.
TEST_F(DulmeSetupsTest, AControlItCouldNotReadIsNotWrittenOver)
{
    const dulme_queue::UnreadRegisterCase cases[] = {
        {"CM tag on", 0x4A90, [](ADAPTER_HANDLE h) { return _ZelDulmeSetupCmTagOffload(h, 1); }},
        {"CM tag off", 0x4A90, [](ADAPTER_HANDLE h) { return _ZelDulmeSetupCmTagOffload(h, 0); }},
        {"double VLAN, DMA control", 0x4A80, [](ADAPTER_HANDLE h) { return ZelEnableDoubleVlanTag(h, 1); }},
        {"double VLAN, extended control", 0x18, [](ADAPTER_HANDLE h) { return ZelEnableDoubleVlanTag(h, 0); }},
        {"LinkSec receive control", 0x8F04, [](ADAPTER_HANDLE h) { return _ZelDulmeSetupMacSecOffload(h, 1, 1); }},
    };
    const u32 watched[] = {0x4A90, 0x4A80, 0x18, 0x8F04};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenAt(kZv59);
        Poke(kZv59, 0x4A90, 0x80001234);
        Poke(kZv59, 0x4A80, 0x8 | 0x1);
        Poke(kZv59, 0x18, R(0x18) | 1u << 26);
        Poke(kZv59, 0x8F04, 0x1234);
        u32 kept[4] = {};
        for (u32 i = 0; i < 4; i++)
            kept[i] = R(watched[i]);
        const STATUS_CODE failed = ArmFailedRegisterRead(Model(kZv59).injected_faults(), handle_, c.reg);
        EXPECT_EQ(c.call(handle_), failed);
        EXPECT_EQ(Model(kZv59).injected_faults().RegisterFaultsLeft(0, c.reg), 0u);
        for (u32 i = 0; i < 4; i++)
            EXPECT_EQ(R(watched[i]), kept[i]) << std::hex << watched[i];
        Release();
    }
}

TEST_F(DulmeSetupsTest, TagsVlansWakeUpAndVxlan)
{
    OpenAt(kZv59);
    Poke(kZv59, 0x4A90, 0x80001234);
    ASSERT_EQ(_ZelDulmeSetupCmTagOffload(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(R(0x4A90), 0x000012FFu);
    EXPECT_EQ(R(0x8B00) & 0xFFFF0000u, 0x88860000u);
    ASSERT_EQ(_ZelDulmeSetupCmTagOffload(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(R(0x4A90), 0x00001200u);

    ASSERT_EQ(ZelEnableDoubleVlanTag(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(R(0x4A80) & 0x8, 0x8u);
    EXPECT_EQ(R(0x18) & (1u << 26), 1u << 26);
    ASSERT_EQ(ZelEnableDoubleVlanTag(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ((R(0x4A80) & 0x8) | (R(0x18) & (1u << 26)), 0u);

    ASSERT_EQ(ZelSetWakeUpFilters(handle_, 0x2F), ZEL_SUCCESS);
    EXPECT_EQ(R(0x5808), 0x2Fu);
    Poke(kZv59, 0x5810, 0x13);
    u32 status = 0;
    ASSERT_EQ(ZelGetWakeUpStatus(handle_, &status), ZEL_SUCCESS);
    EXPECT_EQ(status, 0x13u);
    ASSERT_EQ(ZelClearWakeUpStatus(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetWakeUpStatus(handle_, &status), ZEL_SUCCESS);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(ZelGetWakeUpStatus(handle_, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelConfigureVxlanUdpPort(handle_, 4789), ZEL_NOT_IMPLEMENTED) << "after WQ70 only";
    Release();
    OpenAt(kWq72);
    ASSERT_EQ(_ZelConfigureVxlanUdpPort(handle_, 4789), ZEL_SUCCESS);
    EXPECT_EQ(R(0x507C), 4789u);
    // A part that carries the tag and header offloads comes out of an adapter
    // reset with double VLAN tagging off.
    ASSERT_EQ(ZelEnableDoubleVlanTag(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ((R(0x4A80) & 0x8) | (R(0x18) & (1u << 26)), 0u);
}

TEST_F(DulmeSetupsTest, InterruptsThrottleAndPauseTime)
{
    OpenAt(kWq70, dulme_queue::kTxRx);
    ASSERT_EQ(ZelSetInterrupts(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(R(0x880), 0xFFFFFFFFu);
    Poke(kWq70, 0x800, 0x5);
    Poke(kWq70, 0x810, 0x7);
    ASSERT_EQ(ZelSetInterrupts(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(R(0x880), 0u) << "every cause masked";
    EXPECT_EQ(R(0x810), 0u);
    EXPECT_EQ(R(0x800), 0u) << "the cause read and so cleared";
    EXPECT_EQ(R(0x11068), 0xFFFFFu);

    // On a slow platform the interval is tripled, at most 511: on the WQ70
    // (shared-code type 4) and on the WQ72 family built on its operations
    // (the family named for it, whose interval of 200 becomes 511); the ZV59
    // keeps it.
    struct Case {
        u8 device;
        bool slow;
        u32 vector, interval, reg, value;
    } cases[] = {
        {kWq70, true, 3, 200, 0x82C, (511u << 3) & ~0xF007u},
        {kWq70, true, 30, 100, 0x12318, (300u << 3) & ~0xF007u},
        {kWq70, false, 0, 200, 0x820, (200u << 3) & ~0xF007u},
        {kZv59, true, 3, 200, 0x82C, (200u << 3) & ~0xF007u},
        {kWq72, true, 3, 200, 0x82C, (511u << 3) & ~0xF007u},
        {kWq72, false, 3, 200, 0x82C, (200u << 3) & ~0xF007u},
    };
    for (const Case &c : cases) {
        if (c.device != device_) {
            Release();
            OpenAt(c.device, dulme_queue::kTxRx);
        }
        hw().mac.slow_platform = c.slow;
        ASSERT_EQ(ZelStartInterruptThrottleTimer(handle_, c.vector, c.interval), ZEL_SUCCESS);
        EXPECT_EQ(R(c.reg), c.value) << c.vector << (c.slow ? " slow" : "");
    }

    // Pause time of transmit queue 3: the high half of the second register.
    Poke(kWq72, 0x3204, 0x11112222);
    Poke(kWq72, 0x3200, 0x33334444);
    ASSERT_EQ(ZelSetCurrentTxQueue(handle_, 3), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetFlowControlPauseTime(handle_, 0x100), ZEL_SUCCESS);
    EXPECT_EQ(R(0x3204), 0x01002222u);
    EXPECT_EQ(R(0x3200), 0x33334444u);
    u32 pause = 0;
    ASSERT_EQ(ZelGetFlowControlPauseTime(handle_, &pause), ZEL_SUCCESS);
    EXPECT_EQ(pause, 0x100u);
    EXPECT_EQ(ZelGetFlowControlPauseTime(handle_, nullptr), ZEL_INVALID_PARAMETER);

    // A register that could not be read is the answer: the set does not
    // write the other queue's half as 0, the get does not report 0.
    auto &faults = Model(kWq72).injected_faults();
    faults.FailRegisters(0, 0x3204, 0x3204, zkt::sim::Faults::Access::Read);
    EXPECT_NE(ZelSetFlowControlPauseTime(handle_, 0x200), ZEL_SUCCESS);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x3204), 0u) << "the fault was not reached";
    EXPECT_EQ(R(0x3204), 0x01002222u);
    faults.FailRegisters(0, 0x3204, 0x3204, zkt::sim::Faults::Access::Read);
    pause = 0xABCD;
    EXPECT_NE(ZelGetFlowControlPauseTime(handle_, &pause), ZEL_SUCCESS);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x3204), 0u) << "the fault was not reached";
}

TEST_F(DulmeSetupsTest, VfCountAndSideBandStatuses)
{
    OpenAt(kZv59);
    u32 dword = 0;
    ASSERT_EQ(ZelReadPciExConfig32(adapter().Location, 91, &dword), ZEL_SUCCESS);
    EXPECT_NE(dword >> 16, 0u);
    EXPECT_EQ(ZelGetNoOfVfsSupported(handle_), dword >> 16);
    Release();
    OpenAt(kZv58);
    EXPECT_EQ(_ZelDulmeGetNumOfSupportedVfs(handle_), 0u) << "the ZV58's table has no slot; the operation answers 0";
    Release();

    OpenAt(kWq72EmXDevice);
    u32 value = 0x77;
    EXPECT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x4010, 8, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x10000, 0, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0xFFFF, 7, &value), ZEL_SUCCESS);
    zkt::sim::DulmeSideBand &window = Model(kWq72EmXDevice).side_band();
    window.FailNext(1, 0x21);
    value = 0x77;
    EXPECT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x4010, 0, &value), 0xC86A4012u);
    EXPECT_EQ(value, 0x77u);
    window.FailNext(1, 0x21);
    EXPECT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x4010, 0, 5), 0xC86A4012u);
    EXPECT_EQ(window.Get(0, 0x4010), 0u);
}

} // namespace dulme_setups
} // namespace zkt::test
