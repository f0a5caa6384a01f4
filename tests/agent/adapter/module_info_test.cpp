// The pluggable module's EEPROM decoded on the simulated port: the results,
// in order, agree with an independent Python reading of the same image
// (SFP layout, QSFP layout, a paged QSFP module read from page 00h with its
// control bytes from page 03h), and the read path's retries, waits and
// failures on the virtual clock.
#include <gtest/gtest.h>

#include <fstream>

#include "function_info.h"
#include "gigabit_port_support.h"
#include "os_process.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "tests/support/test_paths.h"

namespace {

using zkt::test::GigabitPortTest;
using Image = std::vector<u8>;
using Results = std::vector<std::pair<std::string, std::string>>;

std::string Escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

// The Python reading of an image.
Results Expected(const Image &image)
{
    const std::string in = zkt::test::UniqueTempPath("module_image");
    const std::string out = zkt::test::UniqueTempPath("module_results");
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char *>(image.data()), image.size());
    const std::string script = std::string(ZKT_SOURCE_DIR) + "/tests/agent/adapter/module_eeprom.py";
    EXPECT_EQ(zel::os::RunProgram("/usr/bin/python3", {script, in, out}), 0);
    Results results;
    std::ifstream lines(out, std::ios::binary);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        results.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return results;
}

Results Decoded(const CFunctionInfo &info)
{
    Results results;
    auto text = info.valueTexts.begin();
    auto type = info.types.begin();
    auto value = info.values.begin();
    for (const std::string &name : info.names) {
        const bool integer = *type++ != RESULT_TEXT;
        results.emplace_back(name, integer ? std::to_string(static_cast<s32>(value->integer)) : Escaped(*text));
        ++text;
        ++value;
    }
    return results;
}

std::string ValueOf(const Results &results, const std::string &name)
{
    for (const auto &[key, value] : results)
        if (key == name)
            return value;
    return "(none)";
}

class ModuleInfoTest : public GigabitPortTest {
protected:
    // The host of the gigabit tests with its port replaced by the fibre
    // port of the built-in machine (an SFP module in its cage).
    void SetUp() override
    {
        GigabitPortTest::SetUp();
        std::string host = zkt::test::GigabitPortHost();
        host.erase(host.find("\nfunction 01:00.0"));
        const std::string families = zkt::sim::GigabitFamiliesTopology();
        const size_t from = families.find("function 02:00.0");
        std::string fibre = families.substr(from, families.find("\nfunction", from + 1) - from);
        fibre.replace(fibre.find("02:00.0"), 7, "01:00.0");
        StartAgent(host + "\n" + fibre + "\n");
        const std::string added = Run("ADD 1");
        ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
        adapter_ = dynamic_cast<CZKTAdapter *>(Open(1));
        ASSERT_NE(adapter_, nullptr);
    }
    zkt::sim::SfpModule &Module()
    {
        auto *model = static_cast<zkt::sim::GbeZv15Model *>(zkt::sim::Current()->Function("01:00.0")->model());
        return model->sfp();
    }
    u64 Now()
    {
        u64 now = 0;
        zkt::sim::Current()->clock.Now(&now);
        return now;
    }
    // Decodes the plugged module and checks the results against Python's
    // reading of `seen` (the image as the decoder should have read it).
    Results DecodeAndCompare(const Image &seen)
    {
        CFunctionInfo info;
        EXPECT_EQ(adapter_->GetModuleInfo(&info), 0u);
        const Results decoded = Decoded(info);
        EXPECT_EQ(decoded, Expected(seen));
        return decoded;
    }
    Image Plug(const Image &image)
    {
        std::string error;
        EXPECT_TRUE(Module().LoadImage(image, &error)) << error;
        return image;
    }
};

TEST_F(ModuleInfoTest, DefaultModuleDecodesAsAnSxSfp)
{
    Image image(128);
    for (unsigned i = 0; i < 128; i++)
        image[i] = Module().Peek(i);
    const Results results = DecodeAndCompare(image);
    EXPECT_EQ(ValueOf(results, "TRANSCEIVER"), "SFP/SFP+/SFP28");
    EXPECT_EQ(ValueOf(results, "CONNECTOR"), "LC (LUCENT CONNECTOR)");
    EXPECT_EQ(ValueOf(results, "1G COMPLIANCE"), "1G-SX");

    // The decoder is the interface's own: an adapter object with nothing
    // but the node's handle reads the same module.
    CAdapter plain;
    plain.adapterNode.AdapterHandle = adapter_->Handle();
    CFunctionInfo info;
    ASSERT_EQ(plain.GetModuleInfo(&info), 0u);
    EXPECT_EQ(Decoded(info), results);
}

// SFP-layout corners, one image each, checked in order against Python and
// at the values the layout names.
TEST_F(ModuleInfoTest, SfpLayoutCorners)
{
    struct Case {
        std::vector<std::pair<unsigned, u8>> bytes;
        const char *name;
        const char *value;
    } cases[] = {
        {{{0, 0x18}}, "TRANSCEIVER", "QSFP-DD Double Density 8X Pluggable Transceiver (INF-8628)"},
        {{{12, 0xFF}, {66, 0x67}}, "BITRATE", "25750 MBd"},
        // Both margins print with a minus sign, as the established report has it.
        {{{12, 0x67}, {66, 3}, {67, 5}}, "MAX BITRATE", "10300 MBd -3 PERCENT"},
        {{{12, 0x67}, {66, 3}, {67, 5}}, "MIN BITRATE", "10300 MBd -5 PERCENT"},
        {{{8, 0x04}, {60, 0x05}}, "CABLE TECH", "PASSIVE - [SFF-8431(E)] PASSIVE - [SFF-8461(5)]"},
        {{{9, 0x08}, {10, 0x01}}, "FC COMPLIANCE", "1G "},
        // The media names are the established report's texts, its "65.5um" included.
        {{{9, 0x0C}, {10, 0}}, "FC COMPLIANCE", "Multimode 50um Multimode 65.5um "},
        {{{36, 0x0E}}, "EXT COMPLIANCE", "Reserved"},
        {{{2, 0x21}, {18, 3}, {60, 0x03}, {61, 0x52}}, "COPPER LENGTH(M)", "3"},
        {{{110, 0x82}}, "RX_LOS STATE", "1"},
        {{{20, 'A'}, {21, 0x0D}, {22, 'B'}, {23, 0x0B}, {24, 0}}, "VENDOR NAME", "AB\\0"},
    };
    Image plain(256, 0);
    for (unsigned i = 0; i < 256; i++)
        plain[i] = Module().Peek(i);
    for (const Case &c : cases) {
        Image image = plain;
        for (const auto &[at, value] : c.bytes)
            image[at] = value;
        Plug(image);
        // An SFP-layout module is read for its first 128 bytes.
        const Results results = DecodeAndCompare(Image(image.begin(), image.begin() + 128));
        EXPECT_NE(ValueOf(results, c.name).find(c.value), std::string::npos) << c.name << ": " << ValueOf(results, c.name);
    }
}

// A flat QSFP28 image and a paged one left on page 03h.
TEST_F(ModuleInfoTest, QsfpLayoutFlatAndPaged)
{
    Image flat(256, 0);
    flat[0] = 0x11;
    flat[2] = 0x04; // flat memory
    flat[129] = 0x41;
    flat[130] = 0x07;
    flat[113] = 0x60;
    flat[147] = 0x40;
    flat[186] = 0x66;
    flat[187] = 0x58;
    flat[188] = 0x07;
    flat[189] = 0xD0;
    flat[236] = 0x93;
    flat[238] = 0x12;
    flat[140] = 0xFF;
    flat[222] = 0x67;
    Plug(flat);
    Results results = DecodeAndCompare(flat);
    EXPECT_EQ(ValueOf(results, "HIGH POWER"), "OTHER(41)");
    EXPECT_EQ(ValueOf(results, "WAVELENGTH"), "1300-1320 nm");
    // The amplitude rows are the established report's texts: nibble 2 reads "400-8800".
    EXPECT_EQ(ValueOf(results, "RX2 OUTPUT AMPLITUDE CONTROL(mV(P-P)"), "400-8800");
    EXPECT_EQ(ValueOf(results, "RX2 OUTPUT EMPHASIS CONTROL"), "3");
    EXPECT_EQ(ValueOf(results, "RX1 OUTPUT EMPHASIS CONTROL"), "(none)");
    EXPECT_EQ(ValueOf(results, "FAR CHANNELS"), "2x1 Breakout");

    // Paged: upper page 00h holds the identity, page 03h the output
    // controls; the module was left on page 03h.
    Image paged(384, 0);
    std::copy(flat.begin(), flat.end(), paged.begin());
    paged[2] = 0;
    paged[236] = paged[238] = 0x77; // what page 00h holds there
    paged[127] = 3;
    paged[256 + 236 - 128] = 0x21;
    paged[256 + 238 - 128] = 0x30;
    for (unsigned i = 148; i < 164; i++)
        paged[i] = 'Q';
    Plug(paged);
    Image seen(paged.begin(), paged.begin() + 256);
    seen[236] = 0x21;
    seen[238] = 0x30;
    seen[237] = seen[239] = 0;
    results = DecodeAndCompare(seen);
    EXPECT_EQ(ValueOf(results, "VENDOR NAME"), "QQQQQQQQQQQQQQQQ") << "the identity comes from page 00h";
    EXPECT_EQ(ValueOf(results, "RX1 OUTPUT EMPHASIS CONTROL"), "2");
    EXPECT_EQ(ValueOf(results, "RX1 OUTPUT AMPLITUDE CONTROL(mV(P-P)"), "600-1200");
    EXPECT_EQ(Module().page_select(), 3) << "the page the module was on is put back";
}

// Retries of the identifier and read failures, on the virtual clock.
TEST_F(ModuleInfoTest, ReadFailuresAndTheirWaits)
{
    CFunctionInfo clean;
    u64 start = Now();
    ASSERT_EQ(adapter_->GetModuleInfo(&clean), 0u);
    const u64 plain = Now() - start;
    EXPECT_GE(plain, 128u * 1000000u) << "one millisecond after every byte";

    Module().FailReads(0, 1, 1);
    CFunctionInfo retried;
    start = Now();
    ASSERT_EQ(adapter_->GetModuleInfo(&retried), 0u);
    const u64 extra = Now() - start - plain;
    EXPECT_GE(extra, 10000000u);
    EXPECT_LT(extra, 11000000u) << "one 10 ms wait";
    EXPECT_EQ(Decoded(retried), Decoded(clean));

    capture_->Clear();
    Module().FailReads(0, 1, 6);
    CFunctionInfo none;
    EXPECT_EQ(adapter_->GetModuleInfo(&none), 0xC86A0003u);
    EXPECT_TRUE(none.names.empty());
    EXPECT_EQ(capture_->Text(), "") << "no message for a module that does not answer";

    Module().FailReads(57, 1, 1);
    CFunctionInfo broken;
    EXPECT_EQ(adapter_->GetModuleInfo(&broken), 0xC86A0003u);
    EXPECT_TRUE(broken.names.empty());
    EXPECT_EQ(capture_->Text(), "Error reading I2C EEPROM\n");
}

} // namespace
