// Link modes: the registry keeps the first name of each value, copies names,
// and stops registering when full; every name reads exactly as published.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "zel_link_mode.h"

namespace {

// The registry is one global array shared by the whole process, so the fixture saves its bytes,
// gives each test a zeroed one and puts the old bytes back afterwards. Names registered by one
// test therefore never reach another.
class LinkModes : public testing::Test {
protected:
    void SetUp() override
    {
        memcpy(saved_, Global_LinkModeStruct, sizeof(saved_));
        memset(Global_LinkModeStruct, 0, sizeof(Global_LinkModeStruct));
    }
    void TearDown() override { memcpy(Global_LinkModeStruct, saved_, sizeof(saved_)); }
    // Both copies take their length from this array, so its entry count has to match that of the
    // global registry.
    LINK_MODE_ENTRY saved_[ZEL_LINK_MODE_ENTRIES];
};

struct Published {
    u32 value;
    const char *name;
};

// The texts are spelled out here rather than taken from ZEL_LINK_MODES, so a name altered in that
// list shows up as a mismatch.
const Published kPublished[] = {
    {0, "Unknown"},
    {1, "Fiber"},
    {2, "Copper"},
    {3, "SGMII"},
    {4, "SerDes"},
    {5, "1000BASE-KX"},
    {6, "XAUI 10gb No AN"},
    {7, "CX4 10gb No AN"},
    {8, "KX/KX4 1gb/10gb"},
    {9, "KX/KX4 1g/10g with Clause 37 1gb AN "},
    {10, "BX 1gb"},
    {11, "BX 1gb with Clause 37 AN"},
    {12, "KX4 10gb No AN"},
    {13, "KX 1gb"},
    {14, "SFI 1gb"},
    {15, "SFI 1gb with Clause 37 AN"},
    {16, "SFI 10gb Serial No Backplane AN"},
    {17, "KR 10gb Serial No Backplane AN"},
    {18, "XFI 10gb Serial No Backplane AN"},
    {19, "KR/KX4/KX 1gb/10gb No 1gb AN"},
    {20, "KR/KX4/KX with Clause 37 1gb AN"},
    {21, "KR/KX4/KX/SGMII 100mb/1gb/10gb"},
    {22, "SGMII KX 100mb/1gb"},
    {23, "SGMII SFI 100mb/1gb"},
    {24, "KX/BX 1gb"},
    {25, "KX/BX 1gb with Clause 37 AN"},
    {26, "2500BASE-KX"},
    {27, "KR2 20gb Serial No Backplane AN"},
    {28, "KR4 40gb Serial No Backplane AN"},
    {29, "XLAUI"},
    {30, "XLPPI"},
    {31, "CR1 10gb"},
    {32, "CR4 40gb"},
    {33, "LR 10gb"},
    {34, "LR4 40gb"},
    {35, "SR 10gb"},
    {36, "SR4 40gb"},
    {37, "KR 25gb"},
    {38, "CR 25gb"},
    {39, "SR 25gb"},
    {40, "LR 25gb"},
    {41, "AOC 25gb"},
    {42, "ACC 25gb"},
    {43, "CR2 50gb"},
    {44, "KR2 50gb"},
    {45, "CP 50gb"},
    {46, "SR 50gb"},
    {47, "LR 50gb"},
    {48, "CR4 100gb"},
    {49, "SR4 100gb"},
    {50, "LR4 100gb"},
    {51, "KR4 100gb"},
    {52, "AOC/ACC 100gb"},
    {53, "100gb Backplane"},
    {54, "CP2 100gb"},
    {55, "SR2 100gb"},
    {56, "DR 100gb"},
    {57, "KR2 100gb"},
    {58, "AOC/ACC 10gb"},
    {59, "C2C 10gb"},
    {60, "AOC/ACC 25gb"},
    {61, "C2C 25gb"},
    {62, "2500BASE-X"},
    {63, "KR 5gb"},
    {64, "Copper 5gb"},};

TEST_F(LinkModes, EveryNameExactlyAsPublished)
{
// Each list entry becomes one ZEL_LINK_MODE(name) statement, and value and text are ignored.
// Evaluating it is what registers the name; without this the lookups below would return null.
#define PRODUCE(name, value, text) ZEL_LINK_MODE(name);
    ZEL_LINK_MODES(PRODUCE)
#undef PRODUCE
    for (const Published &mode : kPublished) {
        SCOPED_TRACE(mode.value);
        ASSERT_NE(ZelGetLinkModeString(mode.value), nullptr);
        EXPECT_STREQ(ZelGetLinkModeString(mode.value), mode.name);
    }
    EXPECT_STREQ(ZelGetLinkModeString(9), "KX/KX4 1g/10g with Clause 37 1gb AN ");
    // 65 is one past the last published value. A value that was never registered gives null, not
    // "Unknown".
    EXPECT_EQ(ZelGetLinkModeString(65), nullptr);
}

TEST_F(LinkModes, NameKnownOnlyAfterFirstUseAndFirstNameStays)
{
    EXPECT_EQ(ZelGetLinkModeString(2), nullptr);
    char name[] = "Copper";
    EXPECT_EQ(_ZelMakeLinkMode(2, name), 2u);
    name[0] = 'X'; // the registry holds its own copy
    EXPECT_STREQ(ZelGetLinkModeString(2), "Copper");
    // A second registration still returns the value, but its text is dropped.
    EXPECT_EQ(_ZelMakeLinkMode(2, "Fiber"), 2u);
    EXPECT_STREQ(ZelGetLinkModeString(2), "Copper");
    EXPECT_EQ(ZelGetLinkModeString(3), nullptr);
}

TEST_F(LinkModes, FullRegistryReturnsValueWithoutName)
{
    // Starting at 1000 keeps the fillers clear of value 7, which must be new to the registry when
    // it is offered to the full table.
    for (u32 v = 1000; v < 1000 + ZEL_LINK_MODE_ENTRIES; v++)
        _ZelMakeLinkMode(v, "filler");
    EXPECT_EQ(_ZelMakeLinkMode(7, "CX4 10gb No AN"), 7u);
    EXPECT_EQ(ZelGetLinkModeString(7), nullptr);
    // The last filler is still found, so every entry is usable and none is held back as an end
    // mark.
    EXPECT_STREQ(ZelGetLinkModeString(1000 + ZEL_LINK_MODE_ENTRIES - 1), "filler");
}

TEST_F(LinkModes, LongNameIsCutAndTerminated)
{
    std::string long_name(300, 'n');
    _ZelMakeLinkMode(40, long_name.c_str());
    // The last byte of the name field is kept for the terminator, so 300 characters shrink to the
    // field size less one.
    EXPECT_EQ(strlen(ZelGetLinkModeString(40)), ZEL_LINK_MODE_NAME_SIZE - 1u);
}

} // namespace
