// The register screens over the access layer itself on the simulated host:
// the gigabit adapter opened as a program opens it, a MAC table edit and a
// raw configuration edit checked through the access layer's own calls, and
// what the screens show for registers whose access calls the layer lacks.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_terminal.h"
#include "orvu_register.h"
#include "os_driver.h"
#include "os_settings.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_phy_calls.h"
#include "zel_pci.h"

namespace orvu::test {
namespace {

namespace fs = std::filesystem;

// Escape sequences as a terminal sends them. kSnap is F12, the key SetUp ties to the screen
// snapshot, so queueing it between other keys captures the screen at that point of the run.
const char kDown[] = "\033[B", kEnter[] = "\r", kEscape[] = "\033", kF6[] = "\033[17~", kSnap[] = "\033[24~";

// Filled by the F12 trap and overwritten by each snapshot, so SnapRow reads the latest one.
ScreenImage g_snap;

// Opens the first family 0 adapter for each test and closes everything afterwards. Tests queue
// their keys before calling a screen, because the call returns only once the queued keys have
// ended it.
class RegisterAccessLayer : public OrvuTest {
protected:
    void SetUp() override
    {
        OrvuTest::SetUp();
        OrvuSetRegisterAccess(nullptr);
        // The process id keeps test processes running at the same time from sharing a log file.
        log_file = (fs::temp_directory_path() / ("orvu-regs-os-" + std::to_string(getpid()) + ".log")).string();
        zel::os::Settings().log_file = log_file;
        _ZelOsSpecInitializeGlobalPointers();
        ASSERT_EQ(ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}), ZEL_SUCCESS);
        OrvuRegisterKeyTrapFunction(ORVU_KEY_F12, [](void *) { OrvuSaveScreen(&g_snap); }, nullptr);
        // The scan runs twice: without a buffer to learn the count, then to fill the list. Only
        // the second result is asserted. The vector holds at least one element, so the second call
        // gets a real buffer even when the count is zero.
        u32 count = 0;
        ZelScanForDevices(nullptr, &count);
        std::vector<DEVICE_LOCATION> locations(count ? count : 1);
        ASSERT_EQ(ZelScanForDevices(locations.data(), &count), ZEL_SUCCESS);
        // Stops at the first match, since a set handle ends the loop.
        for (u32 i = 0; i < count && !handle; i++) {
            if (ZelGetDeviceFamily(&locations[i]) == 0) {
                location = locations[i];
                ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle, ZEL_INIT_FLASH), ZEL_SUCCESS);
            }
        }
        ASSERT_NE(handle, nullptr) << "the simulated host has a gigabit adapter";
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when the handle may still be null.
        // The adapter is released before the layer it belongs to shuts down.
        if (handle)
            ZelReleaseAdapter(handle);
        OrvuUnregisterKeyTrapFunction(ORVU_KEY_F12);
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        fs::remove(log_file);
        OrvuTest::TearDown();
    }
    static std::string SnapRow(u32 row)
    {
        // One character per cell, so an index into the string is the screen column.
        std::string text;
        for (const ScreenCell &cell : g_snap.Cells[row])
            text.push_back((char)cell.Character);
        return text;
    }

    std::string log_file;
    DEVICE_LOCATION location = {};
    ADAPTER_HANDLE handle = nullptr;
};

TEST_F(RegisterAccessLayer, AMacTableEditReachesTheDevice)
{
    u32 before = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle, 0x5404, &before), ZEL_SUCCESS);
    // The second entry covers one bit starting at bit 31, while the first, with a bit count of 0,
    // covers its whole register.
    RegisterEntry entries[2] = {{0x5200, 0, 0, 0, 0, "Multicast Table 0"}, {0x5404, 0, 31, 1, 0, "Address Valid"}};
    terminal.Type(kEnter);
    terminal.Type("CAFE0001");
    terminal.Type(kEnter);
    terminal.Type(kDown);
    terminal.Type(kEnter);
    // The field is shown shifted down to bit 0, so a set bit 31 reads 00000001. If the register
    // held 0x80001234, typing 00000000 must leave 0x00001234.
    terminal.Type(before & 0x80000000 ? "00000000" : "00000001");
    terminal.Type(kEnter);
    terminal.Type(kEscape);
    ASSERT_EQ(OrvuShowMacRegisterScreen(handle, entries, 2, "MAC"), ORVU_SUCCESS);
    u32 value = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle, 0x5200, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xCAFE0001u);
    ASSERT_EQ(ZelReadMacRegister32(handle, 0x5404, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, before ^ 0x80000000u) << "only the valid bit changed";
}

TEST_F(RegisterAccessLayer, TheRawPciScreenWritesTheEditedDword)
{
    u32 before = 0;
    ASSERT_EQ(ZelReadPciConfig32(location, 15, &before), ZEL_SUCCESS);
    char text[16];
    // Keeps the upper three bytes and replaces the low one: 0x000001FF becomes 00000105. Dword 15
    // is byte offset 0x3C, whose low byte is the writable interrupt line in standard PCI headers.
    snprintf(text, sizeof(text), "%08X", (before & ~0xFFu) | 0x05u);
    // Fourth row, fourth dword.
    for (const char *key : {kDown, kDown, kDown, "\033[C", "\033[C", "\033[C", kEnter})
        terminal.Type(key);
    terminal.Type(text);
    terminal.Type(kEnter);
    // Enter only puts the value in the screen's buffer; F6 commits it to the device and leaves.
    terminal.Type(kF6);
    OrvuDisplayPciRawRegistersScreen(location, 0);
    u32 value = 0;
    ASSERT_EQ(ZelReadPciConfig32(location, 15, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, (before & ~0xFFu) | 0x05u);
}

TEST_F(RegisterAccessLayer, AnEepromWordEditKeepsTheChecksumValid)
{
    u16 before = 0;
    ASSERT_EQ(ZelReadEeprom16(handle, 0x30, &before), ZEL_SUCCESS);
    // The XOR guarantees a value different from the present one, as retyping the same text would
    // write nothing: 0x1234 becomes 0x486E.
    const u16 wanted = (u16)(before ^ 0x5A5A);
    char text[8];
    snprintf(text, sizeof(text), "%04X", wanted);
    RegisterEntry entries[1] = {{0x30, 0, 0, 0, 0, "Word 0x30"}};
    terminal.Type(kEnter);
    terminal.Type(text);
    terminal.Type(kEnter);
    terminal.Type(kEscape);
    ASSERT_EQ(OrvuShowRegisterScreenOfKind(handle, entries, 1, "EEPROM", ORVU_REGISTER_EEPROM, 0), ORVU_SUCCESS);
    u16 value = 0;
    ASSERT_EQ(ZelReadEeprom16(handle, 0x30, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, wanted);
    EXPECT_EQ(ZelValidateEepromChecksum(handle), ZEL_SUCCESS) << "the checksum word follows the edit";
}

TEST_F(RegisterAccessLayer, APhyTableEditReachesThePhy)
{
    const u32 family = ZelGetAdapterFamily(handle);
    ASSERT_NE(family, 2u) << "the gigabit PHY is addressed by page";
    // Must name the page the screen itself edits, or the check below would read another register.
    const u32 page = family == 3 || family == 4 ? 1 : 0;
    u16 before = 0;
    ASSERT_EQ(ZelReadPhyRegister16Ex(handle, page, 4, &before), ZEL_SUCCESS);
    // Flips bit 5 alone, for example 0x0DE1 to 0x0DC1.
    const u16 wanted = (u16)(before ^ 0x0020);
    char text[8];
    snprintf(text, sizeof(text), "%04X", wanted);
    const u32 offsets[] = {4};
    terminal.Type(kSnap);
    terminal.Type(kEnter);
    terminal.Type(text);
    terminal.Type(kEnter);
    terminal.Type(kEscape);
    ASSERT_EQ(OrvuShowPhyRegisterScreen(handle, offsets, 1, "PHY"), ORVU_SUCCESS);
    EXPECT_NE(SnapRow(4).find("PHY Address:  0x"), std::string::npos) << SnapRow(4);
    u16 value = 0;
    ASSERT_EQ(ZelReadPhyRegister16Ex(handle, page, 4, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, wanted);
}

// A 40-gigabit adapter's module records the PHY address each of its four
// ports answers at; the PHY panel lists them from the adapter structure once
// the module marked the list filled, and not before. (The gigabit adapter's
// structure stands in, its module number answered as the 40-gigabit one.)
TEST_F(RegisterAccessLayer, ThePhyPanelListsThePortPhyAddressesTheModuleRecorded)
{
    // A copy with one operation replaced, so the other calls still reach the simulated device.
    ORVU_REGISTER_ACCESS access = *OrvuGetDefaultRegisterAccess();
    access.GetModuleNumber = [](void *) -> u32 { return 5; };
    OrvuSetRegisterAccess(&access);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ASSERT_NE(adapter, nullptr);
    const u32 offsets[] = {0};
    // The addresses are written in both rounds, so in the second only the cleared flag can keep
    // the list off the screen.
    for (u8 valid : {1, 0}) {
        SCOPED_TRACE(valid ? "list filled" : "list not filled");
        adapter->ExternalPhyInfoValid = valid;
        for (u32 port = 0; port < 4; port++)
            adapter->PhyAddressByPort[port] = 0x10 + port;
        terminal.Type(kSnap);
        terminal.Type(kEscape);
        ASSERT_EQ(OrvuShowPhyRegisterScreenReadOnly(handle, offsets, 1, "PHY"), ORVU_SUCCESS);
        if (valid) {
            EXPECT_NE(SnapRow(12).find("Available PHY Addresses:"), std::string::npos) << SnapRow(12);
            EXPECT_NE(SnapRow(13).find("Port0:        0x00000010"), std::string::npos) << SnapRow(13);
            // Port n stands on row 13 + n with address 0x10 + n, so port 3 is on row 16 with 0x13.
            EXPECT_NE(SnapRow(16).find("Port3:        0x00000013"), std::string::npos) << SnapRow(16);
        } else {
            EXPECT_EQ(SnapRow(12).find("Available PHY Addresses:"), std::string::npos) << SnapRow(12);
        }
    }
    adapter->ExternalPhyInfoValid = 0;
    OrvuSetRegisterAccess(nullptr);
}

} // namespace
} // namespace orvu::test
