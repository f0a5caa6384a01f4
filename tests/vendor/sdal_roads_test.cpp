// The MDIO, I2C and JTAG roads to the simulated chip: the MDIO bridge's
// write order and its time-out, I2C frames, JTAG register bits, the TAP
// generation probe, chain discovery, SBus commands over JTAG and their bound,
// missing functions and short TDO texts, and the VCD trace checked by an
// independent JTAG decoder.
#include <unistd.h>

#include <cstdio>

#include "python_process.h"
#include "sdal_roads_fixture.h"
#include "sim/serdes/sdra_peer.h"

namespace zkt::test {
namespace {

using SdalRoads = SdalRoadsTest;
using MdioWrites = std::vector<std::pair<unsigned, unsigned>>;

// Follows one SBus write and one read through the MDIO bridge. Address, register, command and data
// must all be in the bridge's registers before 0x8005 starts the transfer, so the order of the
// writes is compared and not just their values.
TEST_F(SdalRoads, MdioBridgeWriteOrder)
{
    UseMdioRoad();
    uint data = 0x12345678;
    EXPECT_EQ(kelvra_mdio_sbus_fn(sdal_, 0x01, 5, 1, &data), 1u);
    // The 32-bit value crosses in two halves, the low one first: 0x12345678 becomes 0x5678 in
    // 0x8003 and 0x1234 in 0x8004.
    EXPECT_EQ(Roads().mdio.Writes(0), (MdioWrites{{0x8001, 1},
                                              {0x8002, 5},
                                              {0x8000, 0x21},
                                              {0x8003, 0x5678},
                                              {0x8004, 0x1234},
                                              {0x8005, 3},
                                              {0x8005, 2}}));
    EXPECT_EQ(chip_.Peek(1, 5), 0x12345678u);
    uint back = 0;
    // The return value only tells whether the command succeeded; the data read comes back through
    // the pointer.
    EXPECT_EQ(kelvra_mdio_sbus_fn(sdal_, 0x01, 5, 2, &back), 1u);
    EXPECT_EQ(back, 0x12345678u);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

TEST_F(SdalRoads, MdioReadWithoutToggleTimesOutAfterTwoAttempts)
{
    UseMdioRoad();
    // A short limit keeps the test quick, as the stuck bridge makes each attempt run into it.
    sdal_->sbus_mdio_timeout = 10;
    Roads().mdio.SetStuck(true);
    uint data = 0;
    EXPECT_EQ(kelvra_mdio_sbus_fn(sdal_, 0x02, 7, 2, &data), 0u);
    int starts = 0;
    for (const auto &w : Roads().mdio.Writes(0))
        starts += w == std::pair<unsigned, unsigned>{0x8005, 3};
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(Logged("MDIO response timed out after")) << Log();
    EXPECT_LT(sdal_->return_code, 0);
}

TEST_F(SdalRoads, DiscoveryAndHardResetOverMdio)
{
    UseMdioRoad();
    DiscoverOnRoad();
    EXPECT_EQ(sdal_get_ip_type(sdal_, 1), 1u);
    EXPECT_EQ(sdal_get_max_sbus_addr(sdal_, 0), 5u);
    EXPECT_EQ(Roads().mdio.Register(0, 0x8011), 0u);
    // Discovery has already written to the bridge, so just the writes after this count belong to
    // the reset.
    const size_t before = Roads().mdio.Writes(0).size();
    EXPECT_EQ(kelvra_hard_sbus_reset_fn(sdal_, 0xFF), 1);
    MdioWrites resets;
    for (size_t i = before; i < Roads().mdio.Writes(0).size(); i++) {
        if (Roads().mdio.Writes(0)[i].first == 0x8010)
            resets.push_back(Roads().mdio.Writes(0)[i]);
    }
    // The reset control must be set and then released; ending on 0x103 would leave it set.
    EXPECT_EQ(resets, (MdioWrites{{0x8010, 0x103}, {0x8010, 0x100}}));
}

TEST_F(SdalRoads, ChipSetUpOverMdioFlipsTheBridgeResetWhenTheControllerIsSilent)
{
    // A controller that fails its read/write test has the bridge's reset
    // control flipped from the state it was found in.
    Set("fail-address", "0xFE");
    for (auto [found, written] : {std::pair{0x103u, 0x100u}, std::pair{0x100u, 0x103u}}) {
        SCOPED_TRACE(found);
        // Repeated in each round because it builds a new bridge, so neither the register state nor
        // the write list of the first round carries over.
        UseMdioRoad();
        // Plants the state to be found by writing to the model directly. The count below is taken
        // after this write so that it is not mistaken for one of the library's.
        Roads().mdio.Operate(1, 0, 8, 0x8010, found);
        const size_t before = Roads().mdio.Writes(0).size();
        sdal_get_ip_info(sdal_, 0);
        MdioWrites resets;
        for (size_t i = before; i < Roads().mdio.Writes(0).size(); i++) {
            if (Roads().mdio.Writes(0)[i].first == 0x8010)
                resets.push_back(Roads().mdio.Writes(0)[i]);
        }
        // Exactly one write is allowed: the library flips the control once and does not flip it
        // back.
        EXPECT_EQ(resets, (MdioWrites{{0x8010, written}}));
        EXPECT_EQ(Roads().mdio.Register(0, 0x8011), 0u);
        EXPECT_LT(sdal_->return_code, 0); // the final unsuppressed test still fails
    }
}

TEST_F(SdalRoads, I2cFramesAndReads)
{
    Set("chips", "2");
    UseI2cRoad();
    // No discovery runs here, so the handle is told about the second chip by hand.
    sdal_->chips = 2;
    chip_.Poke(0x1002, 0x0A, 0xCAFEF00D);
    uint data = 0;
    EXPECT_EQ(kelvra_i2c_sbus_fn(sdal_, 0x1002, 0x0A, 2, &data), 1u);
    EXPECT_EQ(data, 0xCAFEF00Du);
    using Frames = std::vector<std::vector<unsigned>>;
    // A read takes two frames: the first writes the command, register and address, and the second
    // fetches the data. The upper part of 0x1002 selects chip 1 and so device 0x41, while the
    // address sent within the frame is just 0x02.
    EXPECT_EQ(Roads().i2c.Frames(), (Frames{{0x41, 2, 0x0A, 0x02}, {0x41, 0x104}}));
    data = 0x11223344;
    EXPECT_EQ(kelvra_i2c_sbus_fn(sdal_, 0x0003, 0x10, 1, &data), 1u);
    // A write fits in one frame, with the data's lowest byte first: 0x11223344 goes out as 44 33
    // 22 11. Chip 0 is device 0x40.
    EXPECT_EQ(Roads().i2c.Frames().back(), (std::vector<unsigned>{0x40, 1, 0x10, 0x03, 0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(chip_.Peek(0x0003, 0x10), 0x11223344u);
    // The core reset is followed by read/write tests of the controller.
    EXPECT_EQ(kelvra_i2c_sbus_fn(sdal_, 0x0000, 0, 3, &data), 1u);
    EXPECT_EQ(Roads().i2c.CoreResets(), 1u);
    // Index 3 because the read above took two frames and the write one.
    EXPECT_EQ(Roads().i2c.Frames()[3], (std::vector<unsigned>{0x40, 4, 0, 0, 0, 0, 0, 0}));
    EXPECT_GT(chip_.WritesTo(0xFE, 0x13).size(), 0u);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

// Claims two bytes whatever length was asked for, and so stands for a transfer that broke off.
int ShortI2cRead(Sdal_t *, uint, uint, unsigned char *) { return 2; }

TEST_F(SdalRoads, MissingFunctionsWarnAndShortReadsFail)
{
    UseAgentRoad();
    unsigned char bytes[4] = {};
    // This road brings no I2C, MDIO or general JTAG function. Such a call warns and returns 0 or
    // null, and the return code stays 0.
    EXPECT_EQ(kelvra_i2c_read(sdal_, 0x40, 4, bytes), 0);
    EXPECT_EQ(kelvra_i2c_write(sdal_, 0x40, 4, bytes), 0);
    EXPECT_EQ(kelvra_mdio(sdal_, 2, 0, 8, 0), 0u);
    EXPECT_EQ(kelvra_jtag(sdal_, 0x2B6, 32, "0"), nullptr);
    for (const char *text : {"I2C read function function not registered.", "I2C write function function not registered.",
                             "MDIO function function not registered.", "JTAG function function not registered."})
        EXPECT_TRUE(Logged(text)) << text;
    EXPECT_EQ(sdal_->return_code, 0);
    sdal_->i2c_read_fn = ShortI2cRead;
    // Unlike a missing function, a transfer of 2 bytes out of 4 is an error: it returns -1 and
    // makes the return code negative.
    EXPECT_EQ(kelvra_i2c_read(sdal_, 0x41, 4, bytes), -1);
    EXPECT_TRUE(Logged("i2c read(dev_addr=0x41,length=4) failed: returned 2")) << Log();
    EXPECT_LT(sdal_->return_code, 0);
}

// Stands in for the JTAG function and delivers 4 bits for any length. The text is put in the
// handle's own buffer, so the pointer stays valid after the return.
char *ShortTdo(Sdal_t *sdal, int, int, const char *, int)
{
    strcpy(sdal->data_char, "0101");
    return sdal->data_char;
}

TEST_F(SdalRoads, ShortTdoTextIsAReportedFailure)
{
    UseAgentRoad();
    sdal_->jtag_fn = ShortTdo;
    EXPECT_EQ(kelvra_get_jtag_idcode_fn(sdal_, 0), 0u);
    EXPECT_TRUE(Logged("JTAG IDCODE read returned 4 TDO bits, 32 expected.")) << Log();
    // Cleared so that the SBus command below has to report its own failure, not the one left by
    // the IDCODE read.
    sdal_->return_code = 0;
    sdal_->tap_gen = 3;
    uint data = 0;
    EXPECT_EQ(kelvra_jtag_sbus_fn(sdal_, 0x01, 2, 2, &data), 0u);
    EXPECT_LT(sdal_->return_code, 0);
}

TEST_F(SdalRoads, ConfigurationBitAndRegisterLength)
{
    for (const char *bits : {"883", "1293"}) {
        SCOPED_TRACE(bits);
        Set("config-bits", bits);
        UseJtagRoad();
        const int length = atoi(bits);
        EXPECT_EQ(kelvra_jtag_set_bit(sdal_, 0x2B4, length, 2, '1'), 0);
        std::string expected((size_t)length, '0');
        // The text has the highest bit first, so bit 2 is the third character from the end: index
        // 880 of 883, or 1290 of 1293.
        expected[(size_t)length - 3] = '1';
        EXPECT_EQ(Roads().tap->ConfigText(0), expected);
        int measured = 0;
        // The length is found by measuring the chain, without being told. It is returned both
        // through the pointer and in reply_value.
        EXPECT_EQ(kelvra_jtag_rd_len(sdal_, 0x2B4, &measured), 0);
        EXPECT_EQ(measured, length);
        EXPECT_EQ(sdal_->reply_value, length);
        EXPECT_EQ(sdal_->return_code, 0) << Log();
    }
}

TEST_F(SdalRoads, TapGenerationProbe)
{
    for (const char *gen : {"3", "4"}) {
        SCOPED_TRACE(gen);
        Set("tap-gen", gen);
        UseJtagRoad();
        EXPECT_EQ(kelvra_get_tap_gen(sdal_), (uint)atoi(gen));
        EXPECT_EQ(Roads().tap->SbusCommands(), 0u); // probing runs no SBus command
    }
}

TEST_F(SdalRoads, DiscoveryOverJtagFindsTheChain)
{
    struct Case {
        const char *chips, *gen;
    } cases[] = {{"1", "3"}, {"2", "3"}, {"2", "4"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.chips << " chips, generation " << c.gen);
        Set("chips", c.chips);
        Set("tap-gen", c.gen);
        Set("idcode", "0x1000057F");
        UseJtagRoad();
        DiscoverOnRoad();
        EXPECT_EQ(sdal_->chips, (uint)atoi(c.chips));
        for (uint chip = 0; chip < sdal_->chips; chip++) {
            EXPECT_EQ(sdal_->jtag_idcode[chip], 0x1000057Fu);
            // The address is built for each chip, since every chip of the chain has its own
            // highest SBus address.
            EXPECT_EQ(sdal_get_max_sbus_addr(sdal_, kelvra_make_addr3((int)chip, 0, 0)), 5u);
        }
        // SBus commands over JTAG reach the chip they address.
        const uint lane = kelvra_make_addr3((int)sdal_->chips - 1, 0, 3);
        // Written through the last chip of the chain, so with two chips the command must pass over
        // the first one.
        kelvra_sbus_wr(sdal_, lane, 0x30, 0xA5A55A5A);
        // The value is looked up in the chip model itself, past the library, so a write and a read
        // that both went to the wrong chip would not pass.
        EXPECT_EQ(chip_.Peek(lane & 0xFFFF, 0x30), 0xA5A55A5Au);
        EXPECT_EQ(kelvra_sbus_rd(sdal_, lane, 0x30), 0xA5A55A5Au);
        EXPECT_EQ(kelvra_sbus_rd(sdal_, lane, 0xFF), 1u);
        EXPECT_EQ(sdal_->return_code, 0) << Log();
    }
}

TEST_F(SdalRoads, ChipSetUpOverJtagSetsThePartsConfigurationBits)
{
    Set("idcode", "0x995957F"); // a part whose bits 1 and 2 of register 0x2B4 are set
    Set("config-bits", "883");
    UseJtagRoad();
    // With no chip count known, the set-up has to discover the chain and read the IDCODE that
    // decides which bits to set.
    sdal_->chips = 0;
    sdal_get_ip_info(sdal_, 1); // with the chip resets
    EXPECT_EQ(sdal_->return_code, 0) << Log();
    std::string expected(883, '0');
    // The highest bit comes first in the text, so bit 1 is at 883 - 1 - 1 = 881 and bit 2 at 880.
    expected[881] = expected[880] = '1';
    EXPECT_EQ(Roads().tap->ConfigText(0), expected);
    EXPECT_EQ(sdal_->jtag_idcode[0], 0x995957Fu);
    // The hard reset over JTAG reads each ring's master with the reset bit
    // high and then low.
    const std::uint64_t before = Roads().tap->SbusCommands();
    EXPECT_EQ(kelvra_hard_sbus_reset_fn(sdal_, 0xFF), 1);
    // One read with the reset bit high and one with it low; a third command would mean that
    // something else was sent to the ring.
    EXPECT_EQ(Roads().tap->SbusCommands() - before, 2u);
}

// The scans of ring 0's SBus register, as the bit text that went out.
std::vector<std::string> g_sbus_scans;
// Notes the scans and then passes each call on unchanged, so the chip still answers. The library
// takes a plain function pointer, which is why the notes are kept in a global.
char *RecordingJtag(Sdal_t *sdal, int opcode, int length, const char *bits, int want_tdo)
{
    // Scans with other opcodes are passed on but not noted, so front() below is the first scan of
    // this register.
    if (opcode == 0x180)
        g_sbus_scans.emplace_back(bits, (size_t)length);
    return kelvra_jtag_fn(sdal, opcode, length, bits, want_tdo);
}

TEST_F(SdalRoads, ResetSelectOverJtagRidesInTheSbusRegister)
{
    // On a JTAG road the reset select is character 77 of the SBus register's
    // template, carried out at once by a read of the ring's controller.
    Set("tap-gen", "3");
    UseJtagRoad();
    // Installed after UseJtagRoad, which builds a new handle and would drop it.
    sdal_->jtag_fn = RecordingJtag;
    // The message on the reset override checked at the end is debug output, so the level must be
    // raised and the text sent to the log.
    sdal_->debug = 3;
    sdal_->debug_to_log_fn = 1;
    for (int value : {1, 0}) {
        SCOPED_TRACE(value);
        // Emptied in each round, or the scan for value 1 would still be in front when 0 is
        // checked.
        g_sbus_scans.clear();
        const std::uint64_t before = Roads().tap->SbusCommands();
        sdal_set_sbus_tap_reset_sel(sdal_, 0, value);
        EXPECT_EQ(sdal_->jtag_bits[77], '0' + value);
        // Stops the test here if nothing was scanned, since front() on an empty vector is
        // undefined.
        ASSERT_FALSE(g_sbus_scans.empty());
        // The bit must already be in the first scan that goes out; setting it in the handle's
        // template alone would not reach the chip.
        EXPECT_EQ(g_sbus_scans.front()[77], '0' + value);
        EXPECT_EQ(Roads().tap->SbusCommands() - before, 1u);
    }
    EXPECT_NE(Log().find("HS1 reset override set to: 1."), std::string::npos);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
    // Error suppression must be back at zero, or later failures on this handle would go
    // unreported.
    EXPECT_EQ(sdal_->suppress_errors, 0);
}

TEST_F(SdalRoads, HardResetOverI2cIsTheCoreReset)
{
    UseI2cRoad();
    EXPECT_EQ(kelvra_hard_sbus_reset_fn(sdal_, 0xFF), 1);
    EXPECT_EQ(Roads().i2c.CoreResets(), 1u);
    // Discovery after the reset shows that the chip answers again.
    DiscoverOnRoad();
    EXPECT_EQ(sdal_get_ip_type(sdal_, 2), 1u);
}

TEST_F(SdalRoads, JtagOverTheRemoteServer)
{
    zkt::sim::SdraPeer peer(&chip_);
    ASSERT_TRUE(peer.Start());
    sdal_->stream_err_logging = 0;
    sdal_->communication_method = SDAL_SBUS;
    sdal_connect(sdal_, "127.0.0.1", peer.port());
    // Taken after the connection so that the commands sent while connecting are left out.
    const size_t from = peer.Lines().size();
    kelvra_jtag_reset(sdal_, 0);
    const char *bits = kelvra_jtag_rd(sdal_, 0x2B4, 883);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(strlen(bits), 883u);
    EXPECT_EQ(kelvra_get_tap_gen(sdal_), 1u); // from the server's status text
    const std::vector<std::string> lines = peer.Lines();
    std::vector<std::string> jtag;
    for (size_t i = from; i < lines.size(); i++) {
        // rfind with position 0 tests just the start of the line, so it acts as a prefix check.
        if (lines[i].rfind("jtag", 0) == 0 || lines[i] == "reset")
            jtag.push_back(lines[i]);
    }
    // The reset holds TMS high for ten cycles with the reset line low and again with it high, and
    // then holds it low to leave the TAP idle. The list ends with the register read, so finding
    // the generation sent no JTAG command.
    EXPECT_EQ(jtag, (std::vector<std::string>{"reset", "jtag_cycle 10 1 0 0", "jtag_cycle 10 1 0 1", "jtag_cycle 10 0 0 1",
                                              "jtag 883 02b4 read"}));
    EXPECT_EQ(sdal_->jtag_opcode, 0);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

TEST_F(SdalRoads, ChipSetUpOverTheRemoteServerSetsTheConfigurationBits)
{
    Set("idcode", "0x995957F");
    zkt::sim::SdraPeer peer(&chip_);
    ASSERT_TRUE(peer.Start());
    sdal_->stream_err_logging = 0;
    sdal_->communication_method = SDAL_SBUS;
    sdal_connect(sdal_, "127.0.0.1", peer.port());
    sdal_get_ip_info(sdal_, 0);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
    int reads = 0, writes = 0;
    for (const std::string &line : peer.Lines()) {
        reads += line.find("jtag 883 02b4 read") != std::string::npos;
        // Bit 882 is never set here, so the text of a written register begins with 0, and a read
        // line, which has "read" in that place, is not counted.
        writes += line.find("jtag 883 02b4 0") != std::string::npos;
    }
    EXPECT_EQ(reads, 3); // bit 2 '0', bit 1 '1', bit 2 '1'
    // A write replaces the whole register, so each single-bit change must first read it and then
    // write all 883 bits back.
    EXPECT_EQ(writes, 3);
}

TEST_F(SdalRoads, JtagControllerWriteIsBounded)
{
    // The controller write waits for its completion bits; a chip that never
    // sets them must not hold the library for ever.
    UseJtagRoad();
    uint data = 0x81;
    // The same write succeeds first, which shows that the failure below comes from the stuck chip
    // alone.
    EXPECT_EQ(kelvra_jtag_sbus_fn(sdal_, 0xFE, 0, 1, &data), 1u);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
    Roads().tap->SetSbusStuck(true);
    EXPECT_EQ(kelvra_jtag_sbus_fn(sdal_, 0xFE, 0, 1, &data), 0u);
    EXPECT_TRUE(Logged("SBus controller write over JTAG did not complete after 1000 scans")) << Log();
    // The toggle kept for this ring and the current opcode go back to 0 after the failure, so the
    // next command does not build on the abandoned one.
    EXPECT_EQ(sdal_->jtag_sbus_toggle[0][0], 0);
    EXPECT_EQ(sdal_->jtag_opcode, 0);
    EXPECT_LT(sdal_->return_code, 0);
}

TEST_F(SdalRoads, JtagReadThatNeverCompletesIsAFailedCommand)
{
    // A read whose completion bits never appear has no data: after its
    // warning the SBus command fails and the return code shows it, instead
    // of a zero passing for the register's value.
    UseJtagRoad();
    // Entered by hand because this test runs no discovery.
    sdal_->max_sbus_addr[0][0] = 5;
    chip_.Poke(2, 7, 0x1234);
    // A good read comes first, so the failure that follows can be put down to the missing
    // completion bits.
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 2, 7), 0x1234u);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
    Roads().tap->SetSbusStuck(true);
    // The value returned is ignored on purpose: it has no meaning here, and the return code is
    // what tells the caller.
    kelvra_sbus_rd(sdal_, 2, 7);
    EXPECT_TRUE(Logged("Read and/or dummy write loops reached max for command: 02 07 02 00000000")) << Log();
    EXPECT_TRUE(Logged("SBus function sbus 0002 07 02 0x00000000 failed.")) << Log();
    EXPECT_LT(sdal_->return_code, 0);
    EXPECT_EQ(sdal_->jtag_sbus_toggle[0][0], 0);
    EXPECT_EQ(sdal_->jtag_opcode, 0);
}

TEST_F(SdalRoads, JtagTraceDecodesToTheSameShifts)
{
    const std::string decoder = "/usr/bin/sigrok-cli";
    if (access(decoder.c_str(), X_OK) != 0)
        GTEST_SKIP() << "sigrok-cli is not installed";
    Set("idcode", "0x1000057F");
    UseJtagRoad();
    const std::string trace = UniqueTempPath("jtag.vcd");
    // Tracing starts after the road is set up and stops before the decoder runs, so the trace
    // holds just the IDCODE read and is complete when it is opened.
    ASSERT_TRUE(Roads().tap->StartTrace(trace));
    EXPECT_EQ(kelvra_get_jtag_idcode_fn(sdal_, 0), 0x1000057Fu);
    Roads().tap->StopTrace();
    PythonProcess run;
    ASSERT_TRUE(run.StartProgram(decoder, {"-i", trace, "-I", "vcd", "-P", "jtag:tck=TCK:tms=TMS:tdi=TDI:tdo=TDO", "-A",
                                           "jtag=bitstring-tdi:bitstring-tdo"}));
    const std::string decoded = run.ReadAll();
    EXPECT_EQ(run.Wait(), 0) << decoded;
    // The instruction shift carries 0x2B6 and the data shift returns the IDCODE.
    EXPECT_NE(decoded.find("IR TDI: 1010110110"), std::string::npos) << decoded;
    // Zeros are shifted in while the IDCODE is shifted out, one for each of its 32 bits.
    EXPECT_NE(decoded.find("DR TDI: 00000000000000000000000000000000"), std::string::npos) << decoded;
    // The decoder prints the highest bit first: 0001 0000 0000 0000 0000 0101 0111 1111 is
    // 0x1000057F, the value the library returned.
    EXPECT_NE(decoded.find("DR TDO: 00010000000000000000010101111111"), std::string::npos) << decoded;
    std::remove(trace.c_str());
}

} // namespace
} // namespace zkt::test
