// The device list and the adapter commands on the simulated host with the
// test module: ADD and its words, the open-adapter list, the selector, register
// reads and writes with their ranges and options, and the error paths.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../zel/zel_test_support.h"
#include "agent_adapter_support.h"
#include "command_loop.h"
#include "retimer_eeprom.h"
#include "zel_pci.h"

namespace {

using zkt::test::AgentAdapterTest;
using zkt::test::ScratchDir;

constexpr const char *kNoAdapter = "Error: No Adapter Initialized. Please use the ADD command!\r\n";

class AdapterCommandsTest : public AgentAdapterTest {
protected:
    void SetUp() override { StartAgent(); }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
};

TEST_F(AdapterCommandsTest, DeviceListNumbersTheNetworkFunctions)
{
    EXPECT_EQ(adapterList->pciCount, 6u); // the chipset LAN of segment 1 last
    EXPECT_EQ(adapterList->GetDevice(0)->DeviceId, 0);
    EXPECT_EQ(adapterList->GetDevice(1)->DeviceId, zkt::test::TestModule::kDeviceId);
    capture_->Clear();
    adapterList->ShowNetworkPCI();
    EXPECT_TRUE(Has(capture_->Text(), "Device Id: 0F01  Slot 1 Bus:Dev.Func   1:00.0 Network Controller: Ethernet\r\n"));
    EXPECT_TRUE(Has(capture_->Text(), "Slot 2 Bus:Dev.Func   1:00.1 "));
    capture_->Clear();
    adapterList->ListAdapters();
    const std::string list = capture_->Text();
    EXPECT_EQ(list.find("********** Device List ************************\r\n"), 0u);
    EXPECT_TRUE(Has(list, "2 -  DevID:0F01 RevID:1\r\n")) << list;
    EXPECT_TRUE(Has(list, "3 - ")) << list;
    EXPECT_EQ(adapterList->pciSlots, (std::vector<u32>{1, 2, 3, 4, 5, 6}));
}

TEST_F(AdapterCommandsTest, PciDescriptions)
{
    const std::tuple<u8, u8, const char *> cases[] = {
        {2, 0, "Network Controller: Ethernet"}, {2, 0x80, "Network Controller: Unknown"},
        {0, 0x80, "Legacy Device: "},           {6, 4, "Bridge Device: PCI/PCI"},
        {10, 0, "Docking Station "},            {0x40, 0, "Unknown Device"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(adapterList->GetPCIDescription(std::get<0>(c), std::get<1>(c)), std::get<2>(c));
}

TEST_F(AdapterCommandsTest, AddWordsAndFlags)
{
    struct Case {
        const char *line;
        u32 slot;
        u32 flags;
        const char *also;  // a further text of the output
    };
    const Case cases[] = {
        {"ADD:1", 1, 0xFF000000u, "Adapter Slot: 1 Added To Active List\r\n"},
        {"ADD 1", 1, 0xFF000000u, "1s sleep as part of init.\r\n"},
        {"ADD 1 LITE TXRX", 1, 0xE8000000u, "MacType: 0x"},
        {"ADD 1 ZERO", 1, 0, "PhyID: 0x00000000\r\n"},
        {"ADD 1 EEPROM", 1, 0x20000000u, "Ethernet Address: "},
        {"ADD 1 fla unl", 1, 0x50000000u, ""},
        {"ADD 1 2", 1, 0xFF000000u, "Warning!! Parameter 2 not recognized\r\n"},
        {"ADD:2 1", 2, 0xFF000000u, "Warning!! Parameter 1 not recognized\r\n"},
        {"ADD 2 BOGUS", 2, 0xFF000000u, "Warning!! Parameter BOGUS not recognized\r\n"},
    };
    for (const Case &c : cases) {
        const std::string output = Run(c.line);
        CAdapter *adapter = Open(c.slot);
        ASSERT_NE(adapter, nullptr) << c.line << "\n" << output;
        EXPECT_EQ(adapter->initType, c.flags) << c.line;
        EXPECT_TRUE(Has(output, c.also)) << c.line << "\n" << output;
        EXPECT_EQ(adapterList->activeNode->slot, c.slot);
        adapterList->RemoveAll();
    }
}

TEST_F(AdapterCommandsTest, AddRefusals)
{
    EXPECT_EQ(Run("ADD"), "Error: Adapter not specified.\r\n");
    EXPECT_EQ(Run("ADD EEP"), "Error: Adapter not specified.\r\n");
    EXPECT_EQ(Run("ADD 9"), "Error: Adapter is not in Device List.\r\n");
    EXPECT_EQ(Run("ADD:X"), "Error: Adapter is not in Device List.\r\n");
    EXPECT_EQ(Run("ADD 0"), "Error: Adapter is not in Device List.\r\n");
    Run("ADD 1");
    CAdapter *first = Open(1);
    EXPECT_EQ(Run("ADD 1 TXRX"), "Warning: Adapter 1 is already initialized.\r\n");
    EXPECT_EQ(Open(1), first);
    EXPECT_EQ(adapterList->openCount, 1u);
    // ADD of an adapter already open leaves the current one current.
    Run("ADD 2");
    ASSERT_NE(adapterList->activeNode, nullptr);
    EXPECT_EQ(adapterList->activeNode->slot, 2u);
    EXPECT_EQ(Run("ADD 1"), "Warning: Adapter 1 is already initialized.\r\n");
    EXPECT_EQ(adapterList->activeNode->slot, 2u);
}

TEST_F(AdapterCommandsTest, AddReportsAFailedOpenAndListsNothing)
{
    zkt::test::TestModule::open_failure = ZEL_HARDWARE_FAILURE;
    const std::string output = Run("ADD 1");
    zkt::test::TestModule::open_failure = ZEL_SUCCESS;
    EXPECT_TRUE(Has(output, "Error Initializing Adapter. ")) << output;
    EXPECT_TRUE(Has(output, "ERROR: CZKTAdapter failed to initilize.\r\n"));
    EXPECT_FALSE(Has(output, "Added To Active List"));
    EXPECT_EQ(Global("ADAPTERINIT"), "0");
    EXPECT_EQ(adapterList->openCount, 0u);
    EXPECT_EQ(OpenCount(), 0u);
}

TEST_F(AdapterCommandsTest, ProbeHandleIsReleasedOnce)
{
    const u32 opens = zkt::test::TestModule::opens;
    const u32 releases = zkt::test::TestModule::releases;
    Run("ADD 1");
    EXPECT_EQ(zkt::test::TestModule::opens, opens + 2);      // the probe and the adapter
    EXPECT_EQ(zkt::test::TestModule::releases, releases + 1);  // the probe, once
    EXPECT_EQ(OpenCount(), 1u);
    Run("DEL");
    EXPECT_EQ(zkt::test::TestModule::releases, releases + 2);
    EXPECT_EQ(OpenCount(), 0u);
}

TEST_F(AdapterCommandsTest, OpenListAddRemoveAndActive)
{
    Run("ADD 1");
    Run("ADD 2");
    EXPECT_EQ(adapterList->activeNode->slot, 2u);
    EXPECT_EQ(Run("SHOW"), "Current Handle: 2\r\nNode:Slot 2; Adapter:  (Unknown); State: Stopped\r\n"
                           "Node:Slot 1; Adapter:  (Unknown); State: Stopped\r\n");
    EXPECT_EQ(Global("CURRENTHANDLE"), "2");
    EXPECT_EQ(Run("CHANGE 1"), "Current Handle: 1\r\n");
    EXPECT_EQ(Run("CHANGE 3"), "Current Handle: 1\r\n");  // listed, not open: unchanged
    EXPECT_EQ(Run("DEL 2"), "Head Node is deleted from the list\r\nCurrent Adapter is now 1\r\n");
    EXPECT_EQ(Run("DEL 2"), "Error: No valid adapter in the list!\r\n");
    EXPECT_EQ(Run("DEL"), "Adapter Slot: 1 Removed from list\r\nCurrent Adapter is now NULL\r\n");
    EXPECT_EQ(adapterList->activeNode, nullptr);
    EXPECT_EQ(Run("RMAC 8"), kNoAdapter);
    EXPECT_EQ(Run("SHOW"), "Error: Adapter is not in Device List.\r\n");
    EXPECT_EQ(Run("CHANGE 1"), "Error: Adapter Handle not found. Please use SHOW to check the adapter list.\r\n");
}

TEST_F(AdapterCommandsTest, RegisterReadAndWrite)
{
    Run("ADD 1");
    // The status register of the simulated function reads 0x80.
    EXPECT_EQ(Run("RMAC 0x8"), "00000080\r\n");
    EXPECT_EQ(Result(), "0x80");
    EXPECT_EQ(Run("WMAC 100 12345678"), "");
    EXPECT_EQ(Run("RMAC 100"), "12345678\r\n");
    EXPECT_EQ(Result(), "0x12345678");
    // Read-only register: the write changes nothing.
    Run("WMAC 8 FFFFFFFF");
    EXPECT_EQ(Run("RMAC 8"), "00000080\r\n");
    // Inside a procedure nothing prints; the result is still set.
    printOutput = 0;
    EXPECT_EQ(Run("RMAC 8"), "");
    printOutput = 1;
    EXPECT_EQ(Result(), "0x80");
}

// A MAC register slot that answers each offset with the offset itself and
// fails from 0x108 to 0x10F.
STATUS_CODE OffsetEcho(ADAPTER_HANDLE, u32 offset, u32 *value)
{
    if (offset >= 0x108 && offset < 0x110)
        return ZEL_HARDWARE_FAILURE;
    *value = offset;
    return ZEL_SUCCESS;
}

TEST_F(AdapterCommandsTest, RangeReads)
{
    Run("ADD 1");
    SetSlot(Open(1), ZEL_SLOT_ReadMacRegister32, OffsetEcho);
    EXPECT_EQ(Run("RMAC 100 E:103"), " 100: 00000100\r\n 101: 00000101\r\n 102: 00000102\r\n 103: 00000103\r\n");
    EXPECT_EQ(Result(), "0x103");
    EXPECT_EQ(Run("RMAC 0 E:1C W:4"), "   0: 00000000\r\n   4: 00000004\r\n   8: 00000008\r\n   c: 0000000c\r\n"
                                      "  10: 00000010\r\n  14: 00000014\r\n  18: 00000018\r\n  1c: 0000001c\r\n");
    EXPECT_EQ(Run("RMAC 0 E:1C W:0").size(), 29u * 16u);  // step 0 is 1: 29 lines
    // The single form for an end equal to the start or 0.
    EXPECT_EQ(Run("RMAC 10 E:10"), "00000010\r\n");
    EXPECT_EQ(Run("RMAC 10 E:0"), "00000010\r\n");
    // An end below the start reads nothing.
    EXPECT_EQ(Run("RMAC 20 E:10"), "");
    EXPECT_EQ(Result(), "0x0");
    // A failure in the middle ends the range; what was read is still listed,
    // in address order, and the error line stands where the failed address
    // would be.
    const std::string failed = Run("RMAC 104 E:10C W:2");
    char status[64];
    std::snprintf(status, sizeof(status), " Status %d, 0x%x\r\n", static_cast<int>(ZEL_HARDWARE_FAILURE),
                  ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(failed, " 104: 00000104\r\n 106: 00000106\r\nError: " +
                          std::string(ZelGetStatusCodeDescription(ZEL_HARDWARE_FAILURE)) + status);
    EXPECT_EQ(Result(), "0x106");
    // The last addresses: the range stops at the largest address and never wraps.
    EXPECT_EQ(Run("RMAC FFFFFFF8 E:FFFFFFFF W:4"), "fffffff8: fffffff8\r\nfffffffc: fffffffc\r\n");
    EXPECT_EQ(Run("RMAC FFFFFFFE E:FFFFFFFF"), "fffffffe: fffffffe\r\nffffffff: ffffffff\r\n");
}

TEST_F(AdapterCommandsTest, MinimumArgumentErrorThenHelp)
{
    Run("ADD 1");
    const std::string output = Run("RMAC");
    EXPECT_EQ(output.find("Error: Number of min. parameters required is 1\r\n\r\n"), 0u) << output;
    EXPECT_TRUE(Has(output, "Usage: RMAC[:d] address")) << output;
    EXPECT_TRUE(Has(Run("WMAC 10"), "Error: Number of min. parameters required is 2\r\n"));
}

TEST_F(AdapterCommandsTest, SelectorReachesTheNamedAdapter)
{
    Run("ADD 1");
    Run("ADD 2");
    Run("WMAC:1 100 AAAA");
    Run("WMAC:2 100 BBBB");
    EXPECT_EQ(Run("RMAC:1 100"), "0000aaaa\r\n");
    EXPECT_EQ(Run("RMAC:2 100"), "0000bbbb\r\n");
    EXPECT_EQ(Run("RMAC 100"), "0000bbbb\r\n");    // the active adapter
    EXPECT_EQ(Run("RMAC:0 100"), "0000bbbb\r\n");  // 0 names the active adapter too
    EXPECT_EQ(Run("RMAC:3 100"), kNoAdapter);
    // A selector that does not read as a number is 0, the active adapter;
    // digits are read up to the first other character.
    EXPECT_EQ(Run("RMAC:X 100"), "0000bbbb\r\n");
    EXPECT_EQ(Run("RMAC:1X 100"), "0000aaaa\r\n");
    EXPECT_EQ(Run("RMAC:99999999999 100"), kNoAdapter);
}

TEST_F(AdapterCommandsTest, MalformedNumbersReadAndWriteNothing)
{
    Run("ADD 1");
    Run("WMAC 100 5");
    const std::string malformed[] = {"RMAC 1G", "RMAC 0x", "RMAC 100 E:ZZ", "RMAC 100 W:-1", "RMAC 123456789"};
    for (const std::string &line : malformed) {
        const std::string output = Run(line);
        EXPECT_TRUE(Has(output, "is an invalid parameter!\r\n")) << line << ": " << output;
        EXPECT_EQ(Result(), "") << line;
    }
    EXPECT_EQ(Run("RMAC 100"), "00000005\r\n");
    EXPECT_TRUE(Has(Run("RROOT 10 X4"), "Error: X4 is an invalid parameter!\r\n"));
}

// A refused word is named whole, however long, and its line still ends:
// a client reads the error and then the command's end on a line of its own.
TEST_F(AdapterCommandsTest, LongRefusedWordsKeepTheirWholeLine)
{
    Run("ADD 1");
    const std::string word(300, 'G');
    EXPECT_EQ(Run("RMAC " + word), "Error: " + word + " is an invalid parameter!\r\n");
    EXPECT_EQ(Run("INFOLIST " + word), "Error: " + word + " is an invalid parameter!\r\n");
    const std::string longer(600, 'Q');
    EXPECT_TRUE(Has(Run("ADD 2 " + longer), "Warning!! Parameter " + longer + " not recognized\r\n"));
}

TEST_F(AdapterCommandsTest, ManagementOfOneAdapter)
{
    Run("ADD 1");
    EXPECT_EQ(Run("RESET"), "Adapter Reset Successfully.\r\n");
    EXPECT_EQ(Run("RESET:0"), "Error: No valid adapter in the list!\r\n");
    EXPECT_EQ(Run("BLINK:-1"), "Error: No valid adapter in the list!\r\n");
    // A blink the access layer refused is reported, not answered as done.
    for (const STATUS_CODE answer : {ZEL_HARDWARE_FAILURE, ZEL_SUCCESS}) {
        static STATUS_CODE blink;
        blink = answer;
        SetSlot(Open(1), ZEL_SLOT_BlinkAdapterLed, +[](ADAPTER_HANDLE, u32, u32) -> STATUS_CODE { return blink; });
        EXPECT_EQ(Run("BLINK"), answer ? "Error: Hardware Failure Status -932569063, 0xc86a2019\r\n" : "");
    }
    EXPECT_EQ(Run("PHY 1 D:1E"), "Phy settings for device handle: 1\r\nLogical PHY: 1\r\nPHY Device Block: 1E\r\n");
    EXPECT_EQ(Run("LISTPHY"), "SIZE:0\r\n");
    EXPECT_EQ(Run("SETPHY A B"), "");
    const std::string detail = Run("SHOW 1");
    EXPECT_TRUE(Has(detail, "Current Settings\r\n")) << detail;
    EXPECT_TRUE(Has(detail, "Packet Size:      1512 +4CRC\r\n")) << detail;
    EXPECT_TRUE(Has(detail, "AutoNegotiate:    ON\r\n")) << detail;
    EXPECT_TRUE(Has(detail, "Pattern:          AA Pattern\r\n")) << detail;
    EXPECT_TRUE(Has(detail, "TX Counter:       0(h) 0(d)\r\n")) << detail;
}

// PHY and EEPROM slots for the test module's adapters: the PHY answers
// (address << 8 | register) at the selected address; the EEPROM word i holds 0xE000 + i.
u32 g_phyAddress = 0;
u32 g_phyDevice = 0;
STATUS_CODE SetPhyAddressSlot(ADAPTER_HANDLE, u32 address)
{
    g_phyAddress = address;
    return ZEL_SUCCESS;
}
STATUS_CODE SetPhyDeviceSlot(ADAPTER_HANDLE, u32 device)
{
    g_phyDevice = device;
    return ZEL_SUCCESS;
}
STATUS_CODE ReadPhySlot(ADAPTER_HANDLE, u32 page, u32 reg, u16 *value)
{
    *value = static_cast<u16>(g_phyAddress << 8 | page << 6 | reg);
    return ZEL_SUCCESS;
}
u16 g_written = 0;
STATUS_CODE WritePhySlot(ADAPTER_HANDLE, u32, u32 reg, u16 value)
{
    g_written = static_cast<u16>(reg << 12 | (value & 0xFFF));
    return ZEL_SUCCESS;
}
STATUS_CODE ReadEepromSlot(ADAPTER_HANDLE, u32 word, u16 *value)
{
    if (word >= 0x40)
        return ZEL_INVALID_PARAMETER;
    *value = static_cast<u16>(0xE000 + word);
    return ZEL_SUCCESS;
}
u32 g_eepromWrite = 0;
STATUS_CODE WriteEepromSlot(ADAPTER_HANDLE, u32 word, u16 value)
{
    g_eepromWrite = word << 16 | value;
    return ZEL_SUCCESS;
}

TEST_F(AdapterCommandsTest, PhyAndEepromReadsAndWrites)
{
    Run("ADD 1");
    CAdapter *adapter = Open(1);
    // Without the slots the adapter answers "not implemented".
    EXPECT_EQ(Run("REEP 0"), std::string("Error: ") + ZelGetStatusCodeDescription(ZEL_NOT_IMPLEMENTED) +
                                 " Status -932577277, 0xc86a0003\r\n");
    SetSlot(adapter, ZEL_SLOT_SetPhyAddress, SetPhyAddressSlot);
    SetSlot(adapter, ZEL_SLOT_SetPhyDevice, SetPhyDeviceSlot);
    SetSlot(adapter, ZEL_SLOT_ReadPhyRegister16Ex, ReadPhySlot);
    SetSlot(adapter, ZEL_SLOT_WritePhyRegister16Ex, WritePhySlot);
    SetSlot(adapter, ZEL_SLOT_ReadEeprom16, ReadEepromSlot);
    SetSlot(adapter, ZEL_SLOT_WriteEeprom16, WriteEepromSlot);

    EXPECT_EQ(Run("REEP 0"), "0000e000\r\n");
    EXPECT_EQ(Result(), "0xe000");
    const std::string range = Run("REEP 3E E:41");
    EXPECT_NE(range.find("Status 1, 0x1\r\n"), std::string::npos) << range;
    EXPECT_NE(range.find("  3e: 0000e03e\r\n  3f: 0000e03f\r\n"), std::string::npos) << range;
    Run("WEEP 12345 1");
    EXPECT_EQ(g_eepromWrite, 0x23450001u);  // the address is cut to 16 bits

    // P: selects logical PHY 1 for this read only.
    adapter->phyAddress = 0;
    EXPECT_EQ(Run("RMII 2 P:1"), "00000102\r\n");
    EXPECT_EQ(adapter->phyAddress, 0u);
    EXPECT_EQ(g_phyAddress, 0u);
    EXPECT_EQ(Run("RMII 2 D:1"), "00000042\r\n");
    EXPECT_EQ(adapter->phyDevice, 0u);
    EXPECT_EQ(Run("PHY 3"), "Phy settings for device handle: 1\r\nLogical PHY: 3\r\nPHY Device Block: 0\r\n");
    EXPECT_EQ(Run("RMII 2"), "00000302\r\n");
    Run("WMII 5 ABC P:1");
    EXPECT_EQ(g_written, 0x5ABC);
    EXPECT_EQ(adapter->phyAddress, 3u);
    EXPECT_EQ(g_phyAddress, 3u);
}

// A transmit worker that runs until its stop word is set.
void StartWorker(CZKTAdapter *adapter, bool *stopped)
{
    adapter->txStopEvent = 0;
    adapter->txThreadRunning = true;
    adapter->txThread = std::make_unique<std::thread>([adapter, stopped] {
        while (std::atomic_ref<u32>(adapter->txStopEvent).load() == 0)
            std::this_thread::yield();
        *stopped = true;
    });
}

TEST_F(AdapterCommandsTest, ResetAndDelStopTheTransmitWorker)
{
    Run("ADD 1");
    auto *adapter = dynamic_cast<CZKTAdapter *>(Open(1));
    ASSERT_NE(adapter, nullptr);
    bool stopped = false;
    StartWorker(adapter, &stopped);
    EXPECT_EQ(Run("RESET"), "Adapter Reset Successfully.\r\n");
    // The worker ended before the reset: nothing runs on the adapter any more.
    EXPECT_TRUE(stopped);
    EXPECT_EQ(adapter->txThread, nullptr);
    EXPECT_FALSE(adapter->txThreadRunning);
    EXPECT_EQ(adapter->ieeeSettings.TxRxState, 1u);

    bool deleted = false;
    StartWorker(adapter, &deleted);
    EXPECT_EQ(Run("DEL"), "Adapter Slot: 1 Removed from list\r\nCurrent Adapter is now NULL\r\n");
    EXPECT_TRUE(deleted);
}

TEST_F(AdapterCommandsTest, DeviceListCommandsAndQuit)
{
    EXPECT_TRUE(Has(Run("DEVLIST"), "Device Id: 0F01  Slot 1 ")) << Run("DEVLIST");
    std::string list = Run("LIST");
    EXPECT_EQ(list.substr(list.size() - 22), "Current Handle: NULL\r\n") << list;
    Run("ADD 2");
    list = Run("LIST");
    EXPECT_EQ(list.substr(list.size() - 18), "Current Handle:2\r\n") << list;

    // SUB: a substitute device ID for a listed device; anything else does nothing.
    EXPECT_EQ(Run("SUB 1 1234"), "");
    EXPECT_EQ(adapterList->GetDevice(1)->DeviceId, 0x1234);
    u16 substituted = 0;
    EXPECT_EQ(ZelGetSubstitutedDeviceId(&adapterList->GetDevice(1)->Location, &substituted), ZEL_SUCCESS);
    EXPECT_EQ(substituted, 0x1234);
    Run("SUB 9 4321");
    Run("SUB 2");
    Run("SUB 70000 1");
    EXPECT_EQ(adapterList->GetDevice(2)->DeviceId, zkt::test::TestModule::kDeviceId);
    _ZelClearPciTables();

    // SQ closes every open adapter before the loop ends.
    Run("ADD 1");
    EXPECT_EQ(OpenCount(), 2u);
    Run("SQ");
    EXPECT_EQ(OpenCount(), 0u);
    EXPECT_EQ(adapterList->openCount, 0u);
    EXPECT_EQ(exitApp, 1);
    exitApp = 0;
}

TEST_F(AdapterCommandsTest, TcpOnlyListingSkipsTheConsole)
{
    Run("ADD 1");
    EXPECT_EQ(Run("RMAC 8 E:C TCPONLY"), "");
    // The console takes output again afterwards.
    EXPECT_EQ(Run("RMAC 8 E:9"), "   8: 00000080\r\n   9: 00000000\r\n");
    // A TCP client gets the listing.
    OutputCapture tcp(ALLPRI, INTERFACE_TCP);
    vtclEval2(interp, "RMAC 8 E:9 TCPONLY", 1);
    EXPECT_EQ(tcp.Text(), "   8: 00000080\r\n   9: 00000000\r\n");
}

// An adapter with a retimer EEPROM: records the scripts it is given and
// answers the status a test sets.
class RetimerScriptRecorder : public CZKTAdapter, public RetimerEepromWriter {
public:
    RetimerScriptRecorder(u32 slot, ZEL_DEVICE *record) : CZKTAdapter(slot, record, kInitDefault) {}
    u32 WriteOrrimoEEPROM(u32 device, const std::string &source) override
    {
        devices.push_back(device);
        scripts.push_back(source);
        return answer;
    }
    std::vector<u32> devices;
    std::vector<std::string> scripts;
    u32 answer = 0;
};

class RetimerScriptTest : public AdapterCommandsTest {
protected:
    void SetUp() override
    {
        AdapterCommandsTest::SetUp();
        adapter_ = new RetimerScriptRecorder(1, adapterList->GetDevice(1));
        adapterList->AddAdapter(adapter_);
        std::ofstream(script_) << "write 0x10 0x1\n";
    }
    RetimerScriptRecorder *adapter_ = nullptr;
    ScratchDir scratch_;
    const std::string script_ = scratch_.file("retimer.txt");
};

TEST_F(RetimerScriptTest, RegularFileIsHandedOver)
{
    EXPECT_EQ(Run("WCEEP 1A " + script_), "");
    EXPECT_EQ(adapter_->scripts, std::vector<std::string>{"write 0x10 0x1\n"});
    EXPECT_EQ(adapter_->devices, std::vector<u32>{0x1A});
    // The programming reports its own refusal (a retimer of another
    // identity); the command adds no status line of its own.
    adapter_->answer = 0xC86B600Cu;
    EXPECT_EQ(Run("WCEEP 1A " + script_), "");
    EXPECT_EQ(adapter_->scripts.size(), 2u);
}

// A device or a pipe is no script: /dev/zero would be read without end and a
// pipe would wait for its writer, both with the agent locked.
TEST_F(RetimerScriptTest, DevicesAndPipesAreRefusedUnread)
{
    const std::string pipe = scratch_.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string &path : {std::string("/dev/null"), pipe, scratch_.file("missing.txt")}) {
        EXPECT_TRUE(Has(Run("WCEEP 1A " + path), "Error: WCEEP cannot read the script file\r\n")) << path;
        EXPECT_TRUE(adapter_->scripts.empty()) << path;
    }
}

// Devices recognised by their device ID, and switch devices.
class AddCascadeTest : public AgentAdapterTest {};

TEST_F(AddCascadeTest, FamilyByDeviceIdThatDoesNotOpen)
{
    StartAgent(R"(
function 00:05.0
  ids 0x1e5a 0x1590 0x1e5a 0x0001
  class 0x020000
function 00:05.1
  ids 0x1e5a 0x1870 0x1e5a 0x0001
  class 0x020000
)");
    std::string output = Run("ADD 1");
    EXPECT_NE(output.find("Error Initializing Adapter. "), std::string::npos) << output;
    EXPECT_NE(output.find("ERROR: OKL adapter failed to initialize.\r\n"), std::string::npos) << output;
    output = Run("ADD 2");
    EXPECT_NE(output.find("ERROR: PQG adapter failed to initialize.\r\n"), std::string::npos) << output;
    EXPECT_EQ(adapterList->openCount, 0u);
    EXPECT_EQ(OpenCount(), 0u);
}

TEST_F(AddCascadeTest, SwitchDevicesAreNotAdded)
{
    StartAgent(R"(
function 00:05.0
  ids 0x1e5a 0x15a0 0x1e5a 0x0001
  class 0x020000
function 00:05.1
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
)");
    EXPECT_EQ(adapterList->switchCount, 1u);
    EXPECT_EQ(adapterList->switchPortCount, 72u);
    EXPECT_EQ(Run("ADD:0"),
              "ERROR: ADD command failed. This is a switch device located at slot 0. Slot 0 is invalid.\r\n");
    EXPECT_EQ(Run("ADD 40"), "ERROR: ADD command failed. Cannot add switch or switch port.\r\n");
    EXPECT_EQ(Result(), "0");
    EXPECT_EQ(adapterList->openCount, 0u);
}

// With a switch device the device list is the PCI scan as it came, numbered
// from 0; the switch's 72 ports take the slots after the last record.
TEST_F(AddCascadeTest, SwitchDeviceIsListedWithItsPorts)
{
    StartAgent(R"(
function 00:05.0
  ids 0x1e5a 0x15a0 0x1e5a 0x0001
  class 0x020000
  revision 3
function 00:05.1
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
function 00:06.0
  ids 0x1e5a 0x0b00
  class 0x060400
)");
    ASSERT_EQ(adapterList->deviceCount, 3u);
    auto count = [](const std::string &text, const std::string &part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            n++;
        return n;
    };
    const std::string list = Run("LIST");
    const std::string switchLine = "0 - Corvane HN3500 (Vesk) Switch DevID:15A0 RevID:3\r\n";
    const std::string firstPort = "3 - P(1) Corvane HN3500 (Vesk) Switch Port DevID:15A0 RevID:3\r\n";
    const std::string lastPort = "74 - P(72) Corvane HN3500 (Vesk) Switch Port DevID:15A0 RevID:3\r\n";
    ASSERT_NE(list.find(switchLine), std::string::npos) << list;
    EXPECT_EQ(list.find(firstPort), list.find(switchLine) + switchLine.size()) << list;
    EXPECT_NE(list.find(lastPort), std::string::npos) << list;
    EXPECT_EQ(count(list, " Switch Port DevID:"), 72u);
    // The network function after the switch keeps its own record's number;
    // the bridge is no network function and is not listed.
    EXPECT_NE(list.find("\r\n1 - "), std::string::npos) << list;
    EXPECT_EQ(list.find("DevID:0B00"), std::string::npos) << list;
    EXPECT_EQ(adapterList->pciSlots, std::vector<u32>{1});
    EXPECT_EQ(adapterList->switchSlots, std::vector<u32>{0});

    const std::string devices = Run("DEVLIST");
    EXPECT_NE(devices.find("Device Id: 15A0  Slot 0 Bus:Dev.Func   0:05.0 Network Controller: Ethernet\r\n"),
              std::string::npos) << devices;
    EXPECT_NE(devices.find("Device Id: 15A0  Slot 3 Bus:Dev.Func   0:05.0 Corvane HN3500 (Vesk) Switch Port \r\n"),
              std::string::npos) << devices;
    EXPECT_NE(devices.find("Device Id: 15A0  Slot 74 Bus:Dev.Func   0:05.0 Corvane HN3500 (Vesk) Switch Port \r\n"),
              std::string::npos) << devices;
    EXPECT_NE(devices.find("Device Id: 0F01  Slot 1 Bus:Dev.Func   0:05.1 "), std::string::npos) << devices;

    // INFOLIST walks the network function, the switch and every port.
    const std::string all = Run("INFOLIST");
    EXPECT_EQ(count(all, "SLOT: "), 74u) << all;
    EXPECT_NE(all.find("SLOT: 0\r\nCODENAME: "), std::string::npos) << all;
    EXPECT_NE(all.find("SLOT: 74\r\n"), std::string::npos) << all;
    // A port is described by its switch device.
    const std::string port = Run("INFOLIST:40");
    for (const char *line : {"SLOT: 40\r\n", "BRANDING_STRING: Vesk\r\n", "DEVICE_ID: 0x15A0\r\n", "BUS: 0\r\n",
                             "DEVICE: 5\r\n", "CONNECTION_CLASS: SWITCH-PORT\r\n"})
        EXPECT_NE(port.find(line), std::string::npos) << line << port;
    EXPECT_NE(Run("INFOLIST:1").find("CONNECTION_CLASS: ZKTAdapter\r\n"), std::string::npos);
    EXPECT_EQ(Run("INFOLIST:75"), "Error: Adapter is not in Device List.\r\n");
}

} // namespace
