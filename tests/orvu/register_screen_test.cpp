// Register tables, their write-back, the buffer screens, the hex pop-ups, the
// raw PCI screens and the debug-mask screen, over a fake set of access
// operations: an in-memory device with MAC registers, an EEPROM with its
// checksum, PHY registers and a configuration space, and registers that fail.
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fake_terminal.h"
#include "orvu_register.h"
#include "sim/core/heap_shortage.h"
#include "zel_debug.h"

namespace orvu::test {
namespace {

namespace fs = std::filesystem;

const char kDown[] = "\033[B", kUp[] = "\033[A", kRight[] = "\033[C", kEnter[] = "\r", kEscape[] = "\033";
[[maybe_unused]] const char kF3[] = "\033[13~", kF5[] = "\033[15~", kF6[] = "\033[17~", kF7[] = "\033[18~";
const char kPageDown[] = "\033[6~", kPageUp[] = "\033[5~", kSnap[] = "\033[24~";

// The device behind the fake operations.
struct FakeDevice {
    std::map<u32, u32> mac;
    std::vector<u16> eeprom = std::vector<u16>(64, 0);
    std::map<u32, u16> phy; // page << 16 | register
    std::vector<u32> config = std::vector<u32>(1024, 0);
    std::map<u64, u32> oxbr;  // port << 32 | offset
    std::map<u32, u8> analog; // page << 8 | offset
    u32 phy_address = 1, phy_id = 0x0E5A0C30;
    std::set<u32> refused_phy_addresses; // addresses the adapter does not take
    std::set<u32> unreadable; // MAC offsets whose reads fail
    std::set<u32> unwritable; // MAC offsets, PHY registers and EEPROM words whose writes fail
    std::set<u32> unwritable_config; // configuration dwords whose writes fail
    bool unreadable_config = false;  // the configuration header cannot be read
    STATUS_CODE pciex_capability = ZEL_SUCCESS; // the PCI Express capability question's answer
    STATUS_CODE pciex_read = ZEL_SUCCESS;       // the PCI Express space read's answer
    std::vector<std::pair<u32, u32>> mac_writes;
    std::vector<std::pair<u32, u32>> config_writes;
    u32 checksum_updates = 0, crc_updates = 0;
    u32 family = 0, module = 0;
    u16 page_register = 0x16; // the PHY page-select register
    std::vector<u32> mphy_modes;      // the mPHY modes asked for, in order
    std::set<u32> refused_mphy_modes; // 0 GbE, 1 SAPIS, 2 loopback in SAPIS

    STATUS_CODE MphyMode(u32 mode)
    {
        mphy_modes.push_back(mode);
        return refused_mphy_modes.count(mode) ? ZEL_HARDWARE_FAILURE : ZEL_SUCCESS;
    }

    void FixChecksum()
    {
        u16 sum = 0;
        for (u32 i = 0; i < 0x3F; i++)
            sum = (u16)(sum + eeprom[i]);
        eeprom[0x3F] = (u16)(0xBABA - sum);
    }
    u16 Sum() const
    {
        u16 sum = 0;
        for (u32 i = 0; i <= 0x3F; i++)
            sum = (u16)(sum + eeprom[i]);
        return sum;
    }
};

FakeDevice *g_device;
int g_handle_storage;
void *const kHandle = &g_handle_storage;

ORVU_REGISTER_ACCESS FakeAccess()
{
    ORVU_REGISTER_ACCESS access = *OrvuGetDefaultRegisterAccess();
    access.ReadMacRegister32 = [](void *, u32 offset, u32 *value) -> STATUS_CODE {
        if (g_device->unreadable.count(offset))
            return ZEL_HARDWARE_FAILURE;
        *value = g_device->mac[offset];
        return ZEL_SUCCESS;
    };
    access.WriteMacRegister32 = [](void *, u32 offset, u32 value) -> STATUS_CODE {
        if (g_device->unwritable.count(offset))
            return ZEL_HARDWARE_FAILURE;
        g_device->mac[offset] = value;
        g_device->mac_writes.push_back({offset, value});
        return ZEL_SUCCESS;
    };
    access.ReadEeprom16 = [](void *, u32 word, u16 *value) -> STATUS_CODE {
        if (word >= g_device->eeprom.size())
            return ZEL_INVALID_PARAMETER;
        *value = g_device->eeprom[word];
        return ZEL_SUCCESS;
    };
    access.WriteEeprom16 = [](void *, u32 word, u16 value) -> STATUS_CODE {
        if (word >= g_device->eeprom.size())
            return ZEL_INVALID_PARAMETER;
        if (g_device->unwritable.count(word))
            return ZEL_HARDWARE_FAILURE;
        g_device->eeprom[word] = value;
        return ZEL_SUCCESS;
    };
    access.UpdateEepromChecksum = [](void *) -> STATUS_CODE {
        g_device->checksum_updates++;
        g_device->FixChecksum();
        return ZEL_SUCCESS;
    };
    access.UpdateManageabilityCrcs = [](void *, u16 *, u32) -> STATUS_CODE {
        g_device->crc_updates++;
        return ZEL_SUCCESS;
    };
    access.ReadPhyRegister16Ex = [](void *, u32 page, u32 reg, u16 *value) -> STATUS_CODE {
        *value = g_device->phy[page << 16 | reg];
        return ZEL_SUCCESS;
    };
    access.WritePhyRegister16Ex = [](void *, u32 page, u32 reg, u16 value) -> STATUS_CODE {
        if (g_device->unwritable.count(reg))
            return ZEL_HARDWARE_FAILURE;
        g_device->phy[page << 16 | reg] = value;
        return ZEL_SUCCESS;
    };
    access.WritePhyRegister16 = [](void *, u32 reg, u16 value) -> STATUS_CODE {
        g_device->phy[reg] = value;
        return ZEL_SUCCESS;
    };
    access.GetPhyAddress = [](void *) -> u32 { return g_device->phy_address; };
    access.SetPhyAddress = [](void *, u16 address) -> STATUS_CODE {
        if (g_device->refused_phy_addresses.count(address))
            return ZEL_INVALID_PARAMETER;
        g_device->phy_address = address;
        return ZEL_SUCCESS;
    };
    access.GetPhyId = [](void *, u32 *id) -> STATUS_CODE {
        *id = g_device->phy_id;
        return ZEL_SUCCESS;
    };
    access.ReadSideBandOxbrRegister32 = [](void *, u32 offset, u32 port, u32 *value) -> STATUS_CODE {
        *value = g_device->oxbr[(u64)port << 32 | offset];
        return ZEL_SUCCESS;
    };
    access.WriteSideBandOxbrRegister32 = [](void *, u32 offset, u32 port, u32 value) -> STATUS_CODE {
        g_device->oxbr[(u64)port << 32 | offset] = value;
        return ZEL_SUCCESS;
    };
    access.ReadAnalogReg8 = [](void *, u32 page, u32 offset, u8 *value) -> STATUS_CODE {
        *value = g_device->analog[page << 8 | offset];
        return ZEL_SUCCESS;
    };
    access.WriteAnalogReg8 = [](void *, u32 page, u32 offset, u8 value) -> STATUS_CODE {
        g_device->analog[page << 8 | offset] = value;
        return ZEL_SUCCESS;
    };
    access.ExtractPhyPage = [](void *, u16 reg, u16 *value) -> u8 {
        if (reg != g_device->page_register)
            return 0;
        *value &= 0xFF;
        return 1;
    };
    access.ReadPciConfig32 = [](DEVICE_LOCATION, u32 index, u32 *value) -> STATUS_CODE {
        *value = g_device->config[index];
        return ZEL_SUCCESS;
    };
    access.WritePciConfig32 = [](DEVICE_LOCATION, u32 index, u32 value) -> STATUS_CODE {
        if (g_device->unwritable_config.count(index))
            return ZEL_HARDWARE_FAILURE;
        g_device->config[index] = value;
        g_device->config_writes.push_back({index, value});
        return ZEL_SUCCESS;
    };
    access.ReadPciExConfig32 = access.ReadPciConfig32;
    access.WritePciExConfig32 = access.WritePciConfig32;
    access.GetPciDeviceInformation = [](DEVICE_LOCATION, void *buffer, u32 count) -> STATUS_CODE {
        if (g_device->unreadable_config)
            return ZEL_HARDWARE_FAILURE;
        memcpy(buffer, g_device->config.data(), count * 4);
        return ZEL_SUCCESS;
    };
    access.IsPciExAdapter = [](const DEVICE_LOCATION *) -> STATUS_CODE { return g_device->pciex_capability; };
    access.ReadPciExConfigspace = [](DEVICE_LOCATION, u32 offset, u32 count, void *buffer) -> STATUS_CODE {
        if (g_device->pciex_read != ZEL_SUCCESS)
            return g_device->pciex_read;
        memcpy(buffer, (const u8 *)g_device->config.data() + offset, count);
        return ZEL_SUCCESS;
    };
    access.GetAdapterFamily = [](void *) -> u32 { return g_device->family; };
    access.GetAdapterLocation = [](void *, DEVICE_LOCATION *location) -> STATUS_CODE {
        memset(location, 0, sizeof(*location));
        location->Bus = 2;
        return ZEL_SUCCESS;
    };
    access.GetModuleNumber = [](void *) -> u32 { return g_device->module; };
    access.SetMphyGbeMode = [](void *) -> STATUS_CODE { return g_device->MphyMode(0); };
    access.SetMphySapisMode = [](void *) -> STATUS_CODE { return g_device->MphyMode(1); };
    access.SetMphyLoopbackInSapisMode = [](void *) -> STATUS_CODE { return g_device->MphyMode(2); };
    return access;
}

ScreenImage g_snap;

class RegisterScreens : public OrvuTest {
protected:
    void SetUp() override
    {
        OrvuTest::SetUp();
        g_device = &device;
        access = FakeAccess();
        OrvuSetRegisterAccess(&access);
        OrvuRegisterKeyTrapFunction(ORVU_KEY_F12, [](void *) { OrvuSaveScreen(&g_snap); }, nullptr);
        Global_PhyStartOffset = 0;
        Global_PhyPageSelected = 0;
        dir = fs::temp_directory_path() / ("orvu-regs-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        OrvuUnregisterKeyTrapFunction(ORVU_KEY_F12);
        OrvuSetRegisterAccess(nullptr);
        Global_PhyStartOffset = 0;
        fs::remove_all(dir);
        OrvuTest::TearDown();
    }

    void Keys(std::initializer_list<const char *> keys)
    {
        for (const char *key : keys)
            terminal.Type(key);
    }

    static std::string SnapRow(u32 row)
    {
        std::string text;
        for (const ScreenCell &cell : g_snap.Cells[row])
            text.push_back((char)cell.Character);
        return text;
    }
    static std::string Snap()
    {
        std::string all;
        for (u32 r = 0; r < 50; r++)
            all += SnapRow(r) + "\n";
        return all;
    }

    static std::vector<RegisterEntry> Entries(u32 count, u32 first_offset = 0, u32 step = 4)
    {
        std::vector<RegisterEntry> entries(count);
        for (u32 i = 0; i < count; i++) {
            entries[i] = {};
            entries[i].Offset = first_offset + i * step;
            snprintf(entries[i].Description, sizeof(entries[i].Description), "Register %u", i);
        }
        return entries;
    }

    static std::string ReadFile(const fs::path &path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    FakeDevice device;
    ORVU_REGISTER_ACCESS access;
    fs::path dir;
};

// ---- Layout ----

TEST_F(RegisterScreens, ColumnLayoutsByKindAndCount)
{
    struct Case {
        u32 kind, count, layout;
        u32 first_row, left_offset_column, left_value_column;
    };
    // Descriptions "Register N" are 10 or 11 characters long.
    const Case cases[] = {
        {ORVU_REGISTER_MAC, 20, 1, 2, 11 + 3, 11 + 8 + 4},
        {ORVU_REGISTER_MAC, 21, 2, 2, 10 + 3, 10 + 8 + 4},
        {ORVU_REGISTER_PHY, 18, 1, 4, 11 + 3, 11 + 6 + 4},
        {ORVU_REGISTER_PHY, 19, 2, 4, 10 + 3, 10 + 6 + 4},
        {ORVU_REGISTER_EEPROM, 19, 2, 4, 10 + 3, 10 + 6 + 4},
        {ORVU_REGISTER_ANALOG, 10, 1, 2, 10 + 3, 10 + 6 + 4},
        {ORVU_REGISTER_MPHY, 10, 1, 2, 10 + 3, 10 + 11 + 4},
    };
    for (const Case &c : cases) {
        RegisterTable *table = OrvuCreateRegisterTable(kHandle, c.kind, 0, "T", 0);
        ASSERT_NE(table, nullptr);
        for (u32 i = 0; i < c.count; i++) {
            char text[32];
            snprintf(text, sizeof(text), "Register %u", i);
            ASSERT_EQ(OrvuAddItemToRegisterTableWithExtras(table, i, 0, 0, 0, c.kind, text, 1, 1), ORVU_SUCCESS);
        }
        ASSERT_EQ(OrvuFormatRegisterTable(table), ORVU_SUCCESS);
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " count " + std::to_string(c.count));
        EXPECT_EQ(table->Layout, c.layout);
        const RegisterItem *first = table->FirstItem;
        EXPECT_EQ(first->ValueControl.Row, c.first_row);
        EXPECT_EQ(first->OffsetColumn, c.left_offset_column);
        EXPECT_EQ(first->ValueControl.Column, c.left_value_column);
        if (c.layout == 2) {
            // The left column holds count / 2 items; the right starts on the first row.
            const RegisterItem *item = first;
            for (u32 i = 0; i < c.count / 2; i++)
                item = item->Next;
            EXPECT_EQ(item->ValueControl.Row, c.first_row);
            EXPECT_GT(item->DescriptionColumn, first->ValueControl.Column);
        }
        OrvuFreeRegisterTable(table);
    }
}

TEST_F(RegisterScreens, TooWideALayoutIsRefused)
{
    RegisterTable *table = OrvuCreateRegisterTable(kHandle, ORVU_REGISTER_MAC, 1, "T", 0);
    const std::string long_text(70, 'x');
    OrvuAddItemToRegisterTable(table, 0, long_text.c_str(), 1, 1);
    terminal.Type(kEnter); // the error box
    EXPECT_EQ(OrvuFormatRegisterTable(table), ORVU_SCREEN_TOO_WIDE);
    OrvuFreeRegisterTable(table);
}

TEST_F(RegisterScreens, AnOddCountPutsTheExtraItemRightAndLinksAcrossColumns)
{
    std::vector<RegisterEntry> entries = Entries(25);
    Keys({kSnap, kEscape});
    ASSERT_EQ(OrvuShowMacRegisterScreen(kHandle, entries.data(), 25, "Odd"), ORVU_SUCCESS);
    // Left column 12 items (rows 2-13), right 13 (rows 2-14).
    EXPECT_NE(SnapRow(13).find("Register 11"), std::string::npos);
    EXPECT_EQ(SnapRow(14).find("Register 11"), std::string::npos);
    EXPECT_NE(SnapRow(14).find("Register 24"), std::string::npos) << Snap();
}

TEST_F(RegisterScreens, DescriptionsAreTextAndOnlyPercentDShowsTheIndex)
{
    std::vector<RegisterEntry> entries = Entries(3);
    snprintf(entries[1].Description, sizeof(entries[1].Description), "%s", "Queue %d %s %n %%");
    Keys({kSnap, kEscape});
    ASSERT_EQ(OrvuShowMacRegisterScreen(kHandle, entries.data(), 3, "Text"), ORVU_SUCCESS);
    EXPECT_NE(SnapRow(3).find("Queue 1 %s %n %"), std::string::npos) << SnapRow(3);
}

// ---- Reading, showing and writing back ----

TEST_F(RegisterScreens, AOneBitFieldShowsAndWritesOnlyItsBit)
{
    device.mac[0x100] = 0x10000000 | 0x0000FFFF;
    std::vector<RegisterEntry> entries = Entries(1, 0x100);
    entries[0].StartBit = 28;
    entries[0].BitCount = 1;
    // Clear the bit: type 0 over the eight digits, save; a second edit types
    // a value wider than the field, of which only the field's bit is taken.
    Keys({kSnap, kEnter, "00000000", kEnter, kEnter, "0000000E", kEnter, kEscape});
    ASSERT_EQ(OrvuShowMacRegisterScreen(kHandle, entries.data(), 1, "Bits"), ORVU_SUCCESS);
    EXPECT_NE(SnapRow(2).find("0x00100  00000001"), std::string::npos) << SnapRow(2);
    ASSERT_EQ(device.mac_writes.size(), 2u);
    EXPECT_EQ(device.mac_writes[0].second, 0x0000FFFFu);
    EXPECT_EQ(device.mac_writes[1].second, 0x0000FFFFu) << "0xE has bit 0 clear: the neighbours never change";
}

TEST_F(RegisterScreens, AFieldRightAlignedInAMultipleTable)
{
    device.mac[0x100] = 0x10000000;
    std::vector<RegisterEntry> entries = Entries(2, 0x100, 0);
    entries[0].StartBit = 28;
    entries[0].BitCount = 1;
    entries[0].Kind = ORVU_REGISTER_MAC;
    entries[1].Kind = ORVU_REGISTER_MAC;
    Keys({kSnap, kEscape});
    ASSERT_EQ(OrvuShowMultipleRegisterScreen(kHandle, entries.data(), 2, nullptr, "Multi"), ORVU_SUCCESS);
    // D = 10, O = 7: the one-digit field ends at column 10 + 7 + 12.
    EXPECT_EQ(SnapRow(2).substr(28, 1), "1") << SnapRow(2);
    EXPECT_EQ(SnapRow(3).substr(21, 8), "10000000") << SnapRow(3);
}

TEST_F(RegisterScreens, TheStartOffsetAppliesToReadWriteAndDump)
{
    Global_PhyStartOffset = 0x20;
    device.mac[0x21] = 0xAAAA5555;
    std::vector<RegisterEntry> entries = Entries(1, 1);
    const std::string file = (dir / "dump.txt").string();
    Keys({kSnap, kEnter, "12345678", kEnter, kF3, file.c_str(), kEnter, kEnter, kEscape});
    ASSERT_EQ(OrvuShowMacRegisterScreen(kHandle, entries.data(), 1, "Start"), ORVU_SUCCESS);
    EXPECT_NE(SnapRow(2).find("0x00021  AAAA5555"), std::string::npos) << SnapRow(2);
    ASSERT_EQ(device.mac_writes.size(), 1u);
    EXPECT_EQ(device.mac_writes[0].first, 0x21u);
    EXPECT_EQ(device.mac[0x21], 0x12345678u);
    EXPECT_EQ(ReadFile(file), "MAC Registers\nOffset   Value     Description\n0x00021  12345678  Register 0\n");
}

TEST_F(RegisterScreens, DumpFormatsByKind)
{
    struct Case {
        u32 kind;
        const char *expected;
    };
    device.eeprom[2] = 0xBEEF;
    device.config[2] = 0x02000001;
    const Case cases[] = {
        {ORVU_REGISTER_EEPROM, "EEPROM Values\nOffset   Value     Description\n0x00002  BEEF  Register 0\n"},
        {ORVU_REGISTER_PCI, "Pci Registers\nOffset   Value     Description\n0x00002  02000001  Register 0\n"},
        {ORVU_REGISTER_PCIEX, "Pci(e) Registers\nOffset   Value     Description\n0x00002  02000001  Register 0\n"},
        {ORVU_REGISTER_PHY, "PHY Registers\nOffset   Value\n0x00002  0000\n"},
    };
    for (const Case &c : cases) {
        RegisterTable *table = OrvuCreateRegisterTable(kHandle, c.kind, 0, "T", 1);
        OrvuAddItemToRegisterTableWithExtras(table, 2, 0, 0, 0, c.kind, "Register 0", 1, 1);
        ASSERT_EQ(OrvuFormatRegisterTable(table), ORVU_SUCCESS);
        terminal.Type(kEscape);
        ASSERT_EQ(_OrvuShowRegisterTable(table, nullptr), ORVU_SUCCESS);
        const fs::path file = dir / ("k" + std::to_string(c.kind));
        FILE *out = fopen(file.c_str(), "w");
        ASSERT_EQ(_OrvuWriteRegisterDump(table, out), ORVU_SUCCESS);
        fclose(out);
        EXPECT_EQ(ReadFile(file), c.expected);
        OrvuFreeRegisterTable(table);
    }
}

TEST_F(RegisterScreens, AnEmptyDumpNameCreatesNoFile)
{
    std::vector<RegisterEntry> entries = Entries(1);
    const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    Keys({kF3, kEnter, kEnter, kEscape});
    ASSERT_EQ(OrvuShowMacRegisterScreen(kHandle, entries.data(), 1, "Dump"), ORVU_SUCCESS);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before);
}

TEST_F(RegisterScreens, AnUnreadableRegisterShowsTheMarkerAndIsNeverWritten)
{
    device.mac[0x8] = 0x11111111;
    device.unreadable.insert(0x8);
    std::vector<RegisterEntry> entries = Entries(1, 0x8);
    // An edit of the unreadable register writes nothing (the read at save
    // time is ARegisterUnreadableAtSaveIsReportedAndNotWritten's).
    Keys({kSnap, kEnter, "22222222", kEnter, kEnter, kEscape});
    ASSERT_EQ(OrvuShowMacRegisterScreen(kHandle, entries.data(), 1, "Fail"), ORVU_SUCCESS);
    EXPECT_NE(SnapRow(2).find("0x00008  ????????"), std::string::npos) << SnapRow(2);
    EXPECT_TRUE(device.mac_writes.empty());
    EXPECT_EQ(device.mac[0x8], 0x11111111u);
}

// The marker of an unreadable register is not text the user typed: moving
// past such a field, nothing edited, raises no "invalid value" box, in a
// register table as on a single-register screen.
TEST_F(RegisterScreens, MovingPastAnUnreadableFieldAsksForNoCorrection)
{
    device.unreadable.insert(0x8);
    std::vector<RegisterEntry> entries = Entries(2, 0x8);
    access.ReadMphyRegister32 = [](void *, u32, u32 *) -> STATUS_CODE { return ZEL_HARDWARE_FAILURE; };
    struct Case {
        const char *name;
        std::function<STATUS_CODE()> show;
        const char *marker;
    } cases[] = {
        {"MAC table", [&] { return OrvuShowMacRegisterScreen(kHandle, entries.data(), 2, "Fail"); }, "????????"},
        {"mPHY screen", [] { return OrvuShowMphyRegister(kHandle); }, "Register Value ????????"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_snap = {};
        // Onto the unreadable field and off it again, then a look.
        Keys({kDown, kUp, kDown, kSnap, kEnter, kEscape});
        ASSERT_EQ(c.show(), ORVU_SUCCESS);
        EXPECT_NE(Snap().find(c.marker), std::string::npos) << Snap();
        EXPECT_EQ(Snap().find("is invalid"), std::string::npos) << Snap();
        EXPECT_TRUE(device.mac_writes.empty());
    }
}

// A register that reads on the screen but no longer when the edit is saved
// (here it turns unreadable on F11): the edit says so and writes nothing,
// since the field's other bits would come from a value never read.
TEST_F(RegisterScreens, ARegisterUnreadableAtSaveIsReportedAndNotWritten)
{
    const char kF11[] = "\033[23~";
    device.mac[0x8] = 0x11111111;
    OrvuRegisterKeyTrapFunction(ORVU_KEY_F11, [](void *) { g_device->unreadable.insert(0x8); }, nullptr);
    std::vector<RegisterEntry> entries = Entries(1, 0x8);
    Keys({kF11, kEnter, "22222222", kEnter, kSnap, kEnter, kEscape});
    ASSERT_EQ(OrvuShowMacRegisterScreen(kHandle, entries.data(), 1, "Fail"), ORVU_SUCCESS);
    OrvuUnregisterKeyTrapFunction(ORVU_KEY_F11);
    EXPECT_NE(Snap().find("Register 0x8 could not be read (0xC86A2019)."), std::string::npos) << Snap();
    EXPECT_NE(Snap().find("Nothing was written."), std::string::npos) << Snap();
    EXPECT_TRUE(device.mac_writes.empty());
    EXPECT_EQ(device.mac[0x8], 0x11111111u);
}

// A write that fails is reported on the screen, not shown as done: the
// register keeps its value, a PHY page register that was not written
// selects no page, and an EEPROM word that was not written updates no
// checksum.
TEST_F(RegisterScreens, AFailedWriteIsReportedAndChangesNothingElse)
{
    const char kMessage[] = "could not be written (0xC86A2019)";
    // The MAC register.
    device.mac[0x8] = 0x11111111;
    device.unwritable = {0x8};
    std::vector<RegisterEntry> entries = Entries(1, 0x8);
    Keys({kEnter, "22222222", kEnter, kSnap, kEnter, kEscape});
    ASSERT_EQ(OrvuShowMacRegisterScreen(kHandle, entries.data(), 1, "Fail"), ORVU_SUCCESS);
    EXPECT_NE(Snap().find(std::string("Register 0x8 ") + kMessage), std::string::npos) << Snap();
    EXPECT_EQ(device.mac[0x8], 0x11111111u);
    // The PHY page register.
    device.unwritable = {0x16};
    const u32 offsets[] = {0x16};
    Keys({kEnter, "0005", kEnter, kSnap, kEnter, kEscape});
    ASSERT_EQ(OrvuShowPhyRegisterScreen(kHandle, offsets, 1, "PHY"), ORVU_SUCCESS);
    EXPECT_NE(Snap().find(std::string("Register 0x16 ") + kMessage), std::string::npos) << Snap();
    EXPECT_EQ(Global_PhyPageSelected, 0);
    // An EEPROM word.
    device.unwritable = {0x3};
    std::vector<RegisterEntry> words = Entries(1, 0x3, 1);
    Keys({kEnter, "1234", kEnter, kSnap, kEnter, kEscape});
    ASSERT_EQ(OrvuShowRegisterScreenOfKind(kHandle, words.data(), 1, "EEPROM", ORVU_REGISTER_EEPROM, 0), ORVU_SUCCESS);
    EXPECT_NE(Snap().find(std::string("Register 0x3 ") + kMessage), std::string::npos) << Snap();
    EXPECT_EQ(device.eeprom[0x3], 0);
    EXPECT_EQ(device.checksum_updates, 0u);
    EXPECT_EQ(device.crc_updates, 0u);
}

TEST_F(RegisterScreens, ShortTextIsRefusedAndTheSameTextWritesNothing)
{
    device.phy[0x0002] = 0x0141;
    const u32 offsets[] = {2};
    // Three digits (Backspace leaves "014"), then the same text as before.
    Keys({kEnter, "\b", kEnter, kEnter, kEnter, kEnter, kEscape});
    ASSERT_EQ(OrvuShowPhyRegisterScreen(kHandle, offsets, 1, "PHY"), ORVU_SUCCESS);
    EXPECT_EQ(device.phy[0x0002], 0x0141);
    EXPECT_TRUE(device.mac_writes.empty());
}

TEST_F(RegisterScreens, WritingThePageRegisterMovesTheSelectedPage)
{
    const u32 offsets[] = {0x16, 0x01};
    Keys({kEnter, "0005", kEnter, kEscape});
    ASSERT_EQ(OrvuShowPhyRegisterScreen(kHandle, offsets, 2, "PHY"), ORVU_SUCCESS);
    EXPECT_EQ(device.phy[0x16], 5);
    EXPECT_EQ(Global_PhyPageSelected, 5);
}

TEST_F(RegisterScreens, AnEepromWordEditUpdatesTheCrcsAndTheChecksum)
{
    for (u32 i = 0; i < 0x3F; i++)
        device.eeprom[i] = (u16)(i * 0x101);
    device.FixChecksum();
    std::vector<RegisterEntry> entries = Entries(2, 0x10, 1);
    Keys({kDown, kEnter, "CAFE", kEnter, kEscape});
    ASSERT_EQ(OrvuShowRegisterScreenOfKind(kHandle, entries.data(), 2, "EEPROM", ORVU_REGISTER_EEPROM, 0),
              ORVU_SUCCESS);
    EXPECT_EQ(device.eeprom[0x11], 0xCAFE);
    EXPECT_EQ(device.crc_updates, 1u);
    EXPECT_EQ(device.checksum_updates, 1u);
    EXPECT_EQ(device.Sum(), 0xBABA);
}

TEST_F(RegisterScreens, AReadOnlyScreenIgnoresEnterAndArrows)
{
    device.mac[0] = 1;
    std::vector<RegisterEntry> entries = Entries(2);
    Keys({kEnter, kDown, "12345678", kEnter, kEscape});
    ASSERT_EQ(OrvuShowMacRegisterScreenReadOnly(kHandle, entries.data(), 2, "RO"), ORVU_SUCCESS);
    EXPECT_TRUE(device.mac_writes.empty());
}

// With nothing to edit there is no focus loop to wait for the user: the
// screen still reads its keys (F5 redraws once) and ends on Escape.
TEST_F(RegisterScreens, AnEmptyEditableScreenWaitsAndEndsOnEscape)
{
    std::vector<RegisterEntry> entries = Entries(1);
    Keys({"\033[15~", kSnap, kEscape});
    ASSERT_EQ(OrvuShowMacRegisterScreen(kHandle, entries.data(), 0, "Empty"), ORVU_SUCCESS);
    EXPECT_NE(Snap().find("[ESC] Exit"), std::string::npos);
    EXPECT_TRUE(terminal.reads_.empty()) << "every key was read";
}

TEST_F(RegisterScreens, TheActionRecordsKeyRunsItsOperation)
{
    static u32 runs;
    runs = 0;
    RegisterAction action = {};
    action.Operation = [](RegisterAction *) { runs++; };
    action.Key = ORVU_KEY_F4;
    action.ActionCode = 0xF400;
    snprintf(action.FirstLabel, sizeof(action.FirstLabel), "%s", "[F4]");
    snprintf(action.SecondLabel, sizeof(action.SecondLabel), "%s", "Clear");
    action.ExitFlag = 1;
    std::vector<RegisterEntry> entries = Entries(1);
    entries[0].Kind = ORVU_REGISTER_MAC;
    Keys({kSnap, "\033[14~"});
    ASSERT_EQ(OrvuShowMultipleRegisterScreen(kHandle, entries.data(), 1, &action, "Act"), ORVU_SUCCESS);
    EXPECT_EQ(runs, 1u);
    EXPECT_NE(SnapRow(22).find("[F3] Dump to File  [F5] Refresh Screen  [F4] Clear [ESC] Exit"), std::string::npos);
}

TEST_F(RegisterScreens, MultipleTableItemsUseTheirOwnPageAndPort)
{
    Global_PhyPageSelected = 9;
    Global_OxbrAddressSelected = 8;
    device.analog[3 << 8 | 0x10] = 0x11;
    std::vector<RegisterEntry> entries = Entries(2, 0x10, 0);
    entries[0].Kind = ORVU_REGISTER_ANALOG;
    entries[0].Page = 3;
    entries[1].Kind = ORVU_REGISTER_OXBR;
    entries[1].Page = 7;
    Keys({kSnap, kEnter, "5A", kEnter, kDown, kEnter, "11223344", kEnter, kEscape});
    ASSERT_EQ(OrvuShowMultipleRegisterScreen(kHandle, entries.data(), 2, nullptr, "Multi"), ORVU_SUCCESS);
    EXPECT_NE(SnapRow(2).find("11"), std::string::npos) << SnapRow(2);
    EXPECT_EQ(device.analog[3 << 8 | 0x10], 0x5A);
    EXPECT_EQ(device.oxbr[(u64)7 << 32 | 0x10], 0x11223344u);
    EXPECT_EQ(device.analog.count(9 << 8 | 0x10), 0u) << "the selected page is not used";
}

TEST_F(RegisterScreens, TheSidebandScreenKeepsSixteenBitsOfThePort)
{
    device.oxbr[(u64)0x2345 << 32 | 0] = 0xCAFEF00D;
    // The port field first: 12345 typed, then Escape from the next round.
    Keys({kEnter, "00012345", kEnter, kSnap, kEscape});
    ASSERT_EQ(OrvuShowOxbrSbRegister(kHandle), ORVU_SUCCESS);
    EXPECT_EQ(Global_OxbrAddressSelected, 0x2345u);
    EXPECT_NE(SnapRow(2).find("  OXBR Address 00002345"), std::string::npos) << Snap();
    EXPECT_NE(SnapRow(6).find("Register Value CAFEF00D"), std::string::npos) << SnapRow(6);
}

TEST_F(RegisterScreens, TheSinglePhyRegisterScreenWritesAtItsPageAndOffset)
{
    device.family = 3; // starts on page 1
    // Offset field: 0010; the value field: 00AB.
    Keys({kDown, kEnter, "0010", kEnter, kDown, kEnter, "00AB", kEnter, kEscape});
    ASSERT_EQ(OrvuShowPhyRegister(kHandle), ORVU_SUCCESS);
    EXPECT_EQ(device.phy[1 << 16 | 0x10], 0x00AB);
    EXPECT_EQ(Global_PhyPageSelected, 1);
}

// Without memory for its controls a single-register screen tells the user,
// answers the shortage and neither draws nor touches the device.
TEST_F(RegisterScreens, ASingleRegisterScreenWithoutMemoryForItsControlsDrawsNothing)
{
    struct Case {
        const char *title;
        STATUS_CODE (*show)(ORVU_ADAPTER_HANDLE);
        u32 fields;
    } cases[] = {
        {"[PHY Register]", OrvuShowPhyRegister, 3},
        {"[OXBR SB Register]", OrvuShowOxbrSbRegister, 3},
        {"[mPHY Register]", OrvuShowMphyRegister, 2},
        {"[Analog Register]", OrvuShowAnalogRegister, 3},
        {"[I2C Combined Register]", OrvuShowI2cCombinedRegister, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        g_snap = {};
        Keys({kSnap, kEnter});
        {
            zkt::sim::HeapShortage shortage(c.fields * sizeof(Control));
            EXPECT_EQ(c.show(kHandle), ORVU_ALLOCATION_FAILED);
        }
        EXPECT_NE(Snap().find("Memory Allocation Failed!"), std::string::npos) << Snap();
        EXPECT_EQ(Snap().find(c.title), std::string::npos) << Snap();
        EXPECT_TRUE(device.phy.empty() && device.oxbr.empty() && device.analog.empty());
    }
}

// The user learns from the message whether the mode was set: a refused mode
// must not read as configured. The menu comes back after each message.
TEST_F(RegisterScreens, TheMphyMenuSaysWhetherTheModeWasSet)
{
    struct Case {
        const char *key;
        u32 mode;
        bool refused;
        const char *message;
    } cases[] = {
        {"G", 0, false, "Mode configured successfully"}, {"G", 0, true, "Mode configuration failed!"},
        {"S", 1, false, "Mode configured successfully"}, {"S", 1, true, "Mode configuration failed!"},
        {"L", 2, false, "Mode configured successfully"}, {"L", 2, true, "Mode configuration failed!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.refused ? " refused" : " taken"));
        device.mphy_modes.clear();
        device.refused_mphy_modes.clear();
        if (c.refused)
            device.refused_mphy_modes.insert(c.mode);
        Keys({c.key, kSnap, kEnter, kEscape});
        EXPECT_EQ(ShowMphyConfigurationMenu(kHandle), ORVU_SUCCESS);
        EXPECT_EQ(device.mphy_modes, std::vector<u32>{c.mode});
        EXPECT_NE(Snap().find(c.message), std::string::npos) << Snap();
        EXPECT_EQ(Snap().find(c.refused ? "Mode configured successfully" : "Mode configuration failed!"),
                  std::string::npos)
            << Snap();
    }
}

// A mode is set only when the user picked it: a menu that cannot be shown
// picks nothing.
TEST_F(RegisterScreens, TheMphyMenuSetsNoModeWhenItCannotBeShown)
{
    Keys({"G", kEnter, kEscape});
    {
        zkt::sim::HeapShortage shortage(2 * sizeof(u32)); // the menu screen's colour pairs
        EXPECT_EQ(ShowMphyConfigurationMenu(kHandle), ORVU_SUCCESS);
    }
    EXPECT_TRUE(device.mphy_modes.empty());
}

TEST_F(RegisterScreens, ThePhyPanelNamesTheVendorOrSaysNoPhy)
{
    const u32 offsets[] = {0, 1};
    Keys({kSnap, kEscape});
    ASSERT_EQ(OrvuShowPhyRegisterScreen(kHandle, offsets, 2, "PHY"), ORVU_SUCCESS);
    EXPECT_NE(SnapRow(4).find("PHY Address:  0x00000001"), std::string::npos) << Snap();
    EXPECT_NE(SnapRow(5).find("PHY OUI:      0x03968"), std::string::npos) << SnapRow(5);
    EXPECT_NE(SnapRow(8).find("PHY Vendor:   Corvane"), std::string::npos) << SnapRow(8);
    EXPECT_NE(SnapRow(21).find("[F7] Set PHY Page  [F8] Set Phy Address [F9] Set Offset"), std::string::npos);

    device.phy_id = 0x12340000;
    Keys({kSnap, kEscape});
    OrvuShowPhyRegisterScreen(kHandle, offsets, 2, "PHY");
    EXPECT_NE(SnapRow(8).find("PHY Vendor:   Other 1234"), std::string::npos) << SnapRow(8);

    device.phy_address = 0xFFFFFFFF;
    Keys({kSnap, kEscape});
    OrvuShowPhyRegisterScreen(kHandle, offsets, 2, "PHY");
    EXPECT_NE(SnapRow(4).find("No PHY Found"), std::string::npos) << SnapRow(4);
    EXPECT_EQ(SnapRow(5).find("PHY OUI"), std::string::npos);
}

TEST_F(RegisterScreens, F7OnAReadOnlyPhyTableAsksForThePage)
{
    const u32 offsets[] = {0};
    Keys({kF7, "2", kEnter, kEnter, kSnap, kEscape});
    ASSERT_EQ(OrvuShowPhyRegisterScreenReadOnly(kHandle, offsets, 1, "PHY"), ORVU_SUCCESS);
    EXPECT_EQ(Global_PhyPageSelected, 2);
    EXPECT_NE(SnapRow(10).find("PHY Page:     0x2"), std::string::npos) << SnapRow(10);
}

// F8 sets the PHY address the screens reach; one the adapter refuses is said
// so, and the panel keeps showing the address in use.
TEST_F(RegisterScreens, F8SetsThePhyAddressOrSaysItWasRefused)
{
    const u32 offsets[] = {0};
    const char kF8[] = "\033[19~";
    device.module = 5;
    Global_PhyAddressSelected = 0;
    device.refused_phy_addresses = {0x11};
    Keys({kF8, "11", kEnter, kEnter, kSnap, kEnter, kEscape});
    ASSERT_EQ(OrvuShowPhyRegisterScreenReadOnly(kHandle, offsets, 1, "PHY"), ORVU_SUCCESS);
    EXPECT_NE(Snap().find("PHY address 0x11 could not be set"), std::string::npos) << Snap();
    EXPECT_EQ(device.phy_address, 1u);

    Keys({kF8, "02", kEnter, kEnter, kSnap, kEscape}); // typed over the answer shown
    ASSERT_EQ(OrvuShowPhyRegisterScreenReadOnly(kHandle, offsets, 1, "PHY"), ORVU_SUCCESS);
    EXPECT_EQ(device.phy_address, 2u);
    EXPECT_NE(SnapRow(4).find("PHY Address:  0x00000002"), std::string::npos) << Snap();
    Global_PhyAddressSelected = 0;
}

TEST_F(RegisterScreens, TheAsciiHexReaderStopsAtTheBuffersEnd)
{
    // Exactly as many bytes as the text, no terminator: a digit group cut by
    // the end is read only as far as the buffer goes.
    for (const std::string text : {"12 3", "ABCD", "1", "; note\n12"}) {
        std::vector<u8> buffer(text.begin(), text.end());
        u32 length = (u32)buffer.size();
        OrvuAsciiHexBufToBinBuf(buffer.data(), &length);
        EXPECT_LE(length, buffer.size()) << text;
    }
}

// ---- Hex pop-ups ----

TEST_F(RegisterScreens, TheHexPopUpShowsBinaryDigitsAndEscapeKeepsTheText)
{
    char text[8] = "A5";
    OrvuSetCursorPosition(10, 10);
    Keys({kSnap, kEscape});
    EXPECT_EQ(OrvuHexInputPopUp(text, 2), 0);
    EXPECT_STREQ(text, "A5");
    EXPECT_NE(SnapRow(11).find("Hex: A5"), std::string::npos) << Snap();
    EXPECT_NE(SnapRow(12).find("Bin: 1010 0101"), std::string::npos) << SnapRow(12);
    EXPECT_NE(SnapRow(13).find("Bit#   04   00"), std::string::npos) << SnapRow(13);
}

TEST_F(RegisterScreens, TheNibbleEditorChangesOneDigitAndItsEscapeCancelsOnlyTheNibble)
{
    char text[8] = "A5";
    OrvuSetCursorPosition(10, 10);
    // Down to the first binary field, edit it to 0011; then Enter on the
    // second, Escape in the nibble editor (the pop-up goes on), up and save.
    Keys({kDown, kEnter, "0011", kEnter, kRight, kEnter, "1111", kEscape, kUp, kEnter});
    EXPECT_EQ(OrvuHexInputPopUp(text, 2), 1);
    EXPECT_STREQ(text, "35");
}

TEST_F(RegisterScreens, NonHexTextCannotBeLeftExceptByEscape)
{
    char text[8] = "00";
    OrvuSetCursorPosition(5, 5);
    // The hex field accepts only hex digits; an empty text leaves as saved,
    // so the check is left to the write-back's width test.
    Keys({"zz1", kEnter});
    EXPECT_EQ(OrvuHexInputPopUpNoBinary(text, 2), 1);
    EXPECT_STREQ(text, "10");
}

// ---- Buffer screens ----

TEST_F(RegisterScreens, PagingWrapsBothWays)
{
    std::vector<u32> buffer(1024);
    for (u32 i = 0; i < 1024; i++)
        buffer[i] = i;
    const u32 flags = 0x2484;
    // PgUp from the first page goes to element 960; PgDn from there back to 0.
    Keys({kPageUp, kSnap, kPageDown, kEscape});
    u8 changed = 9;
    ASSERT_EQ(OrvuShowMemoryBuffer32Screen(buffer.data(), 1024, 0, 16, 0, "Paging", &flags, &changed),
              ORVU_SUCCESS);
    EXPECT_EQ(changed, 0);
    const std::string screen = Snap();
    EXPECT_NE(screen.find("0x0F00 000003C0 0F04 000003C1 0F08 000003C2 0F0C 000003C3"), std::string::npos) << screen;
}

TEST_F(RegisterScreens, SixteenPageDownsComeBackToTheFirstPage)
{
    std::vector<u32> buffer(1024);
    for (u32 i = 0; i < 1024; i++)
        buffer[i] = i;
    const u32 flags = 0x2484;
    for (int i = 0; i < 16; i++)
        terminal.Type(kPageDown);
    Keys({kSnap, kEscape});
    ASSERT_EQ(OrvuShowMemoryBuffer32Screen(buffer.data(), 1024, 0, 16, 0, "Paging", &flags, nullptr), ORVU_SUCCESS);
    EXPECT_NE(Snap().find("0x0000 00000000 0004 00000001 0008 00000002 000C 00000003"), std::string::npos) << Snap();
}

TEST_F(RegisterScreens, AnEditGoesIntoTheBufferAndEscapeRestoresIt)
{
    std::vector<u16> buffer = {0x1111, 0x2222};
    u8 changed = 9;
    Keys({kEnter, "1234", kEnter, kEscape});
    ASSERT_EQ(OrvuShowMemoryBuffer16Screen(buffer.data(), 2, 0, 0, 0, nullptr, nullptr, &changed), ORVU_SUCCESS);
    EXPECT_EQ(buffer[0], 0x1111);
    EXPECT_EQ(changed, 0);

    Keys({kEnter, "1234", kEnter, kF6});
    ASSERT_EQ(OrvuShowMemoryBuffer16Screen(buffer.data(), 2, 0, 0, 0, nullptr, nullptr, &changed), ORVU_SUCCESS);
    EXPECT_EQ(buffer[0], 0x1234);
    EXPECT_EQ(changed, 1);
}

TEST_F(RegisterScreens, EditsOnAnotherPageCountAtCommit)
{
    std::vector<u32> buffer(128, 0);
    const u32 flags = 0x0400; // 4 per row, 16 rows: two pages
    u8 changed = 0;
    Keys({kEnter, "DEADBEEF", kEnter, kPageDown, kF6});
    ASSERT_EQ(OrvuShowMemoryBuffer32Screen(buffer.data(), 128, 0, 0, 0, "Pages", &flags, &changed), ORVU_SUCCESS);
    EXPECT_EQ(buffer[0], 0xDEADBEEFu);
    EXPECT_EQ(changed, 1);
}

// A page is cut to the 50 rows a screen can show: Up from the first row
// reaches the last row drawn, and Page Down starts the next page right after
// it, so every element can be reached and edited.
TEST_F(RegisterScreens, APageOfMoreThanFiftyRowsIsCutToTheRowsShown)
{
    std::vector<u8> buffer(60 * 16, 0);
    u8 changed = 0;
    Keys({kRight, kUp, kEnter, "AA", kEnter, kPageDown, kDown, kEnter, "BB", kEnter, kF6});
    ASSERT_EQ(_OrvuShowMemoryBufferXXScreenEx(buffer.data(), (u32)buffer.size(), 0, 0, nullptr, 60, 0, "Rows", 8,
                                              nullptr, &changed),
              ORVU_SUCCESS);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(buffer[49 * 16 + 1], 0xAA) << "the last row shown, second column";
    EXPECT_EQ(buffer[50 * 16], 0xBB) << "the second page starts after the 50 rows shown";
    EXPECT_EQ(buffer[0], 0x00);
}

TEST_F(RegisterScreens, TheAsciiColumnAndASavedFile)
{
    std::vector<u8> buffer = {0x41, 0x0A, 0x42, 0x43, 0x44};
    const u32 flags = 0x4000 | 0x0400;
    const std::string file = (dir / "bytes.txt").string();
    Keys({kSnap, kF7, file.c_str(), kEnter, kEnter, kEscape});
    ASSERT_EQ(OrvuShowMemoryBuffer8Screen(buffer.data(), 5, 0, 0, 1, "Bytes", &flags, nullptr), ORVU_SUCCESS);
    const std::string row = SnapRow(2);
    EXPECT_NE(row.find(std::string("A") + (char)250 + "BC"), std::string::npos) << row;
    EXPECT_EQ(ReadFile(file), "41 0A 42 43\n44 00 00 00\n");
    // A file that cannot be opened is said so, and the screen goes on.
    const std::string missing = (dir / "no-such-dir" / "bytes.txt").string();
    Keys({kF7, missing.c_str(), kEnter, kEnter, kSnap, kEnter, kEscape});
    ASSERT_EQ(OrvuShowMemoryBuffer8Screen(buffer.data(), 5, 0, 0, 1, "Bytes", &flags, nullptr), ORVU_SUCCESS);
    EXPECT_NE(Snap().find("Could not open file for writing"), std::string::npos) << Snap();
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(RegisterScreens, WrongElementSizesAndTooWideWindowsAreRefused)
{
    u32 buffer[8] = {};
    EXPECT_EQ(_OrvuShowMemoryBufferXXScreenEx(buffer, 8, 0, 0, nullptr, 0, 0, nullptr, 24, nullptr, nullptr),
              ORVU_INVALID_PARAMETER);
    const u32 wide = 0x0880; // 8 per row with their own addresses
    EXPECT_EQ(OrvuShowMemoryBuffer32Screen(buffer, 8, 0, 0, 0, nullptr, &wide, nullptr), ORVU_INVALID_PARAMETER);
}

// ---- Raw PCI ----

TEST_F(RegisterScreens, TheRawPciScreenWritesOnlyTheEditedDword)
{
    for (u32 i = 0; i < 64; i++)
        device.config[i] = 0x01010101 * i;
    DEVICE_LOCATION location = {};
    // Down one row: dword 4.
    Keys({kDown, kEnter, "AABBCCDD", kEnter, kF6});
    OrvuDisplayPciRawRegistersScreen(location, 0);
    ASSERT_EQ(device.config_writes.size(), 1u);
    EXPECT_EQ(device.config_writes[0].first, 4u);
    EXPECT_EQ(device.config[4], 0xAABBCCDDu);
}

// A committed dword whose write fails is reported by its byte offset; the
// other changed dwords are still written.
TEST_F(RegisterScreens, TheRawPciScreenReportsAFailedWrite)
{
    device.unwritable_config = {4};
    DEVICE_LOCATION location = {};
    // Dword 4, then dword 5 to its right; the snapshot shows the message.
    Keys({kDown, kEnter, "AABBCCDD", kEnter, kRight, kEnter, "11223344", kEnter, kF6, kSnap, kEnter});
    OrvuDisplayPciRawRegistersScreen(location, 0);
    EXPECT_NE(Snap().find("Register 0x10 could not be written"), std::string::npos) << Snap();
    EXPECT_EQ(device.config[4], 0u);
    ASSERT_EQ(device.config_writes.size(), 1u);
    EXPECT_EQ(device.config_writes[0].first, 5u);
}

// A header that cannot be read is reported and no screen of zeros is shown.
TEST_F(RegisterScreens, TheRawPciScreenReportsAnUnreadableHeader)
{
    device.unreadable_config = true;
    DEVICE_LOCATION location = {};
    Keys({kSnap, kEnter});
    OrvuDisplayPciRawRegistersScreen(location, 0);
    EXPECT_NE(Snap().find("Cannot read PCI Config Space (0xC86A2019)"), std::string::npos) << Snap();
    EXPECT_EQ(Snap().find("PCI Raw Register Display"), std::string::npos) << Snap();
}

TEST_F(RegisterScreens, TheRawPciExpressScreenWritesAnEditFromTheLastPage)
{
    DEVICE_LOCATION location = {};
    Keys({kPageUp, kSnap, kDown, kEnter, "12345678", kEnter, kF6});
    OrvuDisplayPciExRawRegistersScreen(location, 0);
    EXPECT_NE(SnapRow(14).find("PCI Express Raw Display"), std::string::npos) << Snap();
    ASSERT_EQ(device.config_writes.size(), 1u);
    EXPECT_EQ(device.config_writes[0].first, 960u) << "Down from [PGUP] reaches the page's first dword";
    EXPECT_EQ(device.config[960], 0x12345678u);
}

// What the PCI Express screen says when the space cannot be had: a space that
// could not be read is never shown as the device's zeros.
TEST_F(RegisterScreens, ThePciExpressScreenSaysWhyItCannotShowTheSpace)
{
    constexpr STATUS_CODE kNoCapability = 0xC86A4008u, kNoMapping = 0xC86A1002u;
    struct Case {
        STATUS_CODE capability, read;
        const char *message;
    } cases[] = {
        {kNoCapability, ZEL_SUCCESS, "Warning: This Adapter does not contain PCI-Express capability"},
        {kNoMapping, ZEL_SUCCESS, "This System does not support OS independent memory mapping"},
        {ZEL_HARDWARE_FAILURE, ZEL_SUCCESS, "Cannot read PCI Express Config Space"},
        {ZEL_SUCCESS, kNoMapping, "This System does not support OS independent memory mapping"},
        {ZEL_SUCCESS, ZEL_HARDWARE_FAILURE, "Cannot read PCI Express Config Space (0xC86A2019)"},
    };
    DEVICE_LOCATION location = {};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.capability) + " " + std::to_string(c.read));
        device.pciex_capability = c.capability;
        device.pciex_read = c.read;
        g_snap = {};
        // The message is snapped; a screen shown after it leaves without keys.
        Keys({kSnap, kEnter});
        OrvuDisplayPciExRawRegistersScreen(location, 0);
        EXPECT_NE(Snap().find(c.message), std::string::npos) << Snap();
    }
}

// ---- Debug mask and layout ----

TEST_F(RegisterScreens, TheDebugMaskScreenTogglesAndSwitchesAll)
{
    const u32 saved = ZelGetCurrentDebugPrintMask();
    ZelEnableDebugPrint(0x1);
    Keys({kSnap, kDown, kEnter, kF6});
    terminal.Type(kEscape);
    u8 file = 0;
    ASSERT_EQ(OrvuSetDebugMaskScreen(nullptr, &file), ORVU_SUCCESS);
    EXPECT_EQ(ZelGetCurrentDebugPrintMask(), 0u) << "the toggle set bit 0x2, F6 cleared every bit";
    EXPECT_NE(SnapRow(14).find("Reserved For User"), std::string::npos) << Snap();
    EXPECT_EQ(SnapRow(2).substr(4, 22), "(*) Application Prints");
    EXPECT_EQ(SnapRow(2).substr(44, 17), "( ) Get Link Flow") << "two columns of 13";
    Keys({kF6, kEscape});
    OrvuSetDebugMaskScreen(nullptr, &file);
    EXPECT_EQ(ZelGetCurrentDebugPrintMask(), 0xFFFFFFFFu);
    ZelEnableDebugPrint(saved);
}

// The file flag tells the caller where debug output goes: a log file that
// could not be opened is said so and leaves the output with the debugger,
// whether it was asked for on entry or with F7.
TEST_F(RegisterScreens, ALogFileThatCannotBeOpenedLeavesTheOutputWithTheDebugger)
{
    const std::string missing = (dir / "no-such-dir" / "debug.log").string();
    for (u8 asked : {1, 0}) {
        SCOPED_TRACE(asked ? "asked for on entry" : "chosen with F7");
        terminal.output.clear();
        if (asked)
            Keys({kEnter, kSnap, kEscape});
        else
            Keys({kF7, kEnter, kSnap, kEscape});
        u8 file = asked;
        ASSERT_EQ(OrvuSetDebugMaskScreen(missing.c_str(), &file), ORVU_SUCCESS);
        EXPECT_EQ(file, 0);
        EXPECT_FALSE(ZelIsDebugFileOpen());
        EXPECT_NE(terminal.output.find("Could not open the debug log file"), std::string::npos);
        EXPECT_NE(SnapRow(19).find("(Mode: Output to Debugger)"), std::string::npos) << Snap();
    }
    ZelDebugPrintCloseFile();
}

TEST_F(RegisterScreens, LinkingControlsAndAColumnOfTwentyKeepsNineteen)
{
    Control a, b;
    OrvuInitializeControl(&a, ORVU_CONTROL_SELECTABLE, 1);
    OrvuInitializeControl(&b, ORVU_CONTROL_SELECTABLE, 1);
    EXPECT_EQ(OrvuLinkControls(&a, nullptr, 1), ORVU_INVALID_PARAMETER);
    EXPECT_EQ(OrvuLinkControls(&a, &b, 1), ORVU_SUCCESS);
    EXPECT_EQ(a.Down, &b);
    EXPECT_EQ(b.Up, &a);

    SelectionScreen screen;
    ASSERT_EQ(OrvuInitializeSelectionScreen(&screen), ORVU_SUCCESS);
    std::vector<u8> layout;
    for (u8 i = 0; i < 20; i++) {
        OrvuAddSelectionScreenItem(&screen, "item", 0, 0, nullptr);
        layout.push_back(i);
        layout.push_back(1);
    }
    layout.push_back(0xFF);
    screen.Top = 3;
    screen.Left = 4;
    OrvuArrangeControlsIntoColumns(&screen, 10, layout.data());
    EXPECT_EQ(OrvuGetSelectionScreenItem(&screen, 18)->Control->Row, 3 + 1 + 18);
    EXPECT_EQ(OrvuGetSelectionScreenItem(&screen, 18)->Control->Down, OrvuGetSelectionScreenItem(&screen, 0)->Control);
    EXPECT_EQ(OrvuGetSelectionScreenItem(&screen, 19)->Control->Row, 0) << "the twentieth is not placed";
    OrvuFreeSelectionScreen(&screen);
}

// Every item index but the list's two marks (0xFF end, 0xFE empty row) names
// an item, the high ones of a long screen too.
TEST_F(RegisterScreens, TheHighestItemNumbersAreArrangedLikeAnyOther)
{
    SelectionScreen screen;
    ASSERT_EQ(OrvuInitializeSelectionScreen(&screen), ORVU_SUCCESS);
    for (u32 i = 0; i < 254; i++)
        ASSERT_EQ(OrvuAddSelectionScreenItem(&screen, "item", 0, 0, nullptr), ORVU_SUCCESS);
    const u8 layout[] = {251, 1, 252, 1, 253, 1, 0xFF};
    screen.Top = 3;
    screen.Left = 4;
    OrvuArrangeControlsIntoColumns(&screen, 10, layout);
    Control *placed[3];
    for (u32 i = 0; i < 3; i++) {
        placed[i] = OrvuGetSelectionScreenItem(&screen, (u8)(251 + i))->Control;
        EXPECT_EQ(placed[i]->Row, 3 + 1 + i) << 251 + i;
        EXPECT_EQ(placed[i]->Column, 4 + 1) << 251 + i;
    }
    EXPECT_EQ(placed[0]->Down, placed[1]);
    EXPECT_EQ(placed[2]->Down, placed[0]);
    EXPECT_EQ(placed[1]->Right, placed[2]);
    OrvuFreeSelectionScreen(&screen);
}

} // namespace
} // namespace orvu::test
