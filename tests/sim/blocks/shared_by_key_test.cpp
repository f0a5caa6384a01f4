// The table of objects shared by the functions of one simulated adapter:
// one object per key while it is held, and nothing kept once it is let go.
#include <gtest/gtest.h>

#include "sim/blocks/shared_by_key.h"

namespace {

struct Board {
    char state[4096] = {};
};

// Keys carry a host's clock, so every host built asks for new ones: an
// entry kept after its object was let go (and, through its weak reference,
// the object's memory) made the heap grow by a switch board with each host
// of the switch machine.
TEST(SharedByKey, OneObjectPerKeyWhileHeldAndNoEntryKeptAfterwards)
{
    using zkt::sim::SharedByKey;
    using zkt::sim::SharedByKeyEntries;
    {
        std::shared_ptr<Board> first = SharedByKey<Board>("host 1:00");
        EXPECT_EQ(SharedByKey<Board>("host 1:00"), first) << "the second function gets the same board";
        EXPECT_NE(SharedByKey<Board>("host 1:01"), first);
    }
    for (int host = 2; host < 50; host++) {
        const std::shared_ptr<Board> board = SharedByKey<Board>("host " + std::to_string(host) + ":00");
        EXPECT_LE(SharedByKeyEntries<Board>(), 1u) << "entries of boards let go were kept";
    }
    const std::shared_ptr<Board> again = SharedByKey<Board>("host 1:00");
    EXPECT_EQ(SharedByKeyEntries<Board>(), 1u);
}

} // namespace
