// Choosing the security association before each packet: with the IPsec
// offload on, packet n uses association n mod (associations in use) and is
// built as IPv4 / IPsec / TCP when the record asks for the offload.
#include <gtest/gtest.h>

#include <vector>

#include "traffic_test_support.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

class IpSecChoice : public TrafficFixture {
protected:
    // The port with `used` associations in use out of a table of the
    // adapter's maximum.
    _ADAPTER_NODE *PortWithAssociations(u32 used)
    {
        _ADAPTER_NODE *node = OpenLoopedPort();
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node->AdapterHandle);
        // The counts as an IPsec-capable port reports them.
        ZEL_SET_SLOT(&adapter->Functions, GetIpSecMaxSecurityAssociations, [](ADAPTER_HANDLE) { return 256u; });
        const u32 max = ZelGetIpSecMaxSecurityAssociations(node->AdapterHandle);
        table_.assign((size_t)max * ZEL_IPSEC_SA_BYTES, 0);
        for (u32 j = 0; j < max; j++)
            table_[(size_t)j * ZEL_IPSEC_SA_BYTES] = (u8)(j + 1);
        ZEL_IPSEC_PARAMETERS record = {};
        record.SecurityAssociations = table_.data();
        EXPECT_EQ(ZelSetIpSecParams(node->AdapterHandle, &record), ZEL_SUCCESS);
        used_ = used;
        ZEL_SET_SLOT(&adapter->Functions, GetUsedIpSecSaCount,
                     [](ADAPTER_HANDLE) { return used_; });
        return node;
    }
    static inline u32 used_ = 0;
    std::vector<u8> table_;
};

TEST_F(IpSecChoice, PacketsWalkTheAssociationsInUse)
{
    _ADAPTER_NODE *node = PortWithAssociations(64);
    _ZelHandleToStructurePtr(node->AdapterHandle)->OffloadMode = 0x8000;
    _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
    p.EnableOffloads = 0x8000;
    p.PacketFormat = 0xFFFFFFFFFF060007ull;
    struct Row {
        u32 counter;
        u8 index;
    } rows[] = {{0, 0}, {63, 63}, {64, 0}, {70, 6}, {64 * 4 + 1, 1}};
    for (const Row &row : rows) {
        EXPECT_EQ(_DorvSetIpSec(node, &p, row.counter), ZEL_SUCCESS);
        u8 current[ZEL_IPSEC_SA_BYTES] = {};
        EXPECT_EQ(_ZelGetCurrentIpSecSa(node->AdapterHandle, current), row.index) << row.counter;
        EXPECT_EQ(current[0], row.index + 1) << "the current association is read back";
    }
    // Header kind 33, the payload pattern and the upper word kept.
    EXPECT_EQ(p.PacketFormat, 0xFFFFFFFFFF210007ull);
}

TEST_F(IpSecChoice, NothingChangesWithoutTheOffloadOrAssociations)
{
    struct Row {
        u32 mode, enable, used;
        u8 index;
        u64 format;
    } rows[] = {
        {0, 0x8000, 64, 5, 0xFFFFFFFFFF060007ull},      // offload off: no choice, no kind
        {0x8000, 0, 64, 6, 0xFFFFFFFFFF060007ull},      // the record does not ask: the SA moves, the kind stays
        {0x8000, 0x8000, 0, 5, 0xFFFFFFFFFF210007ull},  // no SA in use: the kind still changes
    };
    for (const Row &row : rows) {
        _ADAPTER_NODE *node = PortWithAssociations(row.used);
        u8 scratch[ZEL_IPSEC_SA_BYTES];
        _ZelSetCurrentIpSecSa(node->AdapterHandle, 5, scratch);
        _ZelHandleToStructurePtr(node->AdapterHandle)->OffloadMode = row.mode;
        _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
        p.EnableOffloads = row.enable;
        p.PacketFormat = 0xFFFFFFFFFF060007ull;
        EXPECT_EQ(_DorvSetIpSec(node, &p, 70), ZEL_SUCCESS);
        EXPECT_EQ(_ZelGetCurrentIpSecSa(node->AdapterHandle, nullptr), row.index) << row.mode << " " << row.used;
        EXPECT_EQ(p.PacketFormat, row.format) << row.mode << " " << row.used;
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
