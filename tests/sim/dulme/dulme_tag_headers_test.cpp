// The simulated 10-gigabit port's reading of a received frame's CTS layer-2
// or SIA header: the frame behind it, taken for an Ethernet II frame with
// the same addresses and VLAN tags, is what its receive checks read.
#include <gtest/gtest.h>

#include <vector>

#include "sim/dulme/dulme_tag_headers.h"

namespace zkt::sim {
namespace {

using Bytes = std::vector<u8>;

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kAddresses = {2, 0x5A, 0x1E, 0x2A, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kTwoTags = {0x81, 0x00, 0x00, 0x1E, 0x81, 0x00, 0x00, 0x64};
// An IPv4 header (SCTP) and a few bytes behind it.
const Bytes kInner = {0x45, 0, 0, 40, 0, 0, 0, 0, 64, 132, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2, 1, 2, 3, 4};
const Bytes kIpType = {0x08, 0x00};
// The copy of the IPv4 header an SIA header with flag A carries: GRE.
const Bytes kGreCopy = {0x45, 0, 0, 40, 0, 0, 0, 0, 255, 47, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2};
const Bytes kSiaLabel = {0, 0, 0x88, 0x48};

TEST(DulmeTagHeaders, TheFrameBehindTheHeaderIsReadAsEthernet)
{
    constexpr u32 kOn = 0x80000000u;
    const Bytes plain_tagged = kAddresses + kTwoTags + kIpType + kInner;
    const Bytes plain = kAddresses + kIpType + kInner;
    const struct Row {
        const char *name;
        DulmeTagSettings settings;
        Bytes frame;
        bool tagged;
        Bytes expected;
    } rows[] = {
        {"CTS layer 2, two VLAN tags, three command-tag words", {3u << 18, kOn | 0x8909, 0, 0},
         kAddresses + kTwoTags + Bytes{0x89, 0x09, 0, 0, 1, 0, 2, 0} + kIpType + kInner, true, plain_tagged},
        {"CTS layer 2 switched off", {3u << 18, 0x7FFFFFFF, 0, 0},
         kAddresses + Bytes{0x89, 0x09, 0, 0, 1, 0, 2, 0} + kIpType + kInner, false, {}},
        {"another EtherType than the CTS one", {0, kOn | 0x8909, 0, 0}, kAddresses + Bytes{0x89, 0x0A} + kIpType + kInner,
         false, {}},
        {"SIA, two skip words and the next protocol", {0, 0, 2u << 18, kOn},
         kAddresses + Bytes{0x88, 0x47, 0, 0, 1, 0} + kIpType + kInner, true, plain},
        {"SIA with flag A: the GRE copy and the label first", {0, 0, 1u << 16 | 1u << 18, kOn},
         kAddresses + kTwoTags + kIpType + kGreCopy + kSiaLabel + Bytes{0, 0} + kIpType + kInner, true, plain_tagged},
        {"SIA with flag B: no next protocol, the IP version says it", {0, 0, 1u << 17 | 1u << 18, kOn},
         kAddresses + Bytes{0x88, 0x47, 0, 0} + kInner, true, plain},
        {"a plain IPv4 frame while SIA with flag A is on", {0, 0, 1u << 16, kOn}, plain, false, {}},
        {"a plain IPv4 frame while CTS layer 2 is on", {0, kOn | 0x8909, 0, 0}, plain_tagged, false, {}},
        {"a header cut short", {31u << 18, kOn | 0x8909, 0, 0}, kAddresses + Bytes{0x89, 0x09, 0, 0}, false, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Frame out;
        ASSERT_EQ(UntagFrame(row.settings, row.frame, &out), row.tagged);
        if (row.tagged) {
            EXPECT_EQ(out, row.expected);
        }
    }
}

} // namespace
} // namespace zkt::sim
