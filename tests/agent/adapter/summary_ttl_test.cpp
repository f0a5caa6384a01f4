// The common adapter's reports on a simulated gigabit port: the general
// summary keys, the remote-fault bit, the symbol-error family check, and the
// time to link where the whole time-out or a huge one is run or where its
// text buffer cannot be had.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <regex>
#include <string>

#include "gigabit_port_support.h"
#include "function_info.h"
#include "json_writer.h"
#include "ttl_lines.h"
#include "zel_os.h"

namespace {

using zkt::test::GigabitPortTest;
using zkt::test::TtlLines;

class SummaryTest : public GigabitPortTest {
protected:
    std::string Hex(u32 value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%X", value);
        return text;
    }
};

TEST_F(SummaryTest, GeneralKeysInOrderWithBarsFromConfigurationSpace)
{
    AddPort();
    JSONWriter w;
    ASSERT_EQ(adapter_->GetSummaryGeneral(w), 0u);
    std::string expected = "\"MAC-ADDRESS\":\"025A1E001000\"";
    const std::string json = w.GetJsonString();
    EXPECT_NE(json.find(expected), std::string::npos) << json;
    for (int bar = 0; bar < 6; bar++) {
        u32 value = 0;
        ASSERT_EQ(adapter_->ReadPCIe(0x10 + 4 * bar, &value), 0u);
        const std::string key = "\"BAR" + std::to_string(bar) + "\":\"" + Hex(value) + "\"";
        EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json;
    }
    // The keys in their order, the location's function in "FUNCTION".
    const char *const keys[] = {"DEVICE-NAME", "BUS",   "DEVICE", "FUNCTION", "MAC-ADDRESS",   "VENDOR-ID",
                                "DEVICE-ID",   "REVISION-ID", "SUBSYSTEM-ID", "SUBVENDOR-ID", "BAR0", "BAR5",
                                "EXPANSION-BAR", "OVK-COMPILED", "OVK-INSTALLED"};
    size_t at = 0;
    for (const char *key : keys) {
        const size_t found = json.find(std::string("\"") + key + "\":", at);
        ASSERT_NE(found, std::string::npos) << key << "\n" << json;
        at = found;
    }
    for (const char *pair : {"\"BUS\":\"1\"", "\"DEVICE\":\"0\"", "\"FUNCTION\":\"0\""})
        EXPECT_NE(json.find(pair), std::string::npos) << pair << "\n" << json;
    EXPECT_EQ(Global("FUNCTION"), "0");
    EXPECT_NE(json.find("\"DEVICE-ID\":\"" + Hex(adapter_->deviceId) + "\""), std::string::npos);
}

// When the configuration header cannot be extracted, the keys up to
// SUBVENDOR-ID stay and the status comes back.
TEST_F(SummaryTest, FailedHeaderExtractionKeepsTheKeysBeforeIt)
{
    AddPort();
    ZEL_DEVICE *record = adapterList->GetDevice(1);
    ASSERT_NE(record, nullptr);
    const u32 tag = record->Tag;
    record->Tag = 0;
    JSONWriter w;
    EXPECT_EQ(adapter_->GetSummaryGeneral(w), ZEL_INVALID_PARAMETER);
    record->Tag = tag;
    const std::string json = w.GetJsonString();
    EXPECT_NE(json.find("\"SUBVENDOR-ID\":"), std::string::npos) << json;
    EXPECT_EQ(json.find("BAR0"), std::string::npos) << json;
    EXPECT_EQ(json.find("OVK-"), std::string::npos) << json;
}

TEST_F(SummaryTest, RemoteFaultFollowsThePartner)
{
    for (const char *setting : {"remote-fault on", "remote-fault off"}) {
        SCOPED_TRACE(setting);
        AddPort({setting});
        CFunctionInfo info;
        EXPECT_EQ(adapter_->getRemoteFault(&info), 0u);
        ASSERT_EQ(info.valueTexts.size(), 1u);
        EXPECT_EQ(info.names.front(), "REMOTEFAULT");
        EXPECT_EQ(info.valueTexts.front(), std::string(setting) == "remote-fault on" ? "TRUE" : "FALSE");
        TearDown();
    }
}

// The MAC register a symbol-error read asks for, and what it answers.
u32 g_symbolRegister = 0;
u32 g_symbolValue = 0;
STATUS_CODE SymbolRegister(ADAPTER_HANDLE, u32 offset, u32 *value)
{
    g_symbolRegister = offset;
    if (g_symbolValue == 0xFFFFFFFF)
        return ZEL_HARDWARE_FAILURE;
    *value = g_symbolValue;
    return ZEL_SUCCESS;
}

TEST_F(SummaryTest, SymbolErrorBitByFamilyAndPort)
{
    AddPort();
    SetSlot(adapter_, ZEL_SLOT_ReadMacRegister32, SymbolRegister);
    struct Case {
        u64 family;
        u32 port;
        u32 value;  // all ones: the read fails
        u32 status;
        u32 reg;
        bool errors;  // starts true: a failed read leaves it
    };
    const Case cases[] = {
        {3, 0, 0x20, 0, 0x4244, true},       {3, 1, 0xDF, 0, 0x4248, false},
        {5, 2, 0x20, 0, 0x1E2028, true},     {5, 0, 0xFFFFFFFF, ZEL_HARDWARE_FAILURE, 0x1E2020, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reg);
        adapter_->deviceFamily = c.family;
        adapter_->phyPort = c.port;
        g_symbolValue = c.value;
        bool errors = true;
        EXPECT_EQ(adapter_->GetSymbolErrors(errors), c.status);
        EXPECT_EQ(g_symbolRegister, c.reg);
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(SummaryTest, VersionsAndSymbolErrors)
{
    AddPort();
    std::string text = "unchanged";
    EXPECT_EQ(adapter_->GetEtrackId(text), 0u);
    EXPECT_TRUE(std::regex_match(text, std::regex("0x[0-9A-F]{8}"))) << text;
    // The NVM version is the module's text; the gigabit module has no
    // firmware version, and a failed read leaves the text.
    std::string nvm = "unchanged", firmware = "unchanged";
    EXPECT_EQ(adapter_->GetNVMVersion(nvm), 0u);
    EXPECT_EQ(nvm, "2.5");
    EXPECT_EQ(adapter_->GetFirmwareVersion(firmware), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(firmware, "unchanged");
    // The gigabit family keeps no symbol-error bit: errors stays as it was.
    bool errors = true;
    EXPECT_EQ(adapter_->GetSymbolErrors(errors), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(errors);
}

class TimeToLinkTest : public GigabitPortTest {};

// A link slower than the time-out: the whole window runs, the link and
// training times are 0, and every loop read is a cycle.
TEST_F(TimeToLinkTest, LinkThatNeverComesUpRunsTheWholeTimeout)
{
    AddPort();
    const std::string out = Run("TTL TIMEOUT:300"); // the PHY negotiates in 350 ms
    const TtlLines lines = TtlLines::Parse(out);
    ASSERT_EQ(lines.values.size(), 10u) << out;
    EXPECT_EQ(lines["Link TTL(ms)"], 0.0);
    EXPECT_EQ(lines["Train TTL(ms)"], 0.0);
    EXPECT_EQ(lines["AN Count"], 1.0);
    // One read a cycle: the window divided by one read's time.
    const double perRead = lines["Cal(ms)"] / 100000;
    EXPECT_NEAR(lines["Cycles"], 300 / perRead, 2) << out;
    EXPECT_EQ(Global("LINKTIME"), "0.000000");
    EXPECT_EQ(Global("TIMEOUT"), "300");
}

// Ticks per millisecond times a huge time-out passes 64 bits; the window
// saturates instead of wrapping to less than a millisecond, so the link is
// still measured.
TEST_F(TimeToLinkTest, HugeTimeoutSaturatesTheWindow)
{
    AddPort();
    const u64 perMs = ZelGetTimeStampsPerMillisecond();
    ASSERT_GT(perMs, 1u);
    const u64 timeout = std::numeric_limits<u64>::max() / perMs + 1;
    ASSERT_LT(perMs * timeout, perMs);  // what a wrapping product would give
    capture_->Clear();
    EXPECT_EQ(adapter_->getTTL(timeout, 1000), 0u);
    const TtlLines lines = TtlLines::Parse(capture_->Text());
    // The PHY's autonegotiation time, 350 ms.
    EXPECT_GE(lines["Link TTL(ms)"], 350.0) << capture_->Text();
    EXPECT_LT(lines["Link TTL(ms)"], 351.0) << capture_->Text();
}

// A PHY whose every fifth status read fails, leaving 0 behind.
using PhyRead = STATUS_CODE (*)(ADAPTER_HANDLE, u32, u32, u16 *);
PhyRead g_realPhyRead = nullptr;
u32 g_statusReads = 0;

STATUS_CODE FlakyStatusRead(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value)
{
    if (reg == 1 && ++g_statusReads % 5 == 0) {
        *value = 0;
        return ZEL_HARDWARE_FAILURE;
    }
    return g_realPhyRead(handle, page, reg, value);
}

// Failed status reads are ignored: the value read before counts, so the
// initial check does not abort and the link is still measured.
TEST_F(TimeToLinkTest, FailedStatusReadsKeepThePreviousValue)
{
    AddPort();
    g_realPhyRead = reinterpret_cast<PhyRead>(TableOf(adapter_).Slot[ZEL_SLOT_ReadPhyRegister16Ex]);
    g_statusReads = 0;
    SetSlot(adapter_, ZEL_SLOT_ReadPhyRegister16Ex, FlakyStatusRead);
    capture_->Clear();
    EXPECT_EQ(adapter_->getTTL(5000, 1000), 0u) << capture_->Text();
    const TtlLines lines = TtlLines::Parse(capture_->Text());
    // The PHY's autonegotiation time, 350 ms.
    EXPECT_GE(lines["Link TTL(ms)"], 350.0) << capture_->Text();
    EXPECT_LT(lines["Link TTL(ms)"], 351.0) << capture_->Text();
    EXPECT_EQ(Global("LINKSTATUS"), "1");
}

// Without its text buffer the measurement has nowhere to format its lines:
// it prints nothing and sets no variable, and the next one reports again.
TEST_F(TimeToLinkTest, NoTextBufferReportsNothing)
{
    AddPort();
    capture_->Clear();
    EXPECT_EQ(zkt::test::MeasureWithoutTextBuffer(0xFFFF, [&] { return adapter_->getTTL(5000, 1000); }), 0u);
    EXPECT_EQ(capture_->Text(), "");
    EXPECT_EQ(Global("LINKTIME"), "");
    EXPECT_EQ(adapter_->getTTL(5000, 1000), 0u);
    EXPECT_EQ(TtlLines::Parse(capture_->Text()).values.size(), 10u) << capture_->Text();
}

} // namespace
