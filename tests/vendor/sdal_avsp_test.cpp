// Gearbox and retimer chips on the simulated chip: reference-clock halving
// and divisor by chip name, the AVSP-5410 address and name lists, the chip
// supervisor (status, enable with its settle time, configuration, interrupt
// I/O), self-healing, and the combined firmware upload from ROM files with
// its rules for images already appended to the SBus-master image.
#include <cstdio>
#include <fstream>
#include <random>

#include "tests/support/test_paths.h"
#include "sdal_scpu_fixture.h"

namespace zkt::test {
namespace {

// The codes differ only in bits 12 to 15, which run from 1 to 5.
constexpr std::uint32_t kAvsp1104 = 0x90C157F, kAvsp4412 = 0x90C257F, kAvsp5410 = 0x90C357F, kAvsp8812 = 0x90C457F,
                        kAvsp9104 = 0x90C557F;

class SdalAvsp : public SdalScpuTest {
protected:
    // Some listed files may already be gone, as the ROM test deletes its swap file midway;
    // std::remove then just returns an error, which is ignored.
    ~SdalAvsp() override
    {
        for (const std::string &path : files_)
            std::remove(path.c_str());
    }
    // Settings made with Set() are put before this call so that the discovery picks them up. It
    // also gives a fresh chip: tests rely on an empty request list and zeroed processor memory
    // afterwards.
    void UseChip(std::uint32_t idcode)
    {
        Set("idcode", std::to_string(idcode));
        Discover();
    }
    // Supervisor requests (interrupt 0x26 data) the SBus master served.
    std::vector<std::uint32_t> SupervisorRequests()
    {
        std::vector<std::uint32_t> data;
        for (std::uint32_t served : chip_.Scpu().Interrupts(0xFD)) {
            // Each entry holds the interrupt number in its upper 16 bits and the data in the
            // lower: 0x264400 is interrupt 0x26 with data 0x4400.
            if (served >> 16 == 0x26)
                data.push_back(served & 0xFFFF);
        }
        return data;
    }
    // A ROM file of the given words, one three-digit hex word a line.
    std::string WriteRom(const std::string &name, const std::vector<int> &words)
    {
        // The path is listed before the file is written, so the destructor removes it even if the
        // test stops early.
        files_.push_back(UniqueTempPath(name));
        WriteWords(files_.back(), words);
        return files_.back();
    }
    static void WriteWords(const std::string &path, const std::vector<int> &words)
    {
        std::ofstream out(path);
        for (int word : words) {
            char line[8];
            snprintf(line, sizeof line, "%03x\n", (unsigned)word);
            out << line;
        }
    }
    // The same seed gives the same words on each run, and different seeds keep the images
    // distinguishable. The modulus limits a word to 10 bits, which fits the three hex digits of a
    // ROM line.
    static std::vector<int> Words(int count, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::vector<int> words;
        for (int i = 0; i < count; i++)
            words.push_back((int)(rng() % 1024));
        return words;
    }
    // An SBus-master image ending with 0x4E and its checksum bytes.
    static std::vector<int> WithCrcTrailer(std::vector<int> words)
    {
        words.push_back(0x4E);
        // The checksum is taken after 0x4E is appended and so covers it; computing it earlier
        // would give a trailer that does not match.
        const uint crc = sdal_crc_rom(words.data(), (int)words.size());
        // The checksum goes out low byte first, one byte per word: 0x12345678 is stored as 78, 56,
        // 34, 12. With 0x4E the trailer adds five words, so 200 words become 205.
        for (int i = 0; i < 4; i++)
            words.push_back((int)(crc >> (8 * i) & 0xFF));
        return words;
    }
    // Imem() hands back 16-bit words, so the int images are converted before they are compared.
    static std::vector<std::uint16_t> Narrow(const std::vector<int> &words)
    {
        return std::vector<std::uint16_t>(words.begin(), words.end());
    }
    std::vector<std::string> files_;
};

TEST_F(SdalAvsp, ReferenceClockDivisorByChipName)
{
    // Each chip has its own halving bit in register 0x80, and idcode 0 answers 1 even with 0xFF
    // there. On the 8812, bit 0x10 chooses which bit counts: clear, it is 0x8 (0x08 gives 2); set,
    // it is 0x4 (0x14 gives 2 but 0x18 gives 1).
    const struct {
        std::uint32_t idcode;
        std::uint32_t reg;
        int divisor;
    } kCases[] = {
        {0, 0xFF, 1},         {kAvsp1104, 0x2, 2},  {kAvsp1104, 0x4, 1},  {kAvsp4412, 0x4, 2},
        {kAvsp5410, 0x8, 2},  {kAvsp5410, 0x4, 1},  {kAvsp8812, 0x08, 2}, {kAvsp8812, 0x18, 1},
        {kAvsp8812, 0x14, 2}, {kAvsp8812, 0x10, 1}, {kAvsp9104, 0x4, 2},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.idcode << " reg " << c.reg);
        UseChip(c.idcode);
        chip_.Poke(0xFE, 0x80, c.reg);
        EXPECT_EQ(avsp_get_refclk_divisor(sdal_, 0), c.divisor);
    }
}

TEST_F(SdalAvsp, HalvingSetsTheChipsBits)
{
    // The 8812 gets both 0x4 and 0x8, so its clock reads as halved whichever of the two bit 0x10
    // selects.
    const struct {
        std::uint32_t idcode;
        std::uint32_t bits;
    } kCases[] = {{kAvsp1104, 0x2}, {kAvsp8812, 0xC}, {kAvsp5410, 0x8}, {kAvsp9104, 0x4}, {0, 0x4}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.idcode);
        UseChip(c.idcode);
        // The unrelated bit 0x100 must survive, which shows that the halving bits are merged into
        // the register and do not replace it.
        chip_.Poke(0xFE, 0x80, 0x100);
        const u64 start = clock_.Peek();
        EXPECT_EQ(avsp_set_refclk_halve(sdal_, 0, 1), 0);
        EXPECT_EQ(chip_.Peek(0xFE, 0x80), 0x100 | c.bits);
        EXPECT_EQ(clock_.Peek() - start, 1000000ull);
        // Without a known chip the bit is set, but the divisor still reads 1, so there is nothing
        // to compare.
        if (c.idcode != 0) {
            EXPECT_EQ(avsp_get_refclk_divisor(sdal_, 0), 2);
        }
    }
    // A request not to halve succeeds without touching the register; it does not clear bits set
    // earlier.
    const std::size_t writes = chip_.WritesTo(0xFE, 0x80).size();
    EXPECT_EQ(avsp_set_refclk_halve(sdal_, 0, 0), 0);
    EXPECT_EQ(chip_.WritesTo(0xFE, 0x80).size(), writes);
}

TEST_F(SdalAvsp, AddressAndNameListsOfThe5410)
{
    UseChip(kAvsp5410);
    // Kind 1 lists addresses 9 to 6, kind 2 only address 5, and kinds 0 and 7 both groups. The
    // chip number lands in bits 12 and up, so address 5 on chip 1 is 0x1005. Chip 0 passes no
    // name, so the name has to come from the handle.
    const struct {
        uint chip;
        int kind;
        std::vector<uint> expected;
    } kCases[] = {
        {0, 1, {9, 8, 7, 6}}, {0, 2, {5}}, {0, 0, {9, 8, 7, 6, 5}}, {1, 2, {0x1005}}, {1, 7, {0x1009, 0x1008, 0x1007, 0x1006, 0x1005}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(testing::Message() << "chip " << c.chip << " kind " << c.kind);
        uint list[AVSP_MAX_ADDRS] = {};
        int count = -1;
        EXPECT_EQ(sdal_get_addr_list(sdal_, c.chip, c.chip ? "AVSP-5410" : nullptr, c.kind, &count, list), 1);
        EXPECT_EQ(std::vector<uint>(list, list + count), c.expected);
    }
    int count = -1;
    const char *const *names = nullptr;
    ASSERT_EQ(avsp_get_name_list(sdal_, 0, nullptr, &count, &names), 1);
    ASSERT_EQ(count, 13);
    // Names are indexed by SBus address: entry 5 belongs to address 5 of the list above, entry 9
    // to address 9. An address without a name has an empty string, not null.
    EXPECT_STREQ(names[5], "M25G0");
    EXPECT_STREQ(names[9], "H10G0");
    EXPECT_STREQ(names[10], "");
    EXPECT_STREQ(names[12], "1");

    // Other chips, and names compared whole.
    uint list[AVSP_MAX_ADDRS] = {};
    // One name is a character too long, the other a character too short, so a prefix comparison in
    // either direction would show. A refusal also resets the count and the name pointer.
    EXPECT_EQ(sdal_get_addr_list(sdal_, 0, "AVSP-5410X", 1, &count, list), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(avsp_get_name_list(sdal_, 0, "AVSP-541", &count, &names), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
}

TEST_F(SdalAvsp, SupervisorEnableWaitsForTheState)
{
    Set("supervisor-settle", "5");
    UseChip(kAvsp5410);
    int enabled = -1;
    EXPECT_EQ(avsp_supervisor_status(sdal_, 0, &enabled), 0);
    EXPECT_EQ(enabled, 0);
    u64 start = clock_.Peek();
    EXPECT_EQ(avsp_supervisor_enable(sdal_, 0, 1), 0) << Log();
    // Five polls see the old state, each followed by a wait of 10 * 1000000 on the simulated
    // clock.
    EXPECT_EQ(clock_.Peek() - start, 5 * 10 * 1000000ull);
    // Entry 0 is the status query made before the enable, so the enable request is entry 1.
    EXPECT_EQ(SupervisorRequests().at(1), 0x4400u);
    EXPECT_EQ(avsp_supervisor_status(sdal_, 0, &enabled), 0);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(avsp_get_self_healing(sdal_, 0), 1);

    // A supervisor that never follows: 31 reads, then -1.
    Set("supervisor-settle", "1000");
    UseChip(kAvsp5410);
    start = clock_.Peek();
    EXPECT_EQ(avsp_supervisor_enable(sdal_, 0, 1), -1);
    // The 31 reads have only 30 waits between them, as there is no wait after the last one.
    EXPECT_EQ(clock_.Peek() - start, 30 * 10 * 1000000ull);

    // Self-healing rides on the same requests.
    Set("supervisor-settle", "0");
    UseChip(kAvsp5410);
    avsp_set_self_healing(sdal_, 0, 1);
    EXPECT_EQ(avsp_get_self_healing(sdal_, 0), 1);
    avsp_set_self_healing(sdal_, 0, 0);
    EXPECT_EQ(avsp_get_self_healing(sdal_, 0), 0);
}

TEST_F(SdalAvsp, SupervisorConfiguration)
{
    UseChip(kAvsp5410);
    Avsp_supervisor_config_t config;
    // Filling the record with ones makes it visible that a rejected mode still clears the fields.
    memset(&config, 0xFF, sizeof config);
    EXPECT_EQ(avsp_supervisor_config_init(sdal_, 3, 1, 1, 1, &config), 0);
    EXPECT_EQ(config.words[0] | config.words[1] | config.words[2] | config.words[3] | config.mode, 0u);
    EXPECT_TRUE(Logged("Invalid mode value: 3\n")) << Log();
    EXPECT_EQ(avsp_supervisor_config_construct(sdal_, 3, 0, 0, 0), nullptr);

    const struct {
        std::uint32_t idcode;
        int mode, a, b, c;
        unsigned short control;
        uint chip_mode;
    } kCases[] = {
        {kAvsp5410, 2, 1, 0, 1, 0x64, 8}, {kAvsp1104, 0, 0, 1, 0, 0x12, 20}, {kAvsp8812, 1, 0, 0, 0, 0x00, 16},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.mode);
        UseChip(c.idcode);
        Avsp_supervisor_config_t *made = avsp_supervisor_config_construct(sdal_, c.mode, c.a, c.b, c.c);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->words[0], c.control);
        EXPECT_EQ(made->words[1], 36);
        EXPECT_EQ(avsp_supervisor_set_config(sdal_, 0, made), 0) << Log();
        // After the configuration is applied, mode holds a chip-specific number and not the mode
        // argument: 8 on the 5410, where 2 was passed.
        EXPECT_EQ(made->mode, c.chip_mode);
        // The supervisor is switched off first, then configured, then switched on, with a status
        // read (0x3400) after each switch. The two configuration words travel in the low byte of
        // their requests: control 0x64 is sent as 0x6264, and 36 as 0x6324.
        const std::vector<std::uint32_t> expected = {0x4500, 0x3400, 0x6200u + c.control, 0x6324, 0x7200, 0x7300,
                                                     0x4400, 0x3400};
        EXPECT_EQ(SupervisorRequests(), expected);
        avsp_supervisor_config_destruct(sdal_, made);
    }
    // Control bit 0 keeps the supervisor off.
    UseChip(kAvsp5410);
    ASSERT_EQ(avsp_supervisor_config_init(sdal_, 1, 0, 0, 0, &config), 1);
    config.words[0] |= 1;
    EXPECT_EQ(avsp_supervisor_set_config(sdal_, 0, &config), 0);
    // 0x7300 being last means that no enable request (0x4400) followed the configuration.
    EXPECT_EQ(SupervisorRequests().back(), 0x7300u);
    // A supervisor that never comes back on fails the configuration, though
    // the handle's return code shows nothing.
    Set("supervisor-settle", "1000");
    UseChip(kAvsp5410);
    // With bit 0 still set the enable would be left out, and the failure to come on could not
    // occur.
    config.words[0] &= ~1u;
    EXPECT_EQ(avsp_supervisor_set_config(sdal_, 0, &config), -1);
    EXPECT_EQ(SupervisorRequests().back(), 0x3400u);
}

TEST_F(SdalAvsp, InterruptInputOutputState)
{
    UseChip(kAvsp5410);
    chip_.Scpu().Supervisor(0xFD).interrupt_io = true;
    int state = -1;
    EXPECT_EQ(avsp_supervisor_get_interr_io(sdal_, 0, &state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(avsp_supervisor_clear_interr_io(sdal_, 0), 0);
    EXPECT_EQ(avsp_supervisor_get_interr_io(sdal_, 0, &state), 0);
    EXPECT_EQ(state, 0);
    // A forced answer of 0x10 to interrupt 0x26 stands for a master that does not accept the
    // request; the clear has to report it.
    chip_.Scpu().SetAnswer(0xFD, 0x26, 0x10);
    EXPECT_EQ(avsp_supervisor_clear_interr_io(sdal_, 0), -1);
}

TEST_F(SdalAvsp, RomFileUploadAndAppendedImages)
{
    // sdi and other have the same length, so only a comparison of their contents can tell them
    // apart.
    const std::vector<int> serdes = Words(120, 1), swap = Words(60, 2), sdi = Words(55, 3), other = Words(55, 4);
    const std::vector<int> sbm_crc = WithCrcTrailer(Words(200, 5));
    std::vector<int> sbm_with_sdi = Words(200, 6);
    sbm_with_sdi.insert(sbm_with_sdi.end(), sdi.begin(), sdi.end());
    const std::string serdes_rom = WriteRom("lane.rom", serdes);
    // The upload takes no swap argument. It finds the swap ROM by name, beside the SerDes ROM with
    // ".rom" replaced by ".swap", so the file's mere existence changes what the calls below do.
    const std::string swap_rom = serdes_rom.substr(0, serdes_rom.size() - 4) + ".swap";
    const std::string sdi_rom = WriteRom("sdi.rom", sdi), other_rom = WriteRom("other.rom", other);
    const std::string crc_rom = WriteRom("sbm_crc.rom", sbm_crc), appended_rom = WriteRom("sbm_sdi.rom", sbm_with_sdi);

    // A valid trailer: the swap ROM goes on the master unchanged.
    WriteWords(swap_rom, swap);
    files_.push_back(swap_rom);
    // The master's appended area starts at word 205, exactly where the image ends, which is the
    // condition for appending the swap ROM.
    Set("sdi-start", std::to_string(sbm_crc.size()));
    UseChip(kAvsp5410);
    EXPECT_EQ(kelvra_firmware_upload_file(sdal_, 0xFF, serdes_rom.c_str(), crc_rom.c_str(), nullptr), 0) << Log();
    EXPECT_EQ(Scpu().Imem(3, 0, 120), Narrow(serdes));
    EXPECT_EQ(Scpu().Imem(0xFD, 0, (std::uint32_t)sbm_crc.size()), Narrow(sbm_crc));
    EXPECT_EQ(Scpu().Imem(0xFD, (std::uint32_t)sbm_crc.size(), 60), Narrow(swap));
    // Each lane's entry remembers the path of the file it was loaded from.
    EXPECT_STREQ(sdal_->addr_buffers[0][0][2], serdes_rom.c_str());

    // Without a trailer the image already ends with an SDI: the same one is
    // dropped (with the swap ROM gone), a different one refused.
    std::remove(swap_rom.c_str());
    Set("sdi-start", "0x2000");
    UseChip(kAvsp5410);
    EXPECT_EQ(kelvra_firmware_upload_file(sdal_, 0xFF, serdes_rom.c_str(), appended_rom.c_str(), sdi_rom.c_str()), 0)
        << Log();
    // All 255 words, the 200 of the master and the 55 of its own SDI, must be there unchanged.
    EXPECT_EQ(Scpu().Imem(0xFD, 0, (std::uint32_t)sbm_with_sdi.size()), Narrow(sbm_with_sdi));
    EXPECT_FALSE(Logged("Skipping swap/SDI ROM upload")) << Log();
    UseChip(kAvsp5410);
    EXPECT_EQ(kelvra_firmware_upload_file(sdal_, 0xFF, serdes_rom.c_str(), appended_rom.c_str(), other_rom.c_str()),
              -1);
    EXPECT_TRUE(Logged("SDI ROM cannot be uploaded because SBM already has an appended SDI.\n")) << Log();
    EXPECT_EQ(Scpu().Imem(3, 0, 4), std::vector<std::uint16_t>(4, 0)); // nothing was loaded

    // With a trailer, an SDI and a different swap ROM cannot both go.
    WriteWords(swap_rom, swap);
    // sdi-start is still 0x2000 from above and stays so for the rest of the test.
    UseChip(kAvsp5410);
    EXPECT_EQ(kelvra_firmware_upload_file(sdal_, 0xFF, serdes_rom.c_str(), crc_rom.c_str(), sdi_rom.c_str()), -1);
    EXPECT_TRUE(Logged("SWAP and SDI ROM cannot both be uploaded!\n")) << Log();

    // A master whose appended area does not start at the image's end is not
    // given a second appended image.
    UseChip(kAvsp5410);
    // The swap file still exists, but 0x2000 is not the image's end at 205. Leaving the swap ROM
    // out is only logged, and the upload itself succeeds.
    EXPECT_EQ(kelvra_firmware_upload_file(sdal_, 0xFF, serdes_rom.c_str(), crc_rom.c_str(), nullptr), 0) << Log();
    EXPECT_TRUE(Logged("Skipping swap/SDI ROM upload because SBus Master image already contains an SDI image.\n"))
        << Log();
    EXPECT_EQ(Scpu().Imem(0xFD, (std::uint32_t)sbm_crc.size(), 4), std::vector<std::uint16_t>(4, 0));

    // A lane whose image fails its CRC is no loaded lane: the upload fails
    // and no lane is noted as running the file.
    UseChip(kAvsp5410);
    // Interrupt 0x3C is the CRC check, and only lane 2 is made to fail it.
    Scpu().SetAnswer(2, 0x3C, 0x0BAD);
    EXPECT_EQ(kelvra_firmware_upload_file(sdal_, 0xFF, serdes_rom.c_str(), crc_rom.c_str(), nullptr), -1);
    EXPECT_TRUE(Logged("CRC failed")) << Log();
    EXPECT_EQ(sdal_->addr_buffers[0][0][2], nullptr);
    // Lane 3 did not fail, yet it is not noted either: one bad lane withholds the record for the
    // whole broadcast.
    EXPECT_EQ(sdal_->addr_buffers[0][0][3], nullptr);
}

} // namespace
} // namespace zkt::test
