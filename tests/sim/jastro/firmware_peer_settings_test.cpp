// The settings of the system-on-chip SerDes firmware and the LDRV PHY
// models: each is documented in sim/README.md, unknown keys and values out
// of range are refused, and accepted values show in the registers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim/jastro/jastro_firmware_model.h"
#include "sim/ldrv/ldrv_phy_model.h"
#include "tests/support/test_paths.h"

namespace zkt::sim {
namespace {

std::string ReadmeSection(const std::string &kind)
{
    std::ifstream file(std::string(ZKT_SOURCE_DIR) + "/sim/README.md");
    std::stringstream all;
    all << file.rdbuf();
    const std::string text = all.str();
    const size_t start = text.find("### `" + kind + "`");
    if (start == std::string::npos)
        return "";
    const size_t end = text.find("\n##", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

template <typename Model> void ExpectDocumented(const Model &model)
{
    const std::string section = ReadmeSection(Model::kKind);
    ASSERT_FALSE(section.empty()) << Model::kKind;
    for (const std::string &key : model.Settings())
        EXPECT_NE(section.find("| `" + key + "` |"), std::string::npos) << Model::kKind << " " << key;
}

TEST(FirmwarePeerSettings, DocumentedCheckedAndApplied)
{
    VirtualClock clock;
    JastroFirmwareModel firmware(&clock);
    LdrvPhyModel phy;
    ExpectDocumented(firmware);
    ExpectDocumented(phy);
    std::string error;
    EXPECT_FALSE(firmware.Configure("no-such-key", "1", &error));
    EXPECT_FALSE(firmware.Configure("ehm-margin", "256", &error));
    EXPECT_FALSE(firmware.Configure("program-fails", "2", &error));
    EXPECT_FALSE(phy.Configure("port", "32", &error));
    EXPECT_FALSE(phy.Configure("model-id", "0x10000", &error));
    EXPECT_FALSE(phy.Configure("speed", "1", &error));

    ASSERT_TRUE(firmware.Configure("version", "0x0A0B0C0D", &error));
    std::uint32_t value = 0;
    ASSERT_EQ(firmware.Read(2, JastroFirmwareModel::kVersion, &value), 0u);
    EXPECT_EQ(value, 0x0A0B0C0Du);
    EXPECT_EQ(firmware.Read(1, JastroFirmwareModel::kVersion, &value), 1u); // TESK space 2 only

    ASSERT_TRUE(phy.Configure("port", "3", &error));
    ASSERT_TRUE(phy.Configure("eye-score", "77", &error));
    ASSERT_TRUE(phy.Configure("model-id", "0xA1B5", &error));
    EXPECT_EQ(phy.Read(3, 30, 0x2D65), 77u);
    EXPECT_EQ(phy.Read(3, 30, 0x2D55), 0u);
    EXPECT_EQ(phy.Read(0, 30, 0x2D65), 0u); // another port
}

} // namespace
} // namespace zkt::sim
