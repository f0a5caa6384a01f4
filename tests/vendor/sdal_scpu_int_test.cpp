// SCPU interrupts against the simulated chip's processors: refusal of a
// halted processor, the interrupt-only mode, broadcast agreement, the SBus
// master's completion status, slice bits of octal lanes, interrupt arrays,
// time-outs and recovery, parallel forms, the SDRA forms and the firmware
// identity and status reads.
#include "sdal_scpu_fixture.h"
#include "sim/serdes/sdra_peer.h"

namespace zkt::test {
namespace {

using SdalScpuInt = SdalScpuTest;

TEST_F(SdalScpuInt, HaltedSerdesIsNotInterrupted)
{
    Discover();
    kelvra_scpu_halt(sdal_, 2);
    chip_.ClearAccesses();
    Verbose(1);
    EXPECT_EQ(kelvra_scpu_int(sdal_, 2, 0x3F, 0), 0u);
    EXPECT_TRUE(Logged("SBus :2, Interrupt 0x3f,0x0000 not executed because SCPU not running.")) << Log();
    EXPECT_EQ(Touched(2).count({1, 3}), 0u); // no request written
    EXPECT_EQ(sdal_->return_code, 0);
    // A running neighbour answers.
    EXPECT_EQ(kelvra_scpu_int(sdal_, 3, 0x3F, 0), 0x2045u);
}

TEST_F(SdalScpuInt, InterruptOnlyModeTouchesOnlyRegistersThreeAndFour)
{
    UseAgentRoad();
    sdal_->scpu_int_only = 1;
    sdal_get_ip_info(sdal_, 0);
    sdal_->process_id[0] = PROCESS_F; // the application knows its part
    chip_.ClearAccesses();
    for (std::uint32_t address : {1u, 2u, 5u}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(kelvra_scpu_int(sdal_, address, 0x00, 0), 0x1055u);
        EXPECT_EQ(Touched(address), (std::set<std::pair<int, int>>{{1, 3}, {2, 4}}));
    }
    for (std::uint32_t access : chip_.Accesses())
        EXPECT_TRUE((access & 0xFF) == 3 || (access & 0xFF) == 4) << std::hex << access;
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

// Only finished answers are compared: a lane of the broadcast that is still
// pending when its polls run out is reported as a time-out (its running flag
// cleared, the pending status word returned), since that word is no answer
// to disagree with.
TEST_F(SdalScpuInt, BroadcastAnswersMustAgree)
{
    Discover();
    for (std::uint32_t lane = 1; lane <= 5; lane++)
        Scpu().SetAnswer(lane, 0x30, 0x0005);
    EXPECT_EQ(kelvra_scpu_int(sdal_, 0xFF, 0x30, 0), 0x0005u);
    EXPECT_EQ(RequestCodes(3), std::vector<std::uint32_t>{0x30}); // one broadcast write reached every lane
    EXPECT_EQ(sdal_->return_code, 0) << Log();
    Scpu().SetAnswer(4, 0x30, 0x0007);
    EXPECT_EQ(kelvra_scpu_int(sdal_, 0xFF, 0x30, 0), 0u);
    EXPECT_TRUE(Logged("Broadcast interrupt failed because not all SerDes responded with the same answer. Previous "
                       "answers: 0005. Current answer from SBus address :4: 0007."))
        << Log();
    EXPECT_LT(sdal_->return_code, 0);
}

TEST_F(SdalScpuInt, MasterCompletionStatusShowsAboveTheAnswer)
{
    // 190: a production SBus controller (busy bit 15); 189: a test chip
    // (completion in bits 0-9).
    for (const char *process : {"190", "189"}) {
        SCOPED_TRACE(process);
        Set("process", process);
        Discover();
        EXPECT_EQ(kelvra_scpu_int(sdal_, 0xFD, 0x00, 0), 0x1055u);
        Scpu().SetMasterStatus(3);
        const uint result = kelvra_scpu_int(sdal_, 0xFD, 0x00, 0);
        EXPECT_GT(result, 0xFFFFu);
        EXPECT_EQ(result, 0x1055u | 3u << 16);
        Scpu().SetMasterStatus(1);
        EXPECT_EQ(chip_.WritesTo(0xFD, 2).back(), 0x0000u); // (data << 16) | code
        EXPECT_EQ(sdal_->return_code, 0) << Log();
    }
}

TEST_F(SdalScpuInt, MasterTimeOutPausesAfterTwelvePolls)
{
    Set("int-latency", "100");
    Discover();
    sdal_->scpu_int_timeout = 20;
    const u64 before = clock_.Peek();
    EXPECT_EQ(kelvra_scpu_int(sdal_, 0xFD, 0x00, 0), 0u);
    // Polls 0 to 20: the first 12 direct, the other 9 after 1 ms each.
    EXPECT_EQ(clock_.Peek() - before, 9 * 1000000ull);
    EXPECT_TRUE(Logged("Interrupt 0x00,0x0000 timed out after 20 loops on SBus address :fd -> 0x0.")) << Log();
    EXPECT_EQ(sdal_->scpu_running[0][0][0xFD], 0);
}

TEST_F(SdalScpuInt, SliceBitsOfOctalLanes)
{
    Set("ip-types", "22");
    Discover();
    struct Case {
        int lane;
        uint code, expected;
    } cases[] = {
        {2, 0x26, 0x226},      {2, 0x4000, 0x4800}, {0xF2, 0x26, 0x1026}, {0xF2, 0x4000, 0x5000},
        {0xF1, 0x26, 0x826},   {7, 0x8000, 0x9C00}, {0xF0, 0x26, 0x26},   {0, 0x26, 0x26},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lane << " " << std::hex << c.code);
        EXPECT_EQ(kelvra_add_int_slice_sel(sdal_, kelvra_make_addr4(0, 0, 1, c.lane), (int)c.code), c.expected);
    }
    // The slice travels in the request; an ordinary SerDes has none.
    kelvra_scpu_int(sdal_, kelvra_make_addr4(0, 0, 1, 2), 0x26, 0);
    EXPECT_EQ(RequestCodes(1).back(), 0x226u);
    Set("ip-types", "1");
    Discover();
    EXPECT_EQ(kelvra_add_int_slice_sel(sdal_, kelvra_make_addr4(0, 0, 1, 2), 0x26), 0x26u);
}

TEST_F(SdalScpuInt, UnbatchedArraySendsOnlyFirstAttemptElements)
{
    Discover();
    Kelvra_scpu_int_request_t repeats[3] = {{0x30, 1, 9, 2}, {0x31, 2, 9, 2}, {0x32, 3, 9, 2}};
    EXPECT_EQ(kelvra_scpu_int_array(sdal_, 1, 3, repeats), 0);
    EXPECT_TRUE(RequestCodes(1).empty());
    for (const auto &e : repeats)
        EXPECT_EQ(e.ret, 0u);
    Kelvra_scpu_int_request_t mixed[3] = {{0x30, 1, 9, 0}, {0x31, 2, 9, 2}, {0x3F, 3, 9, 1}};
    EXPECT_EQ(kelvra_scpu_int_array(sdal_, 1, 3, mixed), 0);
    EXPECT_EQ(RequestCodes(1), (std::vector<std::uint32_t>{0x30, 0x3F}));
    EXPECT_EQ(mixed[0].ret, 0x30u);
    EXPECT_EQ(mixed[1].ret, 0u);
    EXPECT_EQ(mixed[2].ret, 0x2045u);
}

TEST_F(SdalScpuInt, TimeOutClearsRunningAndTheNextInterruptLooksAgain)
{
    Set("int-latency", "12");
    Discover();
    sdal_->scpu_int_timeout = 5;
    EXPECT_EQ(kelvra_scpu_int(sdal_, 1, 0x30, 0), 0u); // the answer bits of the pending status word
    EXPECT_TRUE(Logged("Interrupt 0x30,0x0000 timed out after 5 loops on SBus address :1 -> 0x10000 (in_progress).")) << Log();
    EXPECT_EQ(sdal_->scpu_running[0][0][1], 0);
    EXPECT_LT(sdal_->return_code, 0);
    // Each later call examines the processor again (program counter read)
    // until the pending interrupt drains and requests go through.
    sdal_->scpu_int_timeout = 500;
    int refused = 0;
    for (int call = 0; call < 20 && sdal_->scpu_running[0][0][1] == 0; call++) {
        chip_.ClearAccesses();
        if (kelvra_scpu_int(sdal_, 1, 0x3F, 0) == 0) {
            EXPECT_EQ(Touched(1).count({2, 0x25}), 1u);
            refused++;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(sdal_->scpu_running[0][0][1], 1);
    EXPECT_EQ(kelvra_scpu_int(sdal_, 1, 0x3F, 0), 0x2045u);
}

TEST_F(SdalScpuInt, CheckedFormsReportAWrongEcho)
{
    Discover();
    EXPECT_EQ(kelvra_scpu_int_check(sdal_, "caller_fn", 7, 1, 0x30, 0), 1);
    EXPECT_EQ(sdal_->return_code, 0);
    Scpu().SetAnswer(1, 0x30, 0x0031);
    EXPECT_EQ(kelvra_scpu_int_check(sdal_, "caller_fn", 7, 1, 0x30, 0), 0);
    EXPECT_TRUE(Logged("scpu_int returned incorrect value. SBus :1, scpu_int(0x30, 0x0) returned 0x31")) << Log();
    EXPECT_LT(sdal_->return_code, 0);
}

TEST_F(SdalScpuInt, ParallelFormsCollectEachLane)
{
    // The built-in parallel method, and the core method used when the
    // application registered its own interrupt function.
    for (bool core : {false, true}) {
        SCOPED_TRACE(core);
        Discover();
        if (core)
            sdal_->parallel_serdes_int_fn = kelvra_parallel_core_serdes_int_sbus_fn;
        Kelvra_addr_t *list = kelvra_addr_new(sdal_);
        list->sbus = 1;
        Kelvra_addr_t lanes[2];
        for (int i = 0; i < 2; i++) {
            kelvra_addr_init(&lanes[i]);
            lanes[i].sbus = (unsigned char)(2 + i);
        }
        list->next = &lanes[0];
        lanes[0].next = &lanes[1];
        EXPECT_EQ(kelvra_parallel_serdes_int(sdal_, list, 0x30, 0), 1);
        for (Kelvra_addr_t *r = list; r; r = r->next)
            EXPECT_EQ(r->results, 0x30u);
        EXPECT_EQ(kelvra_parallel_serdes_int_check(sdal_, "caller_fn", 9, list, 0x30, 0), 1);
        Scpu().SetAnswer(3, 0x30, 0x0033);
        EXPECT_EQ(kelvra_parallel_serdes_int(sdal_, list, 0x30, 0), 0);
        EXPECT_EQ(lanes[1].results, 0x33u);
        EXPECT_EQ(kelvra_parallel_serdes_int_check(sdal_, "caller_fn", 9, list, 0x30, 0), 0);
        EXPECT_TRUE(Logged("kelvra_parallel_serdes_int_check(0x30, 0x0) returning incorrect value: 0 (0x30)")) << Log();
        Scpu().SetAnswer(3, 0x30, 0x0030);
        list->next = nullptr;
        sdal_free(sdal_, list, "Kelvra_addr_t");
    }
}

TEST_F(SdalScpuInt, IdentityAndStatusReads)
{
    Set("process", "192"); // process B: the engineering release is read
    Set("fw-rev", "0x1066");
    Set("fw-build", "0x4321");
    Set("fw-eng", "0x1066");
    Discover();
    EXPECT_EQ(sdal_get_firmware_rev(sdal_, 1), 0x1066u);
    EXPECT_EQ(sdal_get_firmware_build(sdal_, 1), 0x4321u);
    EXPECT_EQ(kelvra_firmware_get_build_id(sdal_, 0xFD), 0x4321u); // interrupt 0x01 on the master
    EXPECT_EQ(kelvra_firmware_get_engineering_id(sdal_, 1), 0u);   // the same answer as the revision
    Set("fw-eng", "0x0007");
    Discover();
    EXPECT_EQ(kelvra_firmware_get_engineering_id(sdal_, 1), 7u);
    Kelvra_scpu_status_record_t status;
    kelvra_scpu_int(sdal_, 2, 0x30, 0);
    EXPECT_EQ(kelvra_scpu_status(sdal_, 2, 1, &status), 0);
    EXPECT_EQ(status.enabled, 1u);
    EXPECT_EQ(status.pc & 0xFFFF, 0x100u);
    EXPECT_EQ(status.revision, 0x1066u);
    EXPECT_EQ(status.state, 1u);
    kelvra_scpu_halt(sdal_, 2);
    EXPECT_EQ(kelvra_scpu_status(sdal_, 2, 0, &status), 0);
    EXPECT_EQ(status.enabled, 0u);
    EXPECT_EQ(status.pc, 2u);
    EXPECT_EQ(kelvra_scpu_running(sdal_, 2), 0);
}

TEST_F(SdalScpuInt, BroadcastListsInterruptEachAddress)
{
    Discover();
    EXPECT_EQ(kelvra_scpu_broadcast_int(sdal_, 0x30, 0x11, 3, 1u, 3u, 5u), 0);
    EXPECT_EQ(kelvra_scpu_broadcast_int_w_mask(sdal_, 0x5, 0x31, 0x22, 3, 2u, 3u, 4u), 0);
    const std::vector<std::uint32_t> first{0x30}, second{0x31};
    EXPECT_EQ(RequestCodes(1), first);
    EXPECT_EQ(RequestCodes(2), second);
    EXPECT_EQ(RequestCodes(3), first); // bit 1 of the mask is clear
    EXPECT_EQ(RequestCodes(4), second);
    EXPECT_EQ(RequestCodes(5), first);
    // The result is the handle's return code: a time-out on the first address
    // shows, and the second is still interrupted.
    Set("int-latency", "3");
    Discover();
    sdal_->scpu_int_timeout = 2;
    EXPECT_LT(kelvra_scpu_broadcast_int(sdal_, 0x30, 0, 2, 1u, 2u), 0);
    EXPECT_EQ(RequestCodes(2), first);
}

class SdalScpuIntRemote : public SdalScpuTest {
protected:
    void Connect()
    {
        ASSERT_TRUE(peer_.Start());
        sdal_->stream_err_logging = 0;
        sdal_->communication_method = SDAL_SBUS;
        sdal_connect(sdal_, "127.0.0.1", peer_.port());
        sdal_get_ip_info(sdal_, 0);
        ASSERT_EQ(sdal_->return_code, 0) << Log();
        sdal_->capabilities = 0; // the interrupts run here, their SBus commands batched
    }
    zkt::sim::SdraPeer peer_{&chip_};
};

TEST_F(SdalScpuIntRemote, BatchedArrayAndParallelShareExchanges)
{
    Connect();
    Kelvra_scpu_int_request_t elements[3] = {{0x30, 1, 9, 0}, {0x31, 2, 9, 2}, {0x3F, 3, 9, 1}};
    const size_t lines = peer_.Lines().size();
    EXPECT_EQ(kelvra_scpu_int_array(sdal_, 2, 3, elements), 0) << Log();
    EXPECT_EQ(elements[0].ret, 0x30u);
    EXPECT_EQ(elements[1].ret, 0u); // repeated attempts only: none was needed
    EXPECT_EQ(elements[2].ret, 0x2045u);
    EXPECT_EQ(RequestCodes(2), (std::vector<std::uint32_t>{0x30, 0x3F}));
    int batches = 0; // one exchange carries every request with its status read
    const std::vector<std::string> sent = peer_.Lines();
    for (size_t i = lines; i < sent.size(); i++) {
        const std::string &line = sent[i];
        batches += line.find("0x00300001") != std::string::npos && line.find("0x003f0003") != std::string::npos;
    }
    EXPECT_EQ(batches, 1);
    Kelvra_addr_t lanes[3];
    for (int i = 0; i < 3; i++) {
        kelvra_addr_init(&lanes[i]);
        lanes[i].sbus = (unsigned char)(1 + i);
        lanes[i].next = i < 2 ? &lanes[i + 1] : nullptr;
    }
    Scpu().SetAnswer(3, 0x30, 0x0033);
    EXPECT_EQ(kelvra_parallel_serdes_int_sbus_fn(sdal_, lanes, 0x30, 0), 0) << Log();
    EXPECT_EQ(lanes[0].results, 0x30u);
    EXPECT_EQ(lanes[1].results, 0x30u);
    EXPECT_EQ(lanes[2].results, 0x33u);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

TEST_F(SdalScpuInt, ProgramCounterAndStateOfBothProcessors)
{
    Discover();
    chip_.Poke(0xFD, 0x0E, 0x1234);
    EXPECT_EQ(kelvra_scpu_get_pc(sdal_, 0xFD), 0x2340100u); // stack bits 0-9 of register 0x0E above
    EXPECT_EQ(kelvra_scpu_get_state(sdal_, 0xFD), 1u);
    chip_.Poke(1, 0x25, 0x00170105);
    EXPECT_EQ(kelvra_scpu_get_pc(sdal_, 1), 0x00170105u);
    struct Case {
        uint raw, state;
    } cases[] = {{0x12, 2}, {0x1F, 3}, {0x05, 1}, {0, 0}};
    for (const Case &c : cases) {
        chip_.Poke(1, 0x2A, c.raw);
        sdal_->scpu_running[0][0][1] = 1;
        Kelvra_scpu_status_record_t status;
        kelvra_scpu_status(sdal_, 1, 0, &status);
        EXPECT_EQ(status.state, c.state) << c.raw;
    }
    // A state of 0x1F is not running.
    chip_.Poke(1, 0x2A, 0x1F);
    EXPECT_EQ(kelvra_scpu_running(sdal_, 1), 0);
    EXPECT_EQ(kelvra_scpu_get_pc(sdal_, 0xFE), 0u); // no processor
}

TEST_F(SdalScpuInt, RemoteServerRunsTheInterrupt)
{
    zkt::sim::SdraPeer peer(&chip_);
    ASSERT_TRUE(peer.Start());
    sdal_->stream_err_logging = 0;
    sdal_->communication_method = SDAL_SBUS;
    sdal_connect(sdal_, "127.0.0.1", peer.port());
    sdal_get_ip_info(sdal_, 0);
    ASSERT_EQ(sdal_->return_code, 0) << Log();
    // Bit 1: the server runs it, the address as text; bit 4 too: the
    // simulation form with the 16-bit address.
    sdal_->capabilities = 0x2;
    EXPECT_EQ(kelvra_scpu_int(sdal_, 3, 0x3F, 0), 0x2045u);
    sdal_->capabilities = 0x12;
    EXPECT_EQ(kelvra_scpu_int(sdal_, 0x1002 & 0xFFF, 0x00, 0), 0x1055u);
    std::vector<std::string> forms;
    for (const std::string &line : peer.Lines()) {
        if (line.find("scpu_int") != std::string::npos)
            forms.push_back(line);
    }
    EXPECT_EQ(forms, (std::vector<std::string>{"scpu_int :3 0x003f 0x0000", "scpu_int 0x02 0x0000 0x0000"}));
}

} // namespace
} // namespace zkt::test
