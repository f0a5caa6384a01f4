// Firmware upload and processor control against the simulated processors:
// image files and swap files, the load forms (10-bit and 12-bit bursts, word
// by word, MDIO burst), CRC, SDI and swap checks, RAM self-test, reset, the
// parallel upload and the image checksum against an independent python3 one.
#include <fstream>
#include <random>
#include <sstream>

#include "python_process.h"
#include "sdal_roads_fixture.h"

namespace zkt::test {
namespace {

// Fixture for the upload tests. It writes image files, keeps the words in memory for comparison
// with the simulated instruction memory, and removes the registered temporary files when a test
// ends.
class SdalScpuUpload : public SdalRoadsTest {
protected:
    ~SdalScpuUpload() override
    {
        // The result is ignored because a registered path need not exist: ImageFiles registers
        // missing.rom and never creates it.
        for (const std::string &path : files_)
            std::remove(path.c_str());
    }
    // Registers the path for removal and writes nothing itself. Tests with a swap image ask for
    // two names such as fw.rom and fw.swap and rely on paths that differ just in the ending, since
    // the swap file is looked up from the image's path.
    std::string Temp(const std::string &name)
    {
        files_.push_back(UniqueTempPath(name));
        return files_.back();
    }
    std::vector<std::string> files_;
    // An image of count random 10-bit words written as an image file.
    std::vector<int> WriteImage(const std::string &path, int count, unsigned seed, int bits = 10)
    {
        // The generator's sequence is fixed by the C++ standard, so a given seed yields the same
        // image on each run and a failure can be repeated.
        std::mt19937 rng(seed);
        std::vector<int> words;
        std::ofstream out(path);
        for (int i = 0; i < count; i++) {
            // With the default of 10 bits the words run from 0 to 0x3FF. More than 12 bits would
            // need a fourth hex digit and break the three-digit line format.
            words.push_back((int)(rng() % (1u << bits)));
            char line[8];
            snprintf(line, sizeof line, "%03x\n", (unsigned)words.back());
            out << line;
        }
        // The stream is flushed and closed on return, so the caller can load the file at once.
        return words;
    }
    // Brings the int words of an image to the 16-bit type in which the processor model returns its
    // memory.
    static std::vector<std::uint16_t> Narrow(const std::vector<int> &words)
    {
        return std::vector<std::uint16_t>(words.begin(), words.end());
    }
    void WriteText(const std::string &path, const std::string &text) { std::ofstream(path) << text; }
    // An image text whose first line is the given one, then 60 good lines.
    static std::string BadFirstLine(const char *first)
    {
        // The 60 good lines add 240 bytes, which keeps the text above the 200-byte minimum that
        // ImageFiles shows. The refusal therefore comes from the first line and not from the size.
        std::string text = std::string(first) + "\n";
        for (int i = 0; i < 60; i++)
            text += "0ab\n";
        return text;
    }
};

TEST_F(SdalScpuUpload, ImageFileUploadsOverTheAgentsRoadWithItsSwapImage)
{
    Set("sdi-start", "0x100");
    Discover();
    const std::string rom = Temp("fw.rom"), swap = Temp("fw.swap");
    const std::vector<int> image = WriteImage(rom, 300, 1);
    const std::vector<int> swap_image = WriteImage(swap, 60, 2);
    // The file form returns the number of words loaded, while kelvra_scpu_upload returns 0 on
    // success.
    ASSERT_EQ(kelvra_scpu_upload_file(sdal_, 1, 0, rom.c_str()), 300) << Log();
    EXPECT_EQ(Scpu().Imem(1, 0, 300), Narrow(image));
    EXPECT_EQ(Scpu().Imem(0xFD, 0x100, 60), Narrow(swap_image)); // at the master's appended area
    // A successful file upload records the image's path under the address.
    // RefusalsAndAStoppedMaster checks that a refused one leaves the entry null.
    EXPECT_STREQ(sdal_->addr_buffers[0][0][1], rom.c_str());
    EXPECT_EQ(sdal_->return_code, 0) << Log();
    EXPECT_EQ(kelvra_scpu_crc(sdal_, 1), 1);
    EXPECT_EQ(kelvra_scpu_int(sdal_, 1, 0x3F, 0), 0x2045u); // running after the load
    // A word changed behind the firmware's back fails its CRC.
    kelvra_serdes_mem_wr(sdal_, 1, KELVRA_IMEM, 7, (uint)image[7] ^ 1);
    // The exclusive-or with 1 changes the word whatever the seed produced, so the check cannot
    // pass by chance.
    EXPECT_EQ(kelvra_scpu_crc(sdal_, 1), 0);
    EXPECT_TRUE(Logged("SBus :1, CRC failed. CRC interrupt returned 0x0bad. Running: 1.")) << Log();
}

TEST_F(SdalScpuUpload, UploadWaitsForInterruptsToBeEnabled)
{
    // Read 4 shows them enabled: three 1 ms pauses before; a lane that never
    // enables them costs 50 and the upload goes on.
    struct Case {
        // Number of the status read that first shows interrupts enabled. With 4, reads 1 to 3 fail
        // and each costs a 1 ms pause. With 1000 the limit of 50 pauses is reached first.
        unsigned reads;
        u64 pauses;
    } cases[] = {{4, 3}, {0, 0}, {1000, 50}};
    std::vector<int> image(64, 0x155);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reads);
        Discover();
        Scpu().SetReadyDelay(c.reads);
        Verbose(1);
        const u64 before = clock_.Peek();
        kelvra_scpu_upload(sdal_, 1, 0, (int)image.size(), image.data());
        // The simulated clock counts nanoseconds and moves when the library pauses. Exact equality
        // also shows that no other step of the upload waits.
        EXPECT_EQ(clock_.Peek() - before, c.pauses * 1000000ull);
        EXPECT_TRUE(Logged("SBus :1 wait " + std::to_string(c.pauses) + " ms for interrupts to be enabled.")) << Log();
    }
}

TEST_F(SdalScpuUpload, MasterImageCarriesAnSdiPart)
{
    // 0x80 is word 128, inside the 200-word image, so the words from there on form the SDI part
    // and get a CRC result of their own, checked in the log below.
    Set("sdi-start", "0x80");
    Discover();
    std::vector<int> image = WriteImage(Temp("sbm.rom"), 200, 3);
    Verbose(2);
    EXPECT_EQ(kelvra_scpu_upload(sdal_, 0xFD, 0, (int)image.size(), image.data()), 0) << Log();
    EXPECT_EQ(Scpu().Imem(0xFD, 0, 200), Narrow(image));
    EXPECT_EQ(Scpu().Imem(0xFD, 200, 4), std::vector<std::uint16_t>(4, 0)); // four zero words follow
    EXPECT_TRUE(Logged("SBus :fd, CRC passed.")) << Log();
    EXPECT_TRUE(Logged("SBus :fd, SDI CRC passed.")) << Log();
    EXPECT_EQ(kelvra_scpu_running(sdal_, 0xFD), 1);
}

TEST_F(SdalScpuUpload, ImageUploadsOverTheMdioRoad)
{
    Set("sdi-start", "0x100");
    UseMdioRoad();
    DiscoverOnRoad();
    const std::string rom = Temp("mdio.rom");
    // 301 is not a multiple of three, the number of words in one 10-bit burst write, so the end of
    // the image does not fill a whole burst.
    const std::vector<int> image = WriteImage(rom, 301, 4);
    WriteImage(Temp("mdio.swap"), 50, 5);
    ASSERT_EQ(kelvra_scpu_upload_file(sdal_, 2, 0, rom.c_str()), 301) << Log();
    EXPECT_EQ(Scpu().Imem(2, 0, 301), Narrow(image));
    EXPECT_EQ(sdal_->return_code, 0) << Log();
    // The burst port carried it: target register 0x0A of SerDes 2.
    bool target = false;
    // The value joins the register and the SBus address: 0x0A << 8 | 0x02 is 0xA02.
    for (const auto &w : Roads().mdio.Writes(0))
        target = target || (w.first == 0x800D && w.second == 0xA02);
    EXPECT_TRUE(target);
    EXPECT_EQ(kelvra_scpu_upload(sdal_, 0xFD, 0, (int)image.size(), image.data()), 0) << Log();
    EXPECT_EQ(Scpu().Imem(0xFD, 0, 301), Narrow(image));
}

TEST_F(SdalScpuUpload, LoadFormsFollowProcessAndRevision)
{
    struct Case {
        const char *process, *lsb_rev;
        // Register of the SerDes that receives the image words, and the writes expected there.
        // Eight 12-bit words are 96 bits, or three 32-bit writes, so the ninth word needs a second
        // group and makes six. In 10-bit form nine words make three writes.
        std::uint8_t port;
        size_t writes; // of a 9-word image
    } cases[] = {
        {"197", "3", 0x0A, 6}, // process E: 12-bit bursts, eight words in three writes
        {"190", "3", 0x0A, 3}, // 10-bit bursts of three words
        {"190", "2", 0x00, 9}, // early process-F lanes: word by word
        {"192", "3", 0x0A, 3},
    };
    const std::vector<int> image = {0x101, 0x202, 0x303, 0x404, 0x505, 0x606, 0x707, 0x808, 0x909};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.process << " " << c.lsb_rev);
        Set("process", c.process);
        Set("lsb-rev", c.lsb_rev);
        Discover();
        const bool twelve = std::string(c.process) == "197";
        // The literals are wider than 10 bits from 0x404 on, so they are cut to the width the load
        // carries: 0x505 becomes 0x105 for 10 bits and stays 0x505 for 12.
        std::vector<int> words = image;
        for (int &w : words)
            w &= twelve ? 0xFFF : 0x3FF;
        ASSERT_EQ(scpu_upload_image(sdal_, 1, 9, words.data()), 0) << Log();
        const std::vector<std::uint32_t> port = chip_.WritesTo(1, c.port);
        // Word by word, register 0 sees 11 writes, of which nine carry words. The subtraction is
        // unsigned, so fewer than two writes would wrap to a huge number and still fail the check.
        EXPECT_EQ(port.size() - (c.port == 0 ? 2 : 0), c.writes); // register 0 also opens and closes
        EXPECT_EQ(Scpu().Imem(1, 0, 9), Narrow(words));
        if (twelve) {
            // The second group of eight is filled up with zeros, so 16 words reach the memory for
            // an image of nine.
            EXPECT_EQ(Scpu().Imem(1, 9, 7), std::vector<std::uint16_t>(7, 0));
        }
    }
}

TEST_F(SdalScpuUpload, TestChipMasterTakesWordsAndItsSwapImage)
{
    Set("process", "189"); // SBus controller revision below 0xBE
    Discover();
    std::vector<int> image = WriteImage(Temp("tc.rom"), 60, 6);
    ASSERT_EQ(kelvra_scpu_upload(sdal_, 0xFD, 0, (int)image.size(), image.data()), 0) << Log();
    EXPECT_EQ(chip_.WritesTo(0xFD, 3).size(), 64u); // each word and four zero words
    std::vector<int> swap = WriteImage(Temp("tc.swap"), 50, 7);
    // The swap upload returns 1 on success and 0 on failure, unlike kelvra_scpu_upload, where 0 is
    // success.
    EXPECT_EQ(kelvra_scpu_upload_swap_image(sdal_, 1, (int)swap.size(), swap.data()), 1) << Log();
    // On this chip the swap image lands at 0x400, with no sdi-start preset involved.
    EXPECT_EQ(Scpu().Imem(0xFD, 0x400, 50), Narrow(swap));
    EXPECT_EQ(Scpu().Interrupts(0xFD).back() >> 16, 0x04u);
}

TEST_F(SdalScpuUpload, ImageFiles)
{
    // Texts on both sides of the size and format limits. 199 bytes are refused, while 50 lines of
    // four bytes and 40 CRLF lines of five both make exactly 200 and are accepted. A null log
    // marks an accepted text.
    struct Case {
        const char *name;
        std::string text;
        int rc, count;
        const char *log;
    } cases[] = {
        {"short", std::string(199, '\n'), -1, 0, "## ERROR: invalid file: "},
        {"fifty", [] { std::string t; for (int i = 0; i < 50; i++) t += "0ab\n"; return t; }(), 0, 50, nullptr},
        {"crlf", [] { std::string t; for (int i = 0; i < 40; i++) t += "0ab\r\n"; return t; }(), 0, 40, nullptr},
        {"four digits", [] { std::string t = "0abc\n"; for (int i = 0; i < 60; i++) t += "0ab\n"; return t; }(), -1, 0,
         "has invalid file format"},
        {"two digits", [] { std::string t = "ab\n"; for (int i = 0; i < 60; i++) t += "0ab\n"; return t; }(), -1, 0,
         "has invalid file format"},
        // A sign, a "0x" prefix or a leading blank is not one of the three
        // digits, though a number parser would read them as one.
        {"minus", BadFirstLine("-1a"), -1, 0, "has invalid file format"},
        {"plus", BadFirstLine("+1a"), -1, 0, "has invalid file format"},
        {"hex prefix", BadFirstLine("0x1"), -1, 0, "has invalid file format"},
        {"blank", BadFirstLine(" 1a"), -1, 0, "has invalid file format"},
        {"too large", std::string(4 * (SDAL_MAX_IMAGE_WORDS + 8), 'x'), -1, 0, "## ERROR: invalid file: "},
    };
    UseAgentRoad();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Temp("image.rom");
        WriteText(path, c.text);
        // Both outputs start with values the loader would not produce, so the checks prove that it
        // sets them on failure too, to 0 and null.
        int count = -5, *words = reinterpret_cast<int *>(1);
        // Cleared for each case, or an error logged by an earlier text could satisfy the check.
        sdal_log_clear(sdal_);
        EXPECT_EQ(kelvra_load_rom_from_file(sdal_, path.c_str(), &count, &words), c.rc);
        EXPECT_EQ(count, c.count);
        if (c.rc == 0) {
            ASSERT_NE(words, nullptr);
            EXPECT_EQ(words[0], 0xAB);
            EXPECT_EQ(words[count - 1], 0xAB);
            EXPECT_EQ(words[count], 0); // zeroed past the image
        } else {
            EXPECT_EQ(words, nullptr);
            EXPECT_TRUE(Logged(c.log)) << Log();
        }
        // The caller owns the word array and releases it with free, which also accepts the null
        // left by a refused file.
        free(words);
    }
    int count = 0, *words = nullptr;
    EXPECT_EQ(kelvra_load_rom_from_file(sdal_, Temp("missing.rom").c_str(), &count, &words), -1);
    EXPECT_TRUE(Logged("## ERROR opening file ")) << Log();
    EXPECT_EQ(kelvra_load_rom_from_file(sdal_, nullptr, &count, &words), -1);
}

TEST_F(SdalScpuUpload, SwapFileNames)
{
    const std::string rom = Temp("x.rom"), bin = Temp("x.bin");
    const std::string base = rom.substr(0, rom.size() - 4);
    EXPECT_EQ(kelvra_find_swap_file(sdal_, rom.c_str()), nullptr); // none there yet
    // These names are built by hand and not by Temp, so they must be registered here to be
    // removed.
    files_.push_back(base + ".swap");
    files_.push_back(bin + ".swap");
    WriteText(base + ".swap", "0ab\n");
    WriteText(bin + ".swap", "0ab\n");
    char *found = kelvra_find_swap_file(sdal_, rom.c_str());
    ASSERT_NE(found, nullptr);
    // An ending of .rom is replaced by .swap, while another ending such as .bin is kept and .swap
    // is added after it. The returned string belongs to the caller.
    EXPECT_EQ(std::string(found), base + ".swap");
    free(found);
    found = kelvra_find_swap_file(sdal_, bin.c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), bin + ".swap");
    free(found);
}

TEST_F(SdalScpuUpload, EmptyUploadIsSkipped)
{
    Discover();
    Verbose(1);
    // An image of no words counts as success, and the null word pointer is accepted with it.
    EXPECT_EQ(kelvra_scpu_upload(sdal_, 1, 0, 0, nullptr), 0);
    EXPECT_TRUE(Logged("0 byte image specified. Skipping upload to :1.")) << Log();
    // Register 7 is the one a reset of a SerDes processor writes, so its silence shows that the
    // running firmware was left alone.
    EXPECT_TRUE(chip_.WritesTo(1, 7).empty());
    EXPECT_EQ(kelvra_parallel_scpu_upload(sdal_, nullptr, 0, 0, nullptr), 0);
    EXPECT_TRUE(Logged("0 byte image specified. Skipping upload.")) << Log();
}

TEST_F(SdalScpuUpload, SimulationServerSkipsEveryCrc)
{
    Discover();
    // Bit 4 marks a simulation server. It is set after Discover, which builds a new handle and
    // would lose it.
    sdal_->capabilities = 0x10;
    Kelvra_addr_t lanes[2];
    kelvra_addr_init(&lanes[0]);
    kelvra_addr_init(&lanes[1]);
    lanes[0].sbus = 1;
    lanes[1].sbus = 2;
    lanes[0].next = &lanes[1];
    Scpu().SetAnswer(1, 0x3C, 0x0BAD); // it would fail if asked
    EXPECT_EQ(kelvra_scpu_crc(sdal_, 1), 1);
    EXPECT_EQ(kelvra_scpu_crc(sdal_, 0xFD), 1);
    EXPECT_EQ(kelvra_parallel_serdes_crc(sdal_, lanes), 1);
    // No interrupt arrived at either processor, so the passes above come from skipping the check
    // and not from a good answer.
    EXPECT_TRUE(Scpu().Interrupts(1).empty());
    EXPECT_TRUE(Scpu().Interrupts(0xFD).empty());
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

TEST_F(SdalScpuUpload, BroadcastAndParallelUploadsReachEveryLane)
{
    Discover();
    const std::vector<int> image = WriteImage(Temp("all.rom"), 120, 8);
    ASSERT_EQ(kelvra_scpu_upload(sdal_, 0xFF, 1, (int)image.size(), image.data()), 0) << Log();
    for (std::uint32_t lane = 1; lane <= 5; lane++)
        EXPECT_EQ(Scpu().Imem(lane, 0, 120), Narrow(image)) << lane;
    // 120 words at three per burst write make 40 writes, recorded once under the broadcast address
    // and not per lane.
    EXPECT_EQ(chip_.WritesTo(0xFF, 0x0A).size(), 40u); // one load for all
    const std::vector<int> second = WriteImage(Temp("two.rom"), 90, 9);
    Kelvra_addr_t *list = kelvra_addr_new(sdal_);
    list->sbus = 2;
    list->next = kelvra_addr_new(sdal_);
    list->next->sbus = 4;
    EXPECT_EQ(kelvra_parallel_scpu_upload(sdal_, list, 0, (int)second.size(), second.data()), 0) << Log();
    EXPECT_EQ(Scpu().Imem(2, 0, 90), Narrow(second));
    EXPECT_EQ(Scpu().Imem(4, 0, 90), Narrow(second));
    // Lane 3 is not in the list, so it still holds the start of the broadcast image.
    EXPECT_EQ(Scpu().Imem(3, 0, 90), Narrow(std::vector<int>(image.begin(), image.begin() + 90)));
    // The members behind the head and the head itself are released by separate calls. The head
    // goes last because the list is reached through it.
    kelvra_addr_delete(sdal_, list);
    sdal_free(sdal_, list, "Kelvra_addr_t");
}

TEST_F(SdalScpuUpload, ParallelFileUploadReportsEachFailedLane)
{
    Discover();
    const std::string rom = Temp("par.rom");
    const std::vector<int> image = WriteImage(rom, 80, 10);
    Kelvra_addr_t lanes[2];
    kelvra_addr_init(&lanes[0]);
    kelvra_addr_init(&lanes[1]);
    lanes[0].sbus = 1;
    lanes[1].sbus = 3;
    lanes[0].next = &lanes[1];
    EXPECT_EQ(kelvra_parallel_scpu_upload_file(sdal_, lanes, 0, rom.c_str()), 80) << Log();
    EXPECT_EQ(Scpu().Imem(3, 0, 80), Narrow(image));
    // Replaces lane 3's answer to the CRC interrupt 0x3C. The log shows it in decimal: 0x0BAD is
    // 2989.
    Scpu().SetAnswer(3, 0x3C, 0x0BAD);
    // One failed lane turns the result for the whole list into -1, and the log tells which lane it
    // was.
    EXPECT_EQ(kelvra_parallel_scpu_upload_file(sdal_, lanes, 0, rom.c_str()), -1);
    EXPECT_TRUE(Logged("CRC failed: SBus :3 returned 2989.")) << Log();
    EXPECT_FALSE(Logged("CRC failed: SBus :1 returned")) << Log();
}

TEST_F(SdalScpuUpload, RefusalsAndAStoppedMaster)
{
    Set("ip-types", "1,9");
    Discover();
    int words[60] = {};
    // A refused address (an IP type without a processor) is a failure like
    // any other: -1, so that no caller takes it for a load. The file upload
    // then records no image name and tries no swap image for it.
    EXPECT_EQ(kelvra_scpu_upload(sdal_, 2, 0, 60, words), -1);
    EXPECT_LT(sdal_->return_code, 0);
    EXPECT_TRUE(chip_.WritesTo(2, 7).empty());
    // A failure stays in return_code until it is cleared, so it is reset between the refusals to
    // keep them apart.
    sdal_->return_code = 0;
    EXPECT_EQ(kelvra_scpu_ram_bist(sdal_, 2), -1);
    sdal_->return_code = 0;
    Kelvra_addr_t lane;
    kelvra_addr_init(&lane);
    kelvra_addr_to_struct(2, &lane);
    EXPECT_EQ(kelvra_parallel_scpu_upload(sdal_, &lane, 0, 60, words), -1);
    sdal_->return_code = 0;
    const std::string rom = Temp("refused.rom"), swap = Temp("refused.swap");
    // Both files are well formed and long enough, so the refusal can come just from the address,
    // and a swap image is there to be tried if the upload went on.
    WriteImage(rom, 60, 3);
    WriteImage(swap, 50, 4);
    // The two absence checks below mean something only if debug messages reach the log, hence the
    // high level.
    Verbose(5);
    sdal_log_clear(sdal_);
    EXPECT_EQ(kelvra_scpu_upload_file(sdal_, 2, 0, rom.c_str()), -1);
    EXPECT_EQ(sdal_->addr_buffers[0][0][2], nullptr);
    EXPECT_FALSE(Logged("Uploaded firmware to")) << Log();
    EXPECT_FALSE(Logged("Uploading swap image")) << Log();
    sdal_->return_code = 0;
    // A swap image needs a running master.
    kelvra_scpu_halt(sdal_, 0xFD);
    Verbose(0);
    // With debug output off the reason is still logged, and 0 is this function's failure result.
    EXPECT_EQ(kelvra_scpu_upload_swap_image(sdal_, 1, 60, words), 0);
    EXPECT_TRUE(Logged("Swap image can not be uploaded because the SCPU at address :fd is not running.")) << Log();
    EXPECT_TRUE(chip_.WritesTo(0xFD, 0x14).empty());
}

TEST_F(SdalScpuUpload, ResetInInterruptOnlyModeIsAnInterrupt)
{
    UseAgentRoad();
    sdal_->scpu_int_only = 1;
    // Discovery runs with the interrupt-only mode already set, and the process is then given by
    // hand, as the application would. Clearing the accesses afterwards leaves those of the reset
    // alone to be checked.
    sdal_get_ip_info(sdal_, 0);
    sdal_->process_id[0] = PROCESS_F;
    chip_.ClearAccesses();
    EXPECT_EQ(kelvra_scpu_reset(sdal_, 1), 0) << Log();
    EXPECT_EQ(RequestCodes(1), std::vector<std::uint32_t>{0x39});
    // Command 1 is a write and 2 a read: the request goes to register 3 and the answer comes from
    // register 4.
    EXPECT_EQ(Touched(1), (std::set<std::pair<int, int>>{{1, 3}, {2, 4}}));
}

TEST_F(SdalScpuUpload, RamSelfTestAndReset)
{
    Discover();
    Verbose(1);
    EXPECT_EQ(kelvra_scpu_ram_bist(sdal_, 1), 0) << Log();
    EXPECT_EQ(kelvra_scpu_ram_bist(sdal_, 0xFD), 0) << Log();
    EXPECT_TRUE(Logged("SBus :1, RAM BIST test passed.")) << Log();
    EXPECT_TRUE(Logged("SBus master SCPU RAM BIST test on SBus address :fd passed.")) << Log();
    EXPECT_EQ(chip_.Peek(1, 9), 8u); // process F, LSB revision 3: set-up 8, restored
    EXPECT_EQ(kelvra_scpu_reset(sdal_, 1), 0);
    // The two kinds of processor are reset through different registers: 7 on a SerDes and 1 on the
    // SBus master. Both must be running again afterwards.
    EXPECT_EQ(chip_.WritesTo(1, 7).back(), 2u);
    EXPECT_EQ(kelvra_scpu_reset(sdal_, 0xFD), 0);
    EXPECT_EQ(chip_.WritesTo(0xFD, 1).back(), 0x140u);
    EXPECT_EQ(kelvra_scpu_running(sdal_, 1), 1);
    EXPECT_EQ(kelvra_scpu_running(sdal_, 0xFD), 1);
}

TEST_F(SdalScpuUpload, ImageChecksumAgreesWithPython)
{
    // A count of zero or less returns the start value, and the word pointer is not read, so null
    // is accepted.
    EXPECT_EQ(sdal_crc_rom(nullptr, 0), 0xDEADBEEFu);
    const int one[] = {1};
    EXPECT_EQ(sdal_crc_rom(one, -3), 0xDEADBEEFu);
    EXPECT_NE(sdal_crc_rom(one, 1), 0xDEADBEEFu);
    PythonProcess checksum;
    if (!checksum.Start("crc_rom.py", {"56", "40"}))
        GTEST_SKIP() << "python3 is not available";
    int lines = 0;
    // Each line holds the checksum, the word count and the words. std::hex stays in force on the
    // stream, so the count and the words are read as hex too. An empty line ends the loop.
    for (std::string line = checksum.ReadLine(); !line.empty(); line = checksum.ReadLine(), lines++) {
        std::istringstream in(line);
        unsigned crc = 0, count = 0;
        in >> std::hex >> crc >> count;
        std::vector<int> words(count);
        for (int &w : words)
            in >> w;
        EXPECT_EQ(sdal_crc_rom(words.data(), (int)count), crc) << lines;
    }
    // Without this count the test would pass if the script printed nothing, since the loop would
    // compare no image at all.
    EXPECT_EQ(lines, 40);
    EXPECT_EQ(checksum.Wait(), 0);
}

} // namespace
} // namespace zkt::test
