// The OTP record model and the OTP configuration file: raw record layouts
// and bit fields, the record search and lock query, the printout, the
// grammar line by line, value limits, ordered sections, the file's size and
// kind limits, the record table's bound and the error excerpt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"
#include "tool_test_support.h"
#include "tova_otp.h"
#include "tova_state.h"

namespace zkt::test {
namespace {

// A record table as the ONVM tests own it.
class OtpTable {
public:
    // The slots start out null and the parser puts its records into them. The size is the tool's
    // own table size, so a full file can be parsed into this table.
    OtpTable() : slots_(TOVA_OTP_TABLE_SIZE, nullptr)
    {
    }
    // Releases the records with free, so they have to come from malloc or its relatives. Slots
    // that were not filled are null, and free ignores null.
    ~OtpTable()
    {
        for (OTP_RECORD *record : slots_)
            free(record);
    }
    OTP_RECORD **data()
    {
        return slots_.data();
    }
    // Follows the pointer without a check, so the slot must hold a record. After a successful
    // parse the tests use indexes below the count, and once the slot at the count itself, where an
    // empty record stands.
    const OTP_RECORD &operator[](size_t i) const
    {
        return *slots_[i];
    }

private:
    // Owning pointers: helpers take the table by reference, so each record is freed once, when the
    // table goes out of scope.
    std::vector<OTP_RECORD *> slots_;
};

// Parses a text held in memory and returns the parser's code: 30 for success, 33 for a text that
// breaks the grammar. The output is captured in each case and handed over only if the caller
// passes shown.
u32 ParseText(const std::string &text, OtpTable &table, u32 *count, std::string *shown = nullptr)
{
    // This is a global of the tool, so it is set here instead of relying on the value an earlier
    // test left.
    Global_SilentMode = 0;
    ::testing::internal::CaptureStdout();
    // The second argument points at the last character, not one past it: for "abc" it points at
    // the c. The text therefore needs at least one character, and the empty file is tested through
    // ParseOtpConfigFile instead.
    const u32 result = ParseOtpConfigText(text.data(), text.data() + text.size() - 1, table.data(), count);
    const std::string output = ::testing::internal::GetCapturedStdout();
    if (shown)
        *shown = output;
    return result;
}

TEST(OtpConfigFile, LinesOfTheGrammarWithTheirValues)
{
    // Rows that give only a text and a result leave the other fields at zero. Versions are stored
    // as decimal digits in hex places, two for the major part and one for the minor: 12.3 becomes
    // 0x123 and 2.1 becomes 0x021. Many rows come in pairs around a limit, such as 0x7F and 0x80
    // for a word address, or 39.9 and 40.0 for a version.
    const struct {
        const char *text;
        u32 result;
        u32 type, reset, address, data;
    } cases[] = {
        {"WALD 0x01=0x1234 LPG_RST", 30, 1, 0, 1, 0x1234},
        {"WALD 0x01 = 0x1234 LPG_RST ; note\n", 30, 1, 0, 1, 0x1234},
        {"WALD 0x01=0x1234 LPG_RST; note", 33}, // no blank before the comment
        {"WALD 0x80=0x0000 LPG_RST", 33},       // word address above 0x7F
        {"WALD 0x7F=0xFFFF SW_RST\r\n", 30, 1, 3, 0x7F, 0xFFFF},
        {"WALD 0x01=0x10000 SW_RST", 33},  // word data above 16 bits
        {"CSRALD 0x00002=0x1 SW_RST", 33}, // not a multiple of 4
        {"CSRALD 0x1FFFC=0xFFFFFFFF PCIE_RST", 30, 2, 2, 0x1FFFC, 0xFFFFFFFF},
        {"CSRALD 0x20000=0x1 SW_RST", 33},
        {"CSRALD 0x4=0x100000000 SW_RST", 33}, // data above 32 bits
        {"WALD 0x 01=0x0001 SW_RST", 33},      // blank after the x
        {"WALD 0X0a=0x0001 SW_RST", 30, 1, 3, 0x0A, 1},
        {"PHYALD 0x1F=0xFFFF PCIE_RST", 30, 3, 3, 0x1F, 0xFFFF}, // PHY records reset by software
        {"PHYALD 0x20=0x0 SW_RST", 33},
        {"WALD 0x01=0x0001 MNG_RST", 33}, // not a keyword of the file
        {"WALD 0x01=0x0001", 33},
        {"IMGVER 2.1", 30, 254, 0, 0, 0x021},
        {"IMGVER 39.9", 30, 254, 0, 0, 0x399},
        {"IMGVER 12.3", 30, 254, 0, 0, 0x123},
        {"IMGVER 40.0", 33},
        {"IMGVER 2.10", 33},
        {"IMGVER 2. 1", 33},
        {"IMGTYPE 63", 30, 253, 0, 0, 63},
        {"IMGTYPE 64", 33},
        {"IMGTYPE 0A", 33},
        {"; only a comment\n\n   \t\n", 30},
        {"WALD 0x01=0x0001 SW_RST\rWALD 0x02=0x0002 SW_RST", 33}, // a lone carriage return
        {"; caf\xC3\xA9\n", 33},                                  // outside the comment characters
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        OtpTable table;
        // Starts at a value no row expects, so a count the parser did not write cannot pass for 1.
        u32 count = 99;
        EXPECT_EQ(ParseText(c.text, table, &count), c.result);
        // There is no record to compare when the text is refused, nor for the accepted row that
        // holds only comments and blanks, which is recognised by its type of 0.
        if (c.result != 30 || c.type == 0)
            continue;
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(table[0].Type, c.type);
        EXPECT_EQ(table[0].ResetType, c.reset);
        EXPECT_EQ(table[0].Address, c.address);
        EXPECT_EQ(table[0].Data, c.data);
        EXPECT_EQ(table[0].Order, 0);
        EXPECT_EQ(table[0].Size, c.type == 2 ? 8u : 4u);
        EXPECT_EQ(table[1].Type, 0u) << "an empty record follows the last one";
    }
}

TEST(OtpConfigFile, OrderedSectionsNumberTheirRecords)
{
    OtpTable table;
    u32 count = 0;
    ASSERT_EQ(ParseText("WALD 0x01=0x1 LPG_RST\n"
                        "Ordered_Section_Start ; three in order\n"
                        "WALD 0x02=0x2 LPG_RST\n"
                        "IMGVER 1.0\n"
                        "CSRALD 0x10=0x3 SW_RST WALD 0x03=0x3 SW_RST\n"
                        "Ordered_Section_End\n"
                        "PHYALD 0x01=0x4 SW_RST\n",
                        table, &count),
              30u);
    ASSERT_EQ(count, 6u);
    // The version entry takes order 0 but moves the position on; each record
    // counts, also a second one on the same line.
    const s32 orders[] = {0, 1, 0, 3, 4, 0};
    for (u32 i = 0; i < count; i++)
        EXPECT_EQ(table[i].Order, orders[i]) << i;

    // The four texts are a section opened inside another, an end without a start, a start without
    // an end, and a start keyword with the comment joined to it. The records in them are valid, so
    // the refusal is due to the section words alone.
    for (const char *bad :
         {"Ordered_Section_Start\nWALD 0x01=0x1 SW_RST\nOrdered_Section_Start\nWALD 0x02=0x1 "
          "SW_RST\nOrdered_Section_End\nOrdered_Section_End\n",
          "WALD 0x01=0x1 SW_RST\nOrdered_Section_End\n", "WALD 0x01=0x1 SW_RST\nOrdered_Section_Start",
          "Ordered_Section_Start;x\nWALD 0x01=0x1 SW_RST\nOrdered_Section_End\n"}) {
        OtpTable other;
        EXPECT_EQ(ParseText(bad, other, &count), 33u) << bad;
    }
}

TEST(OtpConfigFile, TheTableHoldsAtMost256Records)
{
    std::string text;
    for (int i = 0; i < 256; i++)
        text += "WALD 0x01=0x0001 SW_RST\n";
    OtpTable table;
    u32 count = 0;
    EXPECT_EQ(ParseText(text, table, &count), 30u);
    EXPECT_EQ(count, 256u);
    // One more record has no slot: a syntax error, nothing written past the table.
    OtpTable more;
    // The same 256 lines were accepted just above and the added line is valid by itself, so the
    // error can only come from the bound. It is tried with two keywords, because both kinds of
    // entry take a slot.
    EXPECT_EQ(ParseText(text + "IMGTYPE 1\n", more, &count), 33u);
    OtpTable again;
    EXPECT_EQ(ParseText(text + "WALD 0x01=0x0001 SW_RST\n", again, &count), 33u);
}

TEST(OtpConfigFile, ErrorExcerptShowsThreeLinesAroundTheMarkedCharacter)
{
    std::string text;
    // Only the tenth of the twenty lines is wrong: its word address 0x80 is one above the limit
    // 0x7F. The numbered comment lines around it show exactly which lines the excerpt takes in.
    for (int line = 1; line <= 20; line++)
        text += line == 10 ? "WALD 0x80=0x0000 LPG_RST\n" : "; line " + std::to_string(line) + "\n";
    OtpTable table;
    u32 count = 0;
    std::string shown;
    ASSERT_EQ(ParseText(text, table, &count, &shown), 33u);
    // rfind with position 0 matches only at the start of the output, so nothing may be printed
    // before the excerpt. The text breaks off after "0x8" because 8 is still a valid address; the
    // next digit makes it 0x80 and is the character marked below.
    EXPECT_EQ(shown.rfind("\nParsing error at:\n; line 7\n; line 8\n; line 9\nWALD 0x8", 0), 0u) << shown;
    EXPECT_NE(shown.find("\n>>>>\n< 0 >\n<<<<\n=0x0000 LPG_RST\n; line 11\n; line 12\n; line 13\n\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("line 6"), std::string::npos);
    EXPECT_EQ(shown.find("line 14"), std::string::npos);

    const char text_[] = "abc";
    // The arguments are the first character, the last character and the position of the error. The
    // position is first put one past the last character, then one before the first; both are
    // refused with 32.
    EXPECT_EQ(ReportOtpParsingError(text_, text_ + 2, text_ + 3), 32u);
    EXPECT_EQ(ReportOtpParsingError(text_ + 1, text_ + 2, text_), 32u);
}

// An independent reading of the grammar (a lark grammar written from the
// rule table, with the value limits beside it) agrees on every text of a
// generated corpus.
TEST(OtpConfigFile, AgreesWithAnIndependentGrammarOverAGeneratedCorpus)
{
    std::string ignored;
    if (RunProgram({"/usr/bin/python3", "-c", "import lark"}, &ignored) != 0)
        GTEST_SKIP() << "python3-lark is not installed";
    std::string corpus;
    // The script's argument is the number of texts to generate and must match the total checked at
    // the end of the test.
    ASSERT_EQ(RunProgram({"/usr/bin/python3", std::string(ZKT_SOURCE_DIR) + "/tests/tool/otp_grammar_corpus.py", "800"},
                         &corpus),
              0)
        << corpus;
    std::istringstream lines(corpus);
    u32 texts = 0, accepted = 0;
    // Each line holds a verdict, a tab and the text in hex. Writing the text as hex keeps line
    // ends, tabs and bytes outside ASCII from being mistaken for the separators of the corpus.
    for (std::string entry; std::getline(lines, entry);) {
        const size_t tab = entry.find('\t');
        ASSERT_NE(tab, std::string::npos) << entry;
        std::string text;
        // Takes two hex digits per byte: "0a" becomes a line feed. The bound i + 1 keeps substr
        // from being handed half a pair at the end.
        for (size_t i = tab + 1; i + 1 < entry.size(); i += 2)
            text += (char)std::stoi(entry.substr(i, 2), nullptr, 16);
        const u32 expected = entry[0] == '1' ? 30 : 33;
        OtpTable table;
        u32 count = 0;
        EXPECT_EQ(ParseText(text, table, &count), expected) << "text: [" << text << "]";
        texts++;
        accepted += expected == 30 ? 1 : 0;
    }
    // Without these two totals the test would also pass on a corpus that was cut short, or one in
    // which nearly every text is to be refused.
    EXPECT_EQ(texts, 800u);
    EXPECT_GT(accepted, 100u) << "the corpus holds texts of both kinds";
}

class OtpConfigFiles : public ::testing::Test {
protected:
    // Binary mode keeps the bytes as given, which the exact size limit and the line-end rules
    // depend on. The stream is a temporary, so the file is closed and complete before its path is
    // returned.
    std::string Write(const std::string &name, const std::string &text)
    {
        std::ofstream(scratch_.file(name), std::ios::binary) << text;
        return scratch_.file(name);
    }
    // Returns only the code and the count; the records are freed with the local table, and the
    // printed messages are dropped.
    u32 Parse(const std::string &path, u32 *count)
    {
        OtpTable table;
        ::testing::internal::CaptureStdout();
        const u32 result = ParseOtpConfigFile(path.c_str(), table.data(), count);
        ::testing::internal::GetCapturedStdout();
        return result;
    }
    ScratchDir scratch_;
};

TEST_F(OtpConfigFiles, SizeKindAndPresenceOfTheFile)
{
    // 65,536 bytes are read whole; one more byte is refused unread.
    std::string text = "WALD 0x01=0x0001 SW_RST\n";
    // Pads with blanks, which the grammar ignores, so only the size is put to the test. The record
    // line has 24 characters, so 65,511 blanks and a line feed bring the text to 65,536.
    text += std::string(65536 - text.size() - 1, ' ') + "\n";
    ASSERT_EQ(text.size(), 65536u);
    u32 count = 0;
    EXPECT_EQ(Parse(Write("limit.txt", text), &count), 30u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Parse(Write("over.txt", text + " "), &count), 32u);

    // An empty file can be opened, so it fails as a text, with 33. The missing file and the folder
    // fail as files, with 32.
    EXPECT_EQ(Parse(Write("empty.txt", ""), &count), 33u);
    EXPECT_EQ(Parse(scratch_.file("missing.txt"), &count), 32u);
    EXPECT_EQ(Parse(scratch_.path().string(), &count), 32u) << "a folder";
    // A link is not followed, even to a good file.
    std::filesystem::create_symlink(scratch_.file("limit.txt"), scratch_.file("link.txt"));
    EXPECT_EQ(Parse(scratch_.file("link.txt"), &count), 32u);
    OtpTable table;
    // Calls the parser directly because Parse takes a std::string, which cannot stand for a null
    // path.
    EXPECT_EQ(ParseOtpConfigFile(nullptr, table.data(), &count), 32u);
}

TEST(OtpRecords, RawLayoutsBothWays)
{
    // In this layout 0x14 shifted right by one gives the address 0x0A, and the bytes 0x34 0x12 are
    // the data, low byte first.
    const u8 word[] = {0x01, 0x14, 0x34, 0x12};
    OTP_RECORD record = {};
    const u8 lock = 1;
    ASSERT_EQ(ConvertRawOtpDataToOtpRecord(word, 4, &lock, &record), 30u);
    EXPECT_EQ(record.Type, 1u);
    EXPECT_EQ(record.Address, 0x0Au);
    EXPECT_EQ(record.ResetType, 0u);
    EXPECT_EQ(record.Data, 0x1234u);
    EXPECT_EQ(record.Lock, 1u);
    EXPECT_EQ(record.Size, 4u);

    // 0x1A is 3 * 8 + 2: reset type 3 above type 2. The address is stored in units of four bytes,
    // so 0x7FFF stands for 0x1FFFC. The last four bytes are the data, low byte first.
    const u8 csr[] = {0x1A, 0x00, 0xFF, 0x7F, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(ConvertRawOtpDataToOtpRecord(csr, 7, nullptr, &record), 32u) << "a CSR record needs 8 bytes";
    ASSERT_EQ(ConvertRawOtpDataToOtpRecord(csr, 8, nullptr, &record), 30u);
    EXPECT_EQ(record.Type, 2u);
    EXPECT_EQ(record.ResetType, 3u);
    EXPECT_EQ(record.Address, 0x1FFFCu);
    EXPECT_EQ(record.Data, 0x12345678u);
    // The record still had its lock set from the word above, so the 0 shows that a null lock
    // pointer clears the field instead of leaving it.
    EXPECT_EQ(record.Lock, 0u);
    EXPECT_EQ(ConvertRawOtpDataToOtpRecord(csr, 0, nullptr, &record), 32u);

    // Each type back to bytes and again; bits a record does not own stay.
    const OTP_RECORD records[] = {
        {1, 2, 0x7F, 0xBEEF, 0, 0, 1, 4},
        {2, 1, 0x1FFFC, 0xCAFEF00D, 0, 0, 0, 8},
        {3, 3, 0x1F, 0x1234, 0, 0, 0, 4},
        {7, 0, 0, 0, 0, 0, 0, 4},
    };
    for (const OTP_RECORD &original : records) {
        // Bit 0 of byte 1 and bit 7 of byte 3 are set beforehand, so that the writer can be seen
        // to keep bits outside a record's fields. For the word record byte 3 is data and is
        // overwritten; for the CSR record its top bit has to survive.
        u8 bytes[8] = {0, 0x01, 0, 0x80, 0, 0, 0, 0};
        if (original.Type == 3)
            bytes[1] = 0x07; // bits 2-0 of byte 1 are not the PHY record's
        const u8 before1 = bytes[1];
        u8 lock_out = 9;
        ASSERT_EQ(ConvertOtpRecordToRawOtpData(&original, bytes, original.Size, &lock_out), 30u);
        EXPECT_EQ(lock_out, original.Lock);
        // Starts from zero and is filled from the bytes alone. The lock is not part of those
        // bytes, which is why it is checked through lock_out above instead of here.
        OTP_RECORD back = {};
        ASSERT_EQ(ConvertRawOtpDataToOtpRecord(bytes, original.Size, nullptr, &back), 30u);
        EXPECT_EQ(back.Type, original.Type);
        EXPECT_EQ(back.ResetType, original.ResetType);
        EXPECT_EQ(back.Address, original.Address);
        EXPECT_EQ(back.Data, original.Data);
        if (original.Type == 3) {
            EXPECT_EQ(bytes[1] & 0x07, before1 & 0x07);
        }
        if (original.Type == 2) {
            EXPECT_EQ(bytes[3] & 0x80, 0x80) << "bit 15 of the CSR address word is not the record's";
        }
    }
    u8 small[4] = {};
    EXPECT_EQ(ConvertOtpRecordToRawOtpData(&records[1], small, 4, nullptr), 32u);
}

TEST(OtpRecords, BitFieldsAcrossBytes)
{
    // Bits are counted from the lowest bit of byte 0. The field at 4 with width 8 takes its low
    // half from the top of 0xFF and its high half from the bottom of 0x00, giving 0x0F. The buffer
    // has 48 bits, so 32 bits from 20 would end at 52.
    u8 bytes[6] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
    u32 value = 0;
    ASSERT_EQ(OtpExtractBitField32(bytes, 6, 4, 8, &value), 30u);
    EXPECT_EQ(value, 0x0Fu);
    ASSERT_EQ(OtpExtractBitField32(bytes, 6, 8, 32, &value), 30u);
    EXPECT_EQ(value, 0xFF00FF00u);
    EXPECT_EQ(OtpExtractBitField32(bytes, 6, 20, 32, &value), 32u) << "ends beyond the buffer";
    EXPECT_EQ(OtpExtractBitField32(bytes, 6, 0, 33, &value), 32u) << "wider than 32 bits";
    EXPECT_EQ(OtpExtractBitField32(nullptr, 6, 0, 8, &value), 32u);

    // Bits 6 to 17 touch three bytes. The low two bits of 0x5A5 go to the top of byte 0, the next
    // eight make byte 1 equal to 0x69, and the last two go to the bottom of byte 2.
    ASSERT_EQ(OtpPackBitFieldToByteBuffer32(0x5A5, bytes, 6, 6, 12), 30u);
    ASSERT_EQ(OtpExtractBitField32(bytes, 6, 6, 12, &value), 30u);
    EXPECT_EQ(value, 0x5A5u);
    EXPECT_EQ(bytes[0] & 0x3F, 0x3F) << "bits below the field kept";
    EXPECT_EQ(bytes[2] & 0xFC, 0xFC) << "bits above the field kept";
    // Bit 47 is the last of the buffer, so a field of two bits starting there ends one bit beyond
    // it.
    EXPECT_EQ(OtpPackBitFieldToByteBuffer32(1, bytes, 6, 47, 2), 32u);
}

// Fills in the size that belongs to the type and leaves the lock at 0. The parameters end with
// merged and then order, the reverse of the structure's fields, so take care when adding
// arguments.
OTP_RECORD Record(u32 type, u32 reset, u32 address, u32 data, u8 merged = 0, s32 order = 0)
{
    OTP_RECORD record = {type, reset, address, data, order, merged, 0, (u8)(type == 2 ? 8 : 4)};
    return record;
}

TEST(OtpRecords, SearchByCriteriaAndTheLock)
{
    // Records 1 and 2 differ only in the merged flag, so a mask that leaves out merged records has
    // to step over 1 and find 2. Record 4 shares their type and address but not the reset type,
    // data or order.
    OTP_RECORD records[] = {
        Record(0, 0, 0, 0),          Record(1, 0, 0x0A, 0x8001, 1),    Record(1, 0, 0x0A, 0x8001),
        Record(2, 3, 0x100, 0x0F0F), Record(1, 2, 0x0A, 0x0000, 0, 2),
    };
    OTP_RECORD *table[5] = {&records[0], &records[1], &records[2], &records[3], &records[4]};
    const struct {
        OTP_RECORD probe;
        u32 mask;
        u32 found;
    } cases[] = {
        {Record(1, 0, 0x0A, 0), 3, 1},             // type and address
        {Record(1, 2, 0x0A, 0), 11, 4},            // and reset type
        {Record(1, 0, 0x0A, 0x8001), 0xC000F, 2},  // autoload, not merged, all four
        {Record(2, 3, 0x100, 0x0FFF), 0xD0000, 3}, // the record's bits within the probe's
        {Record(2, 3, 0x100, 0x0F00), 0x20000, 3}, // the probe's bits within the record's
        {Record(2, 3, 0x100, 0xF000), 0x10000, 5}, // none: the count
        {Record(9, 9, 9, 9, 0, 2), 0xC0020, 4},    // autoload, not merged, same order
        {Record(9, 9, 9, 9), 0x200000, 0},         // all zero
    };
    // The search gives the lowest matching index, as in the first row, where 1, 2 and 4 match and
    // 1 is expected. Finding nothing is not an error: the code is still 30 and the index equals
    // the number of records, here 5.
    for (const auto &c : cases) {
        u32 found = 99;
        EXPECT_EQ(SearchOtpRecord(table, 5, &c.probe, c.mask, &found), 30u);
        EXPECT_EQ(found, c.found) << std::hex << c.mask;
    }
    u32 found = 99;
    EXPECT_EQ(SearchOtpRecord(table, 0, nullptr, 0x40000, &found), 30u);
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(SearchOtpRecord(table, 5, nullptr, 3, &found), 32u) << "no probe below the probe-free masks";
    EXPECT_EQ(SearchOtpRecord(table, 5, nullptr, 0x40000, &found), 30u);
    EXPECT_EQ(found, 1u);
    OTP_RECORD *gap[3] = {&records[0], nullptr, &records[2]};
    // Record 0 does not match, so the search reaches the null slot before the match at index 2 and
    // gives up with 32 instead of skipping it.
    EXPECT_EQ(SearchOtpRecord(gap, 3, &records[2], 15, &found), 32u);

    u8 protection = 9;
    EXPECT_EQ(GetOtpLock(table, 5, &protection), 30u);
    EXPECT_EQ(protection, 1u) << "word 0x0A with bit 15, reset type 0";
    // Leaves bits 0 to 14 set and clears only bit 15, so the lock must depend on that bit and not
    // on the data being nonzero. Both records are changed because either one could report the
    // lock; the table points at them, so the change takes effect at once.
    records[1].Data = records[2].Data = 0x7FFF;
    EXPECT_EQ(GetOtpLock(table, 5, &protection), 30u);
    EXPECT_EQ(protection, 0u);
    EXPECT_EQ(GetOtpLock(table, 1, &protection), 30u);
    EXPECT_EQ(protection, 0u) << "no word 0x0A";
    EXPECT_EQ(GetOtpLock(nullptr, 1, &protection), 32u);
}

TEST(OtpRecords, PrintoutOfTheChosenFields)
{
    OTP_RECORD record = Record(2, 1, 0x1FFFC, 0xCAFE, 0, 1);
    record.Lock = 1;
    Global_SilentMode = 0;
    ::testing::internal::CaptureStdout();
    // Of these three calls only the first prints. The expected text below therefore holds two
    // blocks, this one and that of the last call.
    PrintOtpRecord(&record, 0x7F);
    PrintOtpRecord(&record, 0x100); // nothing in the low byte
    PrintOtpRecord(nullptr, 0x7F);
    record.Type = 9;
    record.ResetType = 4;
    record.Lock = 0;
    // Order 1 was printed as YES above and 2 is expected as NO, so the line does not simply report
    // a nonzero order.
    record.Order = 2;
    PrintOtpRecord(&record, OTP_PRINT_TYPE | OTP_PRINT_RESET | OTP_PRINT_LOCK | OTP_PRINT_ORDER);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n\ttype:\t\tCSR\n\taddress:\t0x0001FFFC\n\tdata:\t\t0x0000CAFE\n\treset type:\tMNGMT\n"
              "\tlock bit:\tSET\n\torder forced:\tYES\n\tsize:\t\t8\n\t_______________________________\n"
              "\n\ttype:\t\tother\n\treset type:\tundefined\n\tlock bit:\tCLEARED\n\torder forced:\tNO\n"
              "\t_______________________________\n");
}

} // namespace
} // namespace zkt::test
