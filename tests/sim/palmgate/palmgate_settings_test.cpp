// The system-on-chip board model's own settings: refused forms, and the
// settings handed to its component models (checked by them, the LDRV and
// Quillon ones only after the PHY node that mounts them).
#include <gtest/gtest.h>

#include <string>

#include "sim/palmgate/palmgate_model.h"

namespace zkt::sim {
namespace {

TEST(PalmgateSettings, RefusedAndHandedOn)
{
    struct Case {
        const char *key, *value;
        bool accepted;
    };
    const Case cases[] = {
        {"mac-port", "7", true},           {"mac-port", "8", false},
        {"mac-port-fail", "yes", true},    {"muxed", "maybe", false},
        {"phy-node", "none", true},        {"phy-node", "0x10", false},
        {"phy-node", "0x400:0x31", false}, {"topology-fail", "own:5", true},
        {"topology-fail", "3:18", true},   {"topology-fail", "8:5", false},
        {"topology-fail", "3", false},     {"descriptor-log", "", false},
        {"sideband-deadbeef", "5", true},  {"sideband-deadbeef", "1001", false},
        {"jastro", "ehm-margin:12", true}, {"jastro", "ehm-margin:256", false},
        {"jastro", "ehm-margin", false},   {"ldrv", "model-id:0xA1B4", false}, // no LDRV PHY yet
        {"quillon", "fw-major:3", false},  {"pf", "3", true},               // an ozuk setting
        {"gpio-part", "expander:0x22", true}, {"gpio-part", "other:1", false},
        {"no-such-setting", "1", false},
    };
    PalmgateModel model;
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(model.Configure(c.key, c.value, &error), c.accepted) << c.key << " " << c.value << ": " << error;
        if (!c.accepted) {
            EXPECT_FALSE(error.empty()) << c.key << " " << c.value;
        }
    }
    std::string error;
    ASSERT_TRUE(model.Configure("phy-node", "0x11:0x32", &error)) << error;
    EXPECT_NE(model.ldrv(), nullptr);
    EXPECT_EQ(model.quillon(), nullptr);
    EXPECT_TRUE(model.Configure("ldrv", "model-id:0xA1B4", &error)) << error;
    EXPECT_EQ(model.ldrv()->Peek(30, 3), 0xA1B4);
    ASSERT_TRUE(model.Configure("phy-node", "0x10:0x31", &error)) << error;
    EXPECT_EQ(model.ldrv(), nullptr);
    EXPECT_NE(model.quillon(), nullptr);
    EXPECT_TRUE(model.Configure("quillon", "fw-major:3", &error)) << error;
}

} // namespace
} // namespace zkt::sim
