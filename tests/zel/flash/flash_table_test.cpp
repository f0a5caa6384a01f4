// The flash chip table and the table file of extra chips: the built-in rows,
// the lookup and its generic answer, the file's syntax, its errors and which
// row wins.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <fstream>
#include <set>
#include <string>

#include "../zel_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel_flash.h"

namespace zkt::test {
namespace {

TEST(FlashChipTable, HoldsItsRowsWithTheGenericRowFirst)
{
    ASSERT_EQ(sizeof(Global_FlashChipTable) / sizeof(Global_FlashChipTable[0]), 67u);
    const FLASH_CHIP_INFORMATION &generic = Global_FlashChipTable[0];
    EXPECT_EQ(generic.FlashId, 0xFDFD);
    EXPECT_STREQ(generic.Name, "Generic JEDEC Flash");
    EXPECT_EQ(generic.SectorSize, 4096u);
    EXPECT_EQ(generic.UnprotectRequired, 1);
    // Rows as printed, including the odd block size of the auto-increment parts.
    const FLASH_CHIP_INFORMATION &sst = Global_FlashChipTable[43];
    EXPECT_STREQ(sst.Name, "SST 25VF016B");
    EXPECT_EQ(sst.BlockSize, 65546u);
    EXPECT_EQ(sst.WriteStrategy, 1u);
    EXPECT_EQ(sst.ProgramCommand, 0xAD);
    EXPECT_EQ(sst.PrefixOpcodes, 0x5006);
    const FLASH_CHIP_INFORMATION &last = Global_FlashChipTable[66];
    EXPECT_EQ(last.FlashId, 0xC840);
    EXPECT_EQ(last.FlashSize, 0x1000000u);
    EXPECT_STREQ(Global_FlashChipTable[59].Name, "EON EN25Q  Family");
    EXPECT_EQ(Global_FlashChipTable[47].ReadCommand, 0x00);
    std::set<u16> ids;
    for (const FLASH_CHIP_INFORMATION &row : Global_FlashChipTable)
        ids.insert(row.FlashId);
    EXPECT_EQ(ids.size(), 67u) << "every row has its own ID";
}

TEST(FlashChipTable, LookupFindsKnownChipsAndAnswersTheGenericRowOtherwise)
{
    u16 id = 0x20FD;
    const FLASH_CHIP_INFORMATION *row = nullptr;
    EXPECT_EQ(_ZelGetFlashChipInformationById(&id, &row), 1);
    EXPECT_STREQ(row->Name, "Numonyx M25P10");
    EXPECT_EQ(id, 0x20FD);

    id = 0x1234;
    EXPECT_EQ(_ZelGetFlashChipInformationById(&id, &row), 0);
    EXPECT_EQ(id, ZEL_FLASH_ID_GENERIC);
    EXPECT_EQ(row, &Global_FlashChipTable[0]);
}

TEST(FlashChipTable, CapacityByteGivesTheSizeWithoutOverflow)
{
    EXPECT_EQ(_ZelSerialFlashSizeFromCapacity(0xEF, 0x15), 0x200000u);
    EXPECT_EQ(_ZelSerialFlashSizeFromCapacity(0x1F, 0x02), 0x40000u);
    EXPECT_EQ(_ZelSerialFlashSizeFromCapacity(0xC2, 31), 0x80000000u);
    EXPECT_EQ(_ZelSerialFlashSizeFromCapacity(0xC2, 32), 0u) << "no size a 32-bit field can hold";
    EXPECT_EQ(_ZelSerialFlashSizeFromCapacity(0xC2, 0xFF), 0u);
}

// A scratch folder made the current directory, where the table file is read.
class TableFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        previous_ = cwd;
        ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
        ZelReleaseExternalFlashTable();
    }
    void TearDown() override
    {
        ZelReleaseExternalFlashTable();
        EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
    void WriteTable(const std::string &text)
    {
        std::ofstream out(scratch_.file(ZEL_FLASH_TABLE_FILE_NAME), std::ios::binary);
        out << text;
    }
    std::string Logged(const std::function<void()> &fn)
    {
        const std::string path = scratch_.file("debug.log");
        ZelEnableDebugPrint(ZEL_DEBUG_FLASH);
        EXPECT_EQ(ZelDebugPrintOpenFile(path.c_str()), ZEL_SUCCESS);
        fn();
        ZelDebugPrintCloseFile();
        ZelEnableDebugPrint(0);
        return ReadFile(path);
    }

    VirtualHost host_;
    ScratchDir scratch_;
    std::string previous_;
};

TEST_F(TableFileTest, LoadsRowsWithCommentsBlankLinesAndTheNameUpToTheComma)
{
    WriteTable("; extra chips\n"
               "\n"
               "   \t\n"
               "0x1234, 1048576, 4096, 65536, Example Flash, 0, c7, 20, d8, 3, 2, 6, 1\n"
               "  ABCD, 0, 256, 0,   Second Chip  , 1, 60, 20, 0, b, ad, 5006, 0 trailing words\r\n");
    EXPECT_EQ(ZelEnableExternalFlashTable(), ZEL_SUCCESS);
    ASSERT_EQ(Global_FlashChipTableExternalSize, 2u);
    const FLASH_CHIP_INFORMATION_EXTERNAL &first = Global_FlashChipTableExternal[0];
    EXPECT_EQ(first.FlashId, 0x1234);
    EXPECT_EQ(first.FlashSize, 1048576u);
    EXPECT_STREQ(first.Name, "Example Flash");
    EXPECT_EQ(first.ChipEraseCommand, 0xC7);
    EXPECT_EQ(first.PrefixOpcodes, 0x0006);
    EXPECT_EQ(first.UnprotectRequired, 1);
    const FLASH_CHIP_INFORMATION_EXTERNAL &second = Global_FlashChipTableExternal[1];
    EXPECT_EQ(second.FlashId, 0xABCD);
    EXPECT_STREQ(second.Name, "Second Chip  ") << "blanks after the name belong to it";
    EXPECT_EQ(second.WriteStrategy, 1u);
    EXPECT_EQ(second.ProgramCommand, 0xAD);
    EXPECT_EQ(second.PrefixOpcodes, 0x5006);

    u16 id = 0xABCD;
    const FLASH_CHIP_INFORMATION *row = nullptr;
    EXPECT_EQ(_ZelGetFlashChipInformationById(&id, &row), 1);
    EXPECT_EQ(row, &Global_FlashChipInformation);
    EXPECT_STREQ(row->Name, "Second Chip  ");
    EXPECT_EQ(row->SectorSize, 256u);
}

TEST_F(TableFileTest, BuiltInRowsWinOverTableRowsWithTheSameId)
{
    WriteTable("0xEF40, 4096, 4096, 0, Impostor, 0, c7, 20, d8, 3, 2, 6, 0\n");
    EXPECT_EQ(ZelEnableExternalFlashTable(), ZEL_SUCCESS);
    EXPECT_EQ(Global_FlashChipTableExternalSize, 1u);
    u16 id = 0xEF40;
    const FLASH_CHIP_INFORMATION *row = nullptr;
    EXPECT_EQ(_ZelGetFlashChipInformationById(&id, &row), 1);
    EXPECT_STREQ(row->Name, "Winbond W25Q Family");
}

// Each bad line stops the load there; the lines before it stay counted.
TEST_F(TableFileTest, BadLinesStopTheLoadWithTheirStatusAndMessage)
{
    const std::string good = "0x1111, 0, 4096, 0, Good, 0, c7, 20, 0, 3, 2, 6, 0\n";
    struct Case {
        const char *line;
        STATUS_CODE status;
        const char *message;
    } cases[] = {
        {"0x2222, 0, 4096, 0, Twelve, 0, c7, 20, 0, 3, 2, 6\n", ZEL_FLASH_TABLE_FILE_BAD,
         "Error: In line 3 of the txt file has been incorrectly read.\nThere are 12 parameters have been read and "
         "should be read 13\n"},
        {"0x2222, 0, 4096, 0, A name of more than forty-nine characters in all, really, 0, c7, 20, 0, 3, 2, 6, 0\n",
         ZEL_FLASH_TABLE_FILE_BAD, "There are 5 parameters have been read"},
        {"0x2222, 0, 4096, 0, Strategy, 3, c7, 20, 0, 3, 2, 6, 0\n", ZEL_INVALID_PARAMETER,
         "Error: In line 3 in the file the External Flash Table: Strategy.\n3 Aborting table load\n"},
        {"0x2222, 0, 4096, 0, Unprotect, 0, c7, 20, 0, 3, 2, 6, 2\n", ZEL_INVALID_PARAMETER,
         "Error: In line 3 in txt file the External Flash Table:Unprotect is out of bounds.\n2 Aborting table "
         "load\n"},
        {"0x2222, -1, 4096, 0, Negative, 0, c7, 20, 0, 3, 2, 6, 0\n", ZEL_FLASH_TABLE_FILE_BAD,
         "parameter 2 is negative or does not fit in 32 bits"},
        {"0x2222, 99999999999, 4096, 0, Huge, 0, c7, 20, 0, 3, 2, 6, 0\n", ZEL_FLASH_TABLE_FILE_BAD,
         "parameter 2 is negative or does not fit in 32 bits"},
        {"0x2222 , 0, 4096, 0, Blank before comma, 0, c7, 20, 0, 3, 2, 6, 0\n", ZEL_FLASH_TABLE_FILE_BAD,
         "There are 1 parameters have been read"},
        {"/etc/passwd\n", ZEL_FLASH_TABLE_FILE_BAD, "There are 0 parameters have been read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ZelReleaseExternalFlashTable();
        WriteTable(good + "; comment\n" + c.line + good);
        STATUS_CODE status = 0;
        const std::string log = Logged([&] { status = ZelEnableExternalFlashTable(); });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(Global_FlashChipTableExternalSize, 1u) << "the good line before the bad one";
        EXPECT_EQ(Global_FlashChipTableExternal, nullptr) << "the counting pass failed: nothing is loaded";
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        u16 id = 0x1111;
        const FLASH_CHIP_INFORMATION *row = nullptr;
        EXPECT_EQ(_ZelGetFlashChipInformationById(&id, &row), 0) << "no table in use";
    }
}

TEST_F(TableFileTest, MissingFileAndOnlyCommentsAndRelease)
{
    std::string log = Logged([] { EXPECT_EQ(ZelEnableExternalFlashTable(), ZEL_FLASH_TABLE_FILE_MISSING); });
    EXPECT_NE(log.find("The file can not be open\n"), std::string::npos);
    EXPECT_EQ(Global_FlashChipTableExternalSize, 0u);

    // A directory of that name is no table file either.
    ASSERT_EQ(mkdir(scratch_.file(ZEL_FLASH_TABLE_FILE_NAME).c_str(), 0700), 0);
    EXPECT_EQ(ZelEnableExternalFlashTable(), ZEL_FLASH_TABLE_FILE_MISSING);
    ASSERT_EQ(rmdir(scratch_.file(ZEL_FLASH_TABLE_FILE_NAME).c_str()), 0);

    WriteTable("; nothing\n\n;more\n");
    EXPECT_EQ(ZelEnableExternalFlashTable(), ZEL_SUCCESS);
    EXPECT_EQ(Global_FlashChipTableExternalSize, 0u);
    u16 id = 0x1111;
    const FLASH_CHIP_INFORMATION *row = nullptr;
    EXPECT_EQ(_ZelGetFlashChipInformationById(&id, &row), 0);

    ZelReleaseExternalFlashTable();
    ZelReleaseExternalFlashTable(); // harmless without a table
    EXPECT_EQ(Global_FlashChipTableExternal, nullptr);
}

TEST_F(TableFileTest, ALoadedNameOutlivesTheTableAndASecondLoadReplacesTheFirst)
{
    WriteTable("0x7777, 0, 4096, 0, First Table, 0, c7, 20, 0, 3, 2, 6, 0\n");
    ASSERT_EQ(ZelEnableExternalFlashTable(), ZEL_SUCCESS);
    u16 id = 0x7777;
    const FLASH_CHIP_INFORMATION *row = nullptr;
    ASSERT_EQ(_ZelGetFlashChipInformationById(&id, &row), 1);
    const char *name = row->Name;
    ZelReleaseExternalFlashTable();
    EXPECT_STREQ(name, "First Table") << "the name an adapter keeps stays readable";

    WriteTable("0x8888, 0, 4096, 0, A, 0, c7, 20, 0, 3, 2, 6, 0\n0x9999, 0, 4096, 0, B, 0, c7, 20, 0, 3, 2, 6, 0\n");
    ASSERT_EQ(ZelEnableExternalFlashTable(), ZEL_SUCCESS);
    WriteTable("0x6666, 0, 4096, 0, C, 0, c7, 20, 0, 3, 2, 6, 0\n");
    ASSERT_EQ(ZelEnableExternalFlashTable(), ZEL_SUCCESS);
    EXPECT_EQ(Global_FlashChipTableExternalSize, 1u);
    id = 0x9999;
    EXPECT_EQ(_ZelGetFlashChipInformationById(&id, &row), 0) << "the first table is gone";
    id = 0x6666;
    EXPECT_EQ(_ZelGetFlashChipInformationById(&id, &row), 1);
}

// No memory for the rows: the load fails and leaves no row count behind
// that describes rows nobody holds.
TEST_F(TableFileTest, NoMemoryForTheRowsLoadsNone)
{
    WriteTable("0x1111, 0, 4096, 0, A, 0, c7, 20, 0, 3, 2, 6, 0\n0x2222, 0, 4096, 0, B, 0, c7, 20, 0, 3, 2, 6, 0\n");
    {
        zkt::sim::HeapShortage shortage(2 * sizeof(FLASH_CHIP_INFORMATION_EXTERNAL));
        EXPECT_EQ(ZelEnableExternalFlashTable(), ZEL_NOT_ENOUGH_SPACE);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_EQ(Global_FlashChipTableExternal, nullptr);
    EXPECT_EQ(Global_FlashChipTableExternalSize, 0u);
    EXPECT_EQ(ZelEnableExternalFlashTable(), ZEL_SUCCESS);
    EXPECT_EQ(Global_FlashChipTableExternalSize, 2u);
}

// The filling pass refuses a file that grew good lines since the count.
TEST_F(TableFileTest, FillingPassRefusesMoreLinesThanCounted)
{
    WriteTable("0x1111, 0, 4096, 0, A, 0, c7, 20, 0, 3, 2, 6, 0\n0x2222, 0, 4096, 0, B, 0, c7, 20, 0, 3, 2, 6, 0\n");
    FLASH_CHIP_INFORMATION_EXTERNAL rows[1] = {};
    u32 count = 1;
    EXPECT_EQ(_ZelReadFlashTableFromFile(rows, &count), ZEL_FLASH_TABLE_FILE_BAD);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(rows[0].FlashId, 0x1111);
}

} // namespace
} // namespace zkt::test
