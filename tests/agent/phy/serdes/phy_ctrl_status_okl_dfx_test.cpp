// The 100-gigabit PHY's firmware DFX lane commands against the simulated
// firmware's DFX peer: command words and descriptors, the lane check, the
// acknowledgements, sign-extended read-backs, patterns with their fixed-bit
// words, the tap count by device, the version text and the temperature poll
// with its limit.
#include <gtest/gtest.h>

#include "adapter.h"
#include "okl_config.h"
#include "phy.h"
#include "phy_ctrl_status_okl.h"
#include "sim/ozuk/ozuk_firmware.h"

namespace {

using zkt::sim::OzukFirmware;

// The component with its admin queue reaching the simulated firmware.
class DfxOnSimulatedFirmware : public PhyCtrlStatusOKL {
public:
    using PhyCtrlStatusOKL::PhyCtrlStatusOKL;
    OzukFirmware firmware;
    u32 failSend = 0; // a send status to answer instead of sending

protected:
    u32 SendDfxCommand(Descriptor &descriptor, Buffer &buffer) override
    {
        if (failSend)
            return failSend;
        zkt::sim::QueueDescriptor desc;
        std::copy(descriptor.begin(), descriptor.end(), desc.begin());
        std::vector<u8> data(buffer.begin(), buffer.end());
        firmware.Answer(OzukFirmware::kAdmin, desc, data);
        std::copy(desc.begin(), desc.end(), descriptor.begin());
        std::copy(data.begin(), data.end(), buffer.begin());
        const u16 rc = static_cast<u16>(desc[6] | desc[7] << 8);
        return rc ? 0xC86A2000u | rc : 0;
    }
};

class OklDfxTest : public ::testing::Test {
protected:
    OklDfxTest()
    {
        adapter_.lanesPrimaryPhyLine = 4; // a port of four lanes
        adapter_.deviceId = okl_dfx::kFourthTapDeviceIdLimit;
        adapter_.ownPortMapping.macPort = 2;
        adapter_.ownPortMapping.pmdSerdesNumber = 4; // the port's first SerDes lane
    }
    std::vector<u32> Words() const
    {
        std::vector<u32> words;
        for (const auto &r : dfx_.firmware.dfx.received)
            words.push_back(r.word);
        return words;
    }
    zkt::sim::OzukDfxPeer &Peer() { return dfx_.firmware.dfx; }
    CAdapter adapter_;
    DfxOnSimulatedFirmware dfx_{&adapter_};
};

TEST_F(OklDfxTest, SetCommandsAndTheirAcknowledgements)
{
    EXPECT_EQ(dfx_.SetDfxSpeed(1, 5), 0u);
    EXPECT_EQ(dfx_.SetDfxRxInvertPolarity(0, true), 0u);
    EXPECT_EQ(dfx_.SetDfxRxInvertPolarity(0, false), 0u);
    EXPECT_EQ(dfx_.SetDfxTxInvertPolarity(3, true), 0u);
    EXPECT_EQ(dfx_.DfxInjectErrorsToTx(2, 9), 0u);
    EXPECT_EQ(dfx_.DfxTuneReceiver(0, 2), 0u);
    EXPECT_EQ(dfx_.SetDfxRxLoopback(1, "EXTERNAL", true), 0u);
    EXPECT_EQ(dfx_.SetDfxEnableTXSerdes(0, false), 0u);
    EXPECT_EQ(Words(), (std::vector<u32>{0x00250005u, 0x00340003u, 0x00340002u, 0x00370001u, 0x00860009u,
                                         0x00B40002u, 0x00C50001u, 0x00140000u}));
    for (const auto &r : Peer().received)
        EXPECT_EQ(r.port, 2u);

    // An answer that is not the code: 1 (the firmware may have applied it).
    Peer().wrongAnswer = true;
    EXPECT_EQ(dfx_.SetDfxSpeed(1, 5), 1u);
    EXPECT_EQ(dfx_.SetDfxRxInvertPolarity(1, true), 1u);
    EXPECT_EQ(dfx_.SetDfxEnableTXSerdes(1, true), 1u);
    EXPECT_EQ(dfx_.SetDfxTxffeData(5, 0x4010), 1u);
    // A failed send: its status where the Part passes it on, else 1.
    dfx_.failSend = 0xC86A2005u;
    EXPECT_EQ(dfx_.SetDfxSpeed(1, 5), 1u);
    EXPECT_EQ(dfx_.SetDfxEnableTXSerdes(1, true), 0xC86A2005u);
    EXPECT_EQ(dfx_.SetDfxTxffeData(5, 0x4010), 0xC86A2005u);
}

TEST_F(OklDfxTest, BadLanesKindsAndPatternsSendNothing)
{
    u32 count = 77;
    EXPECT_EQ(dfx_.SetDfxSpeed(4, 5), 1u); // the lane count
    EXPECT_EQ(dfx_.SetDfxEnableTXSerdes(0xFFFF, true), 1u);
    EXPECT_EQ(dfx_.GetDfxErrorCounters(4, false, count), 1u);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(dfx_.SetDfxTxffeValues(4, {1, 2, 3, 4, 5}), 1u);
    EXPECT_EQ(dfx_.SetDfxPattern(4, "PRBS7", 0), 1u);
    EXPECT_EQ(dfx_.SetDfxPattern(0, "prbs7", 0), 1u);
    EXPECT_EQ(dfx_.SetDfxPattern(0, "SQUARE4", 0), 1u);
    EXPECT_EQ(dfx_.SetDfxRxLoopback(0, "INTERNAL", true), 1u);
    EXPECT_EQ(dfx_.SetDfxRxLoopback(0, "external", true), 1u);
    EXPECT_TRUE(Peer().received.empty());
}

TEST_F(OklDfxTest, PatternsCarryTheirFixedBits)
{
    const struct {
        const char *name;
        u32 code;
        std::array<u32, 3> extra;
    } cases[] = {{"PRBS7", 0, {}},
                 {"PRBS13Q", 6, {}},
                 {"PRBS31", 5, {}},
                 {"SQUARE8", 7, {0xF00FF000u, 0x300FF00Fu, 0x003FC03Fu}},
                 {"SQUARE1", 7, {0x55555000u, 0x15555555u, 0x15555555u}},
                 {"ONES", 7, {0xFFFFF000u, 0x3FFFFFFFu, 0x3FFFFFFFu}}};
    for (const auto &c : cases) {
        ASSERT_EQ(dfx_.SetDfxPattern(2, c.name, 1), 0u) << c.name;
        EXPECT_EQ(Peer().received.back().word, 0x00560000u | c.code) << c.name;
        EXPECT_EQ(Peer().received.back().extra, c.extra) << c.name;
    }
}

TEST_F(OklDfxTest, TransmitTapsByDevice)
{
    ASSERT_EQ(dfx_.SetDfxTxffeValues(1, {-3, 40, 0x1FF, 2, 9}), 0u);
    EXPECT_EQ(Words(), (std::vector<u32>{0x004500FDu, 0x00454028u, 0x004580FFu, 0x0045C002u}));
    s32 value = 0;
    ASSERT_EQ(dfx_.GetDfxTxffeData(5, 4, value), 0u); // the main cursor as written
    EXPECT_EQ(value, 40);
    EXPECT_EQ(Peer().received.back().word, 0x01054000u);

    Peer().received.clear();
    adapter_.deviceId = okl_dfx::kFourthTapDeviceIdLimit + 1;
    ASSERT_EQ(dfx_.SetDfxTxffeValues(1, {1, 2, 3, 4, 5}), 0u);
    EXPECT_EQ(Words().size(), 3u);
    // The first write not acknowledged ends the run with its status.
    Peer().received.clear();
    Peer().wrongAnswer = true;
    EXPECT_EQ(dfx_.SetDfxTxffeValues(1, {1, 2, 3, 4, 5}), 1u);
    EXPECT_EQ(Words().size(), 1u);
}

TEST_F(OklDfxTest, ReadBacksAreSignExtended)
{
    Peer().taps[{6, 1}] = 0x0000FFFEu;
    Peer().rxEq[7] = 0x00008000u;
    Peer().rxEq[8] = 0x12347FFFu;
    s32 value = 5;
    ASSERT_EQ(dfx_.GetDfxTxffeData(6, 4, value), 0u);
    EXPECT_EQ(value, -2);
    EXPECT_EQ(Peer().received.back().word, 0x01000000u | 6u << 16 | 0x4000u);
    ASSERT_EQ(dfx_.GetDfxRxEqData(6, 7, value), 0u);
    EXPECT_EQ(value, -32768);
    ASSERT_EQ(dfx_.GetDfxRxEqData(6, 8, value), 0u);
    EXPECT_EQ(value, 0x12347FFF); // bit 15 clear: the word as it came
    Peer().errorCount = 1234;
    u32 count = 0;
    ASSERT_EQ(dfx_.GetDfxErrorCounters(0, true, count), 0u);
    EXPECT_EQ(count, 1234u);
    EXPECT_EQ(Peer().received.back().word, 0x00740001u);

    // A failed read-back or temperature reads 0, never what an earlier read
    // left in the caller's variable; the error count and the version text,
    // which the firmware's answer alone fills, stay as they were.
    dfx_.failSend = 0xC86A2003u;
    value = 99;
    count = 99;
    EXPECT_EQ(dfx_.GetDfxRxEqData(6, 7, value), 0xC86A2003u);
    EXPECT_EQ(dfx_.GetDfxErrorCounters(0, false, count), 0xC86A2003u);
    s32 degrees = 99;
    EXPECT_EQ(dfx_.GetDfxTemperature(degrees), 0xC86A2003u);
    std::string text = "kept";
    EXPECT_EQ(dfx_.GetDfxPhyFirmwareVersion(text), 0xC86A2003u);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(degrees, 0);
    EXPECT_EQ(text, "kept");
    value = 99;
    EXPECT_EQ(dfx_.GetDfxTxffeData(6, 4, value), 0xC86A2003u);
    EXPECT_EQ(value, 0);
}

TEST_F(OklDfxTest, VersionText)
{
    std::string text;
    ASSERT_EQ(dfx_.GetDfxPhyFirmwareVersion(text), 0u);
    EXPECT_EQ(text, "Build:0x1a Sub-Version:0x3");
    EXPECT_EQ(Words(), (std::vector<u32>{0x00000000u, 0x00000001u}));
    for (const auto &r : Peer().received)
        EXPECT_EQ(r.port, 0u); // the version query goes to port 0
}

TEST_F(OklDfxTest, TemperaturePollsWhileBusyAndNoLonger)
{
    const struct {
        unsigned busy;
        u32 reading;
        s32 degrees;
    } cases[] = {{2, 0x0123, -35}, {0, 0x0037, 55}, {1, 0x01FF, -255}, {0, 0x0000, 0}};
    for (const auto &c : cases) {
        Peer().received.clear();
        Peer().busyPolls = c.busy;
        Peer().temperature = c.reading;
        s32 degrees = 7;
        ASSERT_EQ(dfx_.GetDfxTemperature(degrees), 0u) << c.reading;
        EXPECT_EQ(degrees, c.degrees) << c.reading;
        std::vector<u32> expected = {0x01100000u};
        expected.insert(expected.end(), c.busy, 0x01100001u);
        EXPECT_EQ(Words(), expected) << c.reading;
    }
    // A firmware that stays busy: the poll ends at its limit.
    Peer().received.clear();
    Peer().busyPolls = 100000;
    s32 degrees = 7;
    EXPECT_EQ(dfx_.GetDfxTemperature(degrees), 0xC86A0004u);
    EXPECT_EQ(Peer().received.size(), okl_dfx::kTemperaturePollLimit + 1);
    EXPECT_EQ(degrees, 0); // no reading came
}

// The version's second send and each temperature poll go in the descriptor
// the send before completed: all but the fields every command sets (flags,
// opcode, port byte, service value) are as the completion left them. In a
// fresh descriptor the firmware, missing what it left there, refuses them.
TEST_F(OklDfxTest, FollowUpSendsKeepWhatTheCompletionLeft)
{
    Peer().busyPolls = 2;
    Peer().temperature = 0x0037;
    s32 degrees = 0;
    ASSERT_EQ(dfx_.GetDfxTemperature(degrees), 0u);
    EXPECT_EQ(degrees, 55);
    std::string text;
    ASSERT_EQ(dfx_.GetDfxPhyFirmwareVersion(text), 0u);
    EXPECT_EQ(text, "Build:0x1a Sub-Version:0x3");
    const auto &commands = dfx_.firmware.commands();
    ASSERT_EQ(commands.size(), 5u); // request, two polls; build, sub-version
    for (size_t i : {1u, 2u, 4u}) {
        const auto &before = commands[i - 1].answer, &sent = commands[i].request;
        for (size_t at = 0; at < 32; at++) {
            const bool stamped = at < 4 || at == 16 || at == 18 || at == 19;
            if (!stamped) {
                EXPECT_EQ(sent[at], before[at]) << "send " << i << " byte " << at;
            }
        }
        EXPECT_EQ(zkt::sim::DescGet16(sent, 0), okl_dfx::kFlags) << i;
        EXPECT_EQ(zkt::sim::DescGet16(sent, 18), okl_dfx::kServiceValue) << i;
        EXPECT_EQ(sent[16], i == 4 ? 0u : 2u) << "the port byte, send " << i;
    }
}

// The simulated firmware itself: a follow-up (data 1) must carry the context
// word of the completion it follows.
TEST_F(OklDfxTest, FirmwareRefusesAFollowUpWithoutItsContext)
{
    auto send = [&](zkt::sim::QueueDescriptor &desc, u32 word) {
        std::vector<u8> buffer(16, 0);
        for (int i = 0; i < 4; i++)
            buffer[i] = static_cast<u8>(word >> (8 * i));
        zkt::sim::DescPut16(desc, 18, okl_dfx::kServiceValue);
        return Peer().Answer(desc, buffer);
    };
    zkt::sim::QueueDescriptor fresh{}, kept{};
    EXPECT_EQ(send(fresh, 0x01100001u), 14u) << "a poll with no request before it";
    Peer().busyPolls = 3;
    ASSERT_EQ(send(kept, 0x01100000u), 0u);
    ASSERT_EQ(send(kept, 0x01100001u), 0u);
    fresh = {};
    EXPECT_EQ(send(fresh, 0x01100001u), 14u) << "a poll in a fresh descriptor";
    zkt::sim::QueueDescriptor stale = kept;
    ASSERT_EQ(send(kept, 0x01100001u), 0u);
    EXPECT_EQ(send(stale, 0x01100001u), 14u) << "the context of an older completion";
    zkt::sim::QueueDescriptor version{};
    ASSERT_EQ(send(version, 0x00000000u), 0u);
    fresh = {};
    EXPECT_EQ(send(fresh, 0x00000001u), 14u) << "a sub-version query in a fresh descriptor";
    EXPECT_EQ(send(version, 0x00000001u), 0u);
}

// The lists of the system-on-chip PHY's read-outs stay the defaults here.
TEST_F(OklDfxTest, ListReadOutsAreNotImplemented)
{
    std::list<s32> taps = {1};
    std::list<std::pair<std::string, s32>> rx = {{"kept", 2}};
    EXPECT_EQ(dfx_.GetDfxTxffeDataAll(0, taps), 0xC86A0003u);
    EXPECT_EQ(dfx_.GetDfxRxffeDataAll(0, rx), 0xC86A0003u);
    EXPECT_EQ(taps, std::list<s32>{1});
    EXPECT_EQ(rx.size(), 1u);
    EXPECT_TRUE(Peer().received.empty());
}

TEST_F(OklDfxTest, DescriptorCarriesTheServiceValue)
{
    ASSERT_EQ(dfx_.SetDfxSpeed(0, 1), 0u);
    const auto &command = dfx_.firmware.commands().back();
    EXPECT_EQ(zkt::sim::DescGet16(command.request, 0), okl_dfx::kFlags);
    EXPECT_EQ(zkt::sim::DescGet16(command.request, 2), 0x0682);
    EXPECT_EQ(zkt::sim::DescGet16(command.request, 18), okl_dfx::kServiceValue);
}

} // namespace
