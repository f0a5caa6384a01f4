// The diagnostics walk and its printouts on the simulated chip: the full
// walk without a request, the hand-over to a remote server, the device
// table, the state dump's sections and its "No data collected" lines, the
// state table's passes, the memory dumps in rows and columns, and the
// loopback tables of the per-SerDes diagnostics.
#include <regex>

#include "sdal_lane_fixture.h"
#include "sim/serdes/sdra_peer.h"

namespace zkt::test {
namespace {

constexpr std::uint32_t kDiagAvsp5410 = 0x90C357F;

class SdalDiagDump : public SdalLaneTest {
protected:
    void UseMixedChip()
    {
        Set("devices", "3");
        Set("ip-types", "1,11,17");
        Discover();
    }
    // The log without the INFO prefixes.
    std::string Plain() const
    {
        static const std::regex kPrefix("(INFO|WARNING|ERROR) \\([^)]*\\): ");
        return std::regex_replace(Log(), kPrefix, "");
    }
    std::size_t Count(const std::string &text) const
    {
        const std::string log = Log();
        std::size_t n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            n++;
        return n;
    }
    std::string Dump(uint addr, uint disable_mask, int force)
    {
        char *text = kelvra_serdes_get_state_dump(sdal_, addr, disable_mask, force);
        if (!text)
            return "(null)";
        std::string copy = text;
        sdal_free(sdal_, text, "state dump");
        return copy;
    }
    static std::size_t CountIn(const std::string &text, const std::string &what)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    }
    // A request that runs nothing; tests switch on what they look at.
    Kelvra_diag_config_t *Quiet()
    {
        Kelvra_diag_config_t *c = kelvra_diag_config_construct(sdal_);
        c->sbus_dump = c->state_dump = c->dma_dump = c->dmem_dump = c->cycles = 0;
        return c;
    }
    // The simulated processors pass their CRC only after an image load;
    // these lanes answer as if one had been loaded.
    void FirmwareLoaded(std::initializer_list<std::uint32_t> lanes = {kLane})
    {
        for (std::uint32_t lane : lanes)
            Scpu().SetAnswer(lane, 0x3C, 0);
    }
    uint All()
    {
        Kelvra_addr_t record;
        return kelvra_addr_init_broadcast(&record);
    }
};

// Without a request the walk builds its own (released again: the leak
// checker of this build fails the program otherwise) with the columns layout.
TEST_F(SdalDiagDump, DiagWithoutRequestWalksEveryDevice)
{
    UseMixedChip();
    sdal_log_clear(sdal_);
    EXPECT_EQ(kelvra_diag(sdal_, All(), nullptr), 0) << Log();
    const std::string text = Plain();
    EXPECT_NE(text.find("SDAL version 2.7.2, compiled "), std::string::npos);
    EXPECT_NE(text.find("sdal->return_code: 0\n"), std::string::npos);
    // The device table comes first, then one block per device in ring order.
    std::size_t at = 0;
    for (const char *step :
         {"Kelvra Device Info:\n", "Information for chip 0:\n", "SBus dump for SBus address :1\n",
          "Printing 20 subsequent values of SCPU's PC for SBus address :1", "SerDes DMEM dump for SBus address :1.\n",
          "0x0200: 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\n",
          "SerDes LSB/ESB DMA dump for SBus address :1.\n", "SerDes state dump for SBus address :1 ",
          "SerDes_0x0 LSB rev 3. Firmware: 0x1055_2045.\n", "SBus dump for SBus address :2\n",
          "SBus dump for SBus address :3\n", "SBus dump for SBus address :fd\n", "SBus dump for SBus address :fe\n"}) {
        const std::size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << text;
        at = found;
    }
    EXPECT_EQ(CountIn(text, "SerDes state dump"), 1u);
    // The processor was halted for the trace and the dump and runs again.
    EXPECT_EQ(kelvra_scpu_running(sdal_, 1), 1);
}

TEST_F(SdalDiagDump, DiagWithRemoteCapabilityHandsTheRequestOver)
{
    zkt::sim::SdraPeer peer(&chip_);
    ASSERT_TRUE(peer.Start());
    sdal_->sdra = 1;
    sdal_->max_sbus_addr[0][0] = 3;
    sdal_connect(sdal_, "127.0.0.1", peer.port());
    ASSERT_EQ(sdal_->return_code, 0) << Log();
    ASSERT_TRUE(sdal_->capabilities & 0x04) << std::hex << sdal_->capabilities;
    const std::size_t before = peer.Lines().size();
    Kelvra_diag_config_t *config = Quiet();
    config->sbus_dump = 1;
    sdal_log_clear(sdal_);
    EXPECT_EQ(kelvra_diag(sdal_, 1, config), 0) << Log();
    kelvra_diag_config_destruct(sdal_, config);
    const std::vector<std::string> all = peer.Lines();
    const std::vector<std::string> lines(all.begin() + (long)before, all.end());
    ASSERT_EQ(lines.size(), 1u);
    // Address, then the record's first 64 bytes: sbus_dump 1, the rest of the
    // flags 0 and cycles 0 here.
    EXPECT_EQ(lines[0].rfind("diag :1 0x1 0x0 0x0 0x0 0x0 0x0 0x0 0x0 ", 0), 0u) << lines[0];
    std::size_t numbers = 0;
    for (std::size_t at = lines[0].find("0x"); at != std::string::npos; at = lines[0].find("0x", at + 1))
        numbers++;
    EXPECT_EQ(numbers, 64u) << lines[0];
    EXPECT_TRUE(Logged("Remote diag of SBus address :1 done (64 request bytes)")) << Log();
    EXPECT_FALSE(Logged("Kelvra Device Info")) << Log();
    sdal_close_connection(sdal_);
}

TEST_F(SdalDiagDump, DeviceTable)
{
    UseMixedChip();
    FirmwareLoaded();
    sdal_log_clear(sdal_);
    sdal_->debug = 0; // above 3 the table adds its IP-ID column
    kelvra_device_info_options(sdal_, nullptr, 0, nullptr);
    EXPECT_EQ(Plain(), "Kelvra Device Info:\n"
                       "  Communication method:      SBUS\n"
                       "\nInformation for chip 0:\n"
                       "  JTAG ID: 0x00000000 (00000000_00000000_00000000_00000000);  PROCESS_F\n"
                       "  Addr              IP Type  Rev  LSB Firmware        On Miscellaneous Info\n"
                       "------ -------------------- ---- ---- -------------- -- ------------------\n"
                       "    :1               SerDes 0x00 0x03 0x1055_2045      1\n"
                       "    :2                 PMRO                              Simple PMRO metric: 4660\n"
                       "    :3       Thermal Sensor\n"
                       "   :fd     SBus Master SCPU           0x1055_2045      1\n"
                       "   :fe      SBus Controller 0xbe\n");

    // A filter keeps one kind; table_only leaves the settings; verbose adds
    // the handle's settings and then the state table.
    sdal_log_clear(sdal_);
    kelvra_device_info_options(sdal_, nullptr, 11, nullptr);
    EXPECT_EQ(Count("Simple PMRO metric"), 1u);
    EXPECT_FALSE(Logged("    :1 ")) << Log();
    sdal_log_clear(sdal_);
    Kelvra_state_table_options_t options = {};
    options.table_only = 1;
    sdal_->verbose = 2;
    kelvra_device_info_options(sdal_, nullptr, 0, &options);
    sdal_->verbose = 0;
    EXPECT_FALSE(Logged("Information for chip")) << Log();
    EXPECT_TRUE(Logged("  Number of devices:         1 ()\n")) << Log();
    EXPECT_TRUE(Logged("  enable_stream_err_logging: 0\n")) << Log();
    EXPECT_TRUE(Logged("Rx State Dump for :1\n")) << Log();
}

TEST_F(SdalDiagDump, DeviceTableNamesAvspAddressesAndEngineeringReleases)
{
    Set("idcode", std::to_string(kDiagAvsp5410));
    Set("devices", "9");
    Discover();
    sdal_log_clear(sdal_);
    kelvra_device_info_options(sdal_, nullptr, 1, nullptr);
    EXPECT_TRUE(Logged("  JTAG ID: 0x090c357f;  AVSP-5410 rev A0;  PROCESS_F\n")) << Log();
    EXPECT_TRUE(Logged("    :5         SerDes M25G0 0x00 0x03 0x1055_2045      1\n")) << Log();
    EXPECT_TRUE(Logged("    :9         SerDes H10G0 0x00")) << Log();
    EXPECT_TRUE(Logged("    :4               SerDes 0x00")) << Log();

    // An engineering release (process B firmware) shows its count.
    Set("idcode", "0");
    Set("process", "192");
    Set("fw-eng", "0x1056");
    Discover();
    sdal_log_clear(sdal_);
    kelvra_device_info_options(sdal_, nullptr, 1, nullptr);
    EXPECT_TRUE(Logged("    :1               SerDes 0x00 0x03 0x1055_2045_1056  1\n")) << Log();
}

TEST_F(SdalDiagDump, StateDumpSections)
{
    UseDesign(2);
    FirmwareLoaded();
    LaneState().params[0x35] = 0xABCD; // row 5, column 3 of the receiver state words
    const std::string full = Dump(kLane, 0, 1);
    for (const char *part :
         {"########## SerDes state dump for SBus address :1  ##############################\n",
          "SerDes_0x0 LSB rev 3. Firmware: 0x1055_2045.\n\n",
          "  Addr TX Width  Pam Inv Gray Pcode Swzl    Data Out Pre3 Pre2 Pre1 Atten Post Vert Amp Slew T2\n",
          "  Addr RX Width  Pam Inv Gray Pcode Swzl    Data    Cmp_Mode  EI OK LK LB o_core  Term Phase E     Errors\n",
          "RX: EI threshold = ", "    Addr         SCPU             TX PLL\n", "  Addr|DC LF HF BW SC|G1 G2\n",
          "Rx State Dump for :1\n", " 5: 0x0000 0x0000 0x0000 0xabcd 0x0000"})
        EXPECT_NE(full.find(part), std::string::npos) << part << "\n" << full;
    EXPECT_EQ(full.find("Clock recovery"), std::string::npos); // design 9 only

    // Each bit of the mask takes one section away; without bit 31 the rows
    // come without their column headings.
    const struct {
        uint keep;
        const char *present, *absent;
    } kCases[] = {
        {KELVRA_STATE_TX, "    :1  0    ", "Rx State Dump"},
        {KELVRA_STATE_RX, "  AGND ", "    CORE "},
        {KELVRA_STATE_CLOCKS, "REFCLK", "Addr         SCPU"},
        {KELVRA_STATE_RX_WORDS, "Rx State Dump for :1\n", "|DC LF"},
        {KELVRA_STATE_DFE | KELVRA_STATE_COLUMNS, "  Addr|DC LF HF BW SC|G1 G2\n", "SerDes state dump"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.present);
        const std::string part = Dump(kLane, ~c.keep, 0);
        EXPECT_NE(part.find(c.present), std::string::npos) << part;
        EXPECT_EQ(part.find(c.absent), std::string::npos) << part;
        EXPECT_EQ(part.find("Firmware:"), std::string::npos) << part;
    }
    // Refused devices give null and a report.
    UseMixedChip();
    sdal_log_clear(sdal_);
    EXPECT_EQ(Dump(2, 0, 1), "(null)");
    EXPECT_TRUE(Logged("is not supported by kelvra_serdes_get_state_dump")) << Log();
}

TEST_F(SdalDiagDump, StateDumpTransmitColumnsFollowTheDesign)
{
    // The columns a design's equalisation record has are filled, the others
    // blank: Pre3 Pre2 Pre1 Atten Post Vert Amp Slew T2.
    const struct {
        uint design;
        const char *tail;
    } kCases[] = {
        {2, "   0     0    0             0"},
        {6, "   0    0    0     0    0"},
        {5, "   0     0    0    0           0"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.design);
        UseDesign(c.design);
        FirmwareLoaded();
        const std::string tx = Dump(kLane, ~KELVRA_STATE_TX, 0);
        ASSERT_GE(tx.size(), 2u);
        const std::string row = tx.substr(0, tx.size() - 1);
        EXPECT_EQ(row.substr(row.size() - std::string(c.tail).size()), c.tail) << tx;
    }
}

TEST_F(SdalDiagDump, ElectricalIdleThresholdLines)
{
    const struct {
        const char *build;
        bool three_lines;
        int (*mv)(int);
    } kCases[] = {
        {"0x2447", true, [](int t) { return (t * 93 - 37) / 10; }},
        {"0x104D", true, [](int t) { return (t * 498 + 2140) / 100; }},
        {"0x2045", false, nullptr},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.build);
        Set("fw-build", c.build);
        UseDesign(2);
        FirmwareLoaded();
        LaneState().ei_threshold = 9;
        SetEsb(2, 196, 7);
        const int threshold = kelvra_serdes_get_signal_ok_threshold(sdal_, kLane);
        const std::string text = Dump(kLane, ~KELVRA_STATE_EI, 0);
        if (!c.three_lines) {
            EXPECT_EQ(text, "RX: EI threshold = " + std::to_string(threshold) + "\n");
            continue;
        }
        const int mv = c.mv(threshold) < 0 ? 0 : c.mv(threshold);
        char expected[256];
        snprintf(expected, sizeof expected,
                 "RX: EI detection threshold        (12E,0x08) =  9\n"
                 "RX: EI calibration user threshold (12E,0x10) = %2d  = ~%d mVppd\n"
                 "RX: EI common mode offset         (12E,0x20) =  9\n",
                 threshold, mv);
        EXPECT_EQ(text, expected);
    }
}

TEST_F(SdalDiagDump, StateDumpWithoutRunningFirmware)
{
    UseDesign(2);
    const uint sections = KELVRA_STATE_TX | KELVRA_STATE_RX | KELVRA_STATE_CLOCKS | KELVRA_STATE_DFE | KELVRA_STATE_EI;
    // A failing CRC: no data without force, every selected section says so
    // (the DFE bit selects the DFE text and the state words; the thresholds
    // only print with data); with force the data.
    const int before = sdal_->return_code;
    std::string text = Dump(kLane, ~sections, 0);
    EXPECT_EQ(CountIn(text, "    :1 No data collected. CRC: 0, scpu_running: 1\n"), 5u) << text;
    EXPECT_EQ(text.find("Addr TX"), std::string::npos);
    EXPECT_EQ(sdal_->return_code, before) << "the dump's own failures are not kept";
    text = Dump(kLane, ~sections, 1);
    EXPECT_EQ(text.find("No data collected"), std::string::npos) << text;
    EXPECT_NE(text.find("Rx State Dump for :1"), std::string::npos) << text;

    // A halted lane: the heading and one line per selected section.
    kelvra_scpu_halt(sdal_, kLane);
    text = Dump(kLane, ~(sections | KELVRA_STATE_HEADING), 0);
    EXPECT_EQ(text, "########## SerDes state dump for SBus address :1  ##############################\n"
                    "    :1 No data collected. CRC: 0, scpu_running: 0\n"
                    "    :1 No data collected. CRC: 0, scpu_running: 0\n"
                    "    :1 No data collected. CRC: 0, scpu_running: 0\n"
                    "    :1 No data collected. CRC: 0, scpu_running: 0\n"
                    "    :1 No data collected. CRC: 0, scpu_running: 0\n");
    EXPECT_EQ(sdal_->return_code, before);
}

TEST_F(SdalDiagDump, StateDumpOfAHaltedLaneWithForce)
{
    UseDesign(9); // with the clock-recovery words
    Scpu().SetLsb(kLane, 0, 0x60, 0x1234);
    kelvra_scpu_halt(sdal_, kLane);
    const std::string text = Dump(kLane, ~(KELVRA_STATE_TX | KELVRA_STATE_CLOCK_RECOVERY), 1);
    EXPECT_EQ(text.find("No data collected"), std::string::npos) << text;
    EXPECT_NE(text.find("    :1 "), std::string::npos) << text;
    EXPECT_NE(text.find("0x0060 0x1234\n"), std::string::npos) << text;
    EXPECT_EQ(CountIn(text, "\n0x00"), 14u) << text;
}

TEST_F(SdalDiagDump, StateTablePasses)
{
    Set("devices", "3");
    Discover();
    FirmwareLoaded({1, 2, 3});
    sdal_log_clear(sdal_);
    kelvra_serdes_print_state_table_options(sdal_, nullptr, nullptr);
    // One heading per pass, on the first lane; a row per lane.
    EXPECT_EQ(Count("  Addr TX Width"), 1u);
    EXPECT_EQ(Count("  Addr RX Width"), 1u);
    EXPECT_EQ(Count("    Addr         SCPU"), 1u);
    EXPECT_TRUE(Logged("Rx State Dump for :3\n")) << Log();
    EXPECT_EQ(Count("  Addr|DC LF HF BW SC|G1 G2"), 1u);
    EXPECT_EQ(Count("  CORE "), 3u) << Log();
    EXPECT_FALSE(Logged("SerDes state dump")) << Log();

    const struct {
        Kelvra_state_table_options_t options;
        const char *absent;
    } kCases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0, 0}, "Addr TX"},
        {{0, 1, 0, 0, 0, 0, 0, 0, 0}, "Addr RX"},
        {{0, 0, 1, 0, 0, 0, 0, 0, 0}, "Rx State Dump"},
        {{0, 0, 0, 1, 0, 0, 0, 0, 0}, "SCPU"},
        {{0, 0, 0, 0, 0, 0, 0, 17, 0}, "Addr TX"}, // no SerDes of IP type 17
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.absent);
        Kelvra_state_table_options_t options = c.options;
        sdal_log_clear(sdal_);
        kelvra_serdes_print_state_table_options(sdal_, nullptr, &options);
        EXPECT_FALSE(Logged(c.absent)) << Log();
    }
    // The DFE pass with verbose above 1 adds the firmware words of type-1 lanes.
    LaneState().params[0x12] = 5;
    LaneState().params[0x13] = 3;
    Kelvra_state_table_options_t dfe_only = {1, 1, 0, 1, 0, 1, 0, 0, 0};
    sdal_->verbose = 2;
    sdal_log_clear(sdal_);
    kelvra_serdes_print_state_table_options(sdal_, nullptr, &dfe_only);
    sdal_->verbose = 0;
    EXPECT_TRUE(Logged(" 0   0   5   3   0")) << Log();
    EXPECT_TRUE(Logged(" 0   0   5  -2  -3")) << Log();
}

TEST_F(SdalDiagDump, DataMemoryDumpLayouts)
{
    UseDesign(1); // process F, LSB 3: 0x200 to 0x3FF
    for (std::uint16_t i = 0; i < 0x20; i++)
        Scpu().SetDmem(kLane, 0x200 + i, (std::uint16_t)(0x100 + i));
    const std::uint32_t reg_b = chip_.Peek(kLane, 0x0B);
    const std::size_t reg_b_writes = chip_.WritesTo(kLane, 0x0B).size();
    sdal_log_clear(sdal_);
    serdes_dmem_imem_dump(sdal_, kLane, 'D', 1);
    static const std::regex kRow("\n0x[0-9a-f]{4}:");
    const auto rows = [](const std::string &text) {
        return (std::size_t)std::distance(std::sregex_iterator(text.begin(), text.end(), kRow), std::sregex_iterator());
    };
    std::string text = Plain();
    EXPECT_EQ(text.rfind("SerDes DMEM dump for SBus address :1.\n"
                         "        0x00 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 0x09 0x0a 0x0b 0x0c 0x0d 0x0e 0x0f\n"
                         "0x0200: 0100 0101 0102 0103 0104 0105 0106 0107 0108 0109 010a 010b 010c 010d 010e 010f\n"
                         "0x0210: 0110 0111 0112 0113 0114 0115 0116 0117 0118 0119 011a 011b 011c 011d 011e 011f\n"
                         "0x0220: 0000 ",
                         0),
              0u)
        << text;
    EXPECT_EQ(rows(text), 0x20u);
    // Bit 19 of register 0x0B is cleared for the dump and put back; the
    // processor was halted for it and runs again.
    const auto writes = chip_.WritesTo(kLane, 0x0B);
    ASSERT_EQ(writes.size(), reg_b_writes + 2);
    EXPECT_EQ(writes[reg_b_writes], reg_b & ~(1u << 19));
    EXPECT_EQ(writes[reg_b_writes + 1], reg_b);
    EXPECT_EQ(kelvra_scpu_running(sdal_, kLane), 1);

    sdal_log_clear(sdal_);
    serdes_dmem_imem_dump(sdal_, kLane, 'D', 0);
    text = Plain();
    EXPECT_NE(text.find("\n0x0211: 0111\n"), std::string::npos) << text;
    EXPECT_EQ(rows(text), 0x200u);

    // The instruction memory: bit 18, to 0x2FFF on LSB revision 3.
    sdal_log_clear(sdal_);
    serdes_dmem_imem_dump(sdal_, kLane, 'I', 1);
    text = Plain();
    EXPECT_NE(text.find("SerDes IMEM dump for SBus address :1.\n"), std::string::npos);
    EXPECT_EQ(rows(text), 0x300u);
    EXPECT_EQ(chip_.WritesTo(kLane, 0x0B).back(), reg_b);
    EXPECT_EQ(chip_.WritesTo(kLane, 0x0B)[reg_b_writes + 4], reg_b & ~(1u << 18));

    // Interrupt-only mode leaves register 0x0B alone and says why the dump
    // is not one moment in time.
    sdal_->scpu_int_only = 1;
    sdal_log_clear(sdal_);
    const std::size_t before = chip_.WritesTo(kLane, 0x0B).size();
    serdes_dmem_imem_dump(sdal_, kLane, 'D', 1);
    sdal_->scpu_int_only = 0;
    EXPECT_TRUE(Logged("NOTE: SerDes diag called in SCPU interrupt only mode.")) << Log();
    EXPECT_EQ(chip_.WritesTo(kLane, 0x0B).size(), before);
}

TEST_F(SdalDiagDump, MemoryDumpSelection)
{
    // By LSB revision and process: which dumps run.
    const struct {
        uint design;
        const char *lsb_rev;
        std::size_t dmem_dumps;
        bool dma;
        const char *first_dma_section;
    } kCases[] = {
        {1, "3", 1, true, "LSB DMA dump:\n"}, // process F, LSB 3: rows, then the registers
        {2, "3", 1, false, nullptr},          // process B: the data memory only
        {1, "5", 1, false, nullptr},          // LSB 5: the data memory only
        {1, "8", 2, true, "ESB DMA dump:\n"}, // LSB 8 goes on, side by side
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.design << " lsb " << c.lsb_rev);
        Set("lsb-rev", c.lsb_rev);
        for (const LaneDesign &d : kLaneDesigns) {
            if (d.sdrev == c.design) {
                Set("process", d.process);
                Set("ip-types", d.ip_types);
                Set("revision", d.revision);
            }
        }
        Discover();
        Scpu().SetEsb(kLane, 0x10, 0x77);
        Scpu().SetLsb(kLane, 0, 0x10, 0x77);
        sdal_log_clear(sdal_);
        kelvra_serdes_mem_dump(sdal_, kLane, 0, 0, 1, 1, 0, 0);
        EXPECT_EQ(Count("SerDes DMEM dump"), c.dmem_dumps) << Log();
        EXPECT_EQ(Logged("SerDes LSB/ESB DMA dump"), c.dma) << Log();
        if (c.first_dma_section && std::string(c.lsb_rev) == "8") {
            EXPECT_TRUE(Logged("   LSB DMA         ESB DMA  \n")) << Log();
            EXPECT_TRUE(Logged("                0x010 0x0077")) << Log();
        } else if (c.first_dma_section) {
            EXPECT_TRUE(Logged(c.first_dma_section)) << Log();
            EXPECT_TRUE(Logged("TX ESB DMA dump:\n")) << Log();
            EXPECT_TRUE(Logged("0x010 0x0077  ")) << Log();
        }
    }
}

TEST_F(SdalDiagDump, DmaDumpSideBySideWithBits)
{
    UseDesign(1);
    Scpu().SetEsb(kLane, 0x20, 0x8001);
    sdal_log_clear(sdal_);
    kelvra_serdes_mem_dump(sdal_, kLane, 1, 1, 1, 0, 0, 0);
    const std::string text = Plain();
    const std::size_t at = text.find("   LSB DMA");
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t end = text.find('\n', at);
    EXPECT_EQ(end - at, 96u);
    const std::size_t dashes = text.find("-----");
    EXPECT_EQ(text.find('\n', dashes) - dashes, 98u);
    // The LSB words on the left, the ESB word on the right with its bits.
    EXPECT_NE(text.find("0x020 0x8001 10000000_00000001\n"), std::string::npos) << text;
}

TEST_F(SdalDiagDump, LoopbackTables)
{
    UseDesign(2);
    Kelvra_diag_config_t *config = Quiet();
    config->serdes_init = 1;
    config->first_divider_only = 1;
    sdal_log_clear(sdal_);
    kelvra_serdes_diag(sdal_, kLane, config);
    const std::string text = Plain();
    EXPECT_NE(text.find("      Mode    Data    Non-invert\n"
                        "---------- -------    ----------\n"
                        "       ILB   PRBS7             0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("      Mode    Data OK Non-invert   Inverted\n"
                        "---------- ------- -- ----------   --------\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(CountIn(text, "       ILB "), 7u); // selections 0 to 7 but 6
    EXPECT_EQ(CountIn(text, "       ELB "), 7u);
    EXPECT_EQ(text.find("PRBS13"), std::string::npos);
    // Each ELB row: one count plain, one inverted, one in XOR mode; the
    // comparator ends in its main mode.
    EXPECT_EQ(kelvra_serdes_get_rx_cmp_mode(sdal_, kLane), KELVRA_CMP_MODE_MAIN_PATGEN);
    EXPECT_EQ(kelvra_serdes_get_rx_input_loopback(sdal_, kLane), 0);
    // Every divider without first_divider_only.
    config->first_divider_only = 0;
    config->dividers[2] = -1;
    sdal_log_clear(sdal_);
    kelvra_serdes_diag(sdal_, kLane, config);
    EXPECT_EQ(Count("       ILB   PRBS7 "), 2u);
    // The initialisation's own code is dropped after each divider; a failure
    // the handle carried before stays and is the answer.
    sdal_->return_code = -3;
    EXPECT_EQ(kelvra_serdes_diag(sdal_, kLane, config), -3);
    sdal_->return_code = 0;
    kelvra_diag_config_destruct(sdal_, config);

    // Devices that are not SerDes, SBus masters or broadcasts are refused;
    // the refusal answers the lowered return code, not the 0 of a finished
    // diagnosis. The trace refuses such a device the same way.
    UseMixedChip();
    config = Quiet();
    EXPECT_LT(kelvra_serdes_diag(sdal_, 2, config), 0);
    EXPECT_TRUE(Logged("is not supported by kelvra_serdes_diag")) << Log();
    sdal_->return_code = 0;
    EXPECT_LT(kelvra_scpu_diag(sdal_, 2, 3), 0);
    EXPECT_TRUE(Logged("is not supported by kelvra_scpu_diag")) << Log();
    kelvra_diag_config_destruct(sdal_, config);
}

TEST_F(SdalDiagDump, SerdesDiagPausesAvspSelfHealing)
{
    Set("idcode", std::to_string(kDiagAvsp5410));
    Discover();
    avsp_set_self_healing(sdal_, 0, 1);
    Kelvra_diag_config_t *config = Quiet();
    const std::size_t before = Scpu().Interrupts(0xFD).size();
    kelvra_serdes_diag(sdal_, kLane, config);
    kelvra_diag_config_destruct(sdal_, config);
    std::vector<std::uint32_t> supervisor;
    const auto all = Scpu().Interrupts(0xFD);
    for (std::size_t i = before; i < all.size(); i++) {
        if (all[i] >> 16 == 0x26)
            supervisor.push_back(all[i] & 0xFFFF);
    }
    EXPECT_EQ(supervisor, (std::vector<std::uint32_t>{0x3500, 0x4500, 0x4400}));
}

} // namespace
} // namespace zkt::test
