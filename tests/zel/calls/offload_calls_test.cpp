// The offload calls' own logic: the offload mode kept within the
// capabilities, the DCE arbiter's mode bit, the parameter records and the
// tables the adapter keeps for them, the ten default filters that avoid the
// caller's filters, and the single-pool VMDq defaults.
#include <string.h>

#include <vector>

#include "call_test_support.h"

namespace zkt::test {
namespace {

// The functions put into the slots are lambdas without captures, so the counts they answer have to
// be static members. Statics outlive a test, which is why SetUp sets them again before each one.
class OffloadCalls : public OpenAdapterTest {
protected:
    static inline u32 filter_count = 4;
    static inline u32 sa_count = 2;
    void SetUp() override
    {
        OpenAdapterTest::SetUp();
        filter_count = 4;
        sa_count = 2;
        ZEL_SET_SLOT(table(), GetFilterCount, [](ADAPTER_HANDLE, u32) { return filter_count; });
        ZEL_SET_SLOT(table(), GetIpSecMaxSecurityAssociations, [](ADAPTER_HANDLE) { return sa_count; });
    }

    // Four flow-director filters that use none of the default ports.
    static std::vector<ZEL_FD_FILTER> FdTable()
    {
        // Source ports run from 257 to 260 and destination ports from 1 to 4, with the first
        // address words using the same two ranges swapped. None of these equals a port of the
        // first ten candidates, which start at 31 and 37.
        std::vector<ZEL_FD_FILTER> filters(4);
        for (u32 i = 0; i < filters.size(); i++) {
            filters[i].Valid = 1;
            filters[i].SourceAddress[0] = i + 1;
            filters[i].DestinationAddress[0] = i + 257;
            filters[i].SourcePort = (u16)(i + 257);
            filters[i].DestinationPort = (u16)(i + 1);
            filters[i].Queue = (u8)i;
        }
        return filters;
    }

    struct Ports {
        u32 source, destination, queue;
        bool operator==(const Ports &) const = default;
    };
    // Reads the defaults straight from the adapter's record and reduces each to its ports and
    // queue, so a whole set can be compared at once.
    std::vector<Ports> FdDefaults() const
    {
        std::vector<Ports> ports;
        for (const ZEL_FD_FILTER &f : adapter_->Offload.FlowDirector.DefaultFilters)
            ports.push_back({f.SourcePort, f.DestinationPort, f.Queue});
        return ports;
    }
};

TEST_F(OffloadCalls, OffloadModeStaysWithinTheCapabilities)
{
    static STATUS_CODE answer = ZEL_SUCCESS;
    static u32 calls = 0;
    // A static initializer runs only once per process, so both values are assigned again for a
    // repeated run.
    calls = 0;
    answer = ZEL_SUCCESS;
    ZEL_SET_SLOT(table(), SetOffloadMode, [](ADAPTER_HANDLE, u32) {
        calls++;
        return answer;
    });
    EXPECT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS) << "no capabilities, no mode";
    adapter_->OffloadCapabilities = 0x3;
    // 0x4 lies outside the capability bits 0x3, so the call is refused before the slot is reached.
    // The count of zero also shows that asking for mode 0, already in use, did not reach it.
    EXPECT_EQ(ZelSetOffloadMode(handle_, 0x4), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(ZelSetOffloadMode(handle_, 0x1), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetOffloadMode(handle_), 0x1u);
    EXPECT_TRUE(ZelIsOffloadEnabled(handle_, 0x1));
    // Every bit asked for must be in use: with mode 0x1, asking for 0x3 fails because 0x2 is off.
    // The capability query compares with 0x3 instead and succeeds.
    EXPECT_FALSE(ZelIsOffloadEnabled(handle_, 0x3));
    EXPECT_TRUE(ZelIsOffloadCapable(handle_, 0x3));
    EXPECT_EQ(ZelSetOffloadMode(handle_, 0x1), ZEL_SUCCESS);
    EXPECT_EQ(calls, 1u) << "the mode in use is not set again";

    answer = ZEL_HARDWARE_FAILURE;
    EXPECT_EQ(ZelSetOffloadMode(handle_, 0x3), ZEL_HARDWARE_FAILURE);
    // Mode 0x1 was in use before the failure. It is not kept: the recorded mode drops to 0.
    EXPECT_EQ(ZelGetOffloadMode(handle_), 0u) << "a failed change leaves no offload in use";
    EXPECT_EQ(ZelSetOffloadMode(nullptr, 0x1), ZEL_INVALID_PARAMETER);
}

TEST_F(OffloadCalls, DceArbiterSetsItsModeBitAfterASuccess)
{
    static u8 enabled = 0;
    ZEL_SET_SLOT(table(), SetHwDceArbiterConfiguration, [](ADAPTER_HANDLE, u8 enable, void *) {
        enabled = enable;
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table(), SetOffloadMode, [](ADAPTER_HANDLE, u32) { return ZEL_SUCCESS; });
    adapter_->OffloadCapabilities = ZEL_OFFLOAD_DCE_ARBITER;
    u32 configuration = 0;
    EXPECT_EQ(ZelSetHwDceArbiterConfiguration(handle_, 1, &configuration), ZEL_SUCCESS);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(ZelGetOffloadMode(handle_), ZEL_OFFLOAD_DCE_ARBITER);
    EXPECT_EQ(ZelSetHwDceArbiterConfiguration(handle_, 0, &configuration), ZEL_SUCCESS);
    // Turning the arbiter off takes its bit out of the mode again, and as it was the only bit set,
    // the mode is 0.
    EXPECT_EQ(ZelGetOffloadMode(handle_), 0u);
    EXPECT_EQ(ZelSetHwDceArbiterConfiguration(handle_, 1, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(OffloadCalls, DefaultFlowDirectorFiltersAvoidTheCallersPorts)
{
    std::vector<ZEL_FD_FILTER> filters = FdTable();
    ZEL_FD_PARAMETERS in = {};
    in.Filters = filters.data();
    in.Mode = 7;
    ASSERT_EQ(ZelSetFDParams(handle_, &in, 1), ZEL_SUCCESS);
    // Candidate c, counted from 0, has source 30(c+1) + p[c % 8] and destination 30(c+1) + p[(c+1)
    // % 8], where p is 1, 7, 11, 13, 17, 19, 23, 29. For c = 0 that is 31 and 37; for c = 7 it is
    // 240 + 29 = 269 and 240 + 1 = 241, where the index wraps. Queues cycle through 0, 1 and 2.
    const std::vector<Ports> expected = {{31, 37, 0},   {67, 71, 1},   {101, 103, 2}, {133, 137, 0},
                                         {167, 169, 1}, {199, 203, 2}, {233, 239, 0}, {269, 241, 1},
                                         {271, 277, 2}, {307, 311, 0}};
    EXPECT_EQ(FdDefaults(), expected);
    const ZEL_FD_FILTER &first = adapter_->Offload.FlowDirector.DefaultFilters[0];
    EXPECT_EQ(first.Valid, 1u);
    EXPECT_EQ(first.Type, 0x0800);
    // A default filter repeats its ports in the last word of its addresses, and the first word
    // stays zero.
    EXPECT_EQ(first.SourceAddress[3], 31u);
    EXPECT_EQ(first.DestinationAddress[3], 37u);
    EXPECT_EQ(first.SourceAddress[0], 0u);

    // A filter using source port 31 moves the first default to the next candidate.
    filters[2].SourcePort = 31;
    ASSERT_EQ(ZelSetFDParams(handle_, &in, 1), ZEL_SUCCESS);
    // The defaults are worked out anew from the caller's table on each store. The queue follows
    // the position in the list, not the candidate, so 67/71 now has queue 0 where it had queue 1
    // before.
    EXPECT_EQ(FdDefaults()[0], (Ports{67, 71, 0}));
    // So does a destination address equal to a candidate's destination port.
    filters[2].SourcePort = 0;
    filters[3].DestinationAddress[0] = 71;
    ASSERT_EQ(ZelSetFDParams(handle_, &in, 1), ZEL_SUCCESS);
    // Source port 31 is free again, so 31/37 returns as the first default. Candidate 67/71 is
    // skipped, and 101/103 becomes the second with queue 1.
    EXPECT_EQ(FdDefaults()[1], (Ports{101, 103, 1}));
}

TEST_F(OffloadCalls, FlowDirectorRecordAndTableRoundTrip)
{
    std::vector<ZEL_FD_FILTER> filters = FdTable();
    ZEL_FD_PARAMETERS in = {};
    in.Filters = filters.data();
    in.Mode = 7;
    in.Flags = 1;

    // Without a table of the adapter a record alone cannot be stored.
    EXPECT_EQ(ZelSetFDParams(handle_, &in, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
    ASSERT_EQ(ZelSetFDParams(handle_, &in, 1), ZEL_SUCCESS);
    EXPECT_NE(adapter_->Offload.FlowDirector.Filters, filters.data()) << "the adapter keeps its own table";

    // Reading back: the caller's table pointer stays, the table is copied into it.
    std::vector<ZEL_FD_FILTER> back(4);
    ZEL_FD_PARAMETERS out = {};
    // The pointer is an input of the read: it names the buffer that receives the table, which must
    // have room for the adapter's four filters.
    out.Filters = back.data();
    ASSERT_EQ(ZelGetFDParams(handle_, &out), ZEL_SUCCESS);
    EXPECT_EQ(out.Filters, back.data());
    EXPECT_EQ(out.Mode, 7u);
    EXPECT_EQ(memcmp(back.data(), filters.data(), 4 * sizeof(ZEL_FD_FILTER)), 0);
    EXPECT_EQ(out.DefaultFilters[0].SourcePort, 31);

    // A null table pointer in the caller's record: the record only, the pointer stays null.
    ZEL_FD_PARAMETERS record_only = {};
    ASSERT_EQ(ZelGetFDParams(handle_, &record_only), ZEL_SUCCESS);
    EXPECT_EQ(record_only.Filters, nullptr);
    EXPECT_EQ(record_only.Mode, 7u);

    // Storing without the table keeps the adapter's table; copying without a caller table is refused.
    in.Mode = 9;
    EXPECT_EQ(ZelSetFDParams(handle_, &in, 0), ZEL_SUCCESS);
    ZEL_FD_PARAMETERS no_table = in;
    no_table.Filters = nullptr;
    EXPECT_EQ(ZelSetFDParams(handle_, &no_table, 1), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(ZelGetFDParams(handle_, &out), ZEL_SUCCESS);
    EXPECT_EQ(out.Mode, 9u);
    // The adapter's table was not copied by the record-only store, nor lost by the refused one, so
    // reading back still gives the first filters.
    EXPECT_EQ(memcmp(back.data(), filters.data(), 4 * sizeof(ZEL_FD_FILTER)), 0);

    // A family that reports more filters later copies no more than the adapter's table holds.
    filter_count = 64;
    std::vector<ZEL_FD_FILTER> larger(64);
    in.Filters = larger.data();
    EXPECT_EQ(ZelSetFDParams(handle_, &in, 1), ZEL_SUCCESS);
    // The capacity was fixed at 4 by the first store and does not grow when the family reports 64.
    // Copying 64 filters would run past the end of that table.
    EXPECT_EQ(adapter_->Offload.FlowDirectorCapacity, 4u);
}

TEST_F(OffloadCalls, TupleDefaultsUseQueueZeroOnNewerFamilies)
{
    std::vector<ZEL_TUPLE_FILTER> filters(4);
    // The other filters are zeroed by the vector and match no candidate, so only 31/37 is skipped
    // and the defaults begin at 67/71.
    filters[0].SourceAddress = 31; // collides with the first candidate's source
    ZEL_TUPLE_PARAMETERS in = {};
    in.Filters = filters.data();
    ASSERT_EQ(ZelSetTupleParams(handle_, &in, 1), ZEL_SUCCESS);
    // This refers to the adapter's own record, so the checks after the second store see the new
    // defaults without another read.
    const ZEL_TUPLE_PARAMETERS &stored = adapter_->Offload.Tuple;
    EXPECT_EQ(stored.DefaultFilters[0].SourcePort, 67);
    EXPECT_EQ(stored.DefaultFilters[0].DestinationAddress, 71u);
    EXPECT_EQ(stored.DefaultFilters[1].Queue, 1);

    // The queue choice depends on this number. With 64 all ten defaults get queue 0, while the
    // second had queue 1 a moment ago.
    adapter_->MacType = 64;
    ASSERT_EQ(ZelSetTupleParams(handle_, &in, 1), ZEL_SUCCESS);
    for (const ZEL_TUPLE_FILTER &f : stored.DefaultFilters)
        EXPECT_EQ(f.Queue, 0);

    std::vector<ZEL_TUPLE_FILTER> back(4);
    ZEL_TUPLE_PARAMETERS out = {};
    out.Filters = back.data();
    ASSERT_EQ(ZelGet5TupleParams(handle_, &out), ZEL_SUCCESS);
    EXPECT_EQ(back[0].SourceAddress, 31u);
    EXPECT_EQ(out.DefaultFilters[9].SourcePort, stored.DefaultFilters[9].SourcePort);
}

TEST_F(OffloadCalls, DefaultFiltersStopWhenPortsWouldNotFitSixteenBits)
{
    // A table that takes every candidate's destination port below 65536.
    filter_count = 2200;
    std::vector<ZEL_FD_FILTER> filters(filter_count);
    const u32 primes[8] = {1, 7, 11, 13, 17, 19, 23, 29};
    for (u32 c = 0; c < filter_count; c++)
        filters[c].DestinationPort = (u16)(30 * (c + 1) + primes[(c + 1) % 8]);
    ZEL_FD_PARAMETERS in = {};
    in.Filters = filters.data();
    for (ZEL_FD_FILTER &f : in.DefaultFilters)
        f.SourcePort = 0xBEEF;
    ASSERT_EQ(ZelSetFDParams(handle_, &in, 1), ZEL_SUCCESS);
    // Candidates up to 2182 collide; the next would need ports past 65535 and ends the search.
    for (const ZEL_FD_FILTER &f : adapter_->Offload.FlowDirector.DefaultFilters)
        EXPECT_EQ(f.SourcePort, 0xBEEF) << "no default filter with a truncated port";
}

TEST_F(OffloadCalls, IpSecTableIsMadeOnFirstUseAndCopiedBothWays)
{
    // Two rows match the count of 2 that the slot reports, which sets how many associations are
    // copied in each direction.
    u8 associations[2][ZEL_IPSEC_SA_SIZE];
    memset(associations, 0xA5, sizeof(associations));
    ZEL_IPSEC_PARAMETERS in = {};
    in.SecurityAssociations = associations;
    in.Flags[0] = 1;
    ASSERT_EQ(ZelSetIpSecParams(handle_, &in), ZEL_SUCCESS);
    ASSERT_NE(adapter_->IpSec.SecurityAssociations, nullptr);
    EXPECT_NE(adapter_->IpSec.SecurityAssociations, (void *)associations);

    u8 back[2][ZEL_IPSEC_SA_SIZE] = {};
    ZEL_IPSEC_PARAMETERS out = {};
    out.SecurityAssociations = back;
    ASSERT_EQ(ZelGetIpSecParams(handle_, &out), ZEL_SUCCESS);
    EXPECT_EQ(out.SecurityAssociations, (void *)back);
    EXPECT_EQ(out.Flags[0], 1);
    EXPECT_EQ(memcmp(back, associations, sizeof(back)), 0);

    // A record without a table keeps the adapter's associations.
    in.SecurityAssociations = nullptr;
    in.Flags[0] = 2;
    ASSERT_EQ(ZelSetIpSecParams(handle_, &in), ZEL_SUCCESS);
    // Clearing the buffer first makes the comparison prove that the associations were copied again
    // and are not left over from the earlier read.
    memset(back, 0, sizeof(back));
    ASSERT_EQ(ZelGetIpSecParams(handle_, &out), ZEL_SUCCESS);
    EXPECT_EQ(out.Flags[0], 2);
    EXPECT_EQ(memcmp(back, associations, sizeof(back)), 0);
}

TEST_F(OffloadCalls, PlainRecordsCopyInAndOut)
{
    // This parameter type is a plain number, not a structure, but it is stored and read through a
    // pointer like the others.
    ZEL_TSO_PARAMETERS segment = 560;
    ASSERT_EQ(ZelSetTsoParams(handle_, &segment), ZEL_SUCCESS);
    ZEL_TSO_PARAMETERS read = 0;
    ASSERT_EQ(ZelGetTsoParams(handle_, &read), ZEL_SUCCESS);
    EXPECT_EQ(read, 560u);
    ZEL_MACSEC_PARAMETERS macsec = {};
    macsec.TransmitMode = 2;
    macsec.TransmitKey[15] = 0x42;
    ASSERT_EQ(ZelSetMacSecParams(handle_, &macsec), ZEL_SUCCESS);
    ZEL_MACSEC_PARAMETERS macsec_back = {};
    ASSERT_EQ(ZelGetMacSecParams(handle_, &macsec_back), ZEL_SUCCESS);
    EXPECT_EQ(macsec_back.TransmitMode, 2u);
    EXPECT_EQ(macsec_back.TransmitKey[15], 0x42);
    ZEL_RSS_PARAMETERS rss = {};
    rss.QueueCount = 4;
    ASSERT_EQ(ZelSetRssParams(handle_, &rss), ZEL_SUCCESS);
    EXPECT_EQ(adapter_->Offload.Rss.QueueCount, 4u);
}

TEST_F(OffloadCalls, VmdqDefaultsToOnePool)
{
    u32 pools = 0, queues = 0;
    u8 flag = 0;
    // No slot is filled at this point, so the answer comes from the call itself: one pool, one
    // queue and a flag of 1.
    EXPECT_EQ(ZelGetNoOfVmdqPoolsSupported(handle_, &pools, &queues, &flag), ZEL_SUCCESS);
    EXPECT_EQ(pools, 1u);
    EXPECT_EQ(queues, 1u);
    EXPECT_EQ(flag, 1);
    // The outputs are optional: a null pools or flag pointer is skipped and the call still
    // succeeds.
    EXPECT_EQ(ZelGetNoOfVmdqPoolsSupported(handle_, nullptr, &queues, nullptr), ZEL_SUCCESS);
    ZEL_SET_SLOT(table(), GetNoOfVmdqPoolsSupported, [](ADAPTER_HANDLE, u32 *p, u32 *, u8 *) {
        *p = 8;
        return ZEL_SUCCESS;
    });
    EXPECT_EQ(ZelGetNoOfVmdqPoolsSupported(handle_, &pools, &queues, &flag), ZEL_SUCCESS);
    EXPECT_EQ(pools, 8u);
    // The slot writes only the pool count, so the queue count stays 1.
    EXPECT_EQ(queues, 1u);
}

TEST_F(OffloadCalls, TunnelCallsTraceBeforeTheHandleCheck)
{
    const std::string log = Logged(ZEL_DEBUG_SDK_TRACE, [&] {
        // A null handle ends both calls early, so finding their Enter lines in the log shows that
        // tracing comes first. The error differs from that of ZelSetOffloadMode, which answers a
        // null handle with ZEL_INVALID_PARAMETER.
        EXPECT_EQ(ZelAddUdpTunnel(nullptr, 4789, 1, nullptr), ZEL_INVALID_ADAPTER_HANDLE);
        EXPECT_EQ(ZelDelUdpTunnel(nullptr, 0), ZEL_INVALID_ADAPTER_HANDLE);
    });
    EXPECT_NE(log.find("Enter ZelAddUdpTunnel function\n"), std::string::npos);
    EXPECT_NE(log.find("Enter ZelDelUdpTunnel function\n"), std::string::npos);
}

} // namespace
} // namespace zkt::test
