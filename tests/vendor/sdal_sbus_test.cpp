// SBus access on the agent's road and the offline chip: chip broadcast, the
// SCPU-interrupt-only filter, the read/write test, the clock divider, resets
// and failure reporting.
#include "sdal_fixture.h"

namespace zkt::test {
namespace {

using SdalSbus = SdalTest;

TEST_F(SdalSbus, ChipBroadcastReadsEachChipAndReturnsTheLast)
{
    Set("chips", "2");
    UseAgentRoad();
    sdal_->chips = 2;
    sdal_->max_sbus_addr[0][0] = sdal_->max_sbus_addr[1][0] = 5;
    chip_.Poke(0x0003, 0x10, 0xAAAA);
    chip_.Poke(0x1003, 0x10, 0xBBBB);
    const std::uint64_t before = chip_.Commands(2);
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 0xF003, 0x10), 0xBBBBu);
    EXPECT_EQ(chip_.Commands(2) - before, 2u);
}

TEST_F(SdalSbus, ScpuIntOnlyPassesOnlyInterruptRegisters)
{
    UseAgentRoad();
    sdal_->max_sbus_addr[0][0] = 5;
    sdal_->scpu_int_only = 1;
    kelvra_sbus_wr(sdal_, 1, 3, 0x1234);
    EXPECT_EQ(chip_.Peek(1, 3), 0x1234u);
    const std::uint32_t status = chip_.Peek(1, 4); // the interrupt's answer
    EXPECT_EQ(kelvra_sbus_wr(sdal_, 1, 4, 0x5678), 0u);
    EXPECT_EQ(chip_.Peek(1, 4), status);
    EXPECT_NE(Log().find("SCPU interrupt only mode is enabled"), std::string::npos);
    const std::uint64_t before = chip_.TotalCommands();
    EXPECT_EQ(kelvra_diag_sbus_rw_test(sdal_, 0xFE, 100), 1);
    EXPECT_EQ(chip_.TotalCommands(), before);
}

TEST_F(SdalSbus, ReadWriteTestRestoresTheRegister)
{
    UseAgentRoad();
    sdal_->max_sbus_addr[0][0] = 5;
    chip_.Poke(0xFE, 0x13, 0xC0FFEE);
    for (int cycles : {0, 50}) {
        SCOPED_TRACE(cycles);
        EXPECT_EQ(kelvra_diag_sbus_rw_test(sdal_, 0xFE, cycles), 1);
        EXPECT_EQ(chip_.Peek(0xFE, 0x13), 0xC0FFEEu);
        EXPECT_EQ(sdal_->return_code, 0);
    }
    EXPECT_EQ(chip_.WritesTo(0xFE, 0x13).size(), 52u); // 50 patterns and two restores
}

TEST_F(SdalSbus, ReadWriteTestFailureLowersReturnCode)
{
    Set("fail-address", "0xFE");
    UseAgentRoad();
    sdal_->max_sbus_addr[0][0] = 5;
    // A failing routine leaves the data word alone, so the read-back differs.
    EXPECT_EQ(kelvra_diag_sbus_rw_test(sdal_, 0xFE, 3), 0);
    EXPECT_LT(sdal_->return_code, 0);
    EXPECT_NE(Log().find("SBus read/write test failed on address :fe"), std::string::npos);
}

TEST_F(SdalSbus, ClockDivider)
{
    UseAgentRoad();
    sdal_->max_sbus_addr[0][0] = 5;
    ASSERT_EQ(kelvra_sbm_set_sbus_clock_divider(sdal_, 0, 6), 0);
    EXPECT_EQ(chip_.WritesTo(0xFE, 0x0A), (std::vector<std::uint32_t>{3, 0x83}));
    EXPECT_EQ(chip_.WritesTo(0xFE, 0x0B), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(kelvra_sbm_get_sbus_clock_divider(sdal_, 0), 6);
    ASSERT_EQ(kelvra_sbm_set_sbus_clock_divider(sdal_, 0, 4096), 0);
    EXPECT_EQ(chip_.Peek(0xFE, 0x0A), 12u);
    EXPECT_EQ(kelvra_sbm_get_sbus_clock_divider(sdal_, 0), 4096);
    chip_.Poke(0xFE, 0x0A, 15);
    EXPECT_EQ(kelvra_sbm_get_sbus_clock_divider(sdal_, 0), 4096);
    EXPECT_EQ(kelvra_sbm_set_sbus_clock_divider(sdal_, 0, 4097), -1);
    EXPECT_EQ(kelvra_sbm_set_sbus_clock_divider(sdal_, 0, 0), -1);
    EXPECT_NE(Log().find("divider 4097 is out of valid range [1-4096]"), std::string::npos);
}

TEST_F(SdalSbus, FailedRoutineIsReportedButTheWordIsReturned)
{
    UseAgentRoad();
    sdal_->max_sbus_addr[0][0] = 5;
    sdal_->client_data = nullptr; // the agent's routine answers 0 without its adapter
    EXPECT_EQ(kelvra_sbus(sdal_, 1, 2, 1, 0x42, 0), 0x42u);
    EXPECT_EQ(sdal_->return_code, -1);
    EXPECT_EQ(sdal_->sbus_commands, 1u);
    EXPECT_NE(Log().find("SBus function sbus 0001 02 01 0x00000042 failed."), std::string::npos);
}

TEST_F(SdalSbus, AbsentRingWarnsAndStillSends)
{
    UseAgentRoad();
    kelvra_sbus_wr(sdal_, 0x0105, 1, 7);
    EXPECT_EQ(sdal_->warnings, 1);
    EXPECT_NE(Log().find("sent to ring 1 which may not exist"), std::string::npos);
}

TEST_F(SdalSbus, ReadArrayOnADirectRoutineReadsEachRegister)
{
    UseAgentRoad();
    sdal_->max_sbus_addr[0][0] = 5;
    for (unsigned char reg = 0; reg < 4; reg++)
        chip_.Poke(2, reg, 100u + reg);
    const unsigned char regs[] = {3, 1, 0};
    uint values[3] = {};
    EXPECT_EQ(kelvra_sbus_rd_array(sdal_, 2, 3, regs, values), 0);
    EXPECT_EQ(values[0], 103u);
    EXPECT_EQ(values[1], 101u);
    EXPECT_EQ(values[2], 100u);
}

TEST_F(SdalSbus, SoftResetOfTheBroadcastResetsDevicesMasterAndController)
{
    Set("idcode", "0x995957F"); // process B
    UseAgentRoad();
    sdal_get_ip_info(sdal_, 0);
    for (uint sbus = 1; sbus <= 5; sbus++)
        sdal_get_ip_type(sdal_, sbus); // types read first, so only the reset is counted below
    const uint before = sdal_->sbus_commands;
    kelvra_sbus_reset(sdal_, 0xFF, 0);
    // Each SerDes of a process-B chip is cleared at 0xFF and released at 1.
    for (uint sbus = 1; sbus <= 5; sbus++) {
        EXPECT_EQ(chip_.WritesTo(sbus, 0xFF), (std::vector<std::uint32_t>{0})) << sbus;
        EXPECT_EQ(chip_.WritesTo(sbus, 1).size(), 2u) << sbus; // at typing and at the reset
        EXPECT_EQ(chip_.Peek(sbus, 1), 0x20000000u) << sbus;
    }
    // Resets of five devices, the master and the controller (the agent's
    // routine answers them without reaching the chip), and ten writes.
    EXPECT_EQ(sdal_->sbus_commands - before, 17u);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

// Every SerDes kind (IP types 1, 21 and 22) of a process B, E or F chip is
// released at register 1 after its reset, as discovery releases it when it
// types it; other devices are not, and only a process-B SerDes of type 1 is
// cleared at 0xFF first.
TEST_F(SdalSbus, SoftResetReleasesEverySerdesKind)
{
    // Without an IDCODE the process comes from the controller's register 0xFE.
    const struct {
        const char *idcode, *process;
        uint id;
    } chips[] = {{"0x995957F", "192", PROCESS_B}, {"0", "197", PROCESS_E}, {"0", "190", PROCESS_F}};
    const struct {
        uint sbus, type;
        bool serdes;
    } devices[] = {{1, 1, true}, {2, 21, true}, {3, 22, true}, {4, 9, false}};
    for (const auto &chip : chips) {
        SCOPED_TRACE(chip.id);
        Set("idcode", chip.idcode);
        Set("process", chip.process);
        Set("ip-types", "1,21,22,9");
        UseAgentRoad();
        sdal_->jtag_idcode[0] = 0; // identified afresh
        sdal_->process_id[0] = 0;
        sdal_get_ip_info(sdal_, 0);
        ASSERT_EQ(sdal_get_process_id(sdal_, 0), chip.id);
        std::vector<size_t> released, cleared;
        for (const auto &d : devices) {
            ASSERT_EQ(sdal_get_ip_type(sdal_, d.sbus), d.type);
            chip_.Poke(d.sbus, 1, 0);
            released.push_back(chip_.WritesTo(d.sbus, 1).size());
            cleared.push_back(chip_.WritesTo(d.sbus, 0xFF).size());
        }
        kelvra_sbus_reset(sdal_, 0xFF, 0);
        for (size_t i = 0; i < std::size(devices); i++) {
            const auto &d = devices[i];
            SCOPED_TRACE(d.type);
            EXPECT_EQ(chip_.WritesTo(d.sbus, 1).size() - released[i], d.serdes ? 1u : 0u);
            EXPECT_EQ(chip_.Peek(d.sbus, 1), d.serdes ? 0x20000000u : 0u);
            EXPECT_EQ(chip_.WritesTo(d.sbus, 0xFF).size() - cleared[i], chip.id == PROCESS_B && d.type == 1 ? 1u : 0u);
        }
    }
}

TEST_F(SdalSbus, OfflineChipAnswersFromItsPresets)
{
    sdal_->communication_method = SDAL_OFFLINE;
    sdal_connect(sdal_, nullptr, 0);
    EXPECT_EQ(sdal_->sdra, 0u);
    EXPECT_EQ(sdal_->socket, 1);
    EXPECT_EQ((void *)sdal_->sbus_fn, (void *)kelvra_offline_sbus_fn);
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 0xFE, 2), 6u);
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 0xFE, 2), 6u);
    kelvra_sbus_wr(sdal_, 0x1003, 9, 0x55);
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 0x1003, 9), 0x55u);
    EXPECT_STREQ(kelvra_sdra_send_command(sdal_, "status"),
                 "Version:    SDAL SDRA Server 2.7.2;Current chip:         0 (of 0..0);");
    sdal_->chips = 0;
    sdal_get_ip_info(sdal_, 0);
    EXPECT_EQ(sdal_->chips, 1u);
    EXPECT_EQ(sdal_->max_sbus_addr[0][0], 5);
    EXPECT_EQ(sdal_get_ip_type(sdal_, 1), 1u);
    EXPECT_EQ(sdal_get_ip_type(sdal_, 0xFD), 3u);
    EXPECT_EQ(sdal_get_process_id(sdal_, 0), (uint)PROCESS_F);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

} // namespace
} // namespace zkt::test
