// The 100-gigabit full open on the simulated function: the shared code's
// start-up commands on the admin queue, on the tools ring and through the
// register window, the teardown's queue shutdown, the firmware API check,
// the recovery refusals, the multi-port port records and the faults of the
// start-up (capability retry, a default VSI out of range, a dead reset).
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukFirmware;
using zkt::sim::QueueDescriptor;
using zkt::test::OzukHostTest;

using OzukFullOpen = OzukHostTest;

std::vector<u16> OpcodesOn(const OzukFirmware &firmware, OzukFirmware::Channel channel)
{
    std::vector<u16> opcodes;
    for (const OzukFirmware::Command &command : firmware.commands()) {
        if (command.channel == channel)
            opcodes.push_back(zkt::sim::DescGet16(command.request, 2));
    }
    return opcodes;
}

TEST_F(OzukFullOpen, KeepingTheAdminQueueOpensOnTheFullPathAndShutsItDown)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    OzukFirmware &firmware = Model(0).firmware();
    const std::vector<u16> expected = {0x0001, 0x0110, 0x000B, 0x000A, 0x0200, 0x0001};
    EXPECT_EQ(OpcodesOn(firmware, OzukFirmware::kAdmin), expected);
    EXPECT_TRUE(OpcodesOn(firmware, OzukFirmware::kWindow).empty());
    const hw_100g &hw = block().Hw;
    EXPECT_EQ(hw.fw_major, 1);
    EXPECT_EQ(hw.fw_minor, 17);
    EXPECT_EQ(hw.api_minor, 5);
    EXPECT_EQ(hw.fw_vsi_num, 8);
    EXPECT_EQ(hw.num_ports, 1);
    EXPECT_EQ(hw.ena_lports, 0x100001u);
    EXPECT_EQ(hw.veb_mode, 1);
    EXPECT_EQ(hw.burst_size, 0x00F0);
    EXPECT_EQ(hw.nvm.sr_words, 512u << 4);
    ASSERT_NE(hw.switch_state, nullptr);
    EXPECT_EQ(hw.switch_state->recipe_list[63].root_recipe, 63);
    EXPECT_EQ(hw.blk[4].tcam_count, 64);
    EXPECT_EQ(Model(0).pf_resets(), 0u) << "no reset without transmit and receive";
    u32 status = 9;
    EXPECT_EQ(ZelGetFirmwareStatus(handle_, &status), ZEL_SUCCESS);
    EXPECT_EQ(status, 0u);
    char text[64] = {};
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "FW:1.17 API:1.5.0 ");
    zkt::sim::RegisterFile &r = Model(0).registers();
    EXPECT_EQ(r.Peek(0x80200), 0x80000020u);
    firmware.ClearCommands();
    Release();
    EXPECT_EQ(firmware.Opcodes(), std::vector<u16>{0x0003});
    EXPECT_EQ(firmware.last_unloading, 1);
    EXPECT_EQ(r.Peek(0x80200), 0u);
    EXPECT_EQ(r.Peek(0x80280), 0u);
    EXPECT_EQ(r.Peek(0x22FD00), 0u) << "the side-band queue goes down too";
}

TEST_F(OzukFullOpen, ToolsRingOnTheAlternateSetWhenTheRevisionIsZero)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    EXPECT_EQ(block().Hw.tools_q_mode, 1);
    EXPECT_EQ(block().RegisterWindowToolsQueue, 0);
    OzukFirmware &firmware = Model(13).firmware();
    EXPECT_TRUE(OpcodesOn(firmware, OzukFirmware::kAdmin).empty());
    const std::vector<u16> on_tools = OpcodesOn(firmware, OzukFirmware::kTools);
    ASSERT_GE(on_tools.size(), 5u);
    EXPECT_EQ(on_tools[0], 0x0001);
    EXPECT_EQ(std::count(on_tools.begin(), on_tools.end(), 0x0110), 0) << "no PXE clear in tools-queue mode";
    zkt::sim::RegisterFile &r = Model(13).registers();
    EXPECT_EQ(r.Peek(0x80200), 0u) << "the standard admin set stays the OS driver's";
    // Every taking of the tools ring re-arms it with the PF context, and the
    // last reference stops it again.
    EXPECT_EQ(r.Peek(0x80240), 0u);
    firmware.ClearCommands();
    char text[64] = {};
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_EQ(OpcodesOn(firmware, OzukFirmware::kTools), (std::vector<u16>{0x0004, 0x0001}));
    EXPECT_EQ(block().ToolsQueueReferences, 0);
    EXPECT_EQ(r.Peek(0x80240), 0u);
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_EQ(OpcodesOn(firmware, OzukFirmware::kTools), (std::vector<u16>{0x0004, 0x0001, 0x0004, 0x0001}));
    EXPECT_TRUE(Model(13).claim_writes().empty());
}

// A debug firmware carries its mark in the version text, which later steps
// match on: a mode register that cannot be read gives no text and the
// read's failure, not a text without the mark.
TEST_F(OzukFullOpen, AVersionTextWithoutItsModeIsNotGiven)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    Model(0).registers().Poke(0x75750, 1);
    char text[64];
    memset(text, 'x', sizeof(text));
    Model(0).injected_faults().FailRegisters(0, 0x75750, 0x75750, zkt::sim::Faults::Access::Read, 1);
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "FW:1.17 API:1.5.0 DBG");
}

// The version read on a firmware that refuses it or whose tools ring is
// someone else's: the failure is the answer, the text is empty, and the
// tools ring is given back (or never taken), so the next read works.
TEST_F(OzukFullOpen, AFailedVersionReadLeavesTheToolsRingFree)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Model(13).registers();
    char text[64];
    memset(text, 'x', sizeof(text));
    Model(13).injected_faults().AnswerCommand("firmware", 0x0001, 0x05);
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), 0xC86A0A02u);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(block().ToolsQueueReferences, 0);
    EXPECT_EQ(r.Peek(0x80240), 0u);
    EXPECT_EQ(_ZelOzukCheckFwApiSupport(handle_), ZEL_SUCCESS);
    // Another owner's live ring: refused before any command.
    const u32 low = r.Peek(0x80040);
    r.Poke(0x80040, low + 0x10000);
    r.Poke(0x80240, 0x80000040u);
    Model(13).firmware().ClearCommands();
    EXPECT_EQ(_ZelOzukCheckFwApiSupport(handle_), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_TRUE(Model(13).firmware().commands().empty());
    EXPECT_EQ(r.Peek(0x80240), 0x80000040u);
    r.Poke(0x80040, low);
    r.Poke(0x80240, 0);
}

// A function opened for its NVM and for traffic in tools-queue mode: the
// flash steps of the open take the tools queue and give it back, and on the
// ring road the last give-back stops the ring, so the traffic set-up's own
// commands (PHY abilities, LLDP, event mask, the default VSI) must take it
// again or each times out on a dead ring and the open fails with
// 0xC86A0A02. Both roads: the ring (revision 0) and the register window.
TEST_F(OzukFullOpen, FlashAndTrafficOpenCarriesTheSetUpOverTheToolsQueue)
{
    struct Case {
        const char *road;
        u8 device;
        OzukFirmware::Channel channel;
    } cases[] = {{"ring", 13, OzukFirmware::kTools}, {"register window", 0, OzukFirmware::kWindow}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        OzukFirmware &firmware = Model(c.device).firmware();
        firmware.ClearCommands();
        ASSERT_EQ(Open(c.device, 0xA0000000), ZEL_SUCCESS);
        EXPECT_EQ(block().Hw.tools_q_mode, 1);
        EXPECT_EQ(block().Started, 1);
        EXPECT_EQ(block().ToolsQueueReferences, 0) << "every reference given back";
        const std::vector<u16> sent = OpcodesOn(firmware, c.channel);
        for (const u16 opcode : {0x0600, 0x0A05, 0x0613, 0x0212})
            EXPECT_NE(std::count(sent.begin(), sent.end(), opcode), 0) << std::hex << opcode;
        EXPECT_TRUE(OpcodesOn(firmware, OzukFirmware::kAdmin).empty()) << "the OS driver's queue is not used";
        EXPECT_EQ(Model(c.device).registers().Peek(0x80240), 0u) << "the ring stopped after the open";
        // A stop and a start later take it again on their own.
        EXPECT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        EXPECT_EQ(block().ToolsQueueReferences, 0);
        Release();
        EXPECT_EQ(Model(c.device).registers().Peek(0x80240), 0u);
        if (c.device == 0) {
            EXPECT_EQ(Model(0).claim_writes().back(), 0xFFFFFFFFu) << "the window given back";
        }
    }
}

// The release of such a function takes the scheduler branch its start added
// out of the firmware over the tools queue too: left there, its elements
// kept the port's default ones from coming back and the next open of the
// function failed with 0xC86A2002.
TEST_F(OzukFullOpen, ATrafficOpenInToolsQueueModeOpensAgainAfterItsRelease)
{
    for (const u8 device : {(u8)13, (u8)0}) {
        SCOPED_TRACE(device);
        for (int round = 0; round < 2; round++) {
            ASSERT_EQ(Open(device, 0xA0000000), ZEL_SUCCESS) << "round " << round;
            Release();
            for (const auto &[teid, element] : Model(device).firmware().sched)
                EXPECT_LT(teid, OzukFirmware::kFirstAddedTeid) << "an element of the start left behind";
            EXPECT_EQ(Model(device).registers().Peek(0x80240), 0u);
        }
    }
}

// A transmit-resource free asked for directly (not inside a stop) on a
// function opened for traffic in tools-queue mode once sent its queue
// disable to the tools ring the last give-back had stopped: it timed out,
// kept the queue and answered 0xC86A0A02 on a healthy function. It takes the
// tools queue around the disable, frees the queue, and leaves the ring
// stopped; on the register window the same holds.
TEST_F(OzukFullOpen, ATransmitFreeInToolsQueueModeDisablesItsQueueOverTheToolsQueue)
{
    for (const u8 device : {(u8)13, (u8)0}) {
        SCOPED_TRACE(device);
        ASSERT_EQ(Open(device, 0xA0000000), ZEL_SUCCESS);
        ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
        ASSERT_EQ(ZelAllocateTransmitResources(handle_, 64, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
        EXPECT_EQ(block().ToolsQueueReferences, 0);
        EXPECT_EQ(Model(device).registers().Peek(0x80240), 0u) << "the ring stopped again";
        Release();
    }
}

// A tools ring the traffic set-up cannot take again (the firmware refuses its
// PF context) fails the open with the acquisition's status; nothing is
// sent without it, the ring stays stopped, no mapping is left, and the
// function opens afterwards.
TEST_F(OzukFullOpen, ATrafficSetUpThatCannotTakeTheToolsRingFailsTheOpenCleanly)
{
    OzukFirmware &firmware = Model(13).firmware();
    const size_t before = Mappings();
    ASSERT_EQ(Open(13, 0xA0000000), ZEL_SUCCESS);
    // The set-up's taking is the last PF context before its LLDP stop.
    u32 contexts = 0, spared = 0;
    for (const OzukFirmware::Command &command : firmware.commands()) {
        const u16 opcode = zkt::sim::DescGet16(command.request, 2);
        contexts += opcode == 0x0004;
        if (opcode == 0x0A05) {
            spared = contexts - 1;
            break;
        }
    }
    ASSERT_GT(contexts, 0u);
    Release();
    firmware.ClearCommands();
    Model(13).injected_faults().AnswerCommand("firmware", 0x0004, 0x05, 1, spared);
    EXPECT_EQ(Open(13, 0xA0000000), 0xC86A0A02u);
    handle_ = nullptr;
    const std::vector<u16> sent = OpcodesOn(firmware, OzukFirmware::kTools);
    EXPECT_NE(std::count(sent.begin(), sent.end(), 0x0701), 0) << "the flash steps before it ran";
    for (const u16 opcode : {0x0A05, 0x0613, 0x0212})
        EXPECT_EQ(std::count(sent.begin(), sent.end(), opcode), 0) << std::hex << opcode;
    EXPECT_EQ(Model(13).registers().Peek(0x80240), 0u);
    EXPECT_EQ(Mappings(), before);
    ASSERT_EQ(Open(13, 0xA0000000), ZEL_SUCCESS);
    EXPECT_EQ(block().Started, 1);
}

TEST_F(OzukFullOpen, RegisterWindowCarriesEveryCommandBetweenClaimAndGiveBack)
{
    ASSERT_EQ(Open(0, 0x20000000), ZEL_SUCCESS);
    EXPECT_EQ(block().RegisterWindowToolsQueue, 1);
    OzukFirmware &firmware = Model(0).firmware();
    for (int channel = OzukFirmware::kAdmin; channel < OzukFirmware::kWindow; channel++)
        EXPECT_TRUE(OpcodesOn(firmware, static_cast<OzukFirmware::Channel>(channel)).empty()) << channel;
    const std::vector<u16> on_window = OpcodesOn(firmware, OzukFirmware::kWindow);
    const std::vector<u16> expected = {0x0004, 0x000B, 0x0004, 0x000A, 0x0004, 0x0200, 0x0004, 0x0001};
    ASSERT_GT(on_window.size(), expected.size());
    EXPECT_EQ(std::vector<u16>(on_window.begin(), on_window.begin() + 8), expected)
        << "each command claims the window and sets the PF context first";
    // Then the flash: its size found by reads under the NVM's ownership.
    const std::vector<u16> flash(on_window.begin() + 8, on_window.end());
    EXPECT_EQ(flash.front(), 0x0004);
    EXPECT_EQ(flash[1], 0x0008);
    EXPECT_EQ(flash.back(), 0x0009);
    EXPECT_EQ(std::count(flash.begin(), flash.end(), 0x0701), 12);
    EXPECT_EQ(adapter().Flash.FlashSize, 16u << 20);
    const std::vector<u32> &claims = Model(0).claim_writes();
    ASSERT_EQ(claims.size() % 2, 0u);
    for (size_t i = 0; i < claims.size(); i++)
        EXPECT_EQ(claims[i], i % 2 ? 0xFFFFFFFFu : 0xBABABABAu) << i;
    EXPECT_EQ(block().ToolsQueueReferences, 0);
    Release();
    EXPECT_EQ(Model(0).registers().Peek(0x80200), 0u);
}

TEST_F(OzukFullOpen, LoggedCommandsDecodeByTheirLayouts)
{
    Model(0).firmware().switch_page = 1; // the configuration comes in two answers
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    const std::string log = scratch_.file("ozuk.log");
    ASSERT_TRUE(Model(0).firmware().WriteLog(log));
    int status = 0;
    const std::string decoded = Python("decode_ozuk_log.py", {log}, &status);
    ASSERT_EQ(status, 0) << decoded;
    EXPECT_EQ(decoded, "version 1.17.0 api 1.5.0 build 0x12345\n"
                       "version 1.17.0 api 1.5.0 build 0x12345\n"
                       "dev-caps 5 23 24 65 66 67 114\n"
                       "func-caps 23 24 65 66 67 71\n"
                       "switch ports 1 vsi 8\n");
    EXPECT_EQ(block().Hw.fw_build_no, 0x12345u);
}

} // namespace
