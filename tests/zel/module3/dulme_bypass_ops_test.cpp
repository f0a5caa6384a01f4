// Bypass adapters through the access layer's public bypass calls against the
// model's controller: event actions and the watchdog in the page-0 word,
// bad arguments, a silent controller, the event-log walk and clear, and the
// ICSP pins recorded at the open of function 1.
#include "dulme_test_support.h"

#include "zel_bypass.h"

namespace zkt::test {
namespace dulme_bypass_ops {

// Function 0 and 1 of a ZV59 and a WQ70 bypass adapter.
constexpr u8 kZv59Bypass = 9, kWq70Bypass = 10;
constexpr u8 kLogBase = 0x10;

std::string BypassTopology()
{
    std::string text = DulmeTestTopology();
    const struct {
        u8 device;
        u16 id;
    } adapters[] = {{kZv59Bypass, zel::dulme::kBypassIds[0]}, {kWq70Bypass, zel::dulme::kBypassIds[1]}};
    for (const auto &a : adapters) {
        for (u8 function : {u8(0), u8(1)}) {
            char head[160];
            snprintf(head, sizeof(head), "\nfunction 0002:00:%02x.%u\n  ids 0x1e5a 0x%04x 0x1e5a 0x0001\n", a.device,
                     function, a.id);
            text += std::string(head) + "  class 0x020000\n  revision 0x01\n" + kBars128K +
                    "  capability pm\n  capability msix 64 3 0x0 3 0x2000\n  driver dulme\n  model dulme\n";
        }
    }
    return text;
}

class DulmeBypassOpsTest : public DulmeHostTest {
protected:
    void SetUp() override { StartHostFromText(BypassTopology()); }

    zkt::sim::DulmeBypass &OpenBypass(u8 device)
    {
        std::string error;
        EXPECT_TRUE(Model(device).Configure("bypass-controller", "on", &error)) << error;
        EXPECT_EQ(Open(device), ZEL_SUCCESS);
        return Model(device).bypass();
    }

    // A log entry: its 32-bit word little-endian, then a fifth byte.
    static void PutEntry(zkt::sim::DulmeBypass &c, u32 index, u32 word)
    {
        const u32 address = kLogBase + 5 * index;
        for (u32 i = 0; i < 4; i++)
            c.SetEeprom((u8)(address + i), (u8)(word >> (8 * i)));
        c.SetEeprom((u8)(address + 4), 0xA5);
    }
    static u32 EntryWord(zkt::sim::DulmeBypass &c, u32 index)
    {
        const u32 address = kLogBase + 5 * index;
        u32 word = 0;
        for (u32 i = 0; i < 4; i++)
            word |= (u32)c.eeprom((u8)(address + i)) << (8 * i);
        return word;
    }
};

constexpr u32 kValid = 1u << 26, kEnd = 1u << 27;

TEST_F(DulmeBypassOpsTest, ModesAndWatchdogOnBothAdapters)
{
    for (u8 device : {kZv59Bypass, kWq70Bypass}) {
        zkt::sim::DulmeBypass &controller = OpenBypass(device);
        // Each event's action written and read back; keep (4) is the field
        // value 0 and reads back as 4 except for event 0, whose 0 is auto.
        struct Case {
            u32 event, action, field_shift, field, read_back;
        } cases[] = {
            {0, 2, 0, 2, 2},  {0, 0, 0, 0, 0}, {1, 3, 4, 3, 3}, {2, 4, 6, 0, 4},
            {2, 1, 6, 1, 1},  {3, 2, 8, 2, 2}, {4, 3, 10, 3, 3}, {5, 0, 12, 0, 4},
        };
        for (const Case &c : cases) {
            controller.SetPage(0, 0x4 | 0x3FF0);
            ASSERT_EQ(ZelSetBypassMode(handle_, c.event, c.action), ZEL_SUCCESS) << c.event << " " << c.action;
            EXPECT_EQ(controller.page(0) >> c.field_shift & 3, c.field) << c.event << " " << c.action;
            EXPECT_EQ(controller.page(0) & ~(3u << c.field_shift), (0x4u | 0x3FF0) & ~(3u << c.field_shift))
                << "other fields kept";
            u32 action = 99;
            ASSERT_EQ(ZelGetBypassMode(handle_, c.event, &action), ZEL_SUCCESS);
            EXPECT_EQ(action, c.read_back) << c.event << " " << c.action;
        }

        // Watchdog: index and switch in bits 18:16 and 14.
        ASSERT_EQ(ZelSetBypassWatchdogTimer(handle_, 5), ZEL_SUCCESS);
        ASSERT_EQ(ZelEnableBypassWatchdogTimer(handle_, 1), ZEL_SUCCESS);
        u8 enabled = 0;
        u32 index = 0;
        ASSERT_EQ(ZelGetBypassWatchdogSettings(handle_, &enabled, &index), ZEL_SUCCESS);
        EXPECT_EQ(enabled, 1);
        EXPECT_EQ(index, 5u);
        EXPECT_EQ(controller.page(0) & 0x74000u, 0x54000u);
        ASSERT_EQ(ZelEnableBypassWatchdogTimer(handle_, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelGetBypassWatchdogSettings(handle_, &enabled, &index), ZEL_SUCCESS);
        EXPECT_EQ(enabled, 0);
        EXPECT_EQ(index, 5u);
        Release();
    }
}

TEST_F(DulmeBypassOpsTest, BadArgumentsChangeNothing)
{
    zkt::sim::DulmeBypass &controller = OpenBypass(kZv59Bypass);
    controller.SetPage(0, 0x4);
    const u32 commands = controller.commands();
    EXPECT_EQ(ZelSetBypassMode(handle_, 6, 1), 1u) << "event above 5";
    EXPECT_EQ(ZelSetBypassMode(handle_, 1, 5), 1u) << "action above 4";
    EXPECT_EQ(ZelSetBypassWatchdogTimer(handle_, 8), 1u) << "index above 7";
    EXPECT_EQ(controller.commands(), commands) << "no exchange for a refused argument";
    u32 action = 0x1234;
    EXPECT_EQ(ZelGetBypassMode(handle_, 6, &action), 1u);
    EXPECT_EQ(action, 0x1234u) << "output untouched";
    EXPECT_EQ(controller.page(0), 0x4u);

    // A controller whose status bits never pass the read-back: the set fails.
    controller.SetPage(0, 0);
    EXPECT_EQ(ZelSetBypassMode(handle_, 2, 1), 1u);
    Release();

    // Function 1 and plain adapters have no bypass slots.
    ASSERT_EQ(Open(kZv59Bypass, 0, 1), ZEL_SUCCESS);
    EXPECT_EQ(ZelClearBypassLog(handle_), ZEL_NOT_IMPLEMENTED);
    Release();
}

TEST_F(DulmeBypassOpsTest, LogWalkWrapsAndAClearedLogIsEmpty)
{
    for (u8 device : {kZv59Bypass, kWq70Bypass}) {
        zkt::sim::DulmeBypass &controller = OpenBypass(device);
        controller.SetEeprom(1, kLogBase);
        // Newest at 0, then 43 and 42 valid, 41 the end marker.
        controller.SetLogNewest(0);
        PutEntry(controller, 0, kValid | 0x00111111);
        PutEntry(controller, 43, kValid | 0x00222222);
        PutEntry(controller, 42, kValid | 0x00333333);
        PutEntry(controller, 41, kValid | kEnd);
        PutEntry(controller, 40, kValid);
        const u32 writes = controller.eeprom_writes();
        ASSERT_EQ(ZelClearBypassLog(handle_), ZEL_SUCCESS);
        EXPECT_EQ(controller.eeprom_writes() - writes, 3u) << "one byte per kept entry";
        EXPECT_EQ(controller.last_command() & 0xFFFF00u, 0x010000u | (kLogBase + 3u) << 8)
            << "the newest entry written last";
        const struct {
            u32 index, word;
        } cleared[] = {{0, 0x00111111}, {43, 0x00222222}, {42, 0x00333333}};
        for (const auto &e : cleared)
            EXPECT_EQ(EntryWord(controller, e.index), e.word) << "entry " << e.index << " loses only its valid bit";
        EXPECT_EQ(EntryWord(controller, 41), kValid | kEnd) << "past the end untouched";
        EXPECT_EQ(EntryWord(controller, 40), kValid);

        // The cleared log walks to nothing: 0, no write.
        ASSERT_EQ(ZelClearBypassLog(handle_), ZEL_SUCCESS);
        EXPECT_EQ(controller.eeprom_writes() - writes, 3u);

        // A newest entry without the valid bit: empty from the start.
        controller.SetLogNewest(40);
        PutEntry(controller, 40, 0x00FFFFFF);
        ASSERT_EQ(ZelClearBypassLog(handle_), ZEL_SUCCESS);
        EXPECT_EQ(controller.eeprom_writes() - writes, 3u);
        Release();
    }
}

TEST_F(DulmeBypassOpsTest, ASilentControllerFailsTheLogAndTheReads)
{
    zkt::sim::DulmeBypass &controller = OpenBypass(kZv59Bypass);
    controller.SetPresent(false);
    // Nothing answers: every byte reads 0, so the newest entry is not valid.
    EXPECT_EQ(ZelClearBypassLog(handle_), ZEL_SUCCESS);
    u32 action = 0;
    ASSERT_EQ(ZelGetBypassMode(handle_, 3, &action), ZEL_SUCCESS);
    EXPECT_EQ(action, 4u) << "all-zero page 0";
    EXPECT_EQ(ZelSetBypassWatchdogTimer(handle_, 1), 1u) << "the verified write gives up";
    Release();
}

TEST_F(DulmeBypassOpsTest, IcspPinsOfFunctionOne)
{
    struct Case {
        u8 device, function;
        bool present;
        ZEL_ICSP_PIN pins[3];
    } cases[] = {
        {kZv59Bypass, 1, true, {{0x20, 0x1, 0x100}, {0x20, 0x80, 0x8000}, {0x20, 0x40, 0x4000}}},
        {kWq70Bypass, 1, true, {{0x20, 0x8, 0x800}, {0x20, 0x2, 0x200}, {0x20, 0x1, 0x100}}},
        {kZv59Bypass, 0, false, {}},
        {1, 0, false, {}}, // a plain WQ70
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Open(c.device, 0, c.function), ZEL_SUCCESS);
        const ZEL_ICSP_PINS &pins = adapter().IcspPins;
        EXPECT_EQ(pins.Present, c.present ? 1 : 0) << int(c.device) << "." << int(c.function);
        for (u32 i = 0; i < 3; i++) {
            EXPECT_EQ(pins.Pin[i].Register, c.pins[i].Register) << int(c.device) << " pin " << i;
            EXPECT_EQ(pins.Pin[i].ValueBit, c.pins[i].ValueBit) << int(c.device) << " pin " << i;
            EXPECT_EQ(pins.Pin[i].DirectionBit, c.pins[i].DirectionBit) << int(c.device) << " pin " << i;
        }
        Release();
    }
}

} // namespace dulme_bypass_ops
} // namespace zkt::test
