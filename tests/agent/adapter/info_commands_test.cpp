// The information and output commands in process: the PCI header against the
// bytes of a dump, INFOLIST's modes and limits, the channel checks, DI, VER,
// SLEEP's counts, long sleeps on the virtual clock and the break key, HAL,
// and the EEPROM and flash information.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "agent_adapter_support.h"
#include "agent_startup.h"
#include "link_status.h"
#include "orvu.h"
#include "zel_call_records.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_pci.h"
#include "sim/core/faults.h"
#include "sim/core/machine.h"
#include "sim/core/device_model.h"
#include "sim/core/simulation.h"

namespace {

using zkt::test::AgentAdapterTest;

// Flash slots of the test module's adapter: a 64 KiB flash whose record
// either cannot be read (nothing written) or names a serial part.
STATUS_CODE FlashSizeSlot(ADAPTER_HANDLE, u32 *size)
{
    *size = 0x10000;
    return ZEL_SUCCESS;
}
STATUS_CODE UnreadableFlashRecord(ADAPTER_HANDLE, void *)
{
    return ZEL_HARDWARE_FAILURE;
}
STATUS_CODE SerialFlashRecord(ADAPTER_HANDLE, void *record)
{
    auto *flash = static_cast<ZEL_FLASH_INFORMATION *>(record);
    flash->FlashId = 0xEF40;
    flash->FlashChipSize = 0x100000;
    flash->FlashPhysicalAddress = 0xFB200000;
    flash->ChipInformation.Name = "Test Serial 8M";
    flash->ChipInformation.WriteStrategy = 1;
    flash->ChipInformation.ReadCommand = 0x03;
    return ZEL_SUCCESS;
}

class InfoCommandsTest : public AgentAdapterTest {
protected:
    void SetUp() override { StartAgent(); }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
    // What the device list's printer gives for these arguments.
    std::string Printed(u32 slot, const std::string &mode, const std::list<std::string> &items)
    {
        capture_->Clear();
        adapterList->PrintInfoList(slot, mode, items);
        return capture_->Text();
    }
    static std::string Words(int count, const char *word)
    {
        std::string text;
        for (int i = 0; i < count; i++)
            text += std::string(" ") + word;
        return text;
    }
};

TEST_F(InfoCommandsTest, InfoListModesAndLimits)
{
    EXPECT_EQ(Run("INFOLIST"), Printed(0, "DEFAULT", {}));
    EXPECT_EQ(Run("INFOLIST ALL"), Printed(0, "ALL", {"ALL"}));
    EXPECT_EQ(Run("INFOLIST ALL BUS"), Printed(0, "ITEMIZE", {"ALL", "BUS"}));
    EXPECT_EQ(Run("INFOLIST:1"), Printed(1, "DETAIL", {}));
    EXPECT_NE(Run("INFOLIST:1"), Printed(0, "DEFAULT", {}));
    EXPECT_FALSE(Run("INFOLIST ALL").empty());
    // HAL forwards under a combined name.
    EXPECT_EQ(Run("HAL INFOLIST:1 BUS"), Run("INFOLIST:1 BUS"));
    EXPECT_EQ(Run("HAL FOO"), "");
    EXPECT_EQ(Run("HAL"), "");
    // The limits at their edges, the field and slot checks.
    const std::string fields = " ALL BRANDING_STRING CODENAME ADAPTER_CODENAME VENDOR_ID DEVICE_ID REVISION_ID "
                               "SUBSYSTEM_ID SUBSYSTEM_VENDOR_ID BUS DEVICE FUNCTION INITIALIZED PCI_CLASS "
                               "PCI_SUBCLASS CONNECTION_CLASS INIT_TYPE";
    EXPECT_FALSE(Has(Run("INFOLIST:1" + fields), "Error"));
    EXPECT_TRUE(Has(Run("INFOLIST:1" + fields + " BUS"), "Error: INFOLIST cannot have more than 17 parameters\r\n"));
    EXPECT_EQ(Run("INFOLIST USB"), "Error: USB is an invalid parameter!\r\n");
    EXPECT_TRUE(Has(Run("INFOLIST:99"), "Error: Adapter is not in Device List.\r\n"));
}

// A slot whose number goes past 32 bits names no device: cut to its low
// bits it passed the device-list check as slot 1 and then printed nothing.
TEST_F(InfoCommandsTest, InfoListSlotPastThirtyTwoBitsIsNotInTheDeviceList)
{
    for (const char *slot : {"4294967297", "-4294967295", "99999999999999999999"})
        EXPECT_EQ(Run(std::string("INFOLIST:") + slot), "Error: Adapter is not in Device List.\r\n") << slot;
}

TEST_F(InfoCommandsTest, ChannelAndDebugInfoWordLimits)
{
    EXPECT_FALSE(Has(Run("IOSTATUS" + Words(4, "TCP")), "Error"));
    EXPECT_TRUE(Has(Run("IOSTATUS" + Words(5, "TCP")), "Error: IOSTATUS cannot have more than 4 parameters\r\n"));
    EXPECT_EQ(Run("IOSTATUS USB"), "Error: USB is an invalid parameter!\r\n");
    EXPECT_EQ(Run("IOINFO TCP ALL"), Run("IOSTATUS"));
    EXPECT_EQ(Run("SETOUTPUT TCP"), Run("IOSTATUS TCP"));
    EXPECT_TRUE(Has(Run("SETOUTPUT TCP ON OFF"), "Error: DISABLEIO can not have more than 1 parameters\r\n"));

    EXPECT_EQ(Run("DI"), "Error: No Adapter Initialized. Please use the ADD command!\r\n");
    Run("ADD 1");
    const std::string summary = Run("DI" + Words(16, "OPCODE"));
    EXPECT_TRUE(Has(summary, "Ethernet Address: ")) << summary;
    EXPECT_TRUE(Has(summary, "PHY ID: ")) << summary;
    EXPECT_TRUE(Has(summary, "Class Name: CZKTAdapter\r\n")) << summary;
    EXPECT_TRUE(Has(Run("DI" + Words(17, "ALL")), "Error: DI cannot have more than 16 parameters\r\n"));
    EXPECT_EQ(Run("DI FOO"), "Error: FOO is an invalid parameter!\r\n");

    // A current PHY with a link-status component: its "LINKSTATUS" object
    // follows the summary (nothing writes into it). A PHY without one, or
    // none, ends the summary.
    CAdapter *adapter = Open(1);
    ASSERT_NE(adapter, nullptr);
    auto *phy = new Phy("TRVQ");
    adapter->addPhy(phy);
    const std::string plain = Run("DI");
    const std::string className = "Class Name: CZKTAdapter\r\n";
    ASSERT_GE(plain.size(), className.size());
    EXPECT_EQ(plain.substr(plain.size() - className.size()), className) << plain;
    phy->setLinkStatus(phy->own(new LinkStatus(adapter)));
    EXPECT_EQ(Run("DI"), plain + "{\r\n}\r\n");
    phy->setLinkStatus(nullptr);
    EXPECT_EQ(Run("DI"), plain);
}

TEST_F(InfoCommandsTest, Versions)
{
    zelZKTVersion = {2, 35, 23, 2, 0};
    EXPECT_EQ(Run("VER"), "Skerro Version 2020.5.12\r\nZKT Version 2.35.23.2\r\n");
}

// SLEEP's count: read as decimal up to the first other character (none: 0
// ms), then refused unless it is a wait of 0 to 4294967295 ms. A refused
// count waits nothing: -5 was taken as 4294967291 ms and locked the agent.
// The waits are virtual: measured on the simulated host's clock, which a
// sleep moves without any real wait.
TEST_F(InfoCommandsTest, SleepCountsAndTheirWaits)
{
    zkt::sim::Simulation *sim = zkt::sim::Current();
    ASSERT_NE(sim, nullptr) << "off the simulated host a sleep would wait in real time";
    const u64 perMs = 1000000; // virtual nanoseconds
    struct Case {
        const char *word;
        bool refused;
        u64 ms;
    };
    const Case cases[] = {
        {"250", false, 250},     {"X", false, 0},          {"ABC", false, 0},      {"12abc", false, 12},
        {"+7", false, 7},        {"-0", false, 0},         {"0", false, 0},        {"-5", true, 0},
        {"-1", true, 0},         {"-4294967295", true, 0}, {"4294967296", true, 0}, {"18446744073709551621", true, 0},
        {"99999999999999999999999", true, 0},
    };
    for (const Case &c : cases) {
        const u64 before = sim->clock.Peek();
        const std::string output = Run(std::string("SLEEP ") + c.word);
        const u64 slept = sim->clock.Peek() - before;
        EXPECT_EQ(output, c.refused ? std::string("Error: ") + c.word + " is an invalid parameter!\r\n" : "")
            << c.word;
        EXPECT_GE(slept, c.ms * perMs) << c.word;
        EXPECT_LT(slept, c.ms * perMs + perMs) << c.word;
    }
    EXPECT_TRUE(Has(Run("SLEEP"), "SLEEP")) << "too few words: the command's help";
}

// The longest sleep covers its 49.7 virtual days in a handful of driver
// requests (no real wait: the virtual clock jumps over the idle time), and
// what the models scheduled inside it still happens at its moment and in
// order.
TEST_F(InfoCommandsTest, LongSleepPassesIdleTimeAtOnceAndKeepsItsEvents)
{
    zkt::sim::Simulation *sim = zkt::sim::Current();
    ASSERT_NE(sim, nullptr);
    const u64 start = sim->clock.Peek();
    std::vector<std::pair<int, u64>> fired;
    for (int i = 0; i < 3; i++)
        sim->clock.ScheduleAt(start + (u64{1000} << (8 * i)) * 1000000, [&, i] { fired.emplace_back(i, sim->clock.Peek()); });
    const u64 requests = sim->driver.request_count();
    EXPECT_EQ(Run("SLEEP 4294967295"), "");
    const u64 covered = sim->clock.Peek() - start;
    EXPECT_GE(covered, 4294967295ull * 1000000);
    EXPECT_LT(covered, 4294967295ull * 1000010);
    EXPECT_LT(sim->driver.request_count() - requests, 20u) << "the idle milliseconds each cost a request";
    ASSERT_EQ(fired.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(fired[i].first, i);
        EXPECT_EQ(fired[i].second, start + (u64{1000} << (8 * i)) * 1000000);
    }
}

// Ctrl-C on the console ends a sleep early; one pressed before the command
// does not end the next sleep, and the break does not stay pressed after it.
// All on the virtual clock: the key is a signal raised by a model event 5
// virtual seconds in, so nothing waits in real time.
TEST_F(InfoCommandsTest, BreakKeyEndsALongSleep)
{
    zkt::sim::Simulation *sim = zkt::sim::Current();
    ASSERT_NE(sim, nullptr) << "off the simulated host a sleep would wait in real time";
    const u64 perMs = 1000000; // virtual nanoseconds
    OrvuEnableOrvuCtrlBreakHandling(1);
    const u64 start = sim->clock.Peek();
    sim->clock.ScheduleAt(sim->clock.Peek() + 5000 * u64{1000000}, [] { std::raise(SIGINT); });
    EXPECT_EQ(Run("SLEEP 4294967295"), "");
    const u64 slept = sim->clock.Peek() - start;
    EXPECT_GE(slept, 5000 * perMs);
    EXPECT_LT(slept, 5002 * perMs);
    EXPECT_EQ(OrvuWasCtrlBreakPressed(), 0);

    std::raise(SIGINT);
    const u64 again = sim->clock.Peek();
    Run("SLEEP 250");
    EXPECT_GE(sim->clock.Peek() - again, 250 * perMs);
    OrvuEnableOrvuCtrlBreakHandling(0);
}

// The break that ends a sleep inside a loop ends the loop too (the sleep
// takes the key, the loop would otherwise sleep on): 2.5 virtual seconds
// into a loop of ten one-second sleeps, the loop ends at its next turn,
// after the third sleep (cut short) and its count.
TEST_F(InfoCommandsTest, BreakKeyEndsTheLoopASleepRunsIn)
{
    zkt::sim::Simulation *sim = zkt::sim::Current();
    ASSERT_NE(sim, nullptr) << "off the simulated host a sleep would wait in real time";
    OrvuEnableOrvuCtrlBreakHandling(1);
    sim->clock.ScheduleAt(sim->clock.Peek() + 2500 * u64{1000000}, [] { std::raise(SIGINT); });
    EXPECT_EQ(Run("FOR {SET I 0} {$I < 10} {INCR I} {SLEEP 1000}"), "Error: Stopped by the break key.\r\n");
    EXPECT_EQ(Global("I"), "3");
    OrvuEnableOrvuCtrlBreakHandling(0);
}

TEST_F(InfoCommandsTest, PciHeaderLinesAndAlign)
{
    EXPECT_EQ(Run("PCI"), "");
    EXPECT_EQ(Run("PCI ALIGN"), "PCI ALIGN\r\n");
    EXPECT_EQ(Run("PCI:1 ALIGNED"), "PCI ALIGN\r\n");
    const std::string header = Run("PCI:1");
    EXPECT_EQ(header.find("PCI Configuration Space Data:\r\n"), 0u) << header;
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 27) << header;
    EXPECT_TRUE(Has(header, "Device ID           = 0F01\r\n")) << header;
    EXPECT_TRUE(Has(header, "Class Code          = 000002\r\n")) << header;
    EXPECT_EQ(Run("PCI:99"), "");
}

// A configuration header that cannot be read shows the failure and no
// header lines: the fields it left are no data of the device.
TEST_F(InfoCommandsTest, AnUnreadablePciHeaderShowsTheFailure)
{
    const DEVICE_LOCATION &where = adapterList->GetDevice(1)->Location;
    zkt::sim::PciAddress address;
    address.segment = where.Segment;
    address.bus = where.Bus;
    address.device = where.DeviceFunction & 0x1F;
    address.function = (where.DeviceFunction >> 5) & 0x7;
    zkt::sim::SimFunction *function = zkt::sim::Current()->machine.Find(address);
    ASSERT_NE(function, nullptr);
    function->model()->injected_faults().FailRegisters(zkt::sim::Faults::kConfigSpace, 0, 0xFF,
                                                       zkt::sim::Faults::Access::Read, 1000);
    const std::string answer = Run("PCI:1");
    EXPECT_EQ(answer.find("Error: "), 0u) << answer;
    EXPECT_EQ(answer.find("PCI Configuration Space Data"), std::string::npos) << answer;
    function->model()->injected_faults().Clear();
    EXPECT_EQ(Run("PCI:1").find("PCI Configuration Space Data:\r\n"), 0u);
}

TEST_F(InfoCommandsTest, EepromLinesFollowTheAccessLayersRecord)
{
    Run("ADD 1");
    EEPROM_INFO *info = ZelGetEepromInfo(Open(1)->adapterNode.AdapterHandle);
    ASSERT_NE(info, nullptr);
    u32 size = 0;
    ZelGetEepromSize(Open(1)->adapterNode.AdapterHandle, &size);
    *info = {0x800, 1, 16, 1, 1, 32, 0};
    char expected[512];
    std::snprintf(expected, sizeof(expected),
                  "Size: 0x%X\r\nAddress Bits: 0x10\r\nDetected: True\r\nManually Detected: False\r\n"
                  "Page Size: 0x20\r\nPresent: True\r\nSize In Words: 0x800\r\nType: SPI\r\n",
                  size);
    EXPECT_EQ(Run("EEPINFO"), expected);
    // A type value outside the four names: seven lines, no type line.
    info->eeprom_type = 4;
    const std::string lines = Run("EEPINFO");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 7) << lines;
    EXPECT_EQ(lines.find("Type:"), std::string::npos) << lines;
}

TEST_F(InfoCommandsTest, FlashLinesAndAnUnreadableRecord)
{
    Run("ADD 1");
    SetSlot(Open(1), ZEL_SLOT_GetFlashSize, FlashSizeSlot);
    SetSlot(Open(1), ZEL_SLOT_GetFlashInfoStructure, UnreadableFlashRecord);
    EXPECT_EQ(Run("FLASHINFO"), "Error: Flash information is not available\r\n");
    SetSlot(Open(1), ZEL_SLOT_GetFlashInfoStructure, SerialFlashRecord);
    PCI_DEVICE header = {};
    ZelGetPciDeviceFromZelDevice(adapterList->GetDevice(1), &header);
    char expected[512];
    std::snprintf(expected, sizeof(expected),
                  "Size: 0x10000\r\nActual Flash Size: 0x100000\r\nExpansion ROM Bar Modified: False\r\n"
                  "Flash Address: 0xFB200000\r\nFlash ID: 0xEF40\r\nName: Test Serial 8M\r\nFlash Write %%%%: 1\r\n"
                  "Old Expansion ROM Bar: 0x%X\r\nSerial Flash: True\r\n",
                  header.ExpansionRomAddress);
    EXPECT_EQ(Run("FLASHINFO"), expected);
}

TEST_F(InfoCommandsTest, NvmInformationWithoutAdapterOrRecords)
{
    EXPECT_EQ(Run("EEPINFO"), "Error: No Adapter Initialized. Please use the ADD command!\r\n");
    EXPECT_EQ(Run("FLASHINFO"), "Error: No Adapter Initialized. Please use the ADD command!\r\n");
    Run("ADD 1");
    // A handle the access layer does not know has no records.
    CAdapter *adapter = Open(1);
    const ADAPTER_HANDLE handle = adapter->adapterNode.AdapterHandle;
    _ADAPTER_NODE *node = adapter->nodeInUse;
    adapter->adapterNode.AdapterHandle = nullptr;
    adapter->nodeInUse = &adapter->adapterNode;
    EXPECT_EQ(Run("EEPINFO"), "Error: EEPROM information is not available\r\n");
    EXPECT_EQ(Run("FLASHINFO"), "No NVM Present!\r\n");
    adapter->adapterNode.AdapterHandle = handle;
    adapter->nodeInUse = node;
}

} // namespace
