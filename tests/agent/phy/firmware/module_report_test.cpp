// The OKL explorer's SFP and QSFP module reports over the simulated
// firmware's port modules: images and expected members from an independent
// Python builder, the report checked by Python's json (repeated keys
// refused) and by jq, the QSFP read order, failing reads and odd bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "../../vendor/python_process.h"
#include "register_explorer_test_support.h"
#include "tests/support/program_output.h"

namespace zkt::test {
namespace {

// Members of a QSFP report in which no byte could be read. A module that answers can have fewer,
// because a byte 131 of 0 and a byte 134 whose low four bits are 0 each leave their member out.
constexpr int kQsfpMembers = 30;

class ModuleReport : public ExplorerTest {
protected:
    // A file that cannot be opened gives an empty vector rather than a failure at this point.
    std::vector<u8> Image(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Reads the script's output to its end before waiting for it, since a script that fills the
    // pipe would block and not exit. A non-zero exit is recorded as a test failure, but the output
    // is returned all the same and the caller goes on.
    std::string Run(const std::string &script, const std::vector<std::string> &arguments)
    {
        PythonProcess process;
        std::string output;
        if (process.Start(script, arguments, "tests/agent/phy/")) {
            for (char c; read(process.out, &c, 1) == 1;)
                output += c;
        }
        EXPECT_EQ(process.Wait(), 0) << script << ": " << output;
        return output;
    }
    // The report as a file, parsed by jq (its exit status).
    int Jq(const std::string &report)
    {
        const std::string path = scratch_.file("report.json");
        // The stream is a temporary that closes at the end of the statement, so the whole text is
        // written out before jq opens the file.
        std::ofstream(path, std::ios::binary) << report;
        // With -e the exit status is also non-zero when the last value is null or false, so 0
        // means more than text that parsed.
        return zkt::test::RunWithOutputTo("/dev/null", "/usr/bin/jq", {"-e", ".", path});
    }
    std::string Report(bool qsfp)
    {
        // The text starts non-empty so that a getter that appends to it, or leaves it alone, gives
        // something that does not parse. Status 0 is expected even over failing module bytes,
        // whose tests come through here too.
        std::string report = "old text";
        EXPECT_EQ(qsfp ? explorer_.GetModuleInfoForQSFP(report) : explorer_.GetModuleInfoForSFP(report), 0u);
        return report;
    }
    // The 0x06EE reads since the last call, as offsets.
    std::vector<u32> Reads()
    {
        std::vector<u32> offsets;
        // The opcode in bytes 2-3 of the descriptor picks the module EEPROM commands out of
        // everything sent; the offset stands in bytes 20-21.
        for (const auto &command : Sent()) {
            if (sim::DescGet16(command.request, 2) == 0x06EE)
                offsets.push_back(sim::DescGet16(command.request, 20));
        }
        return offsets;
    }
};

TEST_F(ModuleReport, ImagesBuiltFromTheByteMapsGiveTheExpectedMembers)
{
    // The script prints the case names separated by white space, and each name leads to its files
    // in the scratch directory: the image in .bin and the expected members in .json.
    const std::string cases = Run("sff_images.py", {scratch_.path().string()});
    std::istringstream names(cases);
    int checked = 0;
    for (std::string name; names >> name; checked++) {
        SCOPED_TRACE(name);
        // With a start position of 0, rfind looks at the beginning of the name alone, so this asks
        // whether the name starts with "qsfp".
        const bool qsfp = name.rfind("qsfp", 0) == 0;
        Map(1, 0x31, qsfp ? 20 : 18);
        Plug(Image(scratch_.file(name + ".bin")));
        const std::string report = Report(qsfp);
        const std::string path = scratch_.file(name + ".report");
        std::ofstream(path, std::ios::binary) << report;
        EXPECT_EQ(Run("check_module_report.py", {path, scratch_.file(name + ".json")}), "OK\n") << report;
        EXPECT_EQ(Jq(report), 0) << report;
        // Two runs over an unchanged module give the same text.
        EXPECT_EQ(Report(qsfp), report);
    }
    // Without this count a script that printed no names would let the test pass with nothing
    // compared.
    EXPECT_EQ(checked, 4);
}

TEST_F(ModuleReport, QsfpReadsEightyFourBytesInOrder)
{
    Plug();
    // Drops the commands recorded so far, so that Reads below sees those of the report alone.
    Sent();
    Report(true);
    std::vector<u32> expected = {0, 1, 2, 129, 130, 131, 134, 147, 139, 192};
    // Both ends are included: range(148, 163) adds 16 offsets. The list follows the order of the
    // reads, which is not ascending throughout.
    auto range = [&](u32 first, u32 last) {
        for (u32 offset = first; offset <= last; offset++)
            expected.push_back(offset);
    };
    range(148, 163);
    range(165, 167);
    range(168, 183);
    range(184, 185);
    range(196, 211);
    range(212, 219);
    for (u32 offset : {193, 194, 195, 220, 221, 222, 142, 143, 144, 145, 146, 141, 140})
        expected.push_back(offset);
    // 10 single offsets, then 16 + 3 + 16 + 2 + 16 + 8 = 61 from the ranges, then 13 more make 84.
    // This checks the list itself before it is compared with the reads.
    ASSERT_EQ(expected.size(), 84u);
    EXPECT_EQ(Reads(), expected);
}

TEST_F(ModuleReport, QsfpMembersByteByByte)
{
    // byte values → member texts, each over an otherwise empty module.
    const struct {
        u32 offset;
        // Some values are scaled: byte 222 counts in steps of 250 Mbps, so 100 gives 25000, and
        // byte 143 in steps of 2 m, so 255 gives 510m. In bytes 140 and 142 a 255 is no number but
        // selects a text of its own.
        u8 value;
        const char *key;
        // A member can have several texts, compared in order. "<absent>" stands for a key that is
        // not in the report, while an empty text is a member that is there without a value.
        std::vector<std::string> texts;
    } cases[] = {
        {1, 8, "Revision Compliance", {"SFF-8636 Rev 2.8 or later"}},
        {1, 9, "Revision Compliance", {"Reserved"}},
        {1, 255, "Revision Compliance", {"Reserved"}},
        {129, 0x00, "Power Class", {"Power Class 1 (1.5 W max)"}},
        {129, 0x00, "CDR Status", {"NO CDR in RX", "NO CDR in TX"}},
        {129, 0x00, "CLEI Code Status", {"No CLEI code in Page 02h"}},
        {129, 0x1C, "Power Class", {"Power Class 1 (1.5 W max)"}},
        {129, 0x1C, "CDR Status", {"CDR present in RX", "CDR present in TX"}},
        {129, 0x1C, "CLEI Code Status", {"CLEI code present in Page 02h"}},
        {129, 0xC0, "Power Class", {"Power Class 4 (3.5 W max)"}},
        // Classes 5 to 7 come with bits 7-6 set as well: bits 1-0 decide.
        {129, 0xC1, "Power Class", {"Power Class 5 (4.0 W max) Use Byte 93 bit 2 to enable."}},
        {129, 0xC2, "Power Class", {"Power Class 6 (4.5 W max) Use Byte 93 bit 2 to enable."}},
        {129, 0x03, "Power Class", {"Power Class 7 (5.0 W max) Use Byte 93 bit 2 to enable."}},
        {131, 0x00, "10G/40G/100G Ethernet Compliance Code", {"<absent>"}},
        {131, 0x80, "10G/40G/100G Ethernet Compliance Code", {"Extended"}},
        {134, 0x00, "1G Ethernet Compliance Code", {"<absent>"}},
        {134, 0xF8, "1G Ethernet Compliance Code", {"1000BASE-T"}},
        {147, 0xE5, "Device Technology",
         {"Transmitter tunable", "Pin Detector", "Cooled Transmitter", "NO Wavelength Control"}},
        {147, 0xE5, "Transmitter Technology", {"Copper Near End Limiting Active Equalizers"}},
        {147, 0x00, "Transmitter Technology", {"850nm VCSEL "}},
        {220, 0x3C, "Diagnostic Monitoring",
         {"Tx Power Measurement supported", "Average Rx Power measurement", "Supply voltage monitoring",
          "Temperature monitoring"}},
        {220, 0x00, "Diagnostic Monitoring", {"OMA Rx Power measurement"}},
        {221, 0x00, "Enhanced Options",
         {"No Rate Select", "No Application Select table and Page 01h does not exist."}},
        {222, 0, "Extended Bit Rate", {"0 Mbps"}},
        {222, 100, "Extended Bit Rate", {"25000 Mbps"}},
        {222, 255, "Extended Bit Rate", {"63750 Mbps"}},
        {142, 0, "Length (Single mode)-km", {""}},
        {142, 10, "Length (Single mode)-km", {"10kms"}},
        {142, 255, "Length (Single mode)-km", {">254 kms"}},
        {143, 255, "Length (50um, OM3)", {"510m"}},
        {146, 3, "Length (50um, OM4) & Active Cable/Copper", {"6m for optical and 3m for copper links"}},
        {140, 0, "Bitrate", {"0"}},
        {140, 103, "Bitrate", {"103"}},
        {140, 255, "Bitrate", {">25.4 Gb/s. Use Page 0h Byte 222."}},
        {141, 0, "Extended Rate Select Compliance", {"Unknown"}},
        {141, 1, "Extended Rate Select Compliance", {"Rate Select Version 1"}},
        {165, 0x0A, "Vendor OUI", {"0A0000"}},
    };
    for (const auto &c : cases) {
        // A fresh zeroed image for each case keeps a byte set by an earlier case from influencing
        // this one.
        std::vector<u8> image(256);
        image[c.offset] = c.value;
        Plug(image);
        EXPECT_EQ(Member(ReadReport(Report(true)), c.key), c.texts) << "byte " << c.offset << " = " << (int)c.value;
    }
}

TEST_F(ModuleReport, SfpMembersByteByByte)
{
    const struct {
        // A case can set several bytes because one byte decides how another is read. Byte 8
        // selects the cable kind: with 0x0C the active kind wins and byte 60 is decoded as active,
        // with 0x04 it is decoded as passive, and with 0x00 there is no cable member at all.
        std::vector<std::pair<u32, u8>> bytes;
        const char *key;
        // Lengths are scaled here as well: byte 15 counts in steps of 100 m, so 3 gives 300m, and
        // byte 18 set to 5 gives 50m for optical (times 10) and 5m for copper.
        std::vector<std::string> texts;
    } cases[] = {
        {{{8, 0x0C}, {60, 0x0F}}, "SFP+ Cable Technology", {"Active Cable"}},
        {{{8, 0x0C}, {60, 0x0F}},
         "Active Cable Specification Compliance",
         {"FC-PI-4 Limiting", "SFF-8431 Limiting", "FC-PI-4 Appendix 4", "SFF-8431 Appendix E"}},
        {{{8, 0x0C}, {60, 0x0F}}, "Passive Cable Specification Compliance", {"<absent>"}},
        {{{8, 0x04}, {60, 0x0C}}, "Passive Cable Specification Compliance", {"<absent>"}},
        {{{8, 0x00}, {60, 0x0F}}, "SFP+ Cable Technology", {"<absent>"}},
        {{{18, 5}}, "Length (62.5um, OM4) & Active Cable/Copper", {"50m for optical and 5m for copper links"}},
        {{{18, 255}}, "Length (62.5um, OM4) & Active Cable/Copper", {">2.54 kms for optical and >254m for copper links."}},
        {{{15, 3}}, "Length (Single mode)-(100's)m", {"300m"}},
        {{{15, 200}}, "Length (Single mode)-(100's)m", {"20000m"}},
        {{{14, 0}}, "Length (Single mode)-km", {"<absent>"}},
        {{{14, 255}}, "Length (Single mode)-km", {">254 kms"}},
        {{{12, 103}}, "Bitrate", {"103"}},
        {{{13, 3}}, "Rate Identifier", {"Unspecified"}},
        {{{13, 4}}, "Rate Identifier", {"SFF-8431 (8/4/2G Rate_Select only)"}},
        {{{13, 14}}, "Rate Identifier", {"10/8G Rx and Tx Rate_Select controlling operation. "}},
        {{{13, 18}}, "Rate Identifier", {"Unspecified"}},
        {{{64, 0x21}}, "Option Values", {"High power Level Declaration (see SFF-8431)"}},
        {{{64, 0x00}}, "Option Values", {"None"}},
        {{{37, 0x12}, {38, 0xAB}, {39, 0x05}}, "Vendor OUI", {"12AB05"}},
        {{{3, 0x00}}, "10G Ethernet Compliance Code", {"<absent>"}},
        {{{6, 0x02}}, "Ethernet Compliance Code", {"1000BASSE-LX"}},
    };
    Map(0, 0x11, 17);
    for (const auto &c : cases) {
        std::vector<u8> image(256);
        for (const auto &[offset, value] : c.bytes)
            image[offset] = value;
        Plug(image);
        EXPECT_EQ(Member(ReadReport(Report(false)), c.key), c.texts) << c.key;
    }
    // Names: blanks are kept, NULs end the value.
    std::vector<u8> image(256);
    // The name field starts at byte 20. Its trailing blanks must come through unchanged, so the
    // whole padded string is expected back.
    const std::string blanks = "ACME            ";
    std::copy(blanks.begin(), blanks.end(), image.begin() + 20);
    Plug(image);
    EXPECT_EQ(Member(ReadReport(Report(false)), "Vendor Name"), std::vector<std::string>{blanks});
    // The end is exclusive, so bytes 24 to 35 become 0 and the four letters at 20 to 23 remain.
    std::fill(image.begin() + 24, image.begin() + 36, 0);
    Plug(image);
    EXPECT_EQ(Member(ReadReport(Report(false)), "Vendor Name"), std::vector<std::string>{"ACME"});
}

TEST_F(ModuleReport, FailedReadsGiveEmptyValues)
{
    // QSFP: one failing vendor-name byte keeps only what follows it.
    std::vector<u8> image(256, 'x');
    // Bytes 148 to 163 become the letters A to P, so the text in the report tells which bytes it
    // was built from.
    for (u32 i = 0; i < 16; i++)
        image[148 + i] = (u8)('A' + i);
    // Byte 150 holds the C. Its failed read discards the A and B gathered before it, and the text
    // starts afresh with the D of byte 151.
    Plug(image).failing = {150};
    EXPECT_EQ(Member(ReadReport(Report(true)), "Vendor Name"), std::vector<std::string>{"DEFGHIJKLMNOP"});

    // No module: thirty members, every one empty, status 0.
    Plug().present = false;
    // All thirty members appear here, including those a byte of 0 would leave out: a byte that
    // could not be read is not treated as 0.
    const std::vector<ReportMember> empty = ReadReport(Report(true));
    ASSERT_EQ((int)empty.size(), kQsfpMembers);
    for (const ReportMember &member : empty) {
        if (member.key == "Options Implemented")
            EXPECT_EQ(member.values, std::vector<std::string>(3)) << "one empty entry per option byte";
        else
            EXPECT_EQ(member.values, std::vector<std::string>{""}) << member.key;
    }

    // SFP: a failed read never shows the byte read before it. (Decoding the
    // previous byte would show byte 12's 4 as a rate identifier.)
    Map(0, 0x11, 17);
    image.assign(256, 0);
    image[12] = 4;
    // Byte 13 holds the same 4 as byte 12, so the rate identifier would show up whether the failed
    // byte or the one before it were decoded.
    image[13] = 4;
    Plug(image).failing = {13, 15, 60, 0};
    image[8] = 0x08;
    const std::vector<ReportMember> sfp = ReadReport(Report(false));
    EXPECT_EQ(Member(sfp, "Bitrate"), std::vector<std::string>{"4"});
    EXPECT_EQ(Member(sfp, "Rate Identifier"), std::vector<std::string>{""});
    EXPECT_EQ(Member(sfp, "Length (Single mode)-(100's)m"), std::vector<std::string>{""});
    EXPECT_EQ(Member(sfp, "Transceiver"), std::vector<std::string>{""});
    // The contrast to the failed bytes: a 0 that was read is decoded as code 0 and gives a text,
    // not an empty value.
    EXPECT_EQ(Member(sfp, "Connector"), std::vector<std::string>{"Unknown/Unspecified"});
    // Byte 8 is 0x08 in this image, which marks an active cable, so the report goes on to byte 60.
    // Its failed read leaves the member in place with an empty value.
    Plug(image).failing = {60};
    EXPECT_EQ(Member(ReadReport(Report(false)), "Active Cable Specification Compliance"),
              std::vector<std::string>{""});
    // No SFP module: every member is there with the empty value.
    Plug(image).present = false;
    const std::vector<ReportMember> none = ReadReport(Report(false));
    ASSERT_EQ(none.size(), 23u);
    for (const ReportMember &member : none)
        EXPECT_EQ(member.values, std::vector<std::string>{""}) << member.key;
}

TEST_F(ModuleReport, AnyBytesGiveValidJson)
{
    // The fixed seed gives the same images on every run, so a failure can be repeated.
    std::mt19937 random(105);
    for (int round = 0; round < 6; round++) {
        std::vector<u8> image(256);
        for (u8 &byte : image)
            byte = (u8)random();
        // Quotes, backslashes, control bytes and bytes above 0x7F in every text field.
        const u8 awkward[] = {'"', '\\', 0x01, 0x1F, 0x7F, 0x80, 0xFF, '\n'};
        for (u32 i = 0; i < sizeof(awkward); i++) {
            image[20 + i] = image[148 + i] = image[168 + i] = awkward[i];
            // Turns the sequence by one place per round, so that a different awkward byte opens
            // this field each time: the quote in round 0, the backslash in round 1.
            image[40 + i] = awkward[(i + round) % sizeof(awkward)];
        }
        // Odd rounds take the QSFP report and even ones the SFP report, three of each.
        const bool qsfp = round % 2;
        Map(3, 0x40, qsfp ? 19 : 17);
        Plug(image);
        const std::string report = Report(qsfp);
        SCOPED_TRACE(report);
        // The unsigned type matters: where char is signed, a byte of 0x80 or more would be
        // negative and pass the comparison.
        for (unsigned char c : report)
            ASSERT_TRUE(c < 0x80) << "every byte above 0x7F is escaped";
        EXPECT_EQ(Jq(report), 0);
        const std::string path = scratch_.file("random.report");
        std::ofstream(path, std::ios::binary) << report;
        const std::string none = scratch_.file("none.json");
        // An empty list of expected members makes the checker differ at the first one. Seeing that
        // message proves that it got past parsing the report.
        std::ofstream(none) << "[]";
        // The checker parses with repeated keys refused, then tells the first difference.
        EXPECT_NE(Run("check_module_report.py", {path, none}).find("member 0: got ("), std::string::npos);
        if (qsfp) {
            // Adds back the members that random bytes may have left out. A byte 134 of 0xF0 drops
            // its member, for example, because its low four bits are 0.
            EXPECT_EQ((int)ReadReport(report).size() + (image[131] ? 0 : 1) + (image[134] & 0x0F ? 0 : 1),
                      kQsfpMembers);
        }
    }
}

} // namespace
} // namespace zkt::test
