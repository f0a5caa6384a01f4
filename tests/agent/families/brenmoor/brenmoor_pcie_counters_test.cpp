// Adapter_Brenmoor's PCIe error latches and device counters on a simulated
// 40-gigabit function: the framing, LTSSM and elastic-buffer read-outs and
// their clears, counter status with an unknown type, the LBC feature, and
// the counter configuration with its refusals (numbers taken whole).
#include <map>
#include <string>
#include <vector>

#include "brenmoor_family_support.h"

namespace {

using zkt::test::BrenmoorFamilyTest;

// Calls adapter_ in process and checks both what it returns and what it leaves in the simulated
// registers. A test seeds register words with Poke or SetMac, calls one method, then compares its
// status, its text and the words read back with Peek or Mac. Those helpers go to the model rather
// than through adapter_, so the expectations do not rest on the adapter's own register access.
// SetUp opens the function first, and a fatal failure there keeps the test body from running.
class BrenmoorPcieCountersTest : public BrenmoorFamilyTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open()); }
    zkt::sim::OndelPcieCore &core() { return model().windows().lcb(); }
    u32 Mac(u32 reg) { return model().registers().Peek(reg); }
    void SetMac(u32 reg, u32 value) { model().registers().Poke(reg, value); }
};

TEST_F(BrenmoorPcieCountersTest, ErrorLatchesAndTheirClears)
{
    struct Case {
        u32 framing;
        const char *json;
    };
    // Bits 31:27 hold the pointer, here 10, and bits 11 and 0 give the two names. A zero register
    // still prints both keys, with pointer 0 and an empty list.
    for (const Case &c : {Case{10u << 27 | 1u << 11 | 1u,
                               "{\r\n    \"FIRST-FRAMING-ERROR-PTR\":10,\r\n    \"FRAMING-ERROR-LIST\":\r\n\t[\r\n"
                               "\t\t\"FCRC\",\r\n\t\t\"RDOK\"\r\n\t]\r\n}"},
                          Case{0, "{\r\n    \"FIRST-FRAMING-ERROR-PTR\":0,\r\n    \"FRAMING-ERROR-LIST\":\r\n\t[\r\n\t]\r\n}"}}) {
        core().Poke(0, 0x71EC, c.framing);
        // The stale text shows that the call replaces the string instead of appending to it.
        std::string json = "old";
        EXPECT_EQ(adapter_->GetFramingErrors(json), 0u);
        EXPECT_EQ(json, c.json);
    }
    core().Poke(0, 0x7180, 1u << 29 | 1u);
    // Bits 31:27 give the pointer 17, the field at bit 4 gives G3FAILCTR 3 and the lowest bits
    // give G2FAILCTR 5. The three listed errors come from both registers: two bits set in 0x7180
    // and bit 7 here.
    core().Poke(0, 0x7184, 17u << 27 | 1u << 7 | 3u << 4 | 5u);
    std::string json;
    EXPECT_EQ(adapter_->GetLTSSMErrors(json), 0u);
    EXPECT_EQ(json, "{\r\n    \"G3FAILCTR\":3,\r\n    \"G2FAILCTR\":5,\r\n    \"FIRST-LTSSM-ERROR-PTR\":17,\r\n"
                    "    \"LTSSM-ERROR-LIST\":\r\n\t[\r\n\t\t\"EQMEVAL_TO\",\r\n\t\t\"SPEEDCHANGEFAIL\",\r\n"
                    "\t\t\"G3FAILLIMERR\"\r\n\t]\r\n}");

    // The full flags start at bit 16 and the empty flags at bit 0, one per lane: bits 16 and 23
    // report lanes 0 and 7 as full, bit 1 reports lane 1 as empty.
    core().Poke(0, 0x7174, 1u << 16 | 1u << 23 | 1u << 1);
    core().SetLinkNumber(7);
    EXPECT_EQ(adapter_->GetPcieSummaryStatus(json), 0u);
    EXPECT_EQ(json, "{\r\n    \"LINK-NUMBER\":\"7\",\r\n    \"EB-FULL\":\r\n\t[\r\n\t\t\"0\",\r\n\t\t\"7\"\r\n\t],\r\n"
                    "    \"EB-EMPTY\":\r\n\t[\r\n\t\t\"1\"\r\n\t]\r\n}");

    // The clears: the latches' written ones clear them; the second LTSSM
    // register keeps its counts and loses its two limit flags.
    core().Poke(0, 0x71EC, 10u << 27 | 0xFFF);
    core().Poke(0, 0x7180, 0x3FFFFFFF);
    EXPECT_EQ(adapter_->ClearFramingErrors(), 0u);
    EXPECT_EQ(adapter_->ClearLTSSMErrors(), 0u);
    EXPECT_EQ(adapter_->ClearElasticBuffer(), 0u);
    // The twelve latch bits are gone, but the pointer in bits 31:27 survives the clear.
    EXPECT_EQ(core().Peek(0, 0x71EC), 10u << 27);
    EXPECT_EQ(core().Peek(0, 0x7180), 0x30000000u) << "bits 29:28 written as 0";
    // This register still held the word seeded for the read-out above, so bit 7 is the only set
    // bit that the clear removed.
    EXPECT_EQ(core().Peek(0, 0x7184), 17u << 27 | 3u << 4 | 5u);
    EXPECT_EQ(core().Peek(0, 0x7174), 0u);
}

TEST_F(BrenmoorPcieCountersTest, CounterStatusTypesAndRunning)
{
    // Bit 28 selects the 64-bit mode, bit 0 enables counter 0 and bit 5 is counter 1's LBC flag,
    // as the LBC flags start at bit 4.
    SetMac(0x9C48C, 1u << 28 | 0x1 | 0x20);
    // Each counter has one byte of type here: counter 0 gets type 0, CYCLES, and counter 1 gets
    // 21, which has no name.
    SetMac(0x9C490, 21u << 8 | 0u);
    // Only the low half is the threshold: 0x1234 prints as 4660 and 0xABCD stays out of the
    // report.
    SetMac(0x9C494, 0xABCD1234u);
    std::string json;
    EXPECT_EQ(adapter_->PCIeDeviceGetStatus(json), 0u);
    EXPECT_NE(json.find("\"COUNTER-MODE\":\"64\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"0\":{\r\n        \"COUNTER-ENABLE\":true,\r\n        \"LBC-ENABLE\":false,\r\n"
                        "        \"TYPE\":\"CYCLES\",\r\n        \"THRESHOLD\":4660,"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"1\":{\r\n        \"COUNTER-ENABLE\":false,\r\n        \"LBC-ENABLE\":true,\r\n"
                        "        \"TYPE\":\"INVALID\""),
              std::string::npos)
        << json;
    std::string name;
    // An unknown type returns 1 but still fills in a name, which is how the status report above
    // can print INVALID and return 0.
    EXPECT_EQ(adapter_->DecodePCIeCounterType(21, name), 1u);
    EXPECT_EQ(name, "INVALID");
    EXPECT_EQ(adapter_->DecodePCIeCounterType(80, name), 0u);
    EXPECT_EQ(name, "RECEIVE-ERROR");

    // Started, the cycle counter counts virtual time; reset zeroes it.
    EXPECT_EQ(adapter_->PCIeDeviceStartCounters(), 0u);
    EXPECT_TRUE(model().windows().counters().running());
    model().windows().counters().Count(20, 3); // no counter of that type
    u32 count = 0;
    adapter_->ReadMac(0x9C4A4, &count);
    EXPECT_GT(count, 0u);
    // Stopped before the reset, the cycle counter cannot run on with virtual time before the zero
    // is read.
    EXPECT_EQ(adapter_->PCIeDeviceStopCounters(), 0u);
    EXPECT_EQ(adapter_->PCIeDeviceResetCounters(), 0u);
    adapter_->ReadMac(0x9C4A4, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Mac(0x9C48C) & 0xE0000000u, 0u) << "the action bits read back clear";
}

TEST_F(BrenmoorPcieCountersTest, LbcFeature)
{
    SetMac(0x9C48C, 0);
    SetMac(0x9C498, 0xFFFF0000u);
    // Subcommand 3 sets the counter's LBC flag, bit 4 + 1 = 0x20, and subcommand 4 further down
    // clears it again.
    EXPECT_EQ(adapter_->execLBC(static_cast<E_LBCSUBCOMMAND>(3), 1, 0), 0u);
    EXPECT_EQ(Mac(0x9C48C), 0x20u);
    EXPECT_EQ(adapter_->execLBC(static_cast<E_LBCSUBCOMMAND>(5), 1, 0x12345), 0u);
    EXPECT_EQ(Mac(0x9C498), 0xFFFF2345u) << "the low 16 bits of a wider value";
    const std::string status = Printed([&] { adapter_->execLBC(static_cast<E_LBCSUBCOMMAND>(6), -1, -1); });
    for (const char *piece : {"LBC_0", "Disabled", "LBC_1", "Enabled", "LBC_THRESHOLD_1", "2345"})
        EXPECT_NE(status.find(piece), std::string::npos) << piece << "\n" << status;
    EXPECT_EQ(adapter_->execLBC(static_cast<E_LBCSUBCOMMAND>(4), 1, 0), 0u);
    EXPECT_EQ(Mac(0x9C48C), 0u);
    EXPECT_EQ(adapter_->execLBC(static_cast<E_LBCSUBCOMMAND>(7), 0, 0), 0u);
    EXPECT_EQ(Mac(0x9C48C), 0u);
}

// The threshold shares its register with bits 31:16, which the threshold
// write keeps: a register that could not be read is not written at all, as
// the word built on the empty read would clear them.
TEST_F(BrenmoorPcieCountersTest, LbcThresholdThatCannotBeReadIsNotWritten)
{
    adapter_->adminQRegisterAccess = false; // the counter registers over BAR 0
    SetMac(0x9C498, 0xABCD0007u);
    // The last argument limits the fault to one read, so the second execLBC call finds the
    // register readable.
    model().injected_faults().FailRegisters(0, 0x9C498, 0x9C49B, zkt::sim::Faults::Access::Read, 1);
    // Both calls return 0, so the register and not the status tells a skipped write from a done
    // one.
    EXPECT_EQ(adapter_->execLBC(static_cast<E_LBCSUBCOMMAND>(5), 1, 0x1234), 0u);
    EXPECT_EQ(Mac(0x9C498), 0xABCD0007u);
    EXPECT_EQ(adapter_->execLBC(static_cast<E_LBCSUBCOMMAND>(5), 1, 0x1234), 0u);
    EXPECT_EQ(Mac(0x9C498), 0xABCD1234u) << "a readable register takes the threshold";
}

TEST_F(BrenmoorPcieCountersTest, ConfigureCounters)
{
    using Settings = std::map<std::string, std::string>;
    struct Case {
        Settings settings;
        u32 status;
        u32 control, types, threshold; // after, from control 0, types 0xFFFFFFFF, threshold 0xAAAA0000
    };
    // Settings are applied in steps, enable, then type, then threshold, and a refusal keeps the
    // steps already done. An unknown type such as CRC therefore returns 1 with the enable bit set,
    // and THRES 300 returns 1 with the type byte written. A bad index or a missing type is refused
    // before anything is written. For index 2, ECRC-CHECK puts 0x14 in bits 23:16, giving
    // 0xFF14FFFF.
    const Case cases[] = {
        {{}, 0xC86A0003u, 0, 0xFFFFFFFF, 0xAAAA0000},
        {{{"W", "64"}}, 0, 1u << 28, 0xFFFFFFFF, 0xAAAA0000},
        {{{"W", "16"}}, 1, 0, 0xFFFFFFFF, 0xAAAA0000},
        {{{"I", "2"}, {"E", "TRUE"}, {"T", "ECRC-CHECK"}}, 0, 1u << 2, 0xFF14FFFF, 0xAAAA0000},
        {{{"I", "4"}, {"E", "TRUE"}, {"T", "CYCLES"}}, 1, 0, 0xFFFFFFFF, 0xAAAA0000},
        {{{"I", "65536"}, {"E", "TRUE"}, {"T", "CYCLES"}}, 1, 0, 0xFFFFFFFF, 0xAAAA0000},
        {{{"I", "1x"}, {"E", "TRUE"}, {"T", "CYCLES"}}, 1, 0, 0xFFFFFFFF, 0xAAAA0000},
        {{{"I", "1"}, {"E", "TRUE"}}, 1, 0, 0xFFFFFFFF, 0xAAAA0000},
        {{{"I", "1"}, {"E", "TRUE"}, {"T", "CRC"}}, 1, 1u << 1, 0xFFFFFFFF, 0xAAAA0000},
        {{{"I", "0"}, {"E", "FALSE"}, {"T", "CYCLES"}, {"THRES", "300"}}, 1, 0, 0xFFFFFF00, 0xAAAA0000},
        {{{"I", "0"}, {"E", "TRUE"}, {"T", "CYCLES"}, {"THRES", "255"}, {"LBC", "TRUE"}}, 0, 0x11, 0xFFFFFF00,
         0xAAAA00FF},
        {{{"I", "0"}, {"E", "TRUE"}, {"T", "CYCLES"}, {"THRES", "-1"}}, 1, 1, 0xFFFFFF00, 0xAAAA0000},
        {{{"I", "0"}, {"E", "TRUE"}, {"T", "CYCLES"}, {"THRES", ""}}, 1, 1, 0xFFFFFF00, 0xAAAA0000},
        // The help's spelling of the bad-request type.
        {{{"I", "3"}, {"E", "TRUE"}, {"T", "BAD-REQUEST-TLPS"}}, 0, 1u << 3, 0x10FFFFFF, 0xAAAA0000},
    };
    for (const Case &c : cases) {
        std::string trace;
        for (const auto &[key, value] : c.settings)
            trace += key + ":" + value + " ";
        SCOPED_TRACE(trace);
        SetMac(0x9C48C, 0);
        // CYCLES is type 0, so its write would not show on a zeroed register; starting from all
        // ones makes it visible.
        SetMac(0x9C490, 0xFFFFFFFF);
        SetMac(0x9C494, 0xAAAA0000);
        EXPECT_EQ(adapter_->PCIeDeviceConfigureCounters(c.settings), c.status);
        EXPECT_EQ(Mac(0x9C48C), c.control);
        EXPECT_EQ(Mac(0x9C490), c.types);
        EXPECT_EQ(Mac(0x9C494), c.threshold);
    }
}

} // namespace
