// The Wendrak SerDes object of a simulated ZV59 port (MAC type 0x30002)
// opened by ADD: link-mode read-back and forcing, time to link against the
// simulated link's autonegotiation, training and drops, the patterns, the
// PRBS31 bit-error test and the read-outs over the analog window, what a
// text buffer that cannot be had leaves out, and I2C
// devices on the bus lines of register 0x28 (and of 0x881B8 of the
// 40-gigabit SerDes object) decoded by sigrok from the models' VCD traces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../../zel/zel_test_support.h"
#include "../adapter/agent_adapter_support.h"
#include "hss_brenmoor.h"
#include "hss_wendrak.h"
#include "i2c_bitbang.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "sim/core/heap_shortage.h"
#include "sim/core/simulation.h"
#include "sim/dulme/dulme_model.h"
#include "tests/support/program_output.h"
#include "tests/support/test_paths.h"

namespace {

constexpr const char *kPort = "0002:00:00.0";

// What a program writes on both its streams.
std::string ProgramText(const std::string &program, const std::vector<std::string> &arguments)
{
    const std::string out = zkt::test::UniqueTempPath("wendrak-out");
    zkt::test::RunWithOutputTo(out, program, arguments);
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    std::remove(out.c_str());
    return text.str();
}

// sigrok's I2C decoding of a VCD trace of the scl and sda lines. The trace's
// time stamps are nanoseconds of the virtual clock, one sample each to the
// reader, so idle stretches are cut to 1 us: the decoder goes by the order of
// the edges, and a transfer's idle milliseconds would be millions of samples.
std::string DecodeI2c(const std::string &vcd)
{
    return ProgramText("/usr/bin/sigrok-cli",
                       {"-I", "vcd:compress=1000", "-i", vcd, "-P", "i2c:scl=scl:sda=sda", "-A",
                        "i2c=start:repeat-start:address-read:address-write:data-read:data-write:ack:nack:stop"});
}

// An adapter whose every MAC register read fails, counting the writes.
struct FailingMacAdapter : CAdapter {
    u32 writes = 0;
    u32 ReadMac(u32, u32 *) override { return ZEL_HARDWARE_FAILURE; }
    u32 WriteMac(u32, u32) override
    {
        writes++;
        return 0;
    }
};

class HssWendrakTest : public zkt::test::AgentAdapterTest {
protected:
    // The built-in 10-gigabit ports with extra settings on the first ZV59.
    void Start(const std::vector<std::string> &settings = {})
    {
        std::string text = zkt::sim::DulmeDefaultTopology();
        const size_t at = text.find("  model dulme\n", text.find(std::string("function ") + kPort));
        ASSERT_NE(at, std::string::npos);
        std::string lines;
        for (const std::string &setting : settings)
            lines += "  setting " + setting + "\n";
        text.insert(at + 14, lines);
        StartAgent(text);
        zkt::sim::Current()->clock.SetReadStep(1000); // a time-stamp read costs 1 us
        Run("ADD 1");
        adapter = Open(1);
        ASSERT_NE(adapter, nullptr);
        hss = dynamic_cast<HSS_Wendrak *>(adapter->currentHss);
        ASSERT_NE(hss, nullptr);
        capture_->Clear();
    }
    zkt::sim::DulmeModel &Model()
    {
        return *static_cast<zkt::sim::DulmeModel *>(zkt::sim::Current()->Function(kPort)->model());
    }
    u32 Peek(u32 reg) { return Model().registers().Peek(reg); }
    void Poke(u32 reg, u32 value) { Model().registers().Poke(reg, value); }
    // Forces a link mode over the registers and lets the link settle.
    void SettleIn(u32 control)
    {
        adapter->WriteMac(HSS_Wendrak::kAnControl, control);
        ZelDelayMilliseconds(100);
    }
    std::string Output() { return capture_->Text(); }

    CAdapter *adapter = nullptr;
    HSS_Wendrak *hss = nullptr;
};

TEST_F(HssWendrakTest, AddMakesItTheCurrentSerdesObject)
{
    Start();
    EXPECT_EQ(adapter->internalHss, adapter->currentHss);
    EXPECT_NE(adapter->externalHss, adapter->currentHss);
    EXPECT_EQ(adapter->externalHss->GetLink(), ZEL_NOT_IMPLEMENTED) << "the plain object";
    EXPECT_EQ(adapter->hssPhyType, HSS_PHY_INTERNAL);
    EXPECT_EQ(adapter->useHss, 1);
    EXPECT_EQ(hss->adapter, adapter);
    EXPECT_EQ(hss->port, 0u);
}

TEST_F(HssWendrakTest, LinkModeReadBack)
{
    Start();
    struct Case {
        u32 control, control2, status;
        u32 linkMode, speedCode, tenGigPmd, lms;
    } cases[] = {
        {0x2100, 0, 0, 7, 0, 0, 1},                 // CX4, status 0 leaves the speed
        {0x0000, 0, 0x04000000, 14, 5, 1, 0},       // SFI 1gb; parallel speed, P 00: XAUI
        {0x2100, 0, 0x04000000, 7, 5, 2, 1},        // P 10: CX4
        {0x2080, 0, 0x0C000000, 12, 4, 11, 1},      // speed 11 is serial; S 00: KR
        {0x6000, 0x10000, 0x08000000, 18, 4, 12, 3}, // S 01: XFI
        {0x6000, 0x20000, 0x08000000, 16, 4, 10, 3}, // S 10: SFI10G
        {0x0200, 0, 0x00000001, 24, 2, 0, 0},       // any other bit: 1 Gb/s
        {0x8280, 0, 0x40000000, 19, 2, 0, 4},
        {0xE200, 0, 0x40000000, 19, 2, 0, 7},       // LMS 7 without P 01: nothing matches, kept
    };
    u32 previousMode = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control);
        hss->speedCode = 0;
        hss->tenGigPmd = 0;
        hss->linkMode = previousMode;
        Poke(HSS_Wendrak::kAnControl, c.control);
        Poke(HSS_Wendrak::kAnControl2, c.control2);
        Poke(HSS_Wendrak::kLinkStatus, c.status);
        EXPECT_EQ(hss->GetLinkMode(), 0u);
        EXPECT_EQ(hss->linkMode, c.linkMode);
        EXPECT_EQ(hss->speedCode, c.speedCode);
        EXPECT_EQ(hss->tenGigPmd, c.tenGigPmd);
        EXPECT_EQ(hss->linkModeSelect, c.lms);
        EXPECT_EQ(hss->oneGigPmd, (c.control & 0x200) ? 3u : 8u);
        previousMode = hss->linkMode;
    }
}

TEST_F(HssWendrakTest, ForcingOverTheRegistersBuildsOnTheSavedWords)
{
    Start();
    adapter->isJtag = true;
    Poke(HSS_Wendrak::kAnControl, 0xC0000380);
    Poke(HSS_Wendrak::kAnControl2, 0x40010000);
    ASSERT_EQ(hss->SetLinkMode(17), 0u); // KR: select 011, control 2 field 00
    EXPECT_EQ(hss->savedControl, 0xC0006380u);
    EXPECT_EQ(hss->savedControl2, 0x40000000u);
    EXPECT_EQ(Peek(HSS_Wendrak::kAnControl2), 0x40000000u);
    // The hardware changes; the next forcing starts from what was written.
    Poke(HSS_Wendrak::kAnControl, 0);
    Poke(HSS_Wendrak::kAnControl2, 0xFFFFFFFF);
    ASSERT_EQ(hss->SetLinkMode(7), 0u); // CX4: clear 8:7, set 0x2100
    EXPECT_EQ(hss->savedControl, 0xC0002300u);
    EXPECT_EQ(Peek(HSS_Wendrak::kAnControl2), 0x40000000u);
    // A value without a row: only the select cleared and the restart bit.
    ASSERT_EQ(hss->SetLinkMode(30), 0u);
    EXPECT_EQ(hss->savedControl, 0xC0000300u);
    EXPECT_TRUE(hss->controlSaved);
    // The forced words are what the read-back sees.
    ASSERT_EQ(hss->SetLinkMode(16), 0u);
    hss->GetLinkMode();
    EXPECT_EQ(hss->linkMode, 16u);
}

TEST_F(HssWendrakTest, ForcingThroughTheAccessLayerAndTheQueries)
{
    Start({"link-partner 10g"});
    ASSERT_EQ(hss->SetLinkMode(16), 0u); // SFI 10G through the module
    ZelDelayMilliseconds(100);
    hss->GetLinkMode();
    EXPECT_EQ(hss->linkMode, 16u);
    EXPECT_EQ(hss->linkModeSelect, 3u);
    hss->GetLink();
    EXPECT_TRUE(hss->linkUp);
    EXPECT_EQ(hss->speedCode, 4u);
    // The queries: one bit each into the cache.
    Poke(HSS_Wendrak::kLinkStatus, 0x80901E01);
    Poke(HSS_Wendrak::kAnControl, 0x40070000);
    Poke(HSS_Wendrak::kPartner2, 0xA0);
    hss->GetAne();
    hss->Get1GbAne();
    hss->GetFECStatus();
    hss->Get10GSerialDetect();
    hss->Get10GParallelDetect();
    hss->Get1GSerialDetect();
    hss->GetFECRequest();
    hss->GetFECAbility();
    hss->GetDUTLPAbilities();
    EXPECT_TRUE(hss->anEnabled && hss->oneGigAnEnabled && hss->fecActive && hss->serialSignal10G);
    EXPECT_TRUE(hss->parallelSignal10G[1] && hss->parallelSignal10G[2] && hss->parallelSignal10G[3]);
    EXPECT_FALSE(hss->parallelSignal10G[0]);
    EXPECT_TRUE(hss->serialSignal1G && hss->fecRequested && hss->fecAbility);
    EXPECT_TRUE(hss->dutKx && hss->dutKr && hss->partnerKr && hss->partnerKx);
    EXPECT_FALSE(hss->dutKx4 || hss->partnerKx4);
    // Lane bits 25-28 follow the lane bytes; the pattern bits stay.
    Poke(HSS_Wendrak::kLaneControl, 0xE0000000);
    ASSERT_EQ(hss->SetLanes({{1, 0, 7, 0}}), 0u);
    EXPECT_EQ(Peek(HSS_Wendrak::kLaneControl), 0xE0000000u | 1u << 25 | 1u << 27);
    EXPECT_EQ(hss->SetDirectAttach(), ZEL_NOT_IMPLEMENTED);
}

// A failed read of the control word leaves nothing worth writing back.
TEST_F(HssWendrakTest, ResetAutoNegotiationWritesOnlyWhatItRead)
{
    Start();
    Poke(HSS_Wendrak::kAnControl, 0x2000);
    EXPECT_EQ(hss->ResetAutoNegotiation(), 0u);
    EXPECT_EQ(Peek(HSS_Wendrak::kAnControl), 0x3000u);
    Model().registers().Poke(HSS_Wendrak::kAnControl, 0x2000);
    // A register beyond the MAC's space stands for a read that fails.
    hss->adapter = nullptr;
    FailingMacAdapter failing;
    hss->adapter = &failing;
    EXPECT_EQ(hss->ResetAutoNegotiation(), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(failing.writes, 0u);
    hss->adapter = adapter;
}

// Each edit of a register that cannot be read answers the read's status and
// writes nothing: the word built on the cleared buffer would clear every
// other bit of the register it rewrites.
TEST_F(HssWendrakTest, EditsOfAnUnreadableRegisterWriteNothing)
{
    Start();
    FailingMacAdapter failing;
    failing.isJtag = true;
    const struct {
        const char *name;
        std::function<u32(HSS_Wendrak &)> edit;
    } cases[] = {
        {"resetLink", [](HSS_Wendrak &h) { return h.resetLink(); }},
        {"SetLanes", [](HSS_Wendrak &h) { return h.SetLanes(_DORV_IEEE_HSS_LANES{}); }},
        {"SetLinkMode", [](HSS_Wendrak &h) { return h.SetLinkMode(0u); }},
        {"SetFECRequest", [](HSS_Wendrak &h) { return h.SetFECRequest(1); }},
        {"SetFECAbility", [](HSS_Wendrak &h) { return h.SetFECAbility(0); }},
        {"SetPDD", [](HSS_Wendrak &h) { return h.SetPDD(1); }},
        {"SetDUTLPAbilities KR", [](HSS_Wendrak &h) { return h.SetDUTLPAbilities(17, 1); }},
        {"SetDUTLPAbilities other", [](HSS_Wendrak &h) { return h.SetDUTLPAbilities(5, 1); }},
    };
    hss->adapter = &failing;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hss->controlSaved = false;
        EXPECT_EQ(c.edit(*hss), ZEL_HARDWARE_FAILURE);
        EXPECT_EQ(failing.writes, 0u);
    }
    hss->adapter = adapter;
}

class HssWendrakTtlTest : public HssWendrakTest {
protected:
    // A KR backplane link that negotiates for 2 ms and trains for 3 ms.
    void StartBackplane(std::vector<std::string> extra = {})
    {
        std::vector<std::string> settings = {"link-partner 10g", "link-autoneg-time 2000", "link-train-time 3000"};
        settings.insert(settings.end(), extra.begin(), extra.end());
        Start(settings);
        SettleIn(0x80010000u | 0x8000 | 0x280); // select 100, KR advertised
        ASSERT_EQ(Peek(HSS_Wendrak::kLinkStatus) & 0xC0000000u, 0xC0000000u);
        capture_->Clear();
    }
    double Number(const char *label)
    {
        const std::string text = Output();
        const size_t at = text.find(label);
        return at == std::string::npos ? -1 : std::stod(text.substr(at + strlen(label)));
    }
};

TEST_F(HssWendrakTtlTest, LinkDownAtTheStartAborts)
{
    Start();
    Poke(HSS_Wendrak::kAnControl, 0x2000);
    Poke(HSS_Wendrak::kLinkStatus, 0);
    EXPECT_EQ(hss->GetTTL(1000, 0), 0xC86B8007u);
    EXPECT_EQ(Global("LINKSTATUS"), "0");
    EXPECT_EQ(Output(), "Error: Could not establish initial link! Test Aborted!\r\n");
    EXPECT_EQ(Peek(HSS_Wendrak::kAnControl), 0x2000u) << "no restart";
}

TEST_F(HssWendrakTtlTest, RestartNegotiatesTrainsAndComesUp)
{
    StartBackplane();
    ASSERT_EQ(hss->GetTTL(1000, 10), 0u);
    EXPECT_EQ(Global("LINKSTATUS"), "1");
    const char *lines[] = {"Train Count: 1\r\n", "AN Count: 1\r\n", "AN TTL(ms): ", "Train TTL(ms): ",
                           "Link TTL(ms): ", "Resolution(ms): ", "Tick Time(ms): ", "Cycles: ",
                           "Timeout: 1000\r\n", "Cal(ms): "};
    size_t at = 0;
    for (const char *line : lines) {
        const size_t found = Output().find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << Output();
        at = found;
    }
    // Times of the model's phases, to the time stamp's resolution.
    EXPECT_NEAR(Number("AN TTL(ms): "), 2.0, 0.05);
    EXPECT_NEAR(Number("Train TTL(ms): "), 3.0, 0.05);
    EXPECT_NEAR(Number("Link TTL(ms): "), 5.0, 0.05);
    EXPECT_NEAR(std::stod(Global("LINKTIME")), 5.0, 0.05);
    EXPECT_EQ(Global("TRAINCOUNT"), "1");
    EXPECT_EQ(Global("ANCOUNT"), "1");
    EXPECT_EQ(Global("TIMEOUT"), "1000");
    EXPECT_GT(std::stoi(Global("CYCLES")), 1000);
    EXPECT_EQ(Output().find("Unstable"), std::string::npos);
}

// The restart is the control word written back with its restart bit: a word
// that cannot be read ends the measurement with the read's status and
// nothing written, the link up all along.
TEST_F(HssWendrakTtlTest, UnreadableControlWordEndsBeforeTheRestart)
{
    StartBackplane();
    struct UpButNoControl : FailingMacAdapter {
        u32 ReadMac(u32 reg, u32 *value) override
        {
            if (reg == HSS_Wendrak::kAnControl)
                return ZEL_HARDWARE_FAILURE;
            *value = 0xC0000000u;
            return 0;
        }
    } stub;
    hss->adapter = &stub;
    EXPECT_EQ(hss->GetTTL(5000, 1000), ZEL_HARDWARE_FAILURE);
    hss->adapter = adapter;
    EXPECT_EQ(stub.writes, 0u);
}

TEST_F(HssWendrakTtlTest, DropInTheStableWindowStartsANewWait)
{
    StartBackplane({"link-drop-after 4000"});
    ASSERT_EQ(hss->GetTTL(1000, 10), 0u);
    EXPECT_NE(Output().find("Link Unstable!\r\n"), std::string::npos) << Output();
    // The drop itself is the negotiating state the wait goes on from: one
    // more training, no further autonegotiation counted.
    EXPECT_NE(Output().find("Train Count: 2\r\nAN Count: 1\r\n"), std::string::npos) << Output();
    // Up at 5 ms, down at 9 ms, up again 5 ms later.
    EXPECT_NEAR(Number("Link TTL(ms): "), 14.0, 0.05);
}

TEST_F(HssWendrakTtlTest, TimeoutWhileDownReportsWhatWasMeasured)
{
    Start({"link-partner none"});
    Poke(HSS_Wendrak::kLinkStatus, 0x40000000); // up until the restart
    ASSERT_EQ(hss->GetTTL(50, 0), 0u);
    const std::string text = Output();
    const size_t error = text.find("Error: No Link after timeout! Test Aborted!\r\n");
    ASSERT_NE(error, std::string::npos) << text;
    EXPECT_LT(error, text.find("Train Count: 0\r\n"));
    EXPECT_NE(text.find("Link TTL(ms):  0.000000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Cal(ms): "), std::string::npos);
}

TEST_F(HssWendrakTest, PatternsOverTheRegistersAndThroughTheLibrary)
{
    Start();
    const u32 a = 0x2000, b = 0x06000000, c = 0x1234, d = 0x56;
    auto reset = [&] {
        Poke(HSS_Wendrak::kAnControl, a);
        Poke(HSS_Wendrak::kLaneControl, b);
        Poke(HSS_Wendrak::kPatternData1, c);
        Poke(HSS_Wendrak::kPatternData2, d);
    };
    struct Case {
        const char *name;
        bool jtag;
        u32 code;
        u32 first, second; // FIFO words
        u32 a, b, c, d;
    } cases[] = {
        {"72 has no row", true, 72, 0, 0, a, b, c, d},
        {"PRBS7 writes back what it read", true, 58, 0, 0, a, b, c, d},
        {"FIFO with no words keeps both", true, 68, 0, 0, a | 1, 0x86000000, c, d},
        {"FIFO with words", true, 68, 0xABC, 0xDEF, a | 1, 0x86000000, 0xABC, 0xDEF},
        {"ONES", true, 64, 0, 0, a | 1, 0x86000000, 0x00FFFFFF, 0xFFF},
        {"CRPAT", true, 54, 0, 0, a | 1, 0xC6000000, c, d},
        {"CJPAT", true, 53, 0, 0, a | 1, 0xE6000000, c, d},
        {"IDLE", true, 15, 0, 0, a | 1, b, c, d},
        {"OFF without JTAG changes nothing", false, 0, 0, 0, a, b, c, d},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        reset();
        adapter->isJtag = k.jtag;
        adapter->ieeeSettings.FifoPattern[0] = k.first;
        adapter->ieeeSettings.FifoPattern[1] = k.second;
        adapter->ieeeSettings.TxRxState = 3;
        EXPECT_EQ(hss->SetPattern((_DORV_IEEE_CONFORMANCE_TEST_SETTING)k.code), 0u);
        EXPECT_EQ(adapter->ieeeSettings.TestMode, k.code);
        EXPECT_EQ(adapter->ieeeSettings.TxRxState, 0u);
        EXPECT_EQ(Peek(HSS_Wendrak::kAnControl) & 0xFFFF, k.a);
        EXPECT_EQ(Peek(HSS_Wendrak::kLaneControl), k.b);
        EXPECT_EQ(Peek(HSS_Wendrak::kPatternData1), k.c);
        EXPECT_EQ(Peek(HSS_Wendrak::kPatternData2), k.d);
    }
    // PRBS31 on the JTAG path: the SerDes bytes and the checker's start bit.
    reset();
    adapter->isJtag = true;
    zkt::sim::CoreAnalog &analog = Model().analog();
    analog.Poke(2, 0x13, 0xFF);
    analog.Poke(3, 0, 0xFF);
    analog.Poke(1, 0x1E, 0x11);
    hss->SetPattern((_DORV_IEEE_CONFORMANCE_TEST_SETTING)62);
    EXPECT_EQ(analog.Peek(2, 0x13), 0xE7);
    EXPECT_EQ(analog.Peek(3, 0), 0xDF);
    EXPECT_EQ(analog.Peek(1, 0x1E), 0x21);
    EXPECT_EQ(analog.Peek(0, 0x13), 0) << "other spaces untouched";
    EXPECT_TRUE(Peek(HSS_Wendrak::kTestControl) & (1u << 19));
    EXPECT_EQ(Peek(HSS_Wendrak::kLaneControl), b | 0x80000000u);
}

// The result lines of a bit-error test of the given seconds at the model's
// error rate, and Python's BER for the same sum.
std::string PythonBer(u64 errors, u32 seconds)
{
    const std::string out = ProgramText("/usr/bin/python3", {"-c", "print(\"%4.2E\" % (" + std::to_string(errors) +
                                                                        " / (" + std::to_string(seconds) +
                                                                        " * 1.03125e10)))"});
    return out.substr(0, out.find('\n'));
}

// A pattern over the registers writes back the four control words it read
// and edits SerDes bytes in place: a word that cannot be read ends it with
// the read's status and nothing written; a byte that cannot be read is left
// alone, the pattern goes on and answers that read's status.
TEST_F(HssWendrakTest, PatternOverUnreadableRegistersWritesNothingNotRead)
{
    Start();
    struct Stub : FailingMacAdapter {
        u32 failingMac = 0, teskWrites = 0;
        bool teskFails = false;
        u32 ReadMac(u32 reg, u32 *value) override
        {
            if (reg == failingMac)
                return ZEL_HARDWARE_FAILURE;
            *value = 0;
            return 0;
        }
        u32 ReadTesk(u32, u32, u32, u32, u32 *value) override
        {
            *value = 0;
            return teskFails ? ZEL_HARDWARE_FAILURE : 0;
        }
        u32 WriteTesk(u32, u32, u32, u32, u32) override
        {
            teskWrites++;
            return 0;
        }
    };
    const struct {
        const char *name;
        u32 failingMac;
        bool teskFails;
        u32 code;
        u32 macWrites;
    } cases[] = {
        {"IDLE, lane control unreadable", HSS_Wendrak::kLaneControl, false, 15, 0},
        {"ONES, pattern word unreadable", HSS_Wendrak::kPatternData2, false, 64, 0},
        {"SerDes bytes unreadable", 0, true, 59, 4},
        {"test control unreadable", HSS_Wendrak::kTestControl, false, 62, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Stub stub;
        stub.isJtag = true;
        stub.failingMac = c.failingMac;
        stub.teskFails = c.teskFails;
        hss->adapter = &stub;
        EXPECT_EQ(hss->SetPattern(static_cast<_DORV_IEEE_CONFORMANCE_TEST_SETTING>(c.code)), ZEL_HARDWARE_FAILURE);
        hss->adapter = adapter;
        EXPECT_EQ(stub.writes, c.macWrites);
        if (c.teskFails) {
            EXPECT_EQ(stub.teskWrites, 0u);
        }
    }
}

// The checker's restart edits the test control over the word as read: one
// that cannot be read ends the test with the read's status, nothing written
// to the MAC.
TEST_F(HssWendrakTest, BitErrorTestEndsAtAnUnreadableTestControl)
{
    Start();
    struct Stub : FailingMacAdapter {
        u32 ReadMac(u32 reg, u32 *value) override
        {
            *value = 0;
            return reg == HSS_Wendrak::kTestControl ? ZEL_HARDWARE_FAILURE : 0;
        }
    } stub;
    hss->adapter = &stub;
    EXPECT_EQ(hss->BERPrbs31(5), ZEL_HARDWARE_FAILURE);
    hss->adapter = adapter;
    EXPECT_EQ(stub.writes, 0u);
}

TEST_F(HssWendrakTest, BitErrorTestCountsEverySecond)
{
    Start({"ber-errors 300"});
    ASSERT_EQ(hss->BERPrbs31(12), 0u);
    const std::string text = Output();
    EXPECT_NE(text.find("12 Second Test In Progress\r\n"), std::string::npos) << text;
    // 300 errors a second, counted a third: 500 after 5 s, 1000 after 10 s,
    // and the last two seconds (read at the end) count too.
    const size_t five = text.find("Number of Errors: 500\r\n");
    const size_t ten = text.find("Number of Errors: 1000\r\n");
    const size_t end = text.find("Test Complete \r\n-----------------------\r\nNumber of Errors: 1200\r\n");
    EXPECT_TRUE(five < ten && ten < end && end != std::string::npos) << text;
    EXPECT_NE(text.find("BER: " + PythonBer(1200, 12) + "\r\n"), std::string::npos) << text;
    // The analog set-up of the checker.
    EXPECT_EQ(Model().analog().Peek(1, 0x1E) & 0x30, 0x20);
    EXPECT_TRUE(Peek(HSS_Wendrak::kTestControl) & (1u << 19));
}

TEST_F(HssWendrakTest, BitErrorTestRefusals)
{
    Start({"ber-errors bad"});
    ASSERT_EQ(hss->BERPrbs31(5), 0u);
    EXPECT_NE(Output().find("Error - Bad BER\r\n"), std::string::npos);
    EXPECT_EQ(Output().find("BER: "), std::string::npos);
    // No seconds: no rate to compute, nothing touched.
    capture_->Clear();
    const u32 control = Peek(HSS_Wendrak::kTestControl);
    EXPECT_EQ(hss->BERPrbs31(0), 1u);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Peek(HSS_Wendrak::kTestControl), control);
}

TEST_F(HssWendrakTest, TransmitFfeSectionsByLinkMode)
{
    Start();
    zkt::sim::CoreAnalog &analog = Model().analog();
    // Link mode 13 (forced KX reads back as 24): nothing is written.
    hss->linkMode = 13;
    Poke(HSS_Wendrak::kAnControl, 0x2000); // reads back XAUI 10gb No AN
    size_t before = analog.writes().size();
    hss->SetTXFFE(3, 20, 7);
    EXPECT_EQ(hss->linkMode, 6u);
    EXPECT_EQ(analog.Peek(3, 0x10) & 0xF, 3);
    EXPECT_EQ(analog.Peek(3, 0x11) & 0x3F, 20);
    EXPECT_EQ(analog.Peek(3, 0x12) & 0x1F, 7);
    EXPECT_NE(Output().find("Setting XAUI TXFFE Coefficients\r\n"), std::string::npos);
    // KR/KX4/KX with both abilities: the KX4 and KR sections.
    Poke(HSS_Wendrak::kAnControl, 0x80018280);
    hss->GetDUTLPAbilities();
    capture_->Clear();
    hss->SetTXFFE(1, 2, 3);
    EXPECT_EQ(Output(), "Setting KX4 TXFFE Coefficients\r\nSetting KR TXFFE Coefficients\r\n");
    EXPECT_EQ(analog.Peek(3, 6) & 0x80, 0x80);
    // SGMII KX: no section, no write.
    Poke(HSS_Wendrak::kAnControl, 0xA200);
    before = analog.writes().size();
    capture_->Clear();
    hss->SetTXFFE(1, 2, 3);
    EXPECT_EQ(analog.writes().size(), before);
    EXPECT_EQ(Output(), "");

    // Read-back: LMS 4 without the force bit gives KX, KX4 and KR Final.
    Poke(HSS_Wendrak::kAnControl, 0x8280);
    analog.Poke(3, 6, 0x05);
    analog.Poke(2, 0x14, 0x0E);
    CFunctionInfo record;
    hss->GetTXFFE(&record, 0);
    const std::string json = record.json.GetJsonString();
    for (const char *key : {"\"KX Coef_Minus_1\"", "\"KX4 Coef_0\"", "\"KR Final Coef_Minus_1\":14"})
        EXPECT_NE(json.find(key), std::string::npos) << key << " " << json;
    EXPECT_EQ(json.find("Force DFT"), std::string::npos);
    EXPECT_EQ(json.find("SFI_1G"), std::string::npos);
    CFunctionInfo all;
    hss->GetTXFFE(&all, 1);
    for (const char *key : {"\"Force DFT Coef_0\":5", "\"SFI_1G Coef_1\"", "\"XAUI Coef_0\"", "\"CX4 Coef_1\"",
                            "\"SFI_10G Coef_Minus_1\""})
        EXPECT_NE(all.json.GetJsonString().find(key), std::string::npos) << key;
}

class HssWendrakSnrTest : public HssWendrakTest {
protected:
    std::string PythonRating(u32 height, u32 mse)
    {
        const std::string out = ProgramText(
            "/usr/bin/python3",
            {"-c", "import math; x = 5.0 * " + std::to_string(height) + "; v = 10 * math.log10(x * x / " +
                       std::to_string(mse) + " / 6.25); print(next((t for f, t in [(19, \"***** 5\"), (17.5, "
                       "\"**** 4\"), (16, \"*** 3\"), (15, \"** 2\"), (14, \"* 1\")] if v >= f), \"0\"))"});
        return out.substr(0, out.find('\n')) + " Stars\r\n";
    }
};

TEST_F(HssWendrakSnrTest, RatingsAgreeWithPython)
{
    struct Case {
        u32 height, mse;
    } cases[] = {{40, 400}, {40, 1200}, {30, 1000}, {20, 600}, {10, 400}, {60, 300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " " + std::to_string(c.mse));
        Start({"link-partner 10g", "serdes-mse " + std::to_string(c.mse),
               "serdes-rx-height " + std::to_string(c.height)});
        hss->SetLinkMode(16);
        ZelDelayMilliseconds(100);
        // No link query first: the rating reads the link flag itself (the
        // SNR command asks for nothing else, so a stale flag would refuse a
        // port whose link is up).
        CFunctionInfo record;
        ASSERT_EQ(hss->GetSNR(&record), 0u);
        EXPECT_EQ(hss->mseValue, c.mse);
        const std::string json = record.json.GetJsonString();
        EXPECT_NE(json.find("\"MSE\":" + std::to_string(c.mse)), std::string::npos) << json;
        std::string expected = PythonRating(c.height, c.mse);
        EXPECT_NE(json.find("\"RXSH\":\"" + expected.substr(0, expected.size() - 2) + "\\r\\n\""), std::string::npos)
            << json << " want " << expected;
        TearDown();
    }
}

TEST_F(HssWendrakSnrTest, RefusalsAndTheOtherReadOuts)
{
    Start({"link-partner 10g", "serdes-rx-height 0", "ppm 21", "serdes-xtx 0x80"});
    // No link: the mode refusal.
    CFunctionInfo none;
    hss->GetSNR(&none);
    ASSERT_EQ(none.errors.size(), 1u);
    EXPECT_EQ(none.errors.front(), "SNR can not be run in this link mode, or no link was found!\r\n");
    // Nor the frequency offset: no measurement and no "PPM" of a link that is not there.
    CFunctionInfo noLink;
    hss->GetPPM(&noLink);
    EXPECT_EQ(noLink.json.GetJsonString().find("PPM"), std::string::npos);
    EXPECT_EQ(Peek(HSS_Wendrak::kPpmSelect), 0u) << "nothing measured";
    hss->SetLinkMode(16);
    ZelDelayMilliseconds(100);
    hss->GetLink();
    CFunctionInfo zero;
    hss->GetSNR(&zero);
    ASSERT_EQ(zero.errors.size(), 1u);
    EXPECT_EQ(zero.errors.front(), "Can Not obtain values! Unable to calculate SNR.\r\n");
    // The frequency offset: positive 21, then negative.
    CFunctionInfo ppm;
    capture_->Clear();
    hss->GetPPM(&ppm);
    EXPECT_NE(Output().find("Regval: 2150\r\nTempReg: 1\r\nCalcReg: 21\r\n"), std::string::npos) << Output();
    EXPECT_NE(ppm.json.GetJsonString().find("\"PPM\":21"), std::string::npos);
    EXPECT_EQ(Peek(HSS_Wendrak::kPpmSelect), 0x1750u) << "PCI function 0";
    EXPECT_EQ(hss->ppmValue, 21u);
    // The crosstalk read-out is not there at 10 Gb/s serial.
    CFunctionInfo serial;
    hss->GetXTX(&serial);
    EXPECT_NE(serial.json.GetJsonString().find("\"XTX\":\"NA\\r\\n\""), std::string::npos)
        << serial.json.GetJsonString();
    EXPECT_EQ(serial.names.size(), 2u) << "the text and the keyless line";
    // Parallel mode with the control field 2: nothing; field 1: 18 results.
    Poke(HSS_Wendrak::kLinkStatus, 0x44000000);
    CFunctionInfo two;
    hss->GetXTX(&two);
    EXPECT_TRUE(two.names.empty());
    Model().analog().Poke(0, 0xBC, 0x40);
    Model().analog().Poke(0, 0xA4, 0x01);
    Model().analog().Poke(0, 0xA6, 0x02);
    Model().analog().Poke(0, 0xAD, 0x0E);
    Model().analog().Poke(0, 0xB0, 0x10);
    CFunctionInfo one;
    hss->GetXTX(&one);
    const std::string json = one.json.GetJsonString();
    EXPECT_NE(json.find("\"mainsel_kx4\":65538"), std::string::npos) << json;
    EXPECT_NE(json.find("\"pos1se1_xaui[9:8]\":3"), std::string::npos) << json;
    EXPECT_NE(json.find("\"pos1se1_xaui\":784"), std::string::npos) << json;
    EXPECT_NE(json.find("\"pos1se1_cx4[9:8]\":2"), std::string::npos) << json;
}

TEST_F(HssWendrakSnrTest, NegativeOffset)
{
    Start({"link-partner 10g", "ppm -21"});
    hss->SetLinkMode(16);
    ZelDelayMilliseconds(100);
    hss->GetLink();
    CFunctionInfo ppm;
    capture_->Clear();
    hss->GetPPM(&ppm);
    EXPECT_NE(Output().find("Regval: 150\r\nTempReg: 0\r\nCalcReg: -21\r\n"), std::string::npos) << Output();
    EXPECT_NE(ppm.json.GetJsonString().find("\"PPM\":21"), std::string::npos);
}

// Without its 65,535-byte text buffer a report is left out, not formatted
// into memory that was never had: the time to link measures but prints and
// sets nothing, the bit-error test refuses with 1 before it touches the
// checker, and the frequency offset adds no result.
TEST_F(HssWendrakTtlTest, WithoutATextBufferNothingIsReported)
{
    struct Case {
        const char *name;
        std::function<void()> start;
        std::function<u32(CFunctionInfo &)> call;
        u32 status;
    };
    const Case cases[] = {
        {"GetTTL", [this] { StartBackplane(); }, [this](CFunctionInfo &) { return hss->GetTTL(1000, 10); }, 0},
        {"BERPrbs31", [this] { Start({"ber-errors 300"}); }, [this](CFunctionInfo &) { return hss->BERPrbs31(5); }, 1},
        {"GetPPM",
         [this] {
             Start({"link-partner 10g", "ppm 21"});
             hss->SetLinkMode(16);
             ZelDelayMilliseconds(100);
             hss->GetLink();
         },
         [this](CFunctionInfo &record) { return hss->GetPPM(&record); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.start());
        capture_->Clear();
        const u32 control = Peek(HSS_Wendrak::kTestControl);
        CFunctionInfo record;
        {
            zkt::sim::HeapShortage shortage(65535);
            EXPECT_EQ(c.call(record), c.status);
            EXPECT_EQ(shortage.refused(), 1u);
        }
        EXPECT_EQ(Output(), "");
        EXPECT_TRUE(record.names.empty());
        EXPECT_EQ(Global("LINKTIME"), "");
        if (c.status) {
            EXPECT_EQ(Peek(HSS_Wendrak::kTestControl), control) << "refused before the checker";
        }
        TearDown();
    }
}

class HssWendrakI2cTest : public HssWendrakTest {};

// A transfer starts from the bus register as read: one that cannot be read
// ends it with the read's status before any line moves, where the lines
// written over a cleared word would clear the register's other bits.
TEST(BitBangI2c, AnUnreadableBusRegisterMovesNoLine)
{
    FailingMacAdapter failing;
    for (const I2cBusLines &lines : {kBrenmoorI2cLines, kWendrakI2cLines}) {
        BitBangI2c bus(&failing, lines);
        u32 value = 0x5A;
        EXPECT_EQ(bus.ReadI2C(0xA0, 0x14, &value), ZEL_HARDWARE_FAILURE);
        EXPECT_EQ(value, 0x5Au);
        EXPECT_EQ(bus.WriteI2C(0xA0, 0x14, 1), ZEL_HARDWARE_FAILURE);
        EXPECT_EQ(failing.writes, 0u);
    }
}

TEST_F(HssWendrakI2cTest, ReadAndWriteADeviceRegister)
{
    const std::string vcd = zkt::test::UniqueTempPath("wendrak-i2c.vcd");
    Start({"i2c-trace " + vcd});
    // The other bits of the bus register keep their value.
    Poke(HSS_Wendrak::kI2cLines, 0x40000020 | 0xA);
    u32 value = 0x5A;
    ASSERT_EQ(hss->ReadI2C(0xA0, 0x14, &value), 0u);
    EXPECT_EQ(value, Model().i2c().module().Peek(0x14));
    EXPECT_EQ(Peek(HSS_Wendrak::kI2cLines) & ~0xFu, 0x40000020u);
    const std::string decoded = DecodeI2c(vcd);
    char data[64];
    snprintf(data, sizeof(data), "Data read: %02X", value);
    const std::vector<std::string> order = {"Start",       "Address write: 50", "ACK",  "Data write: 14",
                                            "ACK",         "Start repeat",      "Address read: 50",
                                            "ACK",         data,                "NACK", "Stop"};
    size_t at = 0;
    for (const std::string &piece : order) {
        const size_t found = decoded.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\n" << decoded;
        at = found + piece.size();
    }
}

TEST_F(HssWendrakI2cTest, MissingAndLateAcknowledges)
{
    {
        Start({"i2c-ack none"});
        u32 value = 0x5A;
        zkt::sim::I2cLineBus &bus = Model().i2c().bus();
        const unsigned stops = bus.stops(), clocks = bus.clocks();
        EXPECT_EQ(hss->ReadI2C(0xA0, 0x14, &value), kI2cNoAcknowledge);
        EXPECT_EQ(value, 0x5Au) << "nothing stored";
        // The address byte, its acknowledge clock, nine reset clocks and the
        // stop's clock rise.
        EXPECT_EQ(bus.clocks() - clocks, 8u + 1u + 9u + 1u);
        EXPECT_EQ(bus.stops() - stops, 1u);
        EXPECT_EQ(hss->WriteI2C(0xA0, 0x14, 1), kI2cNoAcknowledge);
        TearDown();
    }
    Start({"i2c-ack late"});
    u32 value = 0;
    EXPECT_EQ(hss->ReadI2C(0xA0, 0x00, &value), 0u);
    EXPECT_EQ(value, Model().i2c().module().Peek(0));
}

// The 40-gigabit SerDes object drives the same transfers on its own lines
// of its own register, over the 40-gigabit model's bus.
class BrenmoorI2cTest : public ::testing::Test {
protected:
    struct ModelAdapter : CAdapter {
        zkt::sim::RegisterFile *file = nullptr;
        u32 ReadMac(u32 reg, u32 *value) override
        {
            *value = file->Read32(reg);
            return 0;
        }
        u32 WriteMac(u32 reg, u32 value) override
        {
            file->Write32(reg, value);
            return 0;
        }
    };
    void SetUp() override
    {
        std::string text = zkt::sim::BrenmoorDefaultTopology();
        const size_t model = text.find("  model brenmoor\n");
        ASSERT_NE(model, std::string::npos);
        text.insert(model + 17, "  setting i2c-trace " + trace_ + "\n");
        std::string error;
        sim_ = zkt::sim::InstallTopology(text, "test", &error);
        ASSERT_NE(sim_, nullptr) << error;
        for (zkt::sim::SimFunction *function : sim_->machine.Functions()) {
            if (auto *found = dynamic_cast<zkt::sim::BrenmoorModel *>(function->model())) {
                model_ = found;
                break;
            }
        }
        ASSERT_NE(model_, nullptr);
        adapter_.file = &model_->registers();
    }
    void TearDown() override
    {
        zkt::sim::Uninstall();
        std::remove(trace_.c_str());
    }
    const std::string trace_ = zkt::test::UniqueTempPath("brenmoor-i2c.vcd");
    zkt::sim::Simulation *sim_ = nullptr;
    zkt::sim::BrenmoorModel *model_ = nullptr;
    ModelAdapter adapter_;
};

TEST_F(BrenmoorI2cTest, ReadsTheEepromOnItsOwnLines)
{
    model_->i2c().eeprom().Poke(0x10, 0xC3);
    model_->registers().Poke(0x881B8, model_->registers().Peek(0x881B8) | 0x80000001);
    HSS_Brenmoor hss(&adapter_);
    u32 value = 0;
    ASSERT_EQ(hss.ReadI2C(0xA0, 0x10, &value), 0u);
    EXPECT_EQ(value, 0xC3u);
    EXPECT_EQ(model_->registers().Peek(0x881B8) & 0x80000001u, 0x80000001u) << "the other bits kept";
    ASSERT_EQ(hss.WriteI2C(0xA2, 0x20, 0x5A), 0u);
    EXPECT_EQ(model_->i2c().eeprom().Peek(256 + 0x20), 0x5A) << "the diagnostics page is writable";
    const std::string decoded = DecodeI2c(trace_);
    size_t at = 0;
    for (const char *piece : {"Start", "Address write: 50", "ACK", "Data write: 10", "ACK", "Start repeat",
                              "Address read: 50", "ACK", "Data read: C3", "NACK", "Stop", "Start",
                              "Address write: 51", "ACK", "Data write: 20", "ACK", "Data write: 5A", "ACK",
                              "Stop"}) {
        const size_t found = decoded.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\n" << decoded;
        at = found + 1;
    }
}

} // namespace
