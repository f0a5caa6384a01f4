// Status codes: the layout of every code in the table, text lookups, and
// registering new codes.
#include <gtest/gtest.h>

#include <string.h>

#include "status_table.h"

TEST(StatusCodes, EveryTableRowIsAComposedCodeOfAKnownFacility)
{
    int used = 0;
    for (const STATUS_CODE_ENTRY &row : Global_CodeStruct) {
        if (row.InUse != 1)
            break;
        used++;
        SCOPED_TRACE(testing::Message() << std::hex << row.Code);
        EXPECT_EQ(row.Code & 0x3FF00000u, ZEL_STATUS_PATTERN);
        const u32 facility = ZEL_STATUS_FACILITY(row.Code);
        EXPECT_TRUE(facility == ZEL_FACILITY_ZEL || facility == ZEL_FACILITY_DORV || facility == ZEL_FACILITY_ORVU);
        ASSERT_NE(row.Text, nullptr);
        EXPECT_GT(strlen(row.Text), 0u);
    }
    EXPECT_EQ(used, ZEL_STATUS_TABLE_STATIC_ROWS);
    EXPECT_EQ(Global_CodeStruct[ZEL_STATUS_TABLE_STATIC_ROWS].InUse, 0);
}

TEST(StatusCodes, CompositionSplitsIntoSeverityFacilityAndNumber)
{
    struct Case {
        u32 code, severity, facility, number;
    } cases[] = {
        {0xC86A2001u, 3, 0xA, 0x2001}, {0x086A200Eu, 0, 0xA, 0x200E}, {0x886A205Cu, 2, 0xA, 0x205C},
        {0x486B7001u, 1, 0xB, 0x7001}, {0x486C2000u, 1, 0xC, 0x2000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZEL_STATUS_SEVERITY(c.code), c.severity);
        EXPECT_EQ(ZEL_STATUS_FACILITY(c.code), c.facility);
        EXPECT_EQ(ZEL_STATUS_NUMBER(c.code), c.number);
        EXPECT_EQ((c.severity << 30) | ZEL_STATUS_PATTERN | (c.facility << 16) | c.number, c.code);
    }
}

TEST(StatusCodes, TextsOfKnownSpecialAndUnknownCodes)
{
    EXPECT_STREQ(ZelGetStatusCodeDescription(0), "Success");
    EXPECT_STREQ(ZelGetStatusCodeDescription(1), "A parameter was invalid");
    EXPECT_STREQ(ZelGetStatusCodeDescription(0xC86A0003u), "Not Implemented");
    EXPECT_STREQ(ZelGetStatusCodeDescription(0xC86A2001u), "Adapter handle is invalid");
    EXPECT_STREQ(ZelGetStatusCodeDescription(0x086A200Eu), "Flash ID is unknown");
    EXPECT_STREQ(ZelGetStatusCodeDescription(0x486C2000u), "ORVU user exit");
    EXPECT_EQ(ZelGetStatusCodeDescription(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(ZelGetStatusCodeDescription(0xC86A7777u), nullptr);
}

TEST(StatusCodes, DuplicateCodeAnswersTheFirstRowsText)
{
    EXPECT_STREQ(ZelGetStatusCodeDescription(0xC86B6012u), "Correlation analysis invalid speed or duplex");
    EXPECT_STREQ(ZelGetStatusCodeDescription(0xC86A202Au), ZelGetStatusCodeDescription(0xC86A202Du));
}

// Tests that register codes put the table back as it was.
class StatusTable : public testing::Test {
protected:
    void SetUp() override { memcpy(saved_, Global_CodeStruct, sizeof(saved_)); }
    void TearDown() override { memcpy(Global_CodeStruct, saved_, sizeof(saved_)); }
    STATUS_CODE_ENTRY saved_[ZEL_STATUS_TABLE_ROWS];
};

TEST_F(StatusTable, MakeCodeRegistersOnlyNewCodes)
{
    EXPECT_EQ(ZelMakeCode(3, 0xA, 0x2001, "other text"), 0xC86A2001u);
    EXPECT_STREQ(ZelGetStatusCodeDescription(0xC86A2001u), "Adapter handle is invalid");
    EXPECT_EQ(ZelMakeCode(3, 0xB, 0x7021, "Test mode not supported by this adapter"), 0xC86B7021u);
    EXPECT_EQ(Global_CodeStruct[ZEL_STATUS_TABLE_STATIC_ROWS].InUse, 0);

    EXPECT_EQ(ZelMakeCode(0, 0xA, 0, "zero"), 0u);
    EXPECT_EQ(Global_CodeStruct[ZEL_STATUS_TABLE_STATIC_ROWS].InUse, 0);

    EXPECT_EQ(ZelMakeCode(0, 0xA, 5, "new informational code"), 0x086A0005u);
    EXPECT_EQ(Global_CodeStruct[ZEL_STATUS_TABLE_STATIC_ROWS].Code, 0x086A0005u);
    EXPECT_STREQ(ZelGetStatusCodeDescription(0x086A0005u), "new informational code");
}

TEST_F(StatusTable, FullTableStillComposesButRegistersNothing)
{
    for (u32 n = 0; Global_CodeStruct[ZEL_STATUS_TABLE_ROWS - 1].InUse == 0; n++)
        ZelMakeCode(2, 0xC, 0x3000 + n, "filler");
    EXPECT_EQ(ZelMakeCode(3, 0xC, 0x7FFF, "too late"), 0xC86C7FFFu);
    EXPECT_EQ(ZelGetStatusCodeDescription(0xC86C7FFFu), nullptr);
    EXPECT_STREQ(ZelGetStatusCodeDescription(0x886C3000u), "filler");
}
