// Discovery on the agent's road: device counts from the controller, IP types
// read on demand, the IDCODE from the controller's byte window, the process
// of a chip the table does not know, and what survives a second discovery.
#include "sdal_scpu_fixture.h"

namespace zkt::test {
namespace {

using SdalDiscovery = SdalTest;

TEST_F(SdalDiscovery, AgentRoadCountsDevicesAndTypesThemOnDemand)
{
    Set("idcode", "0x995957F");
    Set("ip-types", "1,1,1,1,17");
    UseAgentRoad();
    sdal_get_ip_info(sdal_, 0);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
    EXPECT_EQ(sdal_->max_sbus_addr[0][0], 5);
    EXPECT_EQ(sdal_->max_sbus_addr[0][1], 0);
    EXPECT_EQ(sdal_->ip_type[0][0][0xFE], 2);
    for (int sbus = 1; sbus <= 5; sbus++)
        EXPECT_EQ(sdal_->ip_type[0][0][sbus], 0xFF) << sbus;
    EXPECT_EQ(sdal_->jtag_idcode[0], 0x995957Fu);
    EXPECT_STREQ(sdal_get_chip_name(sdal_, 0), "KV-01");
    // Types are read when first asked for.
    EXPECT_EQ(sdal_get_ip_type(sdal_, 3), 1u);
    EXPECT_EQ(sdal_get_ip_type(sdal_, 5), 17u);
    EXPECT_EQ(sdal_->ip_type[0][0][4], 0xFF);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

TEST_F(SdalDiscovery, UnreadableDeviceCountsGiveNoDevicesAndWarn)
{
    for (const char *reading : {"0", "1", "255"}) {
        SCOPED_TRACE(reading);
        Set("count-register", reading);
        UseAgentRoad();
        sdal_log_clear(sdal_);
        sdal_get_ip_info(sdal_, 0);
        EXPECT_EQ(sdal_->max_sbus_addr[0][0], 0);
        EXPECT_NE(Log().find("Error occurred while trying to determine the number of devices on chip 0, SBus ring 0"),
                  std::string::npos);
        EXPECT_GE(sdal_->warnings, 1);
    }
}

TEST_F(SdalDiscovery, UserIdcodeSurvivesASecondDiscovery)
{
    Set("idcode", "0x995957F");
    UseAgentRoad();
    sdal_->jtag_idcode[0] = 0x90B957F;
    sdal_get_ip_info(sdal_, 0);
    sdal_get_ip_info(sdal_, 0);
    EXPECT_EQ(sdal_->jtag_idcode[0], 0x90B957Fu);
    EXPECT_STREQ(sdal_get_chip_name(sdal_, 0), "KV-07");
}

TEST_F(SdalDiscovery, UnknownChipKeepsTheProcessItsControllerReports)
{
    // No IDCODE at all: the process comes from controller register 0xFE
    // rather than being forced to process B.
    Set("process", "197");
    UseAgentRoad();
    sdal_get_ip_info(sdal_, 0);
    EXPECT_EQ(sdal_->process_id[0], (uint)PROCESS_E);
    EXPECT_NE(Log().find("has not been configured to use SDRA or a JTAG mode"), std::string::npos);
}

TEST_F(SdalDiscovery, KnownChipKeepsItsTableProcess)
{
    Set("idcode", "0x18E5657F"); // a process-F part in the table
    Set("process", "192");       // the controller would say B
    UseAgentRoad();
    sdal_->jtag_idcode[0] = 0x18E5657F;
    sdal_get_ip_info(sdal_, 0);
    EXPECT_EQ(sdal_get_process_id(sdal_, 0), (uint)PROCESS_F);
}

TEST_F(SdalDiscovery, IdcodeCorrectionFollowsTheDeviceRevision)
{
    Set("idcode", "0x995957F");
    Set("revision", "0x1700"); // bits 15-8 = 23 on SBus address 4
    UseAgentRoad();
    sdal_get_ip_info(sdal_, 0);
    EXPECT_EQ(sdal_->jtag_idcode[0], 0x9B1657Fu);
}

TEST_F(SdalDiscovery, ProcessOfAllChipsIsZeroWhenTheyDiffer)
{
    Set("chips", "2");
    UseAgentRoad();
    sdal_->chips = 2;
    sdal_->process_id[0] = PROCESS_B;
    sdal_->process_id[1] = PROCESS_F;
    EXPECT_EQ(sdal_get_process_id(sdal_, 255), 0u);
    sdal_->process_id[1] = PROCESS_B;
    EXPECT_EQ(sdal_get_process_id(sdal_, 255), (uint)PROCESS_B);
}

TEST_F(SdalDiscovery, IpTypeMappingCases)
{
    struct Case {
        uint idcode, sbus, reading, type;
    };
    const Case cases[] = {
        {0x901457F, 1, 0, 19}, {0x995957F, 1, 0, 0},    {0x99A557F, 4, 1, 0},    {0x99A557F, 3, 1, 1},
        {0x14211001, 5, 8, 23}, {0x14211001, 28, 11, 137}, {0x90B957F, 21, 17, 20}, {0x90B957F, 22, 17, 17},
        {0x995957F, 1, 74, 74}, {0x995957F, 1, 75, 0},   {0x995957F, 1, 138, 138}, {0x995957F, 1, 193, 0},
    };
    UseAgentRoad();
    sdal_->max_sbus_addr[0][0] = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reading);
        sdal_->jtag_idcode[0] = c.idcode;
        sdal_->process_id[0] = 9; // neither B, E nor F: no SCPU waits
        chip_.Poke(c.sbus, 0xFF, c.reading);
        sdal_set_ip_type(sdal_, c.sbus);
        EXPECT_EQ(sdal_->ip_type[0][0][c.sbus], c.type);
    }
    sdal_->process_id[0] = PROCESS_F;
    chip_.Poke(2, 0xFF, 193);
    sdal_set_ip_type(sdal_, 2);
    EXPECT_EQ(sdal_->ip_type[0][0][2], 138);
}

TEST_F(SdalDiscovery, FirmwareRevisionCheck)
{
    UseAgentRoad();
    sdal_->ip_type[0][0][1] = 1;
    struct Case {
        uint firmware, listed;
        int match;
    };
    const Case cases[] = {{0x1057, 0x1056, 1}, {0x2056, 0x1056, 1}, {0x1055, 0x1056, 0},
                          {0x1057, 0x81056, 0}, {0x2056, 0x81056, 1}, {0x1000, 0x1056, 0}};
    for (const Case &c : cases) {
        sdal_->firm_rev[0][0][1] = (unsigned short)c.firmware;
        EXPECT_EQ(sdal_check_firmware_rev(sdal_, 1, "test", 1, 0, 1, c.listed), c.match) << std::hex << c.firmware;
    }
}

TEST_F(SdalDiscovery, ScpuIntOnlyMarksChipZeroUnknownWithoutTraffic)
{
    UseAgentRoad();
    sdal_->scpu_int_only = 1;
    sdal_get_ip_info(sdal_, 0);
    EXPECT_EQ(chip_.TotalCommands(), 0u);
    EXPECT_EQ(sdal_->ip_type[0][0][1], 0xFF);
    EXPECT_EQ(sdal_->ip_type[0][0][255], 0xFF);
}

// The wait for a two-wire load on the ring's controller acts only on a chip
// of a known process: on another it reports the chip as not supported and
// touches no register, even with the controller's revision cached. On a
// process F controller of revision 0xBF register 0x40 gets bit 13 for the
// status read and its old value back afterwards.
TEST_F(SdalDiscovery, TwoWireLoadWaitChecksTheProcess)
{
    UseAgentRoad();
    const uint controller = kelvra_make_addr3(0, 0, 0xFE);
    sdal_->max_sbus_addr[0][0] = 5;
    sdal_->ip_type[0][0][0xFE] = 2;
    sdal_->ip_rev[0][0][0xFE] = 0xBF;
    chip_.Poke(controller, 0x40, 0x5);

    sdal_->process_id[0] = 9;
    chip_.ClearAccesses();
    sdal_log_clear(sdal_);
    kelvra_twi_wait_for_complete(sdal_, controller);
    EXPECT_NE(Log().find("is not supported by kelvra_twi_wait_for_complete"), std::string::npos) << Log();
    EXPECT_TRUE(chip_.Accesses().empty());

    sdal_->process_id[0] = PROCESS_F;
    kelvra_twi_wait_for_complete(sdal_, controller);
    EXPECT_EQ(chip_.WritesTo(controller, 0x40), (std::vector<std::uint32_t>{0x2005, 0x5}));
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

TEST_F(SdalDiscovery, IpRevisionAndDesignRevision)
{
    UseAgentRoad();
    sdal_->max_sbus_addr[0][0] = 10;
    struct Case {
        uint process, type, reg_fe, ip_rev, sdrev;
    };
    const Case cases[] = {
        {PROCESS_B, 1, 0x3900, 0x39, 9}, {PROCESS_B, 1, 0x2200, 0x22, 2}, {PROCESS_E, 1, 0x4400, 0x44, 10},
        {PROCESS_F, 1, 0x5500, 0x55, 1}, {PROCESS_F, 21, 0xE400, 0xE4, 6}, {PROCESS_F, 21, 0xE300, 0xE3, 5},
        {PROCESS_B, 21, 0x1000, 0x10, 7}, {PROCESS_F, 22, 0x1000, 0x10, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.process << "/" << c.type << "/" << std::hex << c.reg_fe);
        sdal_->process_id[0] = c.process;
        sdal_->ip_type[0][0][3] = (unsigned char)c.type;
        sdal_->ip_rev[0][0][3] = 0xFFFE;
        chip_.Poke(3, 0xFE, c.reg_fe);
        EXPECT_EQ(sdal_get_ip_rev(sdal_, 3), c.ip_rev);
        EXPECT_EQ(sdal_get_sdrev(sdal_, 3), c.sdrev);
    }
    // A process-B correction on the parts the table names.
    sdal_->process_id[0] = PROCESS_B;
    sdal_->jtag_idcode[0] = 0x9C2557F;
    sdal_->ip_type[0][0][3] = 1;
    sdal_->ip_rev[0][0][3] = 0xFFFE;
    chip_.Poke(3, 0xFE, 0x2200);
    EXPECT_EQ(sdal_get_ip_rev(sdal_, 3), 0x28u);
    // Other designs are refused.
    sdal_->ip_type[0][0][3] = 17;
    EXPECT_EQ(sdal_get_sdrev(sdal_, 3), 0u);
    EXPECT_LT(sdal_->return_code, 0);
}

class SdalDiscoveredChip : public SdalScpuTest {};

// Discovery leaves the devices of a ring untyped; the first revision asked
// for is read from the device, not taken from a cache nothing has filled.
TEST_F(SdalDiscoveredChip, FirstIpRevisionOfAnUntypedDeviceIsRead)
{
    for (const char *process : {"190", "192", "197"}) {
        SCOPED_TRACE(process);
        Set("process", process);
        Set("ip-types", "1");
        Set("revision", "0x1200");
        Discover();
        ASSERT_EQ(sdal_->ip_type[0][0][1], 0xFF);
        EXPECT_EQ(sdal_get_ip_rev(sdal_, 1), 0x12u);
        EXPECT_EQ(sdal_->return_code, 0) << Log();
    }
}

// The LSB revision read before a rediscovery belongs to the device the
// handle reached then; the first one asked for afterwards is read again.
TEST_F(SdalDiscoveredChip, LsbRevisionIsReadAgainAfterRediscovery)
{
    Set("ip-types", "1");
    Set("lsb-rev", "5");
    Discover();
    ASSERT_EQ(sdal_get_lsb_rev(sdal_, 1), 5);
    Set("lsb-rev", "7");
    sdal_get_ip_info(sdal_, 0);
    EXPECT_EQ(sdal_get_lsb_rev(sdal_, 1), 7);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

// A second discovery that finds a shorter ring (the handle's SBus routine
// now reaches another one) forgets the devices past the new count, so a
// broadcast reset no longer sends commands to them.
TEST_F(SdalDiscoveredChip, ShorterRingOnRediscoveryDropsTheDevicesPastIt)
{
    Set("devices", "10");
    Set("ip-types", "1");
    Discover();
    for (uint sbus = 1; sbus <= 12; sbus++)
        sdal_get_ip_type(sdal_, sbus);
    Set("devices", "3");
    sdal_get_ip_info(sdal_, 0);
    ASSERT_EQ(sdal_->max_sbus_addr[0][0], 3);
    chip_.ClearAccesses();
    kelvra_sbus_reset(sdal_, 0xFF, 0);
    EXPECT_FALSE(Touched(3).empty());
    for (std::uint32_t gone : {4u, 5u})
        EXPECT_TRUE(Touched(gone).empty()) << gone;
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

// A process F lane whose register 0xFE reads 0 keeps its IP revision in
// SerDes memory word 0x303; the revision decides the design of an M4 lane.
// A lane whose register answers is not asked.

TEST_F(SdalDiscoveredChip, ProcessFLaneWithoutRevisionRegisterReadsMemoryWord)
{
    struct Case {
        const char *ip_types, *revision;
        std::uint16_t word;
        uint ip_rev, sdrev;
    };
    const Case cases[] = {
        {"21", "0", 0xE400, 0xE4, 6},
        {"21", "0", 0xE300, 0xE3, 5},
        {"1", "0", 0x5500, 0x55, 1},
        {"21", "0x1200", 0xE400, 0x12, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ip_types << "/" << c.revision << "/" << std::hex << c.word);
        Set("process", "190");
        Set("ip-types", c.ip_types);
        Set("revision", c.revision);
        Scpu().SetLsb(1, 0, 0x303, c.word);
        Discover();
        EXPECT_EQ(sdal_get_ip_rev(sdal_, 1), c.ip_rev);
        EXPECT_EQ(sdal_get_sdrev(sdal_, 1), c.sdrev);
        EXPECT_EQ(sdal_->return_code, 0) << Log();
    }
}

TEST_F(SdalDiscovery, PendingSerdesLoadIsAwaitedOnTheLibraryClock)
{
    UseAgentRoad();
    sdal_->max_sbus_addr[0][0] = 5;
    sdal_->process_id[0] = PROCESS_F;
    sdal_->ip_type[0][0][2] = 1;
    chip_.Poke(2, 7, 0);          // the processor is held while its load is pending
    chip_.Poke(2, 0, 0x40000000); // load pending; it never moves, so the wait ends after 11 polls
    const u64 before = clock_.Peek();
    EXPECT_EQ(kelvra_scpu_wait_for_upload(sdal_, 2), 0);
    EXPECT_GE(clock_.Peek() - before, 11 * 1000000ull);
    EXPECT_LT(clock_.Peek() - before, 20 * 1000000ull);
    // A load that finishes: register 7 bit 1 ends the wait at the first poll.
    chip_.Poke(2, 7, 2);
    const u64 again = clock_.Peek();
    EXPECT_EQ(kelvra_scpu_wait_for_upload(sdal_, 2), 0);
    EXPECT_EQ(clock_.Peek() - again, 1000000ull);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

} // namespace
} // namespace zkt::test
