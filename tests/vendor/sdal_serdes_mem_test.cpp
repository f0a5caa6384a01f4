// SerDes memory access against the simulated lanes of each design: the
// interrupt and SBus-port roads, the ESB window, the strobe sequences,
// invalid types, read-modify-write in interrupt-only mode, group reads, the
// LSB revision, HAL tables and halting a halted processor.
#include "sdal_scpu_fixture.h"

namespace zkt::test {
namespace {

// Checks that lane memory accesses reach the right store and leave the lane as they found it.
// Settings such as process and ip-types choose the design, so tests set them before Discover.
// Accesses go by interrupt to the running processor or through the SBus port, and the tests tell
// these apart by request codes, bus accesses and writes to register 0x20. Halt and resume, slices,
// group reads, the cached LSB revision and the HAL tables are tested on the same simulated lanes.
class SdalSerdesMem : public SdalScpuTest {
protected:
    // Bit 0 of register 0x20 is the halt bit: a plain halt writes 1 and a resume ends by writing
    // 0.
    bool LaneRuns(std::uint32_t address) { return (chip_.Peek(address, 0x20) & 1) == 0; }
};

struct MemDesign {
    const char *name, *process, *ip_types, *lsb_rev;
    uint sdrev;
};

// Process 190 with IP type 1 is design 1 or 4, told apart by the LSB revision alone; 8 gives
// design 4.
const MemDesign kMemDesigns[] = {
    {"design 1", "190", "1", "3", 1},  {"design 4", "190", "1", "8", 4},   {"design 2", "192", "1", "3", 2},
    {"design 3", "190", "22", "3", 3}, {"design 10", "197", "1", "3", 10}, {"design 5", "190", "21", "3", 5},
};

TEST_F(SdalSerdesMem, EveryTypeRoundTripsOnEveryDesign)
{
    for (const MemDesign &d : kMemDesigns) {
        SCOPED_TRACE(d.name);
        Set("process", d.process);
        Set("ip-types", d.ip_types);
        Set("lsb-rev", d.lsb_rev);
        Discover();
        ASSERT_EQ(sdal_get_sdrev(sdal_, 1), d.sdrev);
        // Designs 1 and 4 keep ESB and DMEM apart from LSB. On the others listed they share the
        // LSB space, so the cases use different registers to keep one write from overwriting
        // another.
        const bool split = d.sdrev == 1 || d.sdrev == 4;
        struct Case {
            Kelvra_serdes_mem_type_t type;
            uint reg, value;
        } cases[] = {
            {KELVRA_LSB, 0x21, 0x1234},         {KELVRA_LSB_DIRECT, 0x22, 0x2345}, {KELVRA_ESB, 0x133, 0x3456},
            {KELVRA_ESB_DIRECT, 0x134, 0x4567}, {KELVRA_DMEM, 0x35, 0x5678},       {KELVRA_IMEM, 0x36, 0x2AB},
            {KELVRA_BIG_REG_16, 0x37, 0x789A},  {KELVRA_BIG_REG_32, 0x38, 0x89ABCDEF},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(sdal_mem_type_to_str((int)c.type));
            kelvra_serdes_mem_wr(sdal_, 1, c.type, c.reg, c.value);
            EXPECT_EQ(kelvra_serdes_mem_rd(sdal_, 1, c.type, c.reg), c.value);
            EXPECT_TRUE(LaneRuns(1));
        }
        // Where each value landed in the lane.
        EXPECT_EQ(Scpu().Lsb(1, 0, 0x21), 0x1234u);
        // A round trip would also pass if write and read shared a wrong destination, so the
        // simulator's stores are checked directly.
        EXPECT_EQ(Scpu().Lsb(1, 0, 0x22), 0x2345u);
        EXPECT_EQ(split ? Scpu().Esb(1, 0x133) : Scpu().Lsb(1, 0, 0x133), 0x3456u);
        EXPECT_EQ(split ? Scpu().Esb(1, 0x134) : Scpu().Lsb(1, 0, 0x134), 0x4567u);
        EXPECT_EQ(split ? Scpu().Dmem(1, 0x35) : Scpu().Lsb(1, 0, 0x35), 0x5678u);
        EXPECT_EQ(Scpu().Imem(1, 0x36, 1), std::vector<std::uint16_t>{0x2AB});
        // The 32-bit value 0x89ABCDEF takes two registers, the low half 0xCDEF in 0x38 and the
        // high half 0x89AB in 0x39.
        EXPECT_EQ(Scpu().FirmwareReg(1, 0x38), 0xCDEFu);
        EXPECT_EQ(Scpu().FirmwareReg(1, 0x39), 0x89ABu);
        EXPECT_EQ(sdal_->return_code, 0) << Log();
    }
}

TEST_F(SdalSerdesMem, EsbOfADesignTwoLaneIsAnLsbInterrupt)
{
    Set("process", "192");
    Discover();
    Scpu().SetLsb(1, 0, 0x25, 0xBEEF);
    EXPECT_EQ(kelvra_serdes_mem_rd(sdal_, 1, KELVRA_ESB, 0x25), 0xBEEFu);
    // An LSB read request is 0x4000 plus the register, here 0x4025.
    EXPECT_EQ(RequestCodes(1), std::vector<std::uint32_t>{0x4025});
}

TEST_F(SdalSerdesMem, EsbWindowLeavesRegister48AsFound)
{
    Discover(); // design 1
    // The two starting values differ in bit 15 alone, and both must be back in register 48 after
    // the write and again after the read.
    for (uint saved : {0x0012u, 0x8012u}) {
        SCOPED_TRACE(saved);
        Scpu().SetLsb(1, 0, 48, (std::uint16_t)saved);
        Scpu().SetLsb(1, 0, 49, 0x5555);
        Scpu().SetEsb(1, 0x12, 0x0707);
        kelvra_serdes_mem_wr(sdal_, 1, KELVRA_ESB_DIRECT, 0x34, 0xABCD);
        EXPECT_EQ(Scpu().Esb(1, 0x34), 0xABCDu);
        EXPECT_EQ(Scpu().Lsb(1, 0, 48), saved);
        EXPECT_EQ(Scpu().Lsb(1, 0, 49), 0x5555u);
        EXPECT_EQ(kelvra_serdes_mem_rd(sdal_, 1, KELVRA_ESB_DIRECT, 0x34), 0xABCDu);
        EXPECT_EQ(Scpu().Lsb(1, 0, 48), saved);
        EXPECT_TRUE(LaneRuns(1));
        EXPECT_EQ(chip_.Peek(1, 7) & 1, 0u);
    }
}

TEST_F(SdalSerdesMem, ReadModifyWriteInInterruptOnlyModeDoesNotHalt)
{
    // In interrupt-only mode the design revision is not looked up: its IP
    // type read (register 0xFF) may not pass, and the lookup would fail every
    // access as an unknown design. The interrupt forms of designs 1 and 4
    // serve, so only registers 3 and 4 are touched.
    UseAgentRoad();
    sdal_->scpu_int_only = 1;
    sdal_get_ip_info(sdal_, 0);
    sdal_->process_id[0] = PROCESS_F;
    Scpu().SetLsb(1, 0, 0x10, 0x00F0);
    chip_.ClearAccesses();
    // The value comes before the mask, and the old word is returned. Mask 0x00FF clears the low
    // byte of 0x00F0 and 0x000F fills it, which leaves 0x000F.
    EXPECT_EQ(kelvra_serdes_mem_rmw(sdal_, 1, KELVRA_LSB, 0x10, 0x000F, 0x00FF), 0x00F0u);
    EXPECT_EQ(Scpu().Lsb(1, 0, 0x10), 0x000Fu);
    Scpu().SetEsb(1, 0x22, 0x1100);
    EXPECT_EQ(kelvra_serdes_mem_rmw(sdal_, 1, KELVRA_ESB, 0x22, 0x0011, 0x00FF), 0x1100u);
    EXPECT_EQ(Scpu().Esb(1, 0x22), 0x1111u);
    // The LSB update is a read, 0x4000 plus the register, then a write, 0x8000 plus the register.
    // An ESB access takes two requests: 0x18 then 0x1A to read, 0x18 then 0x19 to write.
    EXPECT_EQ(RequestCodes(1), (std::vector<std::uint32_t>{0x4010, 0x8010, 0x18, 0x1A, 0x18, 0x19}));
    EXPECT_EQ(Touched(1), (std::set<std::pair<int, int>>{{1, 3}, {2, 4}}));
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

TEST_F(SdalSerdesMem, ReadModifyWriteHaltsAndUsesTheDirectForms)
{
    Discover();
    Scpu().SetLsb(1, 0, 0x10, 0x00F0);
    EXPECT_EQ(kelvra_serdes_mem_rmw(sdal_, 1, KELVRA_LSB, 0x10, 0x000F, 0x000F), 0x00F0u);
    EXPECT_EQ(Scpu().Lsb(1, 0, 0x10), 0x00FFu);
    // The read and the write go through the port while the processor is halted, so no interrupt
    // request is sent.
    EXPECT_TRUE(RequestCodes(1).empty());
    EXPECT_EQ(chip_.WritesTo(1, 0x20).size(), 2u); // halt and resume
    EXPECT_TRUE(LaneRuns(1));
}

TEST_F(SdalSerdesMem, InvalidTypesFailAndWriteNothing)
{
    Discover();
    sdal_get_sdrev(sdal_, 1); // the design lookups read on first use
    chip_.ClearAccesses();
    // The prehalted DMEM form is refused for writing before any bus access takes place.
    EXPECT_EQ(kelvra_serdes_mem_wr(sdal_, 1, KELVRA_DMEM_PREHALTED, 5, 0x77), -1);
    EXPECT_TRUE(Logged("SBus :1, Invalid DMA type (5).")) << Log();
    EXPECT_TRUE(chip_.Accesses().empty());
    EXPECT_LT(sdal_->return_code, 0);
    // Cleared so that the drop checked at the end comes from the calls after this point.
    sdal_->return_code = 0;
    EXPECT_EQ(kelvra_serdes_mem_rd(sdal_, 1, 12, 5), 0u);
    EXPECT_EQ(kelvra_serdes_mem_wr(sdal_, 1, KELVRA_IMEM_PREHALTED, 5, 1), -1);
    EXPECT_TRUE(Logged("SBus :1, Invalid DMA type (12).")) << Log();
    EXPECT_LT(sdal_->return_code, 0);
}

TEST_F(SdalSerdesMem, InstructionMemoryReadWithoutHalting)
{
    Discover();
    kelvra_serdes_mem_wr(sdal_, 1, KELVRA_IMEM, 0x40, 0x3C5);
    const size_t halts = chip_.WritesTo(1, 0x20).size();
    // This form leaves halting to the caller and adds no write to register 0x20, while the plain
    // form below adds two, the halt and the resume.
    EXPECT_EQ(kelvra_serdes_mem_rd(sdal_, 1, KELVRA_IMEM_PREHALTED, 0x40), 0x3C5u);
    EXPECT_EQ(chip_.WritesTo(1, 0x20).size(), halts);
    EXPECT_EQ(kelvra_serdes_mem_rd(sdal_, 1, KELVRA_IMEM, 0x40), 0x3C5u);
    EXPECT_EQ(chip_.WritesTo(1, 0x20).size(), halts + 2);
    EXPECT_EQ(chip_.Peek(1, 0), 0u); // the port is closed again
}

TEST_F(SdalSerdesMem, BigRegister32IsHighOverLow)
{
    Discover();
    Scpu().SetFirmwareReg(1, 0x40, 0x1111);
    Scpu().SetFirmwareReg(1, 0x41, 0x2222);
    EXPECT_EQ(kelvra_serdes_mem_rd(sdal_, 1, KELVRA_BIG_REG_32, 0x40), 0x22221111u);
    EXPECT_EQ(kelvra_serdes_mem_rd(sdal_, 1, KELVRA_BIG_REG_16, 0x41), 0x2222u);
}

TEST_F(SdalSerdesMem, HaltingAHaltedLaneAndResumingLeavesItHalted)
{
    for (const char *types : {"1", "22"}) {
        SCOPED_TRACE(types);
        Set("ip-types", types);
        Discover();
        kelvra_scpu_int(sdal_, 1, 0x30, 0); // the running flag is known
        // The returned word records the state that was found, and resume needs it. Bit 0 tells
        // whether the lane was already halted; for IP type 22, bits 16 to 30 also hold the old
        // register 7, which is why bit 31 is masked off below.
        const uint first = kelvra_scpu_halt(sdal_, 1);
        EXPECT_EQ(first & 1, 0u);
        EXPECT_EQ(first >> 31, 1u);
        const uint second = kelvra_scpu_halt(sdal_, 1);
        EXPECT_EQ(second & 1, 1u);
        // The second word says that the lane was halted before, so resuming with it leaves the
        // lane halted. Nested halts have to be undone with their own words, innermost first; the
        // outermost word restarts the lane.
        EXPECT_EQ(kelvra_scpu_resume(sdal_, 1, second), 0);
        EXPECT_FALSE(LaneRuns(1));
        EXPECT_EQ(kelvra_scpu_running(sdal_, 1), 0);
        EXPECT_EQ(kelvra_scpu_resume(sdal_, 1, first), 0);
        EXPECT_TRUE(LaneRuns(1));
        EXPECT_EQ(sdal_->scpu_running[0][0][1], 1);
        EXPECT_EQ(kelvra_scpu_running(sdal_, 1), 1);
        if (std::string(types) == "22") {
            EXPECT_EQ((first >> 16) & 0x7FFF, 2u); // register 7 as it was
            EXPECT_EQ(chip_.Peek(1, 7), 2u);     // and as it is again
        }
    }
}

TEST_F(SdalSerdesMem, HaltFixStepsAProcessorCaughtAtItsTrap)
{
    // A program counter word of 0x142 in register 0x27 gets a single step
    // (register 0x20 = word | 3) on halt and on resume; process E lanes and
    // other words do not.
    struct Case {
        const char *process;
        std::uint32_t r27;
        std::vector<std::uint32_t> writes;
    } cases[] = {
        {"190", 0x142, {1, 3, 3, 0}},
        {"190", 0x100, {1, 0}},
        {"197", 0x142, {1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.process << " " << std::hex << c.r27);
        Set("process", c.process);
        Discover();
        chip_.Poke(1, 0x27, c.r27);
        // The inner call runs first and hands its word to the resume. With 0x142 the halt writes 1
        // and then the step, 1 | 3 = 3; the resume writes the step 3 again and then 0.
        kelvra_scpu_resume(sdal_, 1, kelvra_scpu_halt(sdal_, 1));
        EXPECT_EQ(chip_.WritesTo(1, 0x20), c.writes);
        EXPECT_TRUE(LaneRuns(1));
    }
}

TEST_F(SdalSerdesMem, OctalSliceSelection)
{
    Set("ip-types", "22");
    Discover();
    const uint lane3 = kelvra_make_addr4(0, 0, 1, 3), upper = kelvra_make_addr4(0, 0, 1, 0xF2);
    kelvra_serdes_mem_wr(sdal_, lane3, KELVRA_LSB_DIRECT, 200, 0x3333);
    kelvra_serdes_mem_wr(sdal_, upper, KELVRA_LSB_DIRECT, 200, 0x4444);
    EXPECT_EQ(Scpu().Lsb(1, 3, 200), 0x3333u);
    EXPECT_EQ(Scpu().Lsb(1, 4, 200), 0x4444u);
    EXPECT_EQ(kelvra_serdes_mem_rd(sdal_, lane3, KELVRA_LSB_DIRECT, 200), 0x3333u);
    // Registers 384-447 are addressed per slice.
    kelvra_serdes_mem_wr(sdal_, lane3, KELVRA_LSB_DIRECT, 400, 0x5555);
    // Slice 3 has its own copy of the register, 64 * 3 = 192 further on, so the simulator holds it
    // at 400 + 192 + 640 = 1232 under slice 0.
    EXPECT_EQ(Scpu().Lsb(1, 0, 400 + 64 * 3 + 640), 0x5555u);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

TEST_F(SdalSerdesMem, GroupReadsFillEachRecord)
{
    Discover();
    Kelvra_addr_t lanes[3];
    for (int i = 0; i < 3; i++) {
        kelvra_addr_init(&lanes[i]);
        lanes[i].sbus = (unsigned char)(1 + i);
        lanes[i].next = i < 2 ? &lanes[i + 1] : nullptr;
        Scpu().SetLsb(1 + i, 0, 0x44, (std::uint16_t)(0x100 + i));
        Scpu().SetFirmwareReg(1 + i, 0x60, (std::uint16_t)(0x10 + i));
        Scpu().SetFirmwareReg(1 + i, 0x61, (std::uint16_t)(0x20 + i));
    }
    EXPECT_EQ(kelvra_parallel_serdes_mem_rd(sdal_, lanes, KELVRA_LSB, 0x44), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(lanes[i].results, 0x100u + (uint)i);
    kelvra_parallel_serdes_mem_rd(sdal_, lanes, KELVRA_BIG_REG_32, 0x60);
    // The higher register gives the upper half: for i = 1, 0x21 and 0x11 join to 0x00210011.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(lanes[i].results, (0x20u + (uint)i) << 16 | (0x10u + (uint)i));
    EXPECT_EQ(kelvra_parallel_serdes_mem_rd(sdal_, lanes, KELVRA_ESB_DIRECT, 0x44), -1);
    EXPECT_TRUE(Logged("SBus group, Invalid DMA type (1).")) << Log();
}

TEST_F(SdalSerdesMem, LsbRevisionIsReadOnceAndKeptPerKind)
{
    Set("lsb-rev", "5");
    Discover();
    EXPECT_EQ(sdal_get_lsb_rev(sdal_, 2), 5);
    chip_.ClearAccesses();
    EXPECT_EQ(sdal_get_lsb_rev(sdal_, 2), 5);
    EXPECT_TRUE(chip_.Accesses().empty());
    // The revision is kept in slot 0xFF and not under address 2, which was read, so lanes of one
    // kind share it.
    EXPECT_EQ(sdal_->lsb_rev[0][0][0xFF], 5);
    EXPECT_EQ((int)kelvra_serdes_get_lsb_rev(sdal_, 0xFD), -1); // not a SerDes
    EXPECT_LT(sdal_->return_code, 0);
}

TEST_F(SdalSerdesMem, HalTables)
{
    Discover();
    // The index is cut to its low byte: 0x105 becomes 5, so the request data is 0x205 and the
    // value is read back at index 5.
    EXPECT_EQ(kelvra_serdes_hal_set(sdal_, 1, 2, 0x105, 0x99), 0);
    EXPECT_EQ(kelvra_serdes_hal_get(sdal_, 1, 2, 5), 0x99);
    uint value = 0;
    hal_update_uint_value(sdal_, 1, 0, 2, 5, &value);
    EXPECT_EQ(value, 0x99u);
    EXPECT_EQ(RequestCodes(1).front(), 0x2Cu);
    EXPECT_EQ(chip_.WritesTo(1, 3).front() & 0xFFFF, 0x205u); // table << 8 | index & 0xFF
    EXPECT_EQ(kelvra_serdes_hal_func(sdal_, 1, 7), 0xEC);
    EXPECT_EQ(sdal_->return_code, 0);
    // Forces the answer to code 0x6C to 0, which the set must report as a failure with -1 and a
    // log line.
    Scpu().SetAnswer(1, 0x6C, 0x0000);
    EXPECT_EQ(kelvra_serdes_hal_set(sdal_, 1, 2, 5, 0x42), -1);
    EXPECT_TRUE(Logged("kelvra_serdes_hal_set(:1,0x2,0x5,0x42) interrupt returned 0x0")) << Log();
}

} // namespace
} // namespace zkt::test
