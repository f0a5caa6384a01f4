// The 5-tuple defaults a 10-gigabit port gets when opened for traffic, kept
// in a table the adapter owns: a caller that puts its own table into the
// parameter record (and takes it out again) neither loses the adapter's
// table to a leak nor gets its own freed by the release.
#include "dulme_queue_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace dulme_queue {

class DulmeTupleDefaultsTest : public DulmeQueueTest {};

TEST_F(DulmeTupleDefaultsTest, TheOpenStoresTheDefaultsInATableTheAdapterOwns)
{
    OpenWithTraffic(0);
    const ZEL_TUPLE_PARAMETERS &stored = adapter().Offload.Tuple;
    ASSERT_NE(stored.Filters, nullptr);
    EXPECT_EQ(stored.DisableAllFirst, 1);
    // Record 0: ports 20 and 21 to queue 1, action 1 (disable); the rest zero.
    EXPECT_EQ(stored.Filters[0].SourcePort, 20);
    EXPECT_EQ(stored.Filters[0].DestinationPort, 21);
    EXPECT_EQ(stored.Filters[0].Queue, 1);
    EXPECT_EQ(stored.Filters[0].Action, 1);
    EXPECT_EQ(stored.Filters[1].SourceAddress, 0u);
    EXPECT_EQ(adapter().Offload.TupleCapacity, _ZelDulmeGetFilterCount(handle_, 1));

    // A caller's table in the record and out again: the adapter's own table
    // comes back on the next set and is freed at release, the caller's is
    // left alone (the sanitizer reports a leak or a bad free otherwise).
    ZEL_TUPLE_FILTER mine[2] = {};
    ZEL_TUPLE_FILTER *own = stored.Filters;
    adapter().Offload.Tuple.Filters = mine;
    adapter().Offload.Tuple.Filters = nullptr;
    ZEL_TUPLE_PARAMETERS parameters = {};
    ZEL_TUPLE_FILTER table[128] = {};
    parameters.Filters = table;
    ASSERT_EQ(ZelSetTupleParams(handle_, &parameters, 1), ZEL_SUCCESS);
    EXPECT_EQ(adapter().Offload.Tuple.Filters, own);
    adapter().Offload.Tuple.Filters = mine;
    Release();
}

} // namespace dulme_queue
} // namespace zkt::test
