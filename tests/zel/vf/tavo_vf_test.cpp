// The VF shared-code family against the simulated PF driver: the reset
// handshake and its failures, the station-address request accepted and
// refused, multicast hashes, promiscuous modes, the link check after a
// posted timeout, and what a VF may not own.
#include "vf_test_support.h"

#include "zel/adapters/module0/shared/tavo_regs.h"

namespace zkt::test {
namespace {

class VfFamilyTest : public SriovTest {
protected:
    void SetUp() override
    {
        SriovTest::SetUp();
        vf_ = OpenVf(2);
        ASSERT_NE(vf_, nullptr);
    }
    tavo_hw &v() { return hw(vf_); }

    ADAPTER_HANDLE vf_ = nullptr;
};

TEST_F(VfFamilyTest, TheVfRecordHasNoPhyOrNvmOfItsOwn)
{
    EXPECT_EQ(v().phy.type, tavo_phy_vf);
    EXPECT_EQ(v().nvm.type, tavo_nvm_none);
    EXPECT_EQ(v().mac.rx_addr_count, 1);
    EXPECT_EQ(v().mac.mcast_table_size, 128);
    EXPECT_EQ(v().bus.type, tavo_bus_type_reserved);
    EXPECT_EQ(v().bus.speed, tavo_bus_speed_2500);
    EXPECT_EQ(v().phy.ops.acquire(&v()), TAVO_E_PHY);
    EXPECT_EQ(v().nvm.ops.acquire(&v()), TAVO_E_PHY);
    u16 speed = 0, duplex = 0;
    EXPECT_EQ(tavo_get_speed_and_duplex(&v(), &speed, &duplex), TAVO_OK);
    EXPECT_EQ(speed, 1000);
    EXPECT_EQ(duplex, 2);
}

TEST_F(VfFamilyTest, ResetReplyGivesThePermanentAddressAndArmsTheMailbox)
{
    ASSERT_EQ(tavo_reset_hw(&v()), TAVO_OK);
    const std::array<u8, 6> expected = sriov().VfAddress(2);
    EXPECT_EQ(memcmp(v().mac.permanent_addr, expected.data(), 6), 0);
    EXPECT_EQ(v().mbx.timeout, 2000u);
    ASSERT_EQ(sriov().received().size(), 1u);
    EXPECT_EQ(sriov().received()[0].words[0], (u32)TAVO_VF_MSG_RESET);
}

TEST_F(VfFamilyTest, ResetFailsWithoutAnsweringPf)
{
    const struct {
        const char *name;
        bool resetting;
        bool peer;
        s32 status;
        u64 min_ns, max_ns;
    } kCases[] = {
        // The PF keeps its reset indication: 200 polls of 5 us, nothing sent.
        {"pf resetting", true, true, TAVO_E_MAC_INIT, 1000000, 2000000},
        // Nobody reads the request: the posted write and read time out.
        {"pf silent", false, false, TAVO_E_MAILBOX, 1000000000, 2200000000},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        sriov().SetPfResetting(c.resetting);
        sriov().SetPeer(c.peer);
        const size_t seen = sriov().received().size();
        const u64 before = Now();
        EXPECT_EQ(tavo_reset_hw(&v()), c.status);
        EXPECT_GE(Now() - before, c.min_ns);
        EXPECT_LT(Now() - before, c.max_ns);
        EXPECT_EQ(sriov().received().size(), seen);
        sriov().SetPfResetting(false);
        sriov().SetPeer(true);
    }
    EXPECT_EQ(v().mbx.timeout, 0u);
}

TEST_F(VfFamilyTest, StationAddressRequestAcceptedOrRefused)
{
    ASSERT_EQ(tavo_reset_hw(&v()), TAVO_OK);
    u8 wanted[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0x02};
    memcpy(v().mac.addr, wanted, 6);
    EXPECT_EQ(tavo_init_hw(&v()), TAVO_OK);
    EXPECT_EQ(sriov().VfAddress(2), (std::array<u8, 6>{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0x02}));
    EXPECT_EQ(memcmp(v().mac.addr, wanted, 6), 0);

    // Refused (NACK with clear-to-send): the VF keeps its permanent address.
    sriov().SetRefuseMacAddress(true);
    u8 other[6] = {0x02, 0x01, 0x01, 0x01, 0x01, 0x01};
    memcpy(v().mac.addr, other, 6);
    EXPECT_EQ(tavo_rar_set(&v(), v().mac.addr, 0), TAVO_OK);
    EXPECT_EQ(memcmp(v().mac.addr, v().mac.permanent_addr, 6), 0);
    EXPECT_EQ(sriov().received().back().words[0] & 0xFFFF, (u32)TAVO_VF_MSG_SET_MAC_ADDR);
}

TEST_F(VfFamilyTest, MulticastListIsCutToThirtyHashes)
{
    ASSERT_EQ(tavo_reset_hw(&v()), TAVO_OK);
    std::vector<u8> list(31 * 6);
    for (u32 i = 0; i < 31; i++) {
        const u8 address[6] = {0x01, 0x00, 0x5E, 0x00, (u8)(i * 7), (u8)(0x80 + i)};
        memcpy(&list[6 * i], address, 6);
    }
    tavo_update_mc_addr_list(&v(), list.data(), 31);
    ASSERT_EQ(sriov().multicast_count(2), 30u);
    const std::vector<u16> hashes = sriov().multicast_hashes(2);
    ASSERT_EQ(hashes.size(), 30u);
    for (u32 i = 0; i < 30; i++)
        EXPECT_EQ(hashes[i], tavo_hash_mc_addr_vf(&v(), &list[6 * i]) & 0xFFF) << i;
    // The hash of the last two bytes over a 4096-bit table.
    const u8 sample[6] = {0x01, 0x00, 0x5E, 0x00, 0x12, 0x34};
    EXPECT_EQ(tavo_hash_mc_addr_vf(&v(), const_cast<u8 *>(sample)), (0x12u >> 4 | 0x34u << 4) & 0xFFF);

    tavo_update_mc_addr_list(&v(), nullptr, 0);
    EXPECT_EQ(sriov().multicast_count(2), 0u);
}

TEST_F(VfFamilyTest, PromiscuousModesAndOtherRequests)
{
    ASSERT_EQ(tavo_reset_hw(&v()), TAVO_OK);
    const size_t seen = sriov().received().size();
    EXPECT_EQ(tavo_promisc_set_vf(&v(), (tavo_promisc_type)4), TAVO_E_MAC_INIT);
    EXPECT_EQ(sriov().received().size(), seen); // nothing sent
    EXPECT_EQ(tavo_promisc_set_vf(&v(), tavo_promisc_enabled), TAVO_OK);
    EXPECT_EQ(sriov().promiscuous(2), 3u);
    EXPECT_EQ(tavo_promisc_set_vf(&v(), tavo_promisc_multicast), TAVO_OK);
    EXPECT_EQ(sriov().promiscuous(2), 2u);
    EXPECT_EQ(tavo_vfta_set_vf(&v(), 100, true), TAVO_OK);
    EXPECT_EQ(sriov().received().back().words[0], (u32)(TAVO_VF_MSG_SET_VLAN | TAVO_VF_MSG_SET_VLAN_ADD));
    EXPECT_EQ(sriov().received().back().words[1], 100u);
    EXPECT_EQ(tavo_rlpml_set_vf(&v(), 1522), TAVO_OK);
    EXPECT_EQ(sriov().received().back().words[1], 1522u);
}

TEST_F(VfFamilyTest, LinkCheckAfterAPostedTimeoutWantsAReset)
{
    ASSERT_EQ(tavo_reset_hw(&v()), TAVO_OK);
    EXPECT_EQ(tavo_rlpml_set_vf(&v(), 1522), TAVO_OK); // a clear-to-send reply in the buffer
    v().mac.get_link_status = true;
    EXPECT_EQ(tavo_check_for_link(&v()), TAVO_OK);
    EXPECT_FALSE(v().mac.get_link_status);

    // A reply that never comes: the PF's last answer stays in the buffer.
    sriov().SetPeer(false);
    u32 reply = 0;
    EXPECT_EQ(tavo_read_posted_mbx(&v(), &reply, 1, 0), TAVO_E_MAILBOX);
    EXPECT_EQ(v().mbx.timeout, 0u);
    EXPECT_EQ(tavo_check_for_link(&v()), TAVO_E_MAC_INIT);
    EXPECT_EQ(tavo_check_for_link(&v()), TAVO_E_MAC_INIT);

    sriov().SetPeer(true);
    ASSERT_EQ(tavo_reset_hw(&v()), TAVO_OK);
    EXPECT_EQ(tavo_rlpml_set_vf(&v(), 1522), TAVO_OK);
    EXPECT_EQ(tavo_check_for_link(&v()), TAVO_OK);

    // Link down in the VF's status: no point asking the PF.
    pf_model().phy().SetLink(false);
    v().mac.get_link_status = true;
    EXPECT_EQ(tavo_check_for_link(&v()), TAVO_OK);
    EXPECT_TRUE(v().mac.get_link_status);
}

} // namespace
} // namespace zkt::test
