// The common adapter on the test module's function: what construction
// fills in, the TESK window, read-modify-write, bit-banged I2C and the PCI
// configuration primitives, and the device information of the device list.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "agent_adapter_support.h"
#include "zel_pciexp.h"

namespace {

using zkt::test::AgentAdapterTest;

// A MAC register file behind the adapter's slots, with a log of the writes.
std::map<u32, u32> g_registers;
std::vector<std::pair<u32, u32>> g_writes;
u32 g_failingRegister = 0xFFFFFFFF;

STATUS_CODE ReadRegister(ADAPTER_HANDLE, u32 offset, u32 *value)
{
    if (offset == g_failingRegister)
        return ZEL_HARDWARE_FAILURE;
    *value = g_registers[offset];
    return ZEL_SUCCESS;
}

STATUS_CODE WriteRegister(ADAPTER_HANDLE, u32 offset, u32 value)
{
    g_registers[offset] = value;
    g_writes.emplace_back(offset, value);
    return ZEL_SUCCESS;
}

class CommonAdapterTest : public AgentAdapterTest {
protected:
    void SetUp() override
    {
        StartAgent();
        Run("ADD 1");
        adapter_ = dynamic_cast<CZKTAdapter *>(Open(1));
        ASSERT_NE(adapter_, nullptr);
        g_registers.clear();
        g_writes.clear();
        g_failingRegister = 0xFFFFFFFF;
        SetSlot(adapter_, ZEL_SLOT_ReadMacRegister32, ReadRegister);
        SetSlot(adapter_, ZEL_SLOT_WriteMacRegister32, WriteRegister);
    }
    CZKTAdapter *adapter_ = nullptr;
};

TEST_F(CommonAdapterTest, ConstructionFillsTheIdentity)
{
    EXPECT_EQ(Global("ADAPTERINIT"), "1");
    EXPECT_EQ(adapter_->slotNumber, 1u);
    EXPECT_EQ(adapter_->deviceId, zkt::test::TestModule::kDeviceId);
    EXPECT_EQ(adapter_->macType, ZEL_MAC_TYPE_CODE(module_->number(), zkt::test::TestModule::kFamilyIndex));
    EXPECT_EQ(adapter_->initTypeName, "DEFAULT");
    // The test module has no PHY: no PHY address, no identifier, no name.
    EXPECT_EQ(adapter_->phyId, 0u);
    EXPECT_EQ(adapter_->phyName, "N/A");
    EXPECT_EQ(adapter_->functionNumber, 0u);
    EXPECT_EQ(adapter_->txBurstCount, 5000u);
    EXPECT_EQ(adapter_->duplexMode, 2u);
    EXPECT_EQ(adapter_->nodeInUse, &adapter_->adapterNode);
    const u8 broadcast[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(std::memcmp(adapter_->packetDestAddress, broadcast, 8), 0);
    ASSERT_EQ(adapter_->macList.size(), 1u);
    // The MAC kinds keep no tag: "ZKT_MAC" finds nothing, the empty tag the MAC.
    EXPECT_EQ(adapter_->selectMac(std::string("ZKT_MAC")), nullptr);
    EXPECT_EQ(adapter_->selectMac(std::string("")), adapter_->macList[0]);
    const IEEE_ADAPTER_SETTINGS &settings = adapter_->ieeeSettings;
    EXPECT_EQ(settings.PacketSize, 1512u);
    EXPECT_EQ(settings.PacketData, 6u);
    EXPECT_EQ(settings.Ane, 2u);
    EXPECT_EQ(settings.MasterSlave, 1u);
    EXPECT_EQ(settings.TxRxState, 1u);
    // MDIO reads fail and no retimer answers: no external PHY.
    std::string name;
    EXPECT_EQ(adapter_->DetectExternalPhy(name), 0u);
    EXPECT_EQ(name, "NONE");
    EXPECT_EQ(adapter_->phyDevice, 1u);  // the MDIO detection selected device 1
}

TEST_F(CommonAdapterTest, TeskWindow)
{
    g_registers[0x14F00] = 0xA5A50000;
    u32 value = 0;
    EXPECT_EQ(adapter_->ReadTesk(0x12, 0x34, 31, 0, &value), ZEL_SUCCESS);
    // Select, then strobe with the offset; the data comes back in the window.
    ASSERT_EQ(g_writes.size(), 2u);
    EXPECT_EQ(g_writes[0], std::make_pair(0x14F00u, 0x00000112u));
    EXPECT_EQ(g_writes[1], std::make_pair(0x14F00u, 0x00013412u));
    EXPECT_EQ(value, 0x00013412u);
    g_registers[0x14F00] = 0xF0F0F0F0;
    // Widths of 32 bits and more read the whole word; msb below lsb too.
    const std::tuple<u32, u32, u32> cases[] = {{32, 0, 0}, {31, 0, 0}, {3, 5, 0}};
    for (const auto &c : cases) {
        g_registers[0x14F00] = 0xF0F0F0F0;
        adapter_->ReadTesk(1, 2, std::get<0>(c), std::get<1>(c), &value);
        EXPECT_EQ(value, g_registers[0x14F00] >> std::get<1>(c)) << std::get<0>(c) << ":" << std::get<1>(c);
    }
    adapter_->ReadTesk(1, 2, 11, 8, &value);
    EXPECT_EQ(value, (g_registers[0x14F00] >> 8) & 0xF);

    g_writes.clear();
    g_registers[0x14F00] = 0;
    EXPECT_EQ(adapter_->WriteTesk(0x12, 0x34, 7, 4, 0x9), ZEL_SUCCESS);
    // The last write carries the field, the offset in byte 1 and no strobe.
    const u32 last = g_writes.back().second;
    EXPECT_EQ((last >> 4) & 0xF, 0x9u);
    EXPECT_EQ((last >> 8) & 0xFF, 0x34u);
    EXPECT_EQ(last & 0x10000u, 0u);

    // A window that cannot be read ends the field write with the failure:
    // the read's select and strobe go out, no word built on the failed read.
    g_writes.clear();
    g_failingRegister = 0x14F00;
    EXPECT_EQ(adapter_->WriteTesk(0x12, 0x34, 7, 4, 0x9), ZEL_HARDWARE_FAILURE);
    ASSERT_EQ(g_writes.size(), 2u);
    EXPECT_NE(g_writes.back().second & 0x10000u, 0u);
}

TEST_F(CommonAdapterTest, ReadModifyWriteAfterAFailedRead)
{
    g_registers[0x100] = 0xFF;
    EXPECT_EQ(adapter_->WriteMacBits(0x100, 0x0F, false), ZEL_SUCCESS);
    EXPECT_EQ(g_registers[0x100], 0xF0u);
    EXPECT_EQ(adapter_->WriteMacBits(0x100, 0x300, true), ZEL_SUCCESS);
    EXPECT_EQ(g_registers[0x100], 0x3F0u);
    g_failingRegister = 0x200;
    g_registers[0x200] = 0xFFFF;
    adapter_->WriteMacBits(0x200, 0x1, false);
    EXPECT_EQ(g_registers[0x200], 0u);  // the failed read counts as 0
}

TEST_F(CommonAdapterTest, BitBangedI2C)
{
    // A bus that never acknowledges: the data-in bit reads 1.
    const u32 reg = 0x881AC + 4 * 2;
    g_registers[reg] = 1u << 12;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(adapter_->I2C_GetACK(2, nullptr), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Ack Loops: 10\r\n");
    // A byte clocked in: eight clock pulses, the data line released around them.
    g_writes.clear();
    u8 byte = 0;
    adapter_->I2C_ClockByteIn(2, nullptr, &byte);
    EXPECT_EQ(byte, 0xFF);
    EXPECT_NE(g_writes.front().second & (1u << 11), 0u);
    EXPECT_EQ(g_registers[reg] & (1u << 11), 0u);
    int rises = 0;
    for (size_t i = 1; i < g_writes.size(); i++)
        rises += (g_writes[i].second & (1u << 9)) && !(g_writes[i - 1].second & (1u << 9));
    EXPECT_EQ(rises, 8);
    // Start: data falls while the clock is high.
    g_writes.clear();
    adapter_->I2C_Start(2, nullptr);
    ASSERT_GE(g_writes.size(), 4u);
    EXPECT_NE(g_writes[1].second & (1u << 9), 0u);
    EXPECT_EQ(g_writes[2].second & (1u << 10), 0u);
    EXPECT_NE(g_writes[2].second & (1u << 9), 0u);
}

// A line change rewrites the whole bus register; when that register cannot
// be read, nothing is written (the other lines keep their levels) and the
// clock and data changes answer the failed read.
TEST_F(CommonAdapterTest, I2CLineChangeOverAFailedReadWritesNothing)
{
    const u32 reg = 0x881AC + 4 * 1;
    struct Case {
        const char *name;
        u32 (*change)(CZKTAdapter *);
        bool answersStatus;
    } const cases[] = {
        {"clock high", [](CZKTAdapter *a) { return a->I2C_SetClk(1, nullptr, 1); }, true},
        {"clock low", [](CZKTAdapter *a) { return a->I2C_SetClk(1, nullptr, 0); }, true},
        {"data high", [](CZKTAdapter *a) { return a->I2C_SetData(1, nullptr, 1); }, true},
        {"data low", [](CZKTAdapter *a) { return a->I2C_SetData(1, nullptr, 0); }, true},
        {"data released", [](CZKTAdapter *a) { return a->I2C_SetDataDir(1, nullptr, false); }, false},
        {"data driven", [](CZKTAdapter *a) { return a->I2C_SetDataDir(1, nullptr, true); }, false},
    };
    g_failingRegister = reg;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_registers[reg] = 0x5A5;
        g_writes.clear();
        const u32 status = c.change(adapter_);
        EXPECT_EQ(status, c.answersStatus ? ZEL_HARDWARE_FAILURE : ZEL_SUCCESS);
        EXPECT_TRUE(g_writes.empty());
        EXPECT_EQ(g_registers[reg], 0x5A5u);
    }
}

TEST_F(CommonAdapterTest, ConfigurationAndI2CPrimitives)
{
    u32 dword4 = 0;
    ASSERT_EQ(ZelReadPciExConfig32(adapter_->adapterNode.DeviceLocation, 4, &dword4), ZEL_SUCCESS);
    u32 value = 0;
    EXPECT_EQ(adapter_->ReadPCIe(0x11, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, dword4);
    EXPECT_EQ(adapter_->ReadPCIe(0x1000, &value), adapter_->lastStatus);
    EXPECT_NE(adapter_->lastStatus, ZEL_SUCCESS);
    // The byte read answers the access layer's status (kept in lastStatus
    // too): a read that failed is no byte of 0.
    u8 byte = 0;
    EXPECT_EQ(adapter_->ReadI2C(0, 0xA0, &byte), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter_->lastStatus, ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter_->WriteI2C(0, 0xA0, 1), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter_->ReadAnalogPCIe(0, &value), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter_->BlinkLED(), ZEL_SUCCESS);
}

TEST_F(CommonAdapterTest, DeviceInformation)
{
    capture_->Clear();
    adapterList->PrintInfoList(2, "ITEMIZE", {"SUBSYSTEM_ID", "REVISION_ID", "NOPE"});
    EXPECT_EQ(capture_->Text(), "SLOT: 2\r\nSUBSYSTEM_ID: 0x0001\r\nREVISION_ID: 0x0001\r\n");
    capture_->Clear();
    adapterList->PrintInfoList(2, "DETAIL", {});
    const std::string detail = capture_->Text();
    for (const char *line : {"INITIALIZED: False\r\n", "INIT_TYPE: NONE\r\n", "MEDIA_TYPE: 0xFFFF\r\n",
                             "ETRACK_ID: 0x0000\r\n", "PHY_TYPE: \r\n", "PCI_CLASS: Network Controller\r\n",
                             "PCI_SUBCLASS: Ethernet\r\n", "CONNECTION_CLASS: ZKTAdapter\r\n", "BUS: 1\r\n",
                             "FUNCTION: 1\r\n"})
        EXPECT_NE(detail.find(line), std::string::npos) << line << "\n" << detail;
    capture_->Clear();
    adapterList->PrintInfoList(1, "DETAIL", {});
    EXPECT_NE(capture_->Text().find("INITIALIZED: True\r\nINIT_TYPE: DEFAULT\r\n"), std::string::npos);
    capture_->Clear();
    adapterList->PrintInfoList(0, "DEFAULT", {});
    EXPECT_EQ(capture_->Text().substr(0, 9), "SLOT: 1\r\n");
    capture_->Clear();
    adapterList->PrintInfoList(1, "OTHER", {});
    EXPECT_EQ(capture_->Text(), "");
}

} // namespace

namespace {

// MDIO slots that record the PHY device and the register written, and read
// back (mmd << 8 | reg).
std::vector<std::string> g_mdio;
STATUS_CODE RecordPhyDevice(ADAPTER_HANDLE, u32 device)
{
    g_mdio.push_back("device " + std::to_string(device));
    return ZEL_SUCCESS;
}
STATUS_CODE RecordPhyWrite(ADAPTER_HANDLE, u32 mmd, u32 reg, u16 value)
{
    char line[64];
    std::snprintf(line, sizeof(line), "write %x.%x=%x", mmd, reg, value);
    g_mdio.push_back(line);
    return ZEL_HARDWARE_FAILURE;
}
STATUS_CODE AnswerPhyRead(ADAPTER_HANDLE, u32 mmd, u32 reg, u16 *value)
{
    *value = static_cast<u16>(mmd << 8 | reg);
    return ZEL_SUCCESS;
}

TEST_F(CommonAdapterTest, I2COperationsMarkThePhyOwnershipFlags)
{
    ADAPTER_STRUCTURE *record = _ZelHandleToStructurePtr(adapter_->Handle());
    struct Case {
        const char *name;
        void (*operation)(CZKTAdapter *);
        u8 interface_owned;
        u8 flash_owned;
    };
    const Case cases[] = {
        {"ReadI2C", [](CZKTAdapter *a) { u8 v; a->ReadI2C(1, 0xA0, &v); }, 1, 0},
        {"WriteI2C", [](CZKTAdapter *a) { a->WriteI2C(1, 0xA0, 2); }, 1, 0},
        {"ReadCI2C", [](CZKTAdapter *a) { u16 v; a->ReadCI2C(0xA0, 1, &v); }, 0, 1},
        {"WriteCI2C", [](CZKTAdapter *a) { a->WriteCI2C(0xA0, 1, 2); }, 1, 0},
    };
    for (const Case &c : cases) {
        record->PhyInterfaceOwned = 0;
        record->PhyFlash.OwnershipHeld = 0;
        c.operation(adapter_);
        EXPECT_EQ(record->PhyInterfaceOwned, c.interface_owned) << c.name;
        EXPECT_EQ(record->PhyFlash.OwnershipHeld, c.flash_owned) << c.name;
    }
    // The flags stay set: nothing clears them.
    u16 word = 0;
    adapter_->ReadCI2C(0xA0, 1, &word);
    adapter_->WriteI2C(1, 0xA0, 2);
    EXPECT_EQ(record->PhyFlash.OwnershipHeld, 1);
    EXPECT_EQ(record->PhyInterfaceOwned, 1);
}

TEST_F(CommonAdapterTest, FreeMdioHooksActOnTheNamedAdapterOnly)
{
    g_mdio.clear();
    SetSlot(adapter_, ZEL_SLOT_SetPhyDevice, RecordPhyDevice);
    SetSlot(adapter_, ZEL_SLOT_WritePhyRegister16Ex, RecordPhyWrite);
    SetSlot(adapter_, ZEL_SLOT_ReadPhyRegister16Ex, AnswerPhyRead);

    // No adapter named: nothing is touched.
    tempAdapter_AQ = nullptr;
    EXPECT_EQ(AQ_API_MDIO_Write(3, 0x1E, 0x20, 0x1ABCD), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(AQ_API_MDIO_Read(3, 0x1E, 0x20), 0);
    EXPECT_TRUE(g_mdio.empty());

    tempAdapter_AQ = adapter_;
    EXPECT_EQ(AQ_API_MDIO_Write(3, 0x1E, 0x20, 0x1ABCD), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(AQ_API_MDIO_Read(4, 0x1, 0x2), 0x0102);
    tempAdapter_AQ = nullptr;
    EXPECT_EQ(g_mdio, (std::vector<std::string>{"device 3", "write 1e.20=abcd", "device 4"}));
    // The adapter's own hooks act on itself.
    adapter_->AQ_API_MDIO_Write(5, 0x7, 0x3, 0x12);
    EXPECT_EQ(g_mdio.back(), "write 7.3=12");

    EXPECT_EQ(AQ_API_MDIO_BlockOperationExecute(0), nullptr);
    EXPECT_EQ(AQ_API_MDIO_MaxBlockOperations(), 0u);
    u64 before = 0, after = 0;
    zkt::sim::Current()->clock.Now(&before);
    AQ_API_Wait(5);
    zkt::sim::Current()->clock.Now(&after);
    EXPECT_GE(after - before, 5000000u);
}

} // namespace
