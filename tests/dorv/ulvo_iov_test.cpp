// The 40-gigabit family's virtual-function tests on the simulated function:
// the IOV mailbox test and the VF-to-VF test close every VF they opened,
// whichever step failed; the VF-to-PF test is not offered.
#include <gtest/gtest.h>

#include <string>

#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "ulvo_port_support.h"
#include "zel_debug.h"

namespace {

using zkt::sim::BrenmoorSwitch;

class UlvoIovTest : public zkt::test::UlvoPortFixture {
protected:
    static u32 VfVsis()
    {
        u32 n = 0;
        for (const auto &element : Model().firmware().switch_state.elements())
            n += element.second.type == BrenmoorSwitch::kVsi;
        return n;
    }
    std::string Logged(STATUS_CODE (*test)(_ADAPTER_NODE *, _DORV_EVENT *), _ADAPTER_NODE *node, STATUS_CODE *status)
    {
        return RunLogged(test, node, status, 0x100000);
    }
};

// The module's VF-to-PF send puts nothing on the PF's queue (and its PF-to-VF
// send is an empty operation): the round trip stops at the PF's receive, and
// the VF it opened is closed again.
TEST_F(UlvoIovTest, MailboxClosesItsVfOnFailure)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    ASSERT_EQ(node->TestTable.TestIov, _DorvUlvoTestIov);
    const u32 vsis = VfVsis();
    STATUS_CODE status = 0;
    const std::string log = Logged(DorvTestIov, node, &status);
    EXPECT_EQ(status, 0xC86B8031u) << log;
    EXPECT_NE(log.find("_DorvUlvoTestIovMailbox: PF failed to receive message from VF"), std::string::npos) << log;
    EXPECT_EQ(VfVsis(), vsis) << "the VF is closed";
    // A second run opens VF 0 again: the first left nothing behind.
    const std::string again = Logged(DorvTestIov, node, &status);
    EXPECT_EQ(again.find("failed to initialize virtual adapter"), std::string::npos) << again;
    EXPECT_EQ(_DorvUlvoTestIovMailbox(nullptr), ZEL_INVALID_PARAMETER);
}

// The PF handle cannot send on a VF's transmit queue on the simulated
// function: the first send fails, nothing arrives, and both VFs are closed.
TEST_F(UlvoIovTest, VfToVfClosesBothVfsAndVfToPfIsNotOffered)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    const u32 vsis = VfVsis();
    STATUS_CODE status = 0;
    const std::string log = Logged(_DorvUlvoTestVfToVfCommunication, node, &status);
    EXPECT_EQ(status, DORV_PACKET_NOT_RECEIVED) << log;
    EXPECT_NE(log.find("Failed to send packet #0 using TQ:"), std::string::npos) << log;
    EXPECT_NE(log.find("No packet received \n"), std::string::npos) << log;
    EXPECT_EQ(VfVsis(), vsis) << "both VFs are closed";
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvUlvoTestVfToPfCommunication(node, &stop), 0xC86A0003u);
}

} // namespace
