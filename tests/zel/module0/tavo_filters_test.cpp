// Generic receive filters and LEDs on the simulated gigabit port: the
// multicast hash and table against a Python reference, the station-address
// registers and the alternate address, the VLAN table, and the LED modes.
#include <stdio.h>

#include "gbe_test_support.h"

namespace zkt::test {
namespace {

class FiltersTest : public GbeTest {
protected:
    void SetUp() override
    {
        GbeTest::SetUp();
        SetUpSharedCode();
    }
};

const u8 kAddresses[][6] = {
    {0x01, 0x00, 0x5E, 0x00, 0x00, 0xFB}, {0x01, 0x00, 0x5E, 0x7F, 0xFF, 0xFA}, {0x33, 0x33, 0x00, 0x00, 0x00, 0x01},
    {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x01, 0x00, 0x5E, 0x12, 0x34, 0x56},
};

// The hash as the filter description gives it, for every table size, filter
// type and address; then the 128-word table of all addresses with type 0.
const char kHashReference[] = R"(
addresses = [bytes.fromhex(a) for a in sys.argv[2].split(',')]
def hash_of(a, size, kind):
    mask = 32 * size - 1
    shift = 0
    while (mask >> shift) != 0xFF:
        shift += 1
    shift += [0, 1, 2, 4][kind]
    return mask & ((a[4] >> (8 - shift)) | (a[5] << shift))
for size in (128, 32):
    for kind in range(4):
        print(' '.join(str(hash_of(a, size, kind)) for a in addresses))
table = [0] * 128
for a in addresses:
    h = hash_of(a, 128, 0)
    table[(h >> 5) & 127] |= 1 << (h & 31)
print(' '.join(str(w) for w in table))
)";

std::string AddressList()
{
    std::string text;
    for (const auto &address : kAddresses) {
        char part[16];
        snprintf(part, sizeof(part), "%s%02x%02x%02x%02x%02x%02x", text.empty() ? "" : ",", address[0], address[1],
                 address[2], address[3], address[4], address[5]);
        text += part;
    }
    return text;
}

std::vector<u32> Numbers(const std::string &line)
{
    std::vector<u32> numbers;
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        numbers.push_back((u32)std::stoul(line.substr(at, end - at)));
        at = end + 1;
    }
    return numbers;
}

TEST_F(FiltersTest, MulticastHashAndTableMatchTheReference)
{
    const std::vector<std::string> lines = RunPython(kHashReference, {AddressList()});
    ASSERT_EQ(lines.size(), 9u) << "the reference ran";
    u32 line = 0;
    for (u16 size : {128, 32}) {
        for (u32 kind = 0; kind < 4; kind++, line++) {
            hw_.mac.mcast_table_size = size;
            hw_.mac.mcast_filter_type = kind;
            const std::vector<u32> expected = Numbers(lines[line]);
            for (u32 i = 0; i < std::size(kAddresses); i++)
                EXPECT_EQ(tavo_hash_mc_addr(&hw_, (u8 *)kAddresses[i]), expected[i]) << size << "/" << kind << "/" << i;
        }
    }
    // The worked example: 01:00:5E:00:00:FB with 128 registers and type 0.
    hw_.mac.mcast_table_size = 128;
    hw_.mac.mcast_filter_type = 0;
    EXPECT_EQ(tavo_hash_mc_addr(&hw_, (u8 *)kAddresses[0]), 0xFB0u);

    tavo_update_mc_addr_list(&hw_, (u8 *)kAddresses, std::size(kAddresses));
    const std::vector<u32> table = Numbers(lines[8]);
    ASSERT_EQ(table.size(), 128u);
    for (u32 i = 0; i < 128; i++)
        EXPECT_EQ(regs().Peek(TAVO_MTA + 4 * i), table[i]) << "MTA[" << i << "]";

    // An empty list clears every register.
    tavo_update_mc_addr_list(&hw_, nullptr, 0);
    for (u32 i = 0; i < 128; i++)
        EXPECT_EQ(regs().Peek(TAVO_MTA + 4 * i), 0u);
}

TEST_F(FiltersTest, ATableSizeTheCopyCannotHoldIsRefused)
{
    regs().Poke(TAVO_MTA, 0x55);
    for (u16 size : {0, 100, 256}) {
        hw_.mac.mcast_table_size = size;
        tavo_update_mc_addr_list(&hw_, (u8 *)kAddresses, std::size(kAddresses));
        EXPECT_EQ(regs().Peek(TAVO_MTA), 0x55u) << size;
    }
}

TEST_F(FiltersTest, ReceiveAddressRegisters)
{
    u8 address[6] = {0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC};
    EXPECT_EQ(tavo_rar_set(&hw_, address, 3), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_RA + 24), 0xAA211B00u);
    EXPECT_EQ(regs().Peek(TAVO_RA + 28), 0x8000CCBBu);
    EXPECT_EQ(tavo_rar_set(&hw_, address, 15), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_RA + 8 * 15), 0xAA211B00u);

    u8 zero[6] = {};
    EXPECT_EQ(tavo_rar_set(&hw_, zero, 3), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_RA + 24), 0u);
    EXPECT_EQ(regs().Peek(TAVO_RA + 28), 0u) << "an all-zero address is not valid";

    // Entries from 16 on sit in the second array. Any entry the registers
    // reach is written, whatever the family's entry count (the JQ40 filters
    // with 16 but its glue lets callers set 24); beyond both arrays: refused.
    hw_.mac.rx_addr_count = 16;
    EXPECT_EQ(tavo_rar_set(&hw_, address, 17), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_RA2 + 8), 0xAA211B00u);
    EXPECT_EQ(tavo_rar_set(&hw_, address, 31), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_RA2 + 8 * 15), 0xAA211B00u);
    EXPECT_EQ(tavo_rar_set(&hw_, address, 32), TAVO_E_PARAM);
    EXPECT_EQ(regs().Peek(TAVO_RA2 + 8 * 16), 0u);
    EXPECT_EQ(tavo_rar_set(&hw_, nullptr, 1), TAVO_E_INVALID_ARGUMENT);

    // Programming the station address clears the others.
    EXPECT_EQ(tavo_read_mac_addr(&hw_), TAVO_OK);
    const u8 station[6] = {0x02, 0x5A, 0x1E, 0x00, 0x10, 0x00};
    EXPECT_EQ(memcmp(hw_.mac.permanent_addr, station, 6), 0);
    EXPECT_EQ(memcmp(hw_.mac.addr, station, 6), 0);
    tavo_init_rx_addrs_generic(&hw_, 16);
    EXPECT_EQ(regs().Peek(TAVO_RA + 4), 0x80000010u);
    EXPECT_EQ(regs().Peek(TAVO_RA + 8 * 15), 0u);
    u8 read_back[6] = {};
    EXPECT_EQ(tavo_get_mac_addr(&hw_, read_back), TAVO_OK);
    EXPECT_EQ(memcmp(read_back, station, 6), 0);
}

TEST_F(FiltersTest, AlternateAddressOfThisPort)
{
    // Port 2 with pointer P reads words P + 6 to P + 8.
    const u16 pointer = 0x0100;
    model().eeprom().SetWord(0x37, pointer);
    model().eeprom().SetWord(pointer + 6, 0x1B00);
    model().eeprom().SetWord(pointer + 7, 0x4321);
    model().eeprom().SetWord(pointer + 8, 0x6655);
    ASSERT_EQ(tavo_get_bus_info(&hw_), TAVO_OK);
    ASSERT_EQ(hw_.bus.func, 2);
    EXPECT_EQ(tavo_check_alt_mac_addr_generic(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_RA), 0x43211B00u);
    EXPECT_EQ(regs().Peek(TAVO_RA + 4), 0x80006655u);

    // A multicast alternate address is ignored.
    model().eeprom().SetWord(pointer + 6, 0x1B01);
    regs().Poke(TAVO_RA, 0);
    EXPECT_EQ(tavo_check_alt_mac_addr_generic(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_RA), 0u);

    // No pointer, or a MAC type whose firmware handles them: nothing done.
    model().eeprom().SetWord(0x37, 0xFFFF);
    EXPECT_EQ(tavo_check_alt_mac_addr_generic(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_RA), 0u);
    model().eeprom().SetWord(0x37, pointer);
    hw_.mac.type = tavo_zv20;
    EXPECT_EQ(tavo_check_alt_mac_addr_generic(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_RA), 0u);

    // A failing NVM read is returned.
    hw_.mac.type = tavo_zv15;
    hw_.nvm.word_size = 2;
    EXPECT_EQ(tavo_check_alt_mac_addr_generic(&hw_), TAVO_E_NVM);
}

TEST_F(FiltersTest, VlanFilterTable)
{
    EXPECT_EQ(tavo_write_vfta(&hw_, 5, 0x00F0), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_VFTA + 20), 0x00F0u);
    EXPECT_EQ(tavo_write_vfta(&hw_, 127, 1), TAVO_OK);
    EXPECT_EQ(tavo_write_vfta(&hw_, 128, 1), TAVO_E_PARAM);
    EXPECT_EQ(regs().Peek(TAVO_VFTA + 512), 0u);
    tavo_clear_vfta(&hw_);
    for (u32 i = 0; i < 128; i++)
        EXPECT_EQ(regs().Peek(TAVO_VFTA + 4 * i), 0u);
}

TEST_F(FiltersTest, LedModesFromTheNvmWord)
{
    // LED i takes code i of the word: codes 5 (on/on), 9 (off/off), 3
    // (default/off) and 1 (default/default).
    model().eeprom().SetWord(0x04, 0x1395);
    regs().Poke(TAVO_LEDCTL, 0x07068302);
    EXPECT_EQ(tavo_id_led_init(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.mac.led_config_default, 0x07068302u);
    EXPECT_EQ(hw_.mac.led_config_mode1, 0x07060F0Eu);
    EXPECT_EQ(hw_.mac.led_config_mode2, 0x070F0F0Eu);

    // A word of 0 or an unreadable NVM means 0x8911 (LED 3 on/off, LED 1 off/default).
    for (u16 word : {0x0000, 0xFFFF}) {
        model().eeprom().SetWord(0x04, word);
        u16 data = 0;
        EXPECT_EQ(tavo_valid_led_default_generic(&hw_, &data), TAVO_OK);
        EXPECT_EQ(data, 0x8911);
    }
    hw_.nvm.word_size = 2;
    u16 data = 0;
    EXPECT_EQ(tavo_valid_led_default_generic(&hw_, &data), TAVO_OK);
    EXPECT_EQ(data, 0x8911);
}

// The LED control read at set-up is what the clean-up puts back: one that
// could not be read is not kept (the clean-up would switch every LED's mode
// to 0), the modes stay as they were, and the set-up says it failed.
TEST_F(FiltersTest, AnUnreadLedControlIsNotKeptForTheCleanUp)
{
    model().eeprom().SetWord(0x04, 0x1395);
    regs().Poke(TAVO_LEDCTL, 0x07068302);
    ASSERT_EQ(tavo_id_led_init(&hw_), TAVO_OK);
    model().injected_faults().FailRegisters(0, TAVO_LEDCTL, TAVO_LEDCTL + 3, zkt::sim::Faults::Access::Read, 1, 0);
    EXPECT_EQ(tavo_id_led_init_generic(&hw_), TAVO_E_CONFIG);
    model().injected_faults().Clear();
    EXPECT_EQ(hw_.mac.led_config_default, 0x07068302u);
    EXPECT_EQ(hw_.mac.led_config_mode1, 0x07060F0Eu);
    EXPECT_EQ(hw_.mac.led_config_mode2, 0x070F0F0Eu);
    regs().Poke(TAVO_LEDCTL, 0x0F0F0F0F);
    EXPECT_EQ(tavo_cleanup_led_generic(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), 0x07068302u);
}

TEST_F(FiltersTest, LedOnOffBlinkAndCleanUp)
{
    hw_.mac.led_config_default = 0x00004000; // LED 1 inverted
    hw_.mac.led_config_mode1 = 0x0F0F0F0F;
    hw_.mac.led_config_mode2 = 0x0E0E0F0E; // LED 0 on, LED 1 off (inverted: on), LEDs 2-3 on
    EXPECT_EQ(tavo_setup_led(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), 0x0F0F0F0Fu);
    EXPECT_EQ(tavo_led_on(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), 0x0E0E0F0Eu);
    EXPECT_EQ(tavo_led_off(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), 0x0F0F0F0Fu);
    EXPECT_EQ(tavo_blink_led(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), 0x8E8E8E8Eu);
    EXPECT_EQ(tavo_cleanup_led(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), 0x00004000u);

    // Fiber: LED 0 through the pin, blinking alone.
    hw_.phy.media_type = tavo_media_type_fiber;
    regs().Poke(TAVO_LEDCTL, 0x0000C732);
    EXPECT_EQ(tavo_setup_led(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), 0x0000C73Fu) << "LED 0 off, bits 4-5 kept";
    EXPECT_EQ(tavo_led_on(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & (TAVO_CTRL_SWDPIN0 | TAVO_CTRL_SWDPIO0), TAVO_CTRL_SWDPIO0);
    EXPECT_EQ(tavo_led_off(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & (TAVO_CTRL_SWDPIN0 | TAVO_CTRL_SWDPIO0),
              TAVO_CTRL_SWDPIN0 | TAVO_CTRL_SWDPIO0);
    EXPECT_EQ(tavo_blink_led(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), 0x8Eu);

    // The generic set-up refuses to serve another slot.
    hw_.mac.ops.setup_led = [](tavo_hw *h) { return tavo_setup_led_generic(h); };
    regs().Poke(TAVO_LEDCTL, 0x1234);
    EXPECT_EQ(tavo_setup_led(&hw_), TAVO_E_CONFIG);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), 0x1234u);
}

} // namespace
} // namespace zkt::test
