// The copper family adapter on its two simulated boards: construction, the
// TESK, analog PCIe and LCB windows, the link-mode decoding with the
// transmit-FFE register it selects, the debug mode and the summary.
#include <gtest/gtest.h>

#include <set>

#include "device_roles.h"
#include "json_writer.h"
#include "quenwick_family_support.h"
#include "sim/brenmoor/brenmoor_hss_model.h"

namespace quenwick_adapter_test {

using zkt::sim::BrenmoorHssModel;

// MAC register reads of the registers listed fail with the status given;
// every other access goes to the access layer's own slot.
std::set<u32> g_failing;
ZEL_SLOT_FUNCTION g_realRead = nullptr;
constexpr STATUS_CODE kReadFailed = 0xC86A2001u;
STATUS_CODE FailingRead(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    if (g_failing.count(offset))
        return kReadFailed;
    return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32, u32 *)>(g_realRead)(handle, offset, value);
}
// The same for writes.
std::set<u32> g_failingWrites;
ZEL_SLOT_FUNCTION g_realWrite = nullptr;
STATUS_CODE FailingWrite(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    if (g_failingWrites.count(offset))
        return kReadFailed;
    return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32, u32)>(g_realWrite)(handle, offset, value);
}

class QuenwickAdapter : public zkt::test::QuenwickFamilyTest {
protected:
    void FailReads(std::set<u32> registers)
    {
        g_failing = std::move(registers);
        ZEL_SLOT_FUNCTION current = TableOf(adapter_).Slot[ZEL_SLOT_ReadMacRegister32];
        if (current != reinterpret_cast<ZEL_SLOT_FUNCTION>(FailingRead))
            g_realRead = current;
        SetSlot(adapter_, ZEL_SLOT_ReadMacRegister32, FailingRead);
    }
    void FailWrites(std::set<u32> registers)
    {
        g_failingWrites = std::move(registers);
        ZEL_SLOT_FUNCTION current = TableOf(adapter_).Slot[ZEL_SLOT_WriteMacRegister32];
        if (current != reinterpret_cast<ZEL_SLOT_FUNCTION>(FailingWrite))
            g_realWrite = current;
        SetSlot(adapter_, ZEL_SLOT_WriteMacRegister32, FailingWrite);
    }
    void TearDown() override
    {
        g_failing.clear();
        g_failingWrites.clear();
        QuenwickFamilyTest::TearDown();
    }
    BrenmoorHssModel &serdes() { return model().windows().serdes(); }
    u32 Tesk(u32 offset) { return serdes().Peek(BrenmoorHssModel::kSerdes, offset); }
    void SetTesk(u32 offset, u32 value) { serdes().Poke(BrenmoorHssModel::kSerdes, offset, value); }
    void SetPortRegister(u32 base, u32 value) { serdes().Poke(BrenmoorHssModel::kMac, base + 4 * adapter_->phyPort, value); }
};

// Each board: the Halvik one (true) and the family's other one.
class QuenwickBoards : public QuenwickAdapter, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Boards, QuenwickBoards, ::testing::Bool());

TEST_P(QuenwickBoards, EachBoardBuildsItsPhyObjects)
{
    const bool halvik = GetParam();
    Open(halvik);
    std::vector<std::string> tags;
    for (Phy *phy : adapter_->phyList)
        tags.push_back(phy->getTag());
    const std::vector<std::string> expected =
        halvik ? std::vector<std::string>{"ONDEL_BNQ", "YSKA"} : std::vector<std::string>{"ONDEL_BNQ"};
    EXPECT_EQ(tags, expected);
    EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), halvik ? "YSKA" : "ONDEL_BNQ");
    EXPECT_EQ(adapter_->externalPhyType, halvik ? 13u : 0u);
    EXPECT_EQ(adapter_->externalPhy != nullptr, halvik);
    EXPECT_EQ(adapter_->internalPhyType, 4u);
    EXPECT_EQ(adapter_->lanesCompanionPhyLine, halvik ? 4u : 0u);
    // The Halvik board's controller runs one lane.
    EXPECT_EQ(adapter_->lanesPrimaryPhyLine, halvik ? 1u : 4u);
    EXPECT_EQ(adapter_->getSystemType(), 17u);
    EXPECT_EQ(adapter_->phyPort, adapter_->functionNumber);
    EXPECT_EQ(adapter_->laneMap, (std::vector<u8>{0, 2, 6, 4}));
    EXPECT_FALSE(adapter_->adminqAccess);
}

TEST_F(QuenwickAdapter, DefaultConstructedHasNothing)
{
    Adapter_Quenwick bare;
    EXPECT_FALSE(bare.adminqAccess);
    EXPECT_TRUE(bare.laneMap.empty());
    EXPECT_EQ(bare.internalPhy, nullptr);
    EXPECT_EQ(bare.externalPhy, nullptr);
    EXPECT_EQ(bare.phyBuilder, nullptr);
}

TEST_F(QuenwickAdapter, TeskReadsIndirectlyOrEchoed)
{
    Open();
    struct Case {
        u32 address, high, low, stored, expected;
        u32 addressRegisterAfter; // what the window's address register holds at the end
        u32 dataRegisterAfter;
    };
    const Case cases[] = {
        // Bits 12 and 13 are ignored for the range test: 0x1C10 is 0x0C10.
        {0x1C10, 31, 0, 0xCAFEF00D, 0xCAFEF00D, 0x1508, 4},
        {0x4D90, 7, 4, 0x000000A0, 0xA, 0x4508, 4},
        {0x0C07, 31, 0, 0x12345678, 0x12345678, 0x0C07, 0x12345678},
        {0x08C8, 14, 11, 0x00007800, 0xF, 0x08C8, 0x00007800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.address));
        SetTesk(c.address, c.stored);
        u32 value = 0;
        EXPECT_EQ(adapter_->ReadTesk(0, c.address, c.high, c.low, &value), 0u);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(registers().Peek(Adapter_Quenwick::kTeskAddress), c.addressRegisterAfter);
        if (c.addressRegisterAfter != c.address) { // the indirect sequence leaves its closing word
            EXPECT_EQ(registers().Peek(Adapter_Quenwick::kTeskData), c.dataRegisterAfter);
        }
    }
}

TEST_F(QuenwickAdapter, TeskWithoutEchoTriesTenTimesAndSaysSoOnce)
{
    Open();
    model().windows().SetTeskReadBack(false);
    u32 value = 0;
    const std::string printed = Printed([&] { EXPECT_EQ(adapter_->ReadTesk(0, 0x0C07, 31, 0, &value), 0u); });
    EXPECT_EQ(printed, "ERROR! Bad Tesk Read\r\n");
}

// A data register that cannot be read gives no field, even when the window
// echoes the address: the read is tried again, and when no try reads the
// register its failure is the answer (callers would otherwise work with 0).
TEST_F(QuenwickAdapter, TeskReadWhoseDataReadFailsAnswersTheFailure)
{
    Open();
    for (const u32 address : {0x0C07u, 0x0C10u}) { // the echoed and the indirect read
        SCOPED_TRACE(address);
        SetTesk(address, 0xABCDEF0A);
        FailReads({Adapter_Quenwick::kTeskData});
        u32 value = 0;
        std::string printed = Printed([&] { EXPECT_EQ(adapter_->ReadTesk(0, address, 31, 0, &value), kReadFailed); });
        EXPECT_EQ(printed, address == 0x0C07u ? "ERROR! Bad Tesk Read\r\n" : "");
        FailReads({});
        EXPECT_EQ(adapter_->ReadTesk(0, address, 31, 0, &value), 0u);
        EXPECT_EQ(value, 0xABCDEF0Au);
    }
}

TEST_F(QuenwickAdapter, TeskWriteKeepsTheBitsOutsideTheField)
{
    Open();
    struct Case {
        u32 high, low, value, expected;
    };
    const Case cases[] = {
        {3, 0, 0x5, 0xABCDEF05},
        {14, 11, 0x3, 0xABCD9F0A},
        // A whole word writes without reading; high below low is a whole word too.
        {31, 0, 0x11223344, 0x11223344},
        {0, 4, 0x1, 0x10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.high) + ".." + std::to_string(c.low));
        SetTesk(0x0C07, 0xABCDEF0A);
        EXPECT_EQ(adapter_->WriteTesk(0, 0x0C07, c.high, c.low, c.value), 0u);
        EXPECT_EQ(Tesk(0x0C07), c.expected);
    }
    // A low bit above 31 would shift by more than the word: refused untouched.
    SetTesk(0x0C07, 0x77);
    u32 value = 0xEE;
    EXPECT_EQ(adapter_->ReadTesk(0, 0x0C07, 40, 32, &value), 1u);
    EXPECT_EQ(adapter_->WriteTesk(0, 0x0C07, 40, 32, 1), 1u);
    EXPECT_EQ(value, 0xEEu);
    EXPECT_EQ(Tesk(0x0C07), 0x77u);
}

// A field write keeps the register's other bits as read; when the data
// register cannot be read (either read path) nothing is written and the
// failed read's status is the answer.
TEST_F(QuenwickAdapter, TeskFieldWriteOverAFailedReadWritesNothing)
{
    Open();
    for (const u32 address : {0x0C07u, 0x0C10u}) { // the echoed and the indirect read
        SCOPED_TRACE(address);
        SetTesk(address, 0xABCDEF0A);
        FailReads({0xA403C});
        EXPECT_EQ(adapter_->WriteTesk(0, address, 3, 0, 0x5), kReadFailed);
        FailReads({});
        EXPECT_EQ(Tesk(address), 0xABCDEF0Au);
    }
}

TEST_F(QuenwickAdapter, LinkModeDecodesEveryRow)
{
    Open();
    constexpr u32 kStatus = 0x8C260, kControl = 0x8C200, kDetected = 1u << 29;
    struct Case {
        u32 status, control, teskField;
        const char *speed, *mode;
        u32 txffe;
    };
    auto control = [](u32 mode, u32 sub) { return mode << 22 | sub << 24; };
    const Case cases[] = {
        {kDetected, control(0, 0), 0, "1G", "KX", 0x828},
        {kDetected, control(1, 0), 0, "10GP", "KX4", 0x820},
        {kDetected, control(2, 3), 0, "10GS", "KR", 0x82C},
        {kDetected, control(2, 4), 0, "40GP", "CR4/KR4", 0x820},
        {kDetected, control(2, 5), 0, "20G", "KR2", 0x820},
        {kDetected, control(2, 7), 0, "Invalid", "Invalid", 0x820},
        {kDetected, control(3, 0), 0, "AN", "AN", 0x820},
        {0, 0, 0, "10GS", "KR", 0x82C},
        {0, 0, 1, "40GP", "KR4", 0x820},
        {0, 0, 2, "10GS", "SFI", 0x820},
        {0, control(0, 3), 3, "10GS", "CR1", 0x820},
        {0, control(0, 4), 3, "40GP", "CR4", 0x820},
        {0, 0, 4, "40GP", "XLAUI", 0x820},
        {0, control(0, 5), 5, "20G", "KR2", 0x820},
        {0, control(0, 3), 5, "40GP", "XLPPI", 0x820},
        {0, 0, 6, "10GP", "KX4", 0x820},
        {0, 0, 7, "10GP", "XAUI", 0x820},
        {0, 0, 8, "1G", "KX", 0x828},
        {0, 0, 9, "1G", "BX", 0x820},
        {0, 0, 12, "Invalid", "Invalid", 0x820},
    };
    const u16 lane = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.speed) + " " + c.mode + " field " + std::to_string(c.teskField));
        SetPortRegister(kStatus, c.status);
        SetPortRegister(kControl, c.control);
        SetTesk(lane << 12 | 0x8C8, c.teskField << 11);
        std::string speed = "before", mode = "before";
        EXPECT_EQ(adapter_->GetCurrentLinkMode(lane, speed, mode), 0u);
        EXPECT_EQ(speed, c.speed);
        EXPECT_EQ(mode, c.mode);
        u32 address = 0;
        EXPECT_EQ(adapter_->GetTxffeAddress(lane, address), 0u);
        EXPECT_EQ(address, c.txffe);
    }
}

TEST_F(QuenwickAdapter, LinkModeReadFailuresLeaveTheTexts)
{
    Open();
    const u32 port = 4 * adapter_->phyPort;
    struct Case {
        u32 status, field;
        u32 failing;
    };
    const Case cases[] = {
        {0, 0, 0x8C260 + port},
        {1u << 29, 0, 0x8C200 + port}, // the detected path's control read
        {0, 3, 0x8C200 + port},        // the TESK path's control read for CR1/CR4
        {0, 5, 0x8C200 + port},
        // The TESK field's data read: the window echoes its address, but the
        // empty buffer is no mode (it would decode as KR).
        {0, 0, Adapter_Quenwick::kTeskData},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.failing) + " field " + std::to_string(c.field));
        SetPortRegister(0x8C260, c.status);
        SetTesk(0x8C8, c.field << 11);
        FailReads({c.failing});
        std::string speed = "kept", mode = "kept";
        EXPECT_EQ(adapter_->GetCurrentLinkMode(0, speed, mode), kReadFailed);
        EXPECT_EQ(speed, "kept");
        EXPECT_EQ(mode, "kept");
        u32 address = 0x1234;
        EXPECT_EQ(adapter_->GetTxffeAddress(0, address), kReadFailed);
        EXPECT_EQ(address, 0x1234u);
        g_failing.clear();
    }
}

TEST_F(QuenwickAdapter, DebugModeAndAdminQueueFlag)
{
    Open(true, {"fw-debug-mode yes"});
    std::string mode;
    EXPECT_EQ(adapter_->GetDebugMode(mode), 0u);
    EXPECT_EQ(mode, "Enabled");
    FailReads({0x78E8C});
    EXPECT_EQ(adapter_->GetDebugMode(mode), kReadFailed);
    EXPECT_EQ(mode, "NA");

    // The flag goes to the first writer tagged LINK-STATUS.
    if (!adapter_->selectJsonObj("LINK-STATUS"))
        adapter_->addJsonObj(new JSONWriter("LINK-STATUS"));
    JSONWriter *writer = adapter_->selectJsonObj("LINK-STATUS");
    writer->clear();
    EXPECT_FALSE(adapter_->getAdminqStatus());
    adapter_->adminqAccess = true;
    EXPECT_TRUE(adapter_->getAdminqStatus());
    EXPECT_EQ(writer->GetJsonString(), "{\r\n    \"ADMINQ-ACCESS\":[false,true]\r\n}");
}

TEST_P(QuenwickBoards, SummaryHasCompanionLanesOnlyWithTheHalvikPhy)
{
    const bool halvik = GetParam();
    Open(halvik);
    std::string json;
    EXPECT_EQ(adapter_->GetSummaryStatus(json), 0u);
    for (const char *key : {"\"ETRACK-ID\"", "\"NVM-REVISION\"", "\"FIRMWARE-REVISION\"", "\"DEBUG-MODE\":\"Disabled\"",
                            "\"LANES-PRIMARY-PHY-LINE\"", "\"LANES-PRIMARY-PHY-HOST\":0"})
        EXPECT_NE(json.find(key), std::string::npos) << key;
    EXPECT_EQ(json.find("\"LANES-COMPANION-PHY-LINE\":4") != std::string::npos, halvik) << json;
    EXPECT_EQ(json.find("LANES-COMPANION-PHY-HOST") != std::string::npos, halvik);
    // A failing getter only puts UNKNOWN in its key.
    FailReads({0x78E8C});
    EXPECT_EQ(adapter_->GetSummaryStatus(json), 0u);
    EXPECT_NE(json.find("\"DEBUG-MODE\":\"UNKNOWN\""), std::string::npos) << json;
}

TEST_F(QuenwickAdapter, AnalogWindowStopsAtAFailedAddressWrite)
{
    Open();
    u32 value = 0;
    EXPECT_EQ(adapter_->WriteAnalogPCIe(0x1114, 0x2A), 0u);
    EXPECT_EQ(adapter_->ReadAnalogPCIe(0x1114, &value), 0u);
    EXPECT_EQ(value, 0x2Au);
    EXPECT_EQ(adapter_->lastStatus, 0u);
    // The read of the data register would give the register of the address
    // left in the window: the failed address write ends the read.
    const u32 before = model().windows().serdes().reads();
    FailWrites({Adapter_Quenwick::kAnalogAddress});
    EXPECT_EQ(adapter_->ReadAnalogPCIe(0x2114, &value), kReadFailed);
    EXPECT_EQ(adapter_->lastStatus, kReadFailed);
    EXPECT_EQ(model().windows().serdes().reads(), before) << "no data register read";
}

// A window write whose address write failed would put its data into the
// register of the address left in the window: nothing is written there and
// the failed write's status is the answer.
TEST_F(QuenwickAdapter, WindowWritesStopAtAFailedAddressWrite)
{
    Open();
    struct Case {
        const char *what;
        u32 addressRegister;
        u32 (*write)(Adapter_Quenwick &adapter, u32 address, u32 value);
        u32 (*read)(Adapter_Quenwick &adapter, u32 address, u32 *value);
    } const cases[] = {
        {"analog", Adapter_Quenwick::kAnalogAddress,
         [](Adapter_Quenwick &a, u32 address, u32 value) { return a.WriteAnalogPCIe(address, value); },
         [](Adapter_Quenwick &a, u32 address, u32 *value) { return a.ReadAnalogPCIe(address, value); }},
        {"TESK", Adapter_Quenwick::kTeskAddress,
         [](Adapter_Quenwick &a, u32 address, u32 value) { return a.WriteTesk(0, address, 31, 0, value); },
         [](Adapter_Quenwick &a, u32 address, u32 *value) { return a.ReadTesk(0, address, 31, 0, value); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.write(*adapter_, 0x1114, 0x2A), 0u);
        FailWrites({c.addressRegister});
        EXPECT_EQ(c.write(*adapter_, 0x2114, 0x55), kReadFailed);
        EXPECT_EQ(adapter_->lastStatus, kReadFailed);
        FailWrites({});
        u32 value = 0;
        EXPECT_EQ(c.read(*adapter_, 0x1114, &value), 0u);
        EXPECT_EQ(value, 0x2Au) << "the register the window was left at keeps its value";
    }
}

// The gated read runs its whole sequence so that the gate is closed again,
// but a step whose address write failed moves no data through the window:
// nothing is written to the register it was left at, nothing is read from
// it, and a field write over that read writes nothing.
TEST_F(QuenwickAdapter, GatedTeskStepsAfterAFailedAddressWriteMoveNoData)
{
    Open();
    SetTesk(0x0C10, 0xABCDEF0A);
    const size_t writes = model().windows().serdes().writes().size();
    const u32 reads = model().windows().serdes().reads();
    FailWrites({Adapter_Quenwick::kTeskAddress});
    u32 value = 0xEE;
    EXPECT_NE(adapter_->ReadTesk(0, 0x0C10, 31, 0, &value), 0u);
    EXPECT_EQ(adapter_->WriteTesk(0, 0x0C10, 3, 0, 0x5), kReadFailed);
    FailWrites({});
    EXPECT_EQ(value, 0xEEu);
    EXPECT_EQ(model().windows().serdes().writes().size(), writes);
    EXPECT_EQ(model().windows().serdes().reads(), reads);
    EXPECT_EQ(Tesk(0x0C10), 0xABCDEF0Au);
}

TEST_P(QuenwickBoards, LcbHeldBusyTimesOutAfterFiveWaitsAndRestoresTheFlag)
{
    // The parameter is the admin-queue flag the operation finds here.
    const bool flag = GetParam();
    Open(true, {"lcb-busy-reads 100"});
    adapter_->adminqAccess = flag;
    u32 data = 0;
    const u64 before = Now();
    EXPECT_EQ(adapter_->ExecutePCIeLCB(0x7068, data, PCIE_LCB_READ), Adapter_Quenwick::kLcbStaysBusy);
    EXPECT_GE(Now() - before, 2500000000ull);
    EXPECT_LT(Now() - before, 3000000000ull);
    EXPECT_EQ(model().windows().lcb_address_reads(), 5u);
    EXPECT_EQ(adapter_->adminqAccess, flag);
}

TEST_F(QuenwickAdapter, LcbWritesAndReadsWhenReady)
{
    Open();
    // A plain register of the PCIe core keeps what is written; the link
    // state register reads the core's link.
    u32 data = 0x55AA;
    EXPECT_EQ(adapter_->ExecutePCIeLCB(0x7300, data, PCIE_LCB_WRITE), 0u);
    data = 0;
    EXPECT_EQ(adapter_->ExecutePCIeLCB(0x7300, data, PCIE_LCB_READ), 0u);
    EXPECT_EQ(data, 0x55AAu);
    EXPECT_EQ(adapter_->ExecutePCIeLCB(0x7068, data, PCIE_LCB_READ), 0u);
    EXPECT_EQ(data, model().windows().lcb().ReadRegister(0x7068));
}

} // namespace quenwick_adapter_test
