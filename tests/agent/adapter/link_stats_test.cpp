// Link statistics of the common adapter: the gigabit port's counters after
// frames looped through a plug, in their key order (read back by jq) and
// equal to the model's counts, steady between calls and zero after a clear;
// the other families' key lists over records a test fills; the failures.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../shell/json_writer_check.h"
#include "function_table.h"
#include "gigabit_port_support.h"
#include "tests/support/program_output.h"
#include "zel_txrx_calls.h"

namespace {

using zkt::test::GigabitPortTest;

// The keys of a JSON object in their order and its values by key, as jq
// reads them ("key<TAB>value" lines).
std::vector<std::pair<std::string, std::string>> ReadObject(const std::string &json)
{
    const std::string in = json_check::TempPath("stats_in_");
    const std::string out = json_check::TempPath("stats_out_");
    std::ofstream(in, std::ios::binary) << json;
    const int status = zkt::test::RunWithOutputTo(
        out, "/usr/bin/jq", {"-r", "to_entries[] | \"\\(.key)\\t\\(.value)\"", in}, "/dev/null");
    std::ifstream lines(out);
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        entries.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    EXPECT_EQ(status, 0) << "jq must read the object: " << json;
    return entries;
}

class LinkStatsTest : public GigabitPortTest {
protected:
    ADAPTER_FUNCTION_TABLE &Functions() { return _ZelHandleToStructurePtr(adapter_->Handle())->Functions; }
    void FakeFamily(u64 family, u32 bytes) { FakeStatsFamily(family, bytes); }
};

TEST_F(LinkStatsTest, GigabitCountersAfterFramesThroughALoopbackPlug)
{
    AddPort({"cable loopback"});
    ASSERT_NE(adapter_->adapterNode.HardwareStats, nullptr) << "the node holds the family's record";
    std::vector<u8> frame(1500, 0x5A);
    std::memset(frame.data(), 0xFF, 6); // broadcast
    const u32 sizes[] = {60, 200, 200, 1500}; // 64, 204, 204 and 1504 bytes with the FCS
    for (u32 size : sizes)
        ASSERT_EQ(ZelTransmitDataAndConfirm(adapter_->Handle(), frame.data(), size, 0, nullptr), 0u) << size;

    std::string json;
    ASSERT_EQ(adapter_->LinkGetStats(json), 0u);
    const auto entries = ReadObject(json);
    ASSERT_EQ(entries.size(), 51u);
    EXPECT_EQ(entries.front().first, "CRC-ERRORS");
    EXPECT_EQ(entries[36].first, "RECEIVE-JABBER");
    EXPECT_EQ(entries[37].first, "TOTAL-OCTETS-RECEIVED") << "positions 37 to 39 are left out";
    EXPECT_EQ(entries.back().first, "TCP-SEG-CONTEXT-TX-FAIL");
    // The values are the model's counts: the four frames out and back.
    std::map<std::string, std::string> values(entries.begin(), entries.end());
    EXPECT_EQ(values["GOOD-PACKETS-TRANSMITTED"], "4");
    EXPECT_EQ(values["GOOD-PACKETS-RECEIVED"], "4");
    EXPECT_EQ(values["BROADCAST-PACKETS-RECEIVED"], "4");
    EXPECT_EQ(values["TOTAL-PACKETS-TRANSMITTED"], "4");
    EXPECT_EQ(values["PACKETS-TRANSMITTED-64"], "1");
    EXPECT_EQ(values["PACKETS-TRANSMITTED-255"], "2");
    EXPECT_EQ(values["PACKETS-RECEIVED-1522"], "1");

    // A second call agrees; after a clear every counter reads 0.
    std::string again;
    ASSERT_EQ(adapter_->LinkGetStats(again), 0u);
    EXPECT_EQ(again, json);
    ASSERT_EQ(ZelClearAdapterStatistics(adapter_->Handle()), 0u);
    ASSERT_EQ(adapter_->LinkGetStats(again), 0u);
    for (const auto &[key, value] : ReadObject(again))
        EXPECT_EQ(value, "0") << key;
}

// The key lists of the other families over records the test fills: counts,
// first and last keys, the positions never reported.
TEST_F(LinkStatsTest, KeysOfEachFamily)
{
    AddPort();
    // The symbol-error register of families 3 and 5 reads with its bit set.
    Functions().Slot[ZEL_SLOT_ReadMacRegister32] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
        +[](ADAPTER_HANDLE, u32, u32 *value) -> STATUS_CODE {
            *value = 0x20;
            return 0;
        });
    struct Case {
        u64 family;
        u32 bytes;
        size_t keys;
        const char *first;
        const char *last;
    } cases[] = {
        {1, 184, 23, "TRANSMIT-GOOD-FRAMES", "RECEIVE-BYTES"},
        {3, 1600, 148, "PRIORITY-XON-TRANSMITTED-0", "ERROR-SYMBOL-RECEIVED"},
        {5, 832, 82, "PRIORITY-XON-TRANSMITTED-0", "ERROR-SYMBOL-RECEIVED"},
        {7, 808, 46, "GOOD-OCTETS-RECEIVED", "RX-LPI-COUNT"},
    };
    for (const Case &c : cases) {
        FakeFamily(c.family, c.bytes);
        std::string json;
        ASSERT_EQ(adapter_->LinkGetStats(json), 0u) << c.family;
        const auto entries = ReadObject(json);
        ASSERT_EQ(entries.size(), c.keys) << c.family;
        EXPECT_EQ(entries.front().first, c.first) << c.family;
        EXPECT_EQ(entries.back().first, c.last) << c.family;
        std::map<std::string, std::string> values(entries.begin(), entries.end());
        if (c.family == 3 || c.family == 5) {
            EXPECT_EQ(values["ERROR-SYMBOL-RECEIVED"], "true");
        }
        switch (c.family) {
        case 5: // 1522 buckets at 69 and 80, 68 and 79 never reported
            EXPECT_EQ(values["PACKETS-RECEIVED-1522"], "1069");
            EXPECT_EQ(values["PACKETS-TRANSMITTED-1522"], "1080");
            EXPECT_EQ(values["PRIORITY-XON-2-XOFF-7"], "1062");
            for (const auto &[key, value] : entries)
                EXPECT_TRUE(value != "1068" && value != "1079") << key;
            break;
        case 3:
            EXPECT_EQ(values["TOTAL-MISSED-PACKETS"], "1004");
            EXPECT_EQ(values["QUEUE-BYTES-TRANSMITTED-15"], "1154");
            EXPECT_EQ(entries[31].first, "PRIORITY-XOFF-RECEIVED-7");
            break;
        case 7: {
            EXPECT_EQ(values["PACKETS-RECEIVED-1522"], "1070");
            EXPECT_EQ(values["PACKETS-RECEIVED-9522"], "1071");
            // The low-power-idle word holds two 32-bit statuses.
            const u64 word = 1000 + 84;
            EXPECT_EQ(values["TX-LPI-STATUS"], std::to_string(static_cast<u32>(word)));
            EXPECT_EQ(values["RX-LPI-STATUS"], std::to_string(static_cast<u32>(word >> 32)));
            break;
        }
        default:
            break;
        }
    }
    // The iWARP-cluster record gives an empty object. The first 10-gigabit
    // and switch host interface records are read for the counter reports
    // only: as link statistics those families have none, like a family
    // without a record, and the text is left alone.
    FakeFamily(4, 152);
    std::string json;
    ASSERT_EQ(adapter_->LinkGetStats(json), 0u);
    EXPECT_TRUE(ReadObject(json).empty());
    for (auto [family, bytes] : {std::pair{2u, 336u}, std::pair{6u, 10368u}, std::pair{9u, 0u}}) {
        SCOPED_TRACE(family);
        if (bytes)
            FakeFamily(family, bytes);
        adapter_->deviceFamily = family;
        std::string kept = "unchanged";
        EXPECT_EQ(adapter_->LinkGetStats(kept), 0xC86A0003u);
        EXPECT_EQ(kept, "unchanged");
        if (bytes) {
            EXPECT_EQ(adapter_->GetStats(), 0u) << "the counter reports still read the record";
        }
    }
}

// A failed symbol-error read still hands over the counters and answers its
// status; a node without a record answers 1.
TEST_F(LinkStatsTest, FailedSymbolReadAndMissingRecord)
{
    AddPort();
    FakeFamily(5, 832);
    Functions().Slot[ZEL_SLOT_ReadMacRegister32] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
        +[](ADAPTER_HANDLE, u32, u32 *) -> STATUS_CODE { return 0xC86A2006u; });
    std::string json;
    EXPECT_EQ(adapter_->LinkGetStats(json), 0xC86A2006u);
    const auto entries = ReadObject(json);
    EXPECT_EQ(entries.size(), 81u);
    EXPECT_NE(entries.back().first, "ERROR-SYMBOL-RECEIVED");

    ZelFreeMemory(adapter_->adapterNode.HardwareStats);
    adapter_->adapterNode.HardwareStats = nullptr;
    adapter_->deviceFamily = 0;
    Functions().Slot[ZEL_SLOT_GetAdapterStatistics] = nullptr;
    std::string kept = "unchanged";
    EXPECT_NE(adapter_->LinkGetStats(kept), 0u);
    EXPECT_EQ(kept, "unchanged");
}

} // namespace
