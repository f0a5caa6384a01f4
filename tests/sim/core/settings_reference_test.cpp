// The topology reference (sim/README.md) against the code: every model kind
// has its section there, and every setting a kind takes is listed in it (or
// in the section of the kind it says it extends), so the reference stays true
// as models gain settings.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "sim/core/device_model.h"
#include "sim/core/models.h"
#include "tests/support/test_paths.h"

namespace zkt::sim {
namespace {

struct Section {
    std::set<std::string> settings; // the rows of its tables
    std::string extends;            // "Every setting of `kind`"
};

// The README's "### `kind`" sections with their setting rows.
std::map<std::string, Section> ReadReference()
{
    std::ifstream file(std::string(ZKT_SOURCE_DIR) + "/sim/README.md");
    std::map<std::string, Section> sections;
    Section *current = nullptr;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("### `", 0) == 0) {
            const size_t end = line.find('`', 5);
            current = end == std::string::npos ? nullptr : &sections[line.substr(5, end - 5)];
            continue;
        }
        if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0) {
            current = nullptr;
            continue;
        }
        if (!current)
            continue;
        if (line.rfind("| `", 0) == 0) {
            const size_t end = line.find('`', 3);
            if (end != std::string::npos)
                current->settings.insert(line.substr(3, end - 3));
        }
        const size_t every = line.find("Every setting of `");
        if (every != std::string::npos) {
            const size_t start = every + 18;
            current->extends = line.substr(start, line.find('`', start) - start);
        }
    }
    return sections;
}

bool Listed(const std::map<std::string, Section> &sections, std::string kind, const std::string &setting)
{
    for (int depth = 0; depth < 8 && !kind.empty(); depth++) {
        const auto found = sections.find(kind);
        if (found == sections.end())
            return false;
        if (found->second.settings.count(setting))
            return true;
        kind = found->second.extends;
    }
    return false;
}

TEST(SettingsReference, EveryKindAndEverySettingIsDocumented)
{
    const std::map<std::string, Section> sections = ReadReference();
    ASSERT_FALSE(sections.empty()) << "sim/README.md has no model sections";
    for (const std::string &kind : ModelKinds()) {
        EXPECT_TRUE(sections.count(kind)) << "sim/README.md has no section for model kind " << kind;
        const std::unique_ptr<DeviceModel> model = CreateModel(kind);
        ASSERT_NE(model, nullptr) << kind;
        for (const std::string &setting : model->Settings())
            EXPECT_TRUE(Listed(sections, kind, setting))
                << "setting \"" << setting << "\" of model kind " << kind << " is missing from sim/README.md";
    }
}

// The reader itself: a kind that extends another finds the other's rows, and
// a setting nobody lists is reported.
TEST(SettingsReference, ReaderFollowsExtensionsAndMissesWhatIsNotThere)
{
    const std::map<std::string, Section> sections = ReadReference();
    EXPECT_TRUE(Listed(sections, "gigabit-chipset", "mac-address"));
    EXPECT_TRUE(Listed(sections, "gigabit-chipset", "flash-stuck"));
    EXPECT_FALSE(Listed(sections, "gigabit", "flash-stuck"));
    EXPECT_FALSE(Listed(sections, "registers", "nvm"));
    EXPECT_FALSE(Listed(sections, "warp-drive", "nvm"));
}

} // namespace
} // namespace zkt::sim
