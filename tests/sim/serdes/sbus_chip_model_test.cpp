// The simulated SBus chip: its settings table against sim/README.md, refused
// settings, the presets the settings make and the IDCODE byte window.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "sim/serdes/sbus_chip_model.h"
#include "tests/support/test_paths.h"

namespace zkt::sim {
namespace {

// The setting rows of the README's "### `sbus-chip`" section.
std::set<std::string> DocumentedChipSettings()
{
    // If the README cannot be opened the set stays empty, and each setting the chip lists then
    // fails the test.
    std::ifstream file(std::string(ZKT_SOURCE_DIR) + "/sim/README.md");
    std::set<std::string> rows;
    bool inside = false;
    std::string line;
    while (std::getline(file, line)) {
        // A heading of any level ends the section, and only an exact match opens it. In a row, the
        // name runs from the fourth character to the next backtick: "| `chips` |" gives "chips".
        if (line.rfind("#", 0) == 0)
            inside = line == std::string("### `") + SbusChipModel::kKind + "`";
        else if (inside && line.rfind("| `", 0) == 0)
            rows.insert(line.substr(3, line.find('`', 3) - 3));
    }
    return rows;
}

TEST(SbusChipModel, EverySettingIsDocumentedAndOthersAreRefused)
{
    SbusChipModel chip;
    const std::set<std::string> documented = DocumentedChipSettings();
    // The check runs one way: a README row with no setting behind it goes unnoticed.
    for (const std::string &setting : chip.Settings())
        EXPECT_TRUE(documented.count(setting)) << "sim/README.md lacks sbus-chip setting " << setting;
    std::string error;
    EXPECT_FALSE(chip.Configure("lanes", "4", &error));
    EXPECT_EQ(error, "unknown setting lanes");
    // One element has to spell out std::pair, or the type of the braced list cannot be deduced.
    for (const auto &[key, value] : {std::pair{"chips", "3"}, {"rings", "0"}, {"devices", "224"}, {"ip-types", "1,x"},
                                     {"count-register", "256"}}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(chip.Configure(key, value, &error));
    }
}

TEST(SbusChipModel, PresetsFollowTheSettings)
{
    SbusChipModel chip;
    std::string error;
    ASSERT_TRUE(chip.Configure("chips", "2", &error));
    ASSERT_TRUE(chip.Configure("devices", "3", &error));
    ASSERT_TRUE(chip.Configure("ip-types", "1,21", &error));
    ASSERT_TRUE(chip.Configure("idcode", "0x995957F", &error));
    std::uint32_t data = 0;
    struct Case {
        std::uint32_t address;
        std::uint8_t reg;
        std::uint32_t value;
    };
    // Two ip-types serve three devices: device 1 reads 1, device 2 reads 21, device 3 reads 21
    // again, and address 4, past the last device, reads 0.
    const Case cases[] = {{0x10FE, 2, 4}, {0x00FE, 0xFE, 190}, {0x00FE, 0xFF, 2}, {0x10FD, 0xFF, 3},
                          {0x0001, 0xFF, 1}, {0x0002, 0xFF, 21}, {0x1003, 0xFF, 21}, {0x0004, 0xFF, 0}};
    for (const Case &c : cases) {
        ASSERT_TRUE(chip.Command(c.address, c.reg, 2, &data));
        EXPECT_EQ(data, c.value) << std::hex << c.address << " " << int(c.reg);
    }
    // The byte window: 0x80 selects which IDCODE byte 0x81 shows.
    const std::uint32_t bytes[] = {0x59, 0x99, 0x0};
    // The window starts at bit 12 of the IDCODE: 0x995957F shifted right by 12 is 0x9959, which
    // gives 0x59, 0x99 and then 0.
    for (std::uint32_t select = 0; select < 3; select++) {
        std::uint32_t word = select;
        chip.Command(0xFE, 0x80, 1, &word);
        chip.Command(0xFE, 0x81, 2, &data);
        EXPECT_EQ(data, bytes[select]);
    }
    EXPECT_EQ(chip.Commands(1), 3u);
    // Eight table reads plus three window reads; a row added to the cases raises this count.
    EXPECT_EQ(chip.Commands(2), 11u);
}

} // namespace
} // namespace zkt::sim
