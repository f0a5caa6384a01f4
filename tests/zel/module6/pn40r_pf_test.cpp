// The PF's operations: initialisation, reset, MAC address, fault blocks,
// DGLORT decoders, VLAN tables, the moderator chain, and the conversation
// with the simulated switch manager (connect, lport map, requests and their
// attributes, PVID updates, error records, the peer's faults, the
// alternate mode answering for a missing peer).
#include <functional>
#include <vector>

#include "pn40r_test_support.h"

namespace zkt::test {
namespace {

using SmMessage = zkt::sim::Pn40rSwitch::Message;

// Fixture that gives each odd behaviour its own PCI function, so a test picks a faulty peer or a
// limited bus by address instead of changing a shared one. Tests start from Initialised() for bare
// hardware, or from Mapped() when they need an open mailbox and a valid lport map.
class Pn40rPfTest : public Pn40rHostTest {
protected:
    // The settings belong to the function they are listed under, so each string must end its last
    // line before the next function begins.
    std::string Topology() override
    {
        return Pn40rDefaultTopology() +
               Pn40rFunction("000a:00:00.0", PN40R_PF_DEVICE_ID, "  setting alt-mode on\n  setting bus-speed 2500\n") +
               Pn40rFunction("000b:00:00.0", PN40R_PF_DEVICE_ID,
                             "  setting mac-markers off\n  setting ari off\n  setting reset-completes no\n") +
               Pn40rFunction("000c:00:00.0", PN40R_PF_DEVICE_ID, "  setting sm-peer bad-version\n") +
               Pn40rFunction("000d:00:00.0", PN40R_PF_DEVICE_ID, "  setting sm-peer bad-indexes\n") +
               Pn40rFunction("000e:00:00.0", PN40R_PF_DEVICE_ID, "  setting sm-peer silent\n") +
               Pn40rFunction("000f:00:00.0", PN40R_PF_DEVICE_ID, "  setting switch-ready off\n");
    }
    // Runs the switch-manager mailbox a few times; the last status.
    s32 Turn(hw_switch_host &hw, int rounds = 4)
    {
        // Only the last round's status survives: an error in round 1 followed by a good round 2
        // reads as success. PeerFaults runs its own loop for that reason.
        s32 status = 0;
        for (int i = 0; i < rounds; i++)
            status = hw.mbx.op_table.process(&hw, &hw.mbx);
        return status;
    }
    // A PF connected to the switch manager and holding its lport map.
    hw_switch_host &Mapped(const std::string &pep = kPf)
    {
        // The checks here are EXPECT and not ASSERT because a fatal gtest assertion needs a
        // function returning void. A failed connect therefore carries on, and the test fails later
        // as well.
        hw_switch_host &hw = Initialised(pep);
        EXPECT_EQ(hw.mbx.op_table.connect(&hw, &hw.mbx), PN40R_SUCCESS);
        // connect() only starts the handshake; the mailbox reaches the open state through the
        // exchanges that follow.
        Turn(hw);
        EXPECT_EQ(hw.mbx.state, (u32)PN40R_MBX_OPEN) << pep;
        // The request goes out, and the reply with the map comes in, during the Turn() after it.
        // Until then dglort_map does not hold the new map.
        EXPECT_EQ(hw.mac_op_table.request_lport_map(&hw), PN40R_SUCCESS);
        Turn(hw);
        return hw;
    }
    // Returned by value, so a list taken earlier does not grow when more messages arrive. It holds
    // everything since the start, including the map request that Mapped() sends.
    std::vector<SmMessage> Received(const std::string &pep = kPf) { return Model(pep).fabric().received(); }
};

TEST_F(Pn40rPfTest, LportMapFromTheSwitchManager)
{
    hw_switch_host &hw = Mapped();
    // The upper half is a mask and the lower half the value to match. 0x7042 & 0xFF00 gives 0x7000
    // and belongs to the PF; 0x8042 & 0xFF00 gives 0x8000 and does not.
    EXPECT_EQ(hw.dglort_map, 0xFF007000u);
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0], (SmMessage{0x10100}));
    EXPECT_TRUE(pn40r_glort_valid_pf(&hw, 0x7042));
    EXPECT_FALSE(pn40r_glort_valid_pf(&hw, 0x8042));
}

TEST_F(Pn40rPfTest, RequestsReachThePeerWithTheirAttributes)
{
    hw_switch_host &hw = Mapped();
    const u8 unicast[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    const u8 multicast[6] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01};
    EXPECT_EQ(hw.mac_op_table.update_xcast_mode(&hw, 0x7001, 2), PN40R_SUCCESS);
    EXPECT_EQ(hw.mac_op_table.update_lport_state(&hw, 0x7001, 4, true), PN40R_SUCCESS);
    EXPECT_EQ(hw.mac_op_table.update_lport_state(&hw, 0x7001, 1, false), PN40R_SUCCESS);
    EXPECT_EQ(pn40r_update_uc_addr(&hw, 0x7002, unicast, 0x8005, 0, 3), PN40R_SUCCESS);
    EXPECT_EQ(pn40r_update_mc_addr(&hw, 0x7002, multicast, 7, 1), PN40R_SUCCESS);
    Turn(hw);
    // The first word is the message id with the byte length of the rest from bit 20; each
    // attribute has a header built the same way, then its value. Mode 2 for glort 0x7001 is 4
    // header bytes plus 4 value bytes, so length 8 and value 2 << 16 | 0x7001. An address takes 12
    // bytes: the MAC's last four bytes, then VLAN and first two bytes, then action, flags and
    // glort. VLAN 0x8005 goes out as 5, and the removal has 1 in its top byte where the addition
    // has 0.
    const std::vector<SmMessage> expected = {
        {0x10100},
        {0x10001 | (8u << 20), 2 | (4u << 20), 0x00027001},
        {0x10200 | (8u << 20), 12 | (4u << 20), 0x00047001},
        {0x10001 | (8u << 20), 2 | (4u << 20), 0x00037001}, // a disable first sets mode 3
        {0x10201 | (8u << 20), 12 | (4u << 20), 0x00017001},
        {0x10002 | (16u << 20), 3 | (12u << 20), 0x22334455, 0x00050211, 0x01037002},
        {0x10002 | (16u << 20), 3 | (12u << 20), 0x5E000001, 0x00070100, 0x00007002},
    };
    // Compares the whole list, so order and count matter too: five calls give six messages,
    // because the disable sends two, and the map request comes first.
    EXPECT_EQ(Received(), expected);

    // Refused before anything is sent.
    struct Case {
        const char *what;
        s32 status;
    } cases[] = {
        {"mode 4", hw.mac_op_table.update_xcast_mode(&hw, 0x7001, 4)},
        {"glort outside the map", hw.mac_op_table.update_xcast_mode(&hw, 0x6001, 1)},
        {"lport of a bad glort", hw.mac_op_table.update_lport_state(&hw, 0x6001, 1, true)},
        {"multicast as unicast", pn40r_update_uc_addr(&hw, 0x7002, multicast, 0, 1, 0)},
        {"all-zero unicast", pn40r_update_uc_addr(&hw, 0x7002, (const u8[6]){}, 0, 1, 0)},
        {"unicast as multicast", pn40r_update_mc_addr(&hw, 0x7002, unicast, 0, 1)},
        {"VLAN 4096", pn40r_update_uc_addr(&hw, 0x7002, unicast, 4096, 1, 0)},
    };
    // The calls already ran, in order, while the array was being initialised; this loop only
    // compares the stored results.
    for (const Case &c : cases)
        EXPECT_EQ(c.status, PN40R_ERR_PARAM) << c.what;
    // The glort lies outside the map, yet the call succeeds: a count of 0 is answered before the
    // glort can cause a refusal.
    EXPECT_EQ(hw.mac_op_table.update_lport_state(&hw, 0x6001, 0, true), PN40R_SUCCESS) << "count 0 sends nothing";
    // Anything a refused call had queued would go out in these rounds, so the unchanged count
    // afterwards shows that none was.
    Turn(hw);
    EXPECT_EQ(Received().size(), expected.size());
}

TEST_F(Pn40rPfTest, PvidUpdatesAndErrorRecords)
{
    hw_switch_host &hw = Mapped();
    zkt::sim::Pn40rSwitch &fabric = Model(kPf).fabric();
    // 4096 is the first value past the 12-bit VLAN range, which ends at 4095.
    fabric.SendPvidUpdate(0x7003, 4096);
    Turn(hw);
    EXPECT_EQ(hw.pvid, 0) << "VLAN 4096 is refused";
    EXPECT_EQ(hw.mbx.parse_errors, 1u);
    // Both updates are sent before the next exchange: the refused first one must not stop the good
    // second one from being handled.
    fabric.SendPvidUpdate(0x6003, 100);
    fabric.SendPvidUpdate(0x7003, 100);
    Turn(hw);
    EXPECT_EQ(hw.pvid, 100);
    EXPECT_EQ(hw.mbx.parse_errors, 2u) << "a glort outside the map is refused";
    // The seven words all differ, so a swapped or shifted copy would show.
    const u32 record[7] = {1, 2, 3, 4, 5, 6, 0xC0DE};
    fabric.SendErrorRecord(0x200, record);
    Turn(hw);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(hw.last_switch_error.words[i], record[i]);
    // Maps the PF refuses.
    for (u32 map : {0x00007000u, 0xFF007001u, 0xF0F07000u}) {
        // One flaw per map: the first has an empty mask, the second has bit 0 set in a value whose
        // mask is 0xFF00, and the third has a hole in its mask, 0xF0F0, although 0x7000 fits under
        // it.
        fabric.Send({0x10100 | (8u << 20), 1 | (4u << 20), map});
        Turn(hw);
        EXPECT_EQ(hw.dglort_map, 0xFF007000u) << std::hex << map;
    }
    fabric.Send({0x10999});
    // Taken afresh, since the refusals above have already raised the count.
    const u64 errors = hw.mbx.parse_errors;
    Turn(hw);
    EXPECT_EQ(hw.mbx.parse_errors, errors) << "an unknown message is logged, not counted";
}

// A map or PVID reply whose attribute is missing or of the wrong size is
// refused and counted; the PF keeps the map and PVID it had.
TEST_F(Pn40rPfTest, RepliesWithoutTheirValueAreRefused)
{
    hw_switch_host &hw = Mapped();
    zkt::sim::Pn40rSwitch &fabric = Model(kPf).fabric();
    fabric.SendPvidUpdate(0x7003, 100);
    Turn(hw);
    // The PVID must be non-zero before the bad replies arrive; otherwise an absent value read as 0
    // would go unnoticed.
    ASSERT_EQ(hw.pvid, 100);
    // Both short values keep the outer length at 8, as a 2-byte value still fills a whole word.
    // Only the attribute's own length is wrong, and a handler that skipped that check would store
    // 0x7000 or 7.
    const std::vector<u32> replies[] = {
        {0x10100},                                      // lport map without attribute 1
        {0x10100 | (8u << 20), 1 | (2u << 20), 0x7000}, // lport map value of 2 bytes
        {0x10400},                                      // PVID update without attribute 13
        {0x10400 | (8u << 20), 13 | (2u << 20), 7},     // PVID value of 2 bytes
    };
    for (const std::vector<u32> &reply : replies) {
        SCOPED_TRACE(testing::Message() << std::hex << reply[0] << " " << reply.size());
        // Sampled per reply, so each one has to add exactly one error; two errors from one reply
        // cannot hide another that was accepted.
        const u64 errors = hw.mbx.parse_errors;
        fabric.Send(reply);
        Turn(hw);
        EXPECT_EQ(hw.mbx.parse_errors, errors + 1);
        EXPECT_EQ(hw.dglort_map, 0xFF007000u);
        EXPECT_EQ(hw.pvid, 100);
    }
}

TEST_F(Pn40rPfTest, PeerFaults)
{
    // Each peer breaks the handshake in its own way, and the PF must name the cause: a version it
    // does not accept, or indexes that do not fit.
    struct Case {
        const char *pep;
        s32 status;
    } cases[] = {{"000c:00:00.0", PN40R_MBX_ERR_VERSION}, {"000d:00:00.0", PN40R_MBX_ERR_HEAD}};
    for (const Case &c : cases) {
        hw_switch_host &hw = Initialised(c.pep);
        ASSERT_EQ(hw.mbx.op_table.connect(&hw, &hw.mbx), PN40R_SUCCESS);
        // Stops at the first failure, as later rounds may return something else while the PF tries
        // again.
        s32 first_error = 0;
        for (int i = 0; i < 4 && !first_error; i++)
            first_error = hw.mbx.op_table.process(&hw, &hw.mbx);
        EXPECT_EQ(first_error, c.status) << c.pep;
        EXPECT_NE(hw.mbx.state, (u32)PN40R_MBX_OPEN) << c.pep;
        // 0x18600 is the PF's own header word. Its top four bits hold the message type, and 1
        // there tells the peer about the error.
        EXPECT_EQ(Model(c.pep).fabric().ReadPf(0x18600) >> 28, 1u) << "an error reply " << c.pep;
    }
    hw_switch_host &silent = Initialised("000e:00:00.0");
    ASSERT_EQ(silent.mbx.op_table.connect(&silent, &silent.mbx), PN40R_SUCCESS);
    // Silence is not an error: after ten rounds the PF is still connecting, and the map keeps its
    // "no map" value.
    Turn(silent, 10);
    EXPECT_EQ(silent.mbx.state, (u32)PN40R_MBX_CONNECT);
    EXPECT_EQ(silent.dglort_map, PN40R_DGLORT_NO_MAP);
}

TEST_F(Pn40rPfTest, SwitchManagerMessagesAreNeverSplit)
{
    hw_switch_host &hw = Mapped();
    // While the peer holds back, a second 256-word message would overflow
    // the 511-word window: only the first one stays presented.
    zkt::sim::Pn40rSwitch &fabric = Model(kPf).fabric();
    fabric.SetPeerMode(zkt::sim::Pn40rSwitch::PeerMode::kSilent);
    hw.mbx.retry_budget = 0;
    std::vector<u32> big(256, 0);
    // The shift binds tighter than the OR, so the length is 255 * 4 = 1020 bytes from bit 20. With
    // the header word the message is 256 words long, and two of them make 512, one more than the
    // window holds.
    big[0] = 0x10999 | (255u * 4) << 20;
    for (int i = 0; i < 2; i++)
        ASSERT_EQ(hw.mbx.op_table.enqueue_tx(&hw, &hw.mbx, big.data()), PN40R_SUCCESS);
    Turn(hw, 2);
    // Exactly 256, not 511: filling the window with part of the second message would split it.
    EXPECT_EQ(hw.mbx.tx_presented, 256);
    fabric.SetPeerMode(zkt::sim::Pn40rSwitch::PeerMode::kNormal);
    Turn(hw, 6);
    EXPECT_TRUE(hw.mbx.op_table.tx_complete(&hw.mbx));
    const std::vector<SmMessage> got = Received();
    // The map request and the two large messages; each of the latter must arrive as one piece of
    // 256 words.
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 1; i < got.size(); i++)
        EXPECT_EQ(got[i].size(), 256u);
    // Set back before the burst below, which queues 400 messages of 3 words, 1200 words in all,
    // with no exchange in between.
    hw.mbx.retry_budget = 2000;
    // Many small requests run the indexes round the window several times.
    for (int i = 0; i < 400; i++)
        ASSERT_EQ(hw.mac_op_table.update_xcast_mode(&hw, (u16)(0x7000 + i % 256), (u8)(i % 4)), PN40R_SUCCESS);
    Turn(hw, 6);
    const std::vector<SmMessage> all = Received();
    ASSERT_EQ(all.size(), 403u);
    // The first three entries are the earlier messages, so request i is entry 3 + i, which also
    // proves the order. For i = 300 the mode is 0 and the glort 0x7000 + 44, giving 0x0000702C.
    // Taking i modulo 256 keeps every glort inside the map.
    for (int i = 0; i < 400; i++)
        EXPECT_EQ(all[3 + i][2], (u32)(i % 4) << 16 | (0x7000 + i % 256)) << i;
    EXPECT_EQ(hw.mbx.enqueue_failures, 0u);
}

// The switch manager's words carry no CRC: a word of its half that could not
// be read is not taken as 0 and handed to the message's handler. The exchange
// ends as a read error with nothing written, and the next one takes the
// message whole.
TEST_F(Pn40rPfTest, SwitchManagerWordsThatCannotBeReadAreTakenNextTime)
{
    hw_switch_host &hw = Mapped();
    zkt::sim::Pn40rSwitch &fabric = Model(kPf).fabric();
    zkt::sim::Faults &faults = Model(kPf).injected_faults();
    const u16 pvid = hw.pvid;
    fabric.SendPvidUpdate(0x7003, 100);
    // One round only: a second would already take the message, and the fault has to be in place
    // before the PF reads it.
    ASSERT_EQ(Turn(hw, 1), PN40R_SUCCESS) << "the peer presents the message with the answer to this header";
    const u32 second = 0x18400 + hw.mbx.head + 1; // the message's second word
    // Faults are given as an inclusive range of byte addresses, while the registers are numbered
    // in words; hence the factor 4 and the + 3.
    faults.FailRegisters(0, 4ull * second, 4ull * second + 3, zkt::sim::Faults::Access::Read);
    // These are recorded after the message was presented and before the failing exchange, so any
    // change to them comes from that exchange alone.
    const u16 head = hw.mbx.head;
    const u64 received = hw.mbx.rx_messages;
    const u32 own = fabric.ReadPf(0x18600);
    EXPECT_EQ(hw.mbx.op_table.process(&hw, &hw.mbx), PN40R_MBX_ERR_BUSY);
    // Guards the test itself: if the exchange never read the word, the checks below would hold
    // without proving anything.
    EXPECT_EQ(faults.RegisterFaultsLeft(0, 4ull * second), 0u) << "not reached";
    EXPECT_EQ(hw.pvid, pvid) << "nothing delivered";
    EXPECT_EQ(hw.mbx.rx_messages, received);
    EXPECT_EQ(hw.mbx.head, head) << "nothing taken";
    // The PF's header word tells the peer how far it has read. Left unchanged, the message stays
    // unacknowledged and can be read again.
    EXPECT_EQ(fabric.ReadPf(0x18600), own) << "nothing written";
    faults.Clear();
    Turn(hw);
    EXPECT_EQ(hw.pvid, 100);
    EXPECT_EQ(hw.mbx.parse_errors, 0u);
    EXPECT_EQ(hw.mbx.state, (u32)PN40R_MBX_OPEN);
}

// In the alternate mode the PF acknowledges on the missing peer's behalf,
// keeping the tail the peer's header word holds. A header word that could not
// be read is left as it is: an acknowledgement with a tail of 0 would be
// refused by the next exchange and the connection wound back.
TEST_F(Pn40rPfTest, AlternateModeLeavesAPeerHeaderItCouldNotRead)
{
    const std::string alt = "000a:00:00.0";
    hw_switch_host &hw = Mapped(alt);
    zkt::sim::Pn40rSwitch &fabric = Model(alt).fabric();
    zkt::sim::Faults &faults = Model(alt).injected_faults();
    const u32 peer = fabric.ReadPf(0x18400);
    // With low bits of 0 to begin with, an acknowledgement wrongly built from a failed read could
    // look the same as the untouched word.
    ASSERT_NE(peer & 0xFFF, 0u);
    // The exchange reads the header word first, then again for the acknowledgement.
    faults.FailRegisters(0, 4ull * 0x18400, 4ull * 0x18400 + 3, zkt::sim::Faults::Access::Read, 1, 1);
    // The skipped acknowledgement does not fail the exchange; it is made up for later.
    EXPECT_EQ(hw.mbx.op_table.process(&hw, &hw.mbx), PN40R_SUCCESS);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, 4ull * 0x18400), 0u) << "not reached";
    EXPECT_EQ(fabric.ReadPf(0x18400), peer);
    faults.Clear();
    EXPECT_EQ(hw.mbx.op_table.process(&hw, &hw.mbx), PN40R_SUCCESS) << "the next exchange takes the header";
    EXPECT_EQ(hw.mbx.state, (u32)PN40R_MBX_OPEN);
}

TEST_F(Pn40rPfTest, AlternateModeNeedsNoPeer)
{
    const std::string alt = "000a:00:00.0";
    // The same steps as with a real peer: the handshake and the map request complete although the
    // switch model receives nothing.
    hw_switch_host &hw = Mapped(alt);
    EXPECT_EQ(hw.alt_mode, 1);
    EXPECT_EQ(hw.dglort_map, 0xFF007000u);
    EXPECT_TRUE(Received(alt).empty()) << "no peer took part";
    ASSERT_EQ(pn40r_read_mac_addr(&hw), PN40R_SUCCESS);
    const u8 expected[6] = {0x00, 0xDE, 0xAD, 0xBE, 0xEF, 0xFF};
    EXPECT_EQ(memcmp(hw.current_mac, expected, 6), 0);
    EXPECT_EQ(memcmp(hw.assigned_mac, expected, 6), 0);
}

TEST_F(Pn40rPfTest, MacAddressNeedsItsMarkers)
{
    hw_switch_host &hw = Initialised(kPf);
    // The address is spread over two registers: the first three bytes in 0x29 and the last three
    // in 0x28, each register having one byte left for a marker.
    ASSERT_EQ(pn40r_read_mac_addr(&hw), PN40R_SUCCESS);
    const u8 expected[6] = {0x02, 0x5a, 0x1e, 0x64, 0x00, 0x00};
    EXPECT_EQ(memcmp(hw.assigned_mac, expected, 6), 0);
    hw_switch_host &bare = Initialised("000b:00:00.0");
    // A pattern that no result here contains, so even a partial write by the failing call would
    // show.
    memset(bare.current_mac, 0xAA, 6);
    EXPECT_EQ(pn40r_read_mac_addr(&bare), PN40R_ERR_INVALID_MAC_ADDR);
    EXPECT_EQ(bare.current_mac[0], 0xAA);
    // The high word's marker alone is not enough.
    Model("000b:00:00.0").SetReg(0x29, 0x025A1EFF);
    // The address bytes are the valid ones from above, 64 00 00, but the top byte is 0 where the
    // marker belongs. Only that makes the call fail.
    Model("000b:00:00.0").SetReg(0x28, 0x00640000);
    EXPECT_EQ(pn40r_read_mac_addr(&bare), PN40R_ERR_INVALID_MAC_ADDR);
    EXPECT_EQ(bare.current_mac[0], 0xAA);
}

TEST_F(Pn40rPfTest, InitialisationAndReset)
{
    // Expected values per function: the 2500 bus speed gives scale 2 and another DMA setting. With
    // ARI off a PCI device has only function numbers 0 to 7, and the PF is number 0, which leaves
    // 7 VFs.
    struct Case {
        const char *pep;
        u8 scale;
        u32 dma;
        u16 capacity;
        s32 reset;
    } cases[] = {
        {kPf, 0, 0x4808111, 64, PN40R_SUCCESS},
        {"000a:00:00.0", 2, 0x3808111, 64, PN40R_SUCCESS},
        {"000b:00:00.0", 0, 0x4808111, 7, PN40R_ERR_RESET_FAILED},
    };
    for (const Case &c : cases) {
        hw_switch_host &hw = Initialised(c.pep);
        zkt::sim::Pn40rModel &model = Model(c.pep);
        // Reset comes first and may fail. The register checks after it still apply, and
        // initialisation must succeed even then.
        EXPECT_EQ(pn40r_reset_hw(&hw), c.reset) << c.pep;
        EXPECT_EQ(model.reg(0x7), 0x55555555u);
        EXPECT_EQ(model.reg(0x12000), 0u) << "the moderator stopped";
        // Set before initialisation so that it can be traced into the queue registers: the 5
        // appears from bit 16 in both 0x1005003F and 0x50018.
        hw.pvid = 5;
        ASSERT_EQ(pn40r_init_hw(&hw), PN40R_SUCCESS);
        EXPECT_EQ(hw.throttle_scale, c.scale) << c.pep;
        EXPECT_EQ(model.reg(0x20C3), c.dma) << c.pep;
        EXPECT_EQ(hw.vf_capacity, c.capacity) << c.pep;
        EXPECT_EQ(hw.queue_count, 128);
        EXPECT_EQ(model.reg(0x12000), 0x400u);
        // Each vector's entry, two registers apart, links to the vector below it: 200 to 199, and
        // so on down to vector 0, which links to itself.
        EXPECT_EQ(model.reg(0x12800 + 2 * 200), 199u);
        EXPECT_EQ(model.reg(0x12800), 0u);
        // Queue 255 is set up too, although the PF counts only 128 queues as its own.
        EXPECT_EQ(model.reg(0x8007 + 64 * 255), 0x1005003Fu);
        EXPECT_EQ(model.reg(0x800C + 64 * 3), 0x50018u);
        EXPECT_EQ(model.reg(0x31), 0xFFFFu);
    }
    hw_switch_host &hw = Initialised(kPf);
    // Only the upper 32 bits of the mask are non-zero, and they are what the register receives.
    pn40r_set_dma_mask(&hw, 0x0000123400000000ull);
    EXPECT_EQ(Model(kPf).reg(0x381C), 0x1234u);
}

TEST_F(Pn40rPfTest, FaultBlocks)
{
    hw_switch_host &hw = Initialised(kPf);
    zkt::sim::Pn40rModel &model = Model(kPf);
    fault_record fault = {};
    // 0x9 lies inside a block but does not start one; 0x10 does start one but holds no fault yet.
    // Both give the same error.
    EXPECT_EQ(pn40r_get_fault(&hw, 0x9, &fault), PN40R_ERR_PARAM);
    EXPECT_EQ(pn40r_get_fault(&hw, 0x10, &fault), PN40R_ERR_PARAM) << "nothing latched";
    // The low byte of the status is the code. With bit 14 set the PF itself is at fault, function
    // 0; otherwise the next bits hold a VF index and the function is one more: 0x0542 gives code
    // 0x42 and index 5, so function 6.
    struct Case {
        u32 block;
        u32 status;
        u8 code;
        u8 function;
    } cases[] = {{0x8, 0x4021, 0x21, 0}, {0x10, 0x0542, 0x42, 6}, {0x1C, 0x3F07, 0x07, 64}};
    for (const Case &c : cases) {
        // The address needs more than 32 bits, so both address words have to be read and joined.
        model.LatchFault(c.block, 0x123456789ull, 0xABC, c.status);
        ASSERT_EQ(pn40r_get_fault(&hw, (int)c.block, &fault), PN40R_SUCCESS);
        EXPECT_EQ(fault.address, 0x123456789ull);
        EXPECT_EQ(fault.info, 0xABCu);
        EXPECT_EQ(fault.code, c.code);
        EXPECT_EQ(fault.function, c.function);
        // The status word is cleared only after the record has been read; that frees the block for
        // the next fault.
        EXPECT_EQ(model.reg(c.block + 3), 0u) << "released";
    }
    // A fault word that cannot be read keeps the fault latched for the next
    // read, which then gets it whole.
    for (u32 word = 0; word < 3; word++) {
        SCOPED_TRACE(word);
        model.LatchFault(0x10, 0x123456789ull, 0xABC, 0x0542);
        model.injected_faults().FailRegisters(0, 4ull * (0x10 + word), 4ull * (0x10 + word) + 3,
                                              zkt::sim::Faults::Access::Read);
        // Cleared on each pass, so the values checked after the second read cannot be left over
        // from the pass before.
        fault = {};
        EXPECT_EQ(pn40r_get_fault(&hw, 0x10, &fault), PN40R_ERR_REGISTER_ACCESS);
        EXPECT_NE(model.reg(0x10 + 3) & 0x8000, 0u) << "still latched";
        // No Clear() is needed: the injected fault is used up by the one failed read.
        ASSERT_EQ(pn40r_get_fault(&hw, 0x10, &fault), PN40R_SUCCESS);
        EXPECT_EQ(fault.address, 0x123456789ull);
        EXPECT_EQ(fault.info, 0xABCu);
    }
}

TEST_F(Pn40rPfTest, DglortDecoders)
{
    hw_switch_host &hw = Initialised(kPf);
    zkt::sim::Pn40rModel &model = Model(kPf);
    ASSERT_EQ(pn40r_init_hw(&hw), PN40R_SUCCESS);
    dglort_map_cfg cfg = {};
    cfg.glort = 0x7000;
    cfg.index = 0;
    cfg.rss_width = 2;
    cfg.queue_width = 1;
    ASSERT_EQ(pn40r_configure_dglort_map(&hw, &cfg), PN40R_SUCCESS);
    EXPECT_EQ(model.reg(0x30), 0x7000u) << "decoder 0's map has mask 0";
    // The RSS width of 2 sits from bit 24 and the queue width of 1 in the lowest bits.
    EXPECT_EQ(model.reg(0x38), 0x02000001u);
    // An RSS width of 2 gives each glort 4 queues: queues 0 to 3 get 0x7000 and queues 4 to 7 get
    // 0x7001, in both sets of queue registers.
    EXPECT_EQ(model.reg(0x800D + 64 * 3), 0x7000u);
    EXPECT_EQ(model.reg(0x800D + 64 * 4), 0x7001u);
    EXPECT_EQ(model.reg(0x400E + 64 * 7), 0x7001u);
    cfg = {};
    cfg.glort = 0x7100;
    cfg.index = 3;
    cfg.first_queue = 250;
    cfg.first_vsi = 2;
    cfg.class_width = 1;
    cfg.vsi_width = 2;
    cfg.queue_width = 2;
    cfg.shared_width = 1;
    cfg.rss_inner = 1;
    // A marker in queue 0. The block below starts at queue 250 and asks for 32 queues, so an index
    // that wrapped past 255 would overwrite it.
    model.SetReg(0x800D + 64 * 0, 0xDEAD);
    ASSERT_EQ(pn40r_configure_dglort_map(&hw, &cfg), PN40R_SUCCESS);
    // The mask is shifted by the VSI, queue and shared widths together, 2 + 2 + 1 = 5, so the
    // decoder matches the 32 glorts from 0x7100 to 0x711F.
    EXPECT_EQ(model.reg(0x33), 0x7100u | 0xFFFF0000u << 5);
    // 0xFA is the first queue, 250, from bit 16, and 0x08000000 selects inner RSS. The class width
    // is at bit 14, the first VSI and the VSI width at bits 7 and 4, and the queue width at the
    // bottom.
    EXPECT_EQ(model.reg(0x3B), 0x08FA4000u | 1u << 14 | 2u << 7 | 2u << 4 | 2u);
    // A class width of 1 gives each glort two queues: 250 and 251 get 0x7100, 252 and 253 get
    // 0x7101, 254 and 255 get 0x7102.
    EXPECT_EQ(model.reg(0x800D + 64 * 255), 0x7102u) << "queues stop at 255";
    EXPECT_EQ(model.reg(0x800D), 0xDEADu) << "nothing wraps to queue 0";
    // The class sits from bit 7 and alternates within each pair, starting with 0 at queue 250.
    EXPECT_EQ((model.reg(0x8007 + 64 * 251) >> 7) & 7, 1u);
    EXPECT_EQ((model.reg(0x8007 + 64 * 252) >> 7) & 7, 0u);
    // Each entry puts one field out of range and leaves the others 0. The values are positional,
    // so they depend on the order in which dglort_map_cfg declares its fields; the first entry
    // sets the index to 8.
    const dglort_map_cfg bad[] = {{0, 0, 0, 8}, {0, 0, 0, 0, 8}, {0, 0, 0, 0, 0, 4}, {0, 0, 0, 0, 0, 0, 7},
                                  {0, 0, 65},   {0, 256},        {0, 0, 0, 0, 0, 0, 0, 9}};
    for (const dglort_map_cfg &b : bad)
        EXPECT_EQ(pn40r_configure_dglort_map(&hw, &b), PN40R_ERR_PARAM);
    EXPECT_EQ(pn40r_configure_dglort_map(&hw, nullptr), PN40R_ERR_PARAM);
}

TEST_F(Pn40rPfTest, VlanTables)
{
    hw_switch_host &hw = Initialised(kPf);
    zkt::sim::Pn40rModel &model = Model(kPf);
    // The lower half is the first VLAN and the upper half the number of further ones: 5 plus 2
    // more sets bits 5 to 7, 0xE0. Each VSI has 128 words of 32 VLANs, so VSI 1 starts at 0x14000
    // + 128.
    ASSERT_EQ(pn40r_update_vlan(&hw, 0x00020005, 1, 1), PN40R_SUCCESS);
    EXPECT_EQ(model.reg(0x14000 + 128), 0xE0u);
    ASSERT_EQ(pn40r_update_vlan(&hw, 0x00008006, 1, 0), PN40R_SUCCESS) << "bit 15 is ignored";
    EXPECT_EQ(model.reg(0x14000 + 128), 0xA0u);
    // VLAN 31 and 64 more: the last bit of word 0, all of words 1 and 2, and nothing in word 3.
    ASSERT_EQ(pn40r_update_vlan(&hw, 0x0040001F, 2, 1), PN40R_SUCCESS);
    EXPECT_EQ(model.reg(0x14000 + 256), 0x80000000u);
    EXPECT_EQ(model.reg(0x14000 + 257), 0xFFFFFFFFu);
    EXPECT_EQ(model.reg(0x14000 + 258), 0xFFFFFFFFu);
    EXPECT_EQ(model.reg(0x14000 + 259), 0u) << "IDs 31 to 95 only";
    // A range whose end passes VLAN 4095 used to be written on into the next
    // VSI's table; it is refused and nothing is written.
    EXPECT_EQ(pn40r_update_vlan(&hw, 0x00100FF8, 1, 1), PN40R_ERR_PARAM);
    EXPECT_EQ(model.reg(0x14000 + 128 + 127), 0u);
    EXPECT_EQ(model.reg(0x14000 + 256), 0x80000000u);
    // The last valid VLAN on its own is accepted: bit 31 of word 127.
    EXPECT_EQ(pn40r_update_vlan(&hw, 0x00000FFF, 1, 1), PN40R_SUCCESS);
    EXPECT_EQ(model.reg(0x14000 + 128 + 127), 0x80000000u);
    EXPECT_EQ(pn40r_update_vlan(&hw, 5, 65, 1), PN40R_ERR_PARAM);
    EXPECT_EQ(pn40r_update_vlan(&hw, 4096, 1, 1), PN40R_ERR_PARAM);
}

// The VLAN table and the queues' class bits are changed by reading the word
// and writing it back: a word that could not be read is left as it is and
// the change answers the failed access, where a read taken as 0 wrote the
// word's other VLANs, or the queue's owner and default VLAN, away.
TEST_F(Pn40rPfTest, ReadModifyWritesLeaveAWordTheyCouldNotRead)
{
    using Access = zkt::sim::Faults::Access;
    hw_switch_host &hw = Initialised(kPf);
    zkt::sim::Pn40rModel &model = Model(kPf);
    // Glort 0x100 through decoder 1, RSS width 2, class width 1.
    const dglort_map_cfg cfg = {0x100, 0, 0, 1, 2, 1, 0, 0, 0, 0};
    // The starting values have other bits set, so a write based on 0 would lose them. Queue 3 is
    // in class 1, which adds 0x80 to 0x1005003F. The change is a callable because it runs twice,
    // once with the fault and once without.
    struct Case {
        const char *what;
        u32 reg, before, after; // after: once the read succeeds
        std::function<s32()> change;
    } cases[] = {
        {"VLAN 5 of VSI 1", 0x14000 + 128, 0x0F0F0000, 0x0F0F0020, [&] { return pn40r_update_vlan(&hw, 5, 1, 1); }},
        {"class 1 of queue 3", 0x8007 + 64 * 3, 0x1005003F, 0x100500BF,
         [&] { return pn40r_configure_dglort_map(&hw, &cfg); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        model.SetReg(c.reg, c.before);
        model.injected_faults().FailRegisters(0, 4ull * c.reg, 4ull * c.reg + 3, Access::Read);
        EXPECT_EQ(c.change(), PN40R_ERR_REGISTER_ACCESS);
        EXPECT_EQ(model.reg(c.reg), c.before);
        model.injected_faults().Clear();
        EXPECT_EQ(c.change(), PN40R_SUCCESS);
        EXPECT_EQ(model.reg(c.reg), c.after);
    }
}

TEST_F(Pn40rPfTest, ModeratorSearchIgnoresVectorZero)
{
    hw_switch_host &hw = Initialised(kPf);
    zkt::sim::Pn40rModel &model = Model(kPf);
    // Vector 0 keeps its mask bit clear on purpose: the search must not count it. An MSI-X entry
    // has four words, and the last one holds the mask bit.
    for (u32 v = 1; v < 256; v++)
        model.SetReg(0x11003 + 4 * v, 1);
    ASSERT_EQ(hw.mac_op_table.update_int_moderator(&hw), PN40R_SUCCESS);
    // With every other vector masked the search ends at 0, and vector 0 links to itself.
    EXPECT_EQ(model.reg(0x12A00), 0u);
    EXPECT_EQ(model.reg(0x12800), 0u);
    // Two vectors are unmasked, so the result shows that the highest wins: 17, not 3.
    model.SetReg(0x11003 + 4 * 17, 0);
    model.SetReg(0x11003 + 4 * 3, 0);
    ASSERT_EQ(hw.mac_op_table.update_int_moderator(&hw), PN40R_SUCCESS);
    EXPECT_EQ(model.reg(0x12A00), 17u);
    EXPECT_EQ(model.reg(0x12800), 17u) << "no VFs: vector 0 links to the PF's highest";
    EXPECT_EQ(model.reg(0x12000), 0x400u);
}

TEST_F(Pn40rPfTest, SwitchManagerResetAndDisconnect)
{
    hw_switch_host &hw = Mapped();
    zkt::sim::Pn40rSwitch &fabric = Model(kPf).fabric();
    // The switch manager starts over while the link is open: the caller must reset.
    fabric.WritePf(0x18400, 0x00010001);
    EXPECT_EQ(hw.mbx.op_table.process(&hw, &hw.mbx), PN40R_ERR_RESET_REQUESTED);
    // The mailbox goes back to connecting and not to closed, so the rounds below reopen it without
    // another connect() call.
    EXPECT_EQ(hw.mbx.state, (u32)PN40R_MBX_CONNECT);
    Turn(hw);
    EXPECT_EQ(hw.mbx.state, (u32)PN40R_MBX_OPEN) << "the peer answers the new connect";
    hw.mbx.op_table.disconnect(&hw, &hw.mbx);
    EXPECT_EQ(hw.mbx.state, (u32)PN40R_MBX_CLOSED);
    EXPECT_EQ(fabric.ReadPf(0x18600), 0u);
    EXPECT_EQ(hw.mbx.op_table.process(&hw, &hw.mbx), PN40R_SUCCESS) << "a closed mailbox is not serviced";
    // After a disconnect a request fails at once instead of waiting in the queue.
    EXPECT_EQ(hw.mac_op_table.update_xcast_mode(&hw, 0x7001, 1), PN40R_MBX_ERR_NOT_CONNECTED);
}

TEST_F(Pn40rPfTest, HostStateWaitsForTheSwitch)
{
    hw_switch_host &hw = Initialised("000f:00:00.0");
    // The same register is zeroed on both functions, so whether the switch is ready is what
    // separates the two results.
    Model("000f:00:00.0").SetReg(0x8006, 0);
    bool ready = true;
    EXPECT_EQ(hw.mac_op_table.get_host_state(&hw, &ready), PN40R_SUCCESS);
    EXPECT_TRUE(ready) << "left untouched while the switch is not ready";
    EXPECT_EQ(hw.host_unready, 0);
    hw_switch_host &pf = Initialised(kPf);
    Model(kPf).SetReg(0x8006, 0);
    // With the switch ready, the zeroed register counts as a lost host state: a reset is requested
    // and ready is set to false.
    EXPECT_EQ(pf.mac_op_table.get_host_state(&pf, &ready), PN40R_ERR_RESET_REQUESTED);
    EXPECT_FALSE(ready);
}

} // namespace
} // namespace zkt::test
