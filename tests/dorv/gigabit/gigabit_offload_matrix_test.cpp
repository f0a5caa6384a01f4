// The fault matrix of the gigabit family's offload and feature tests on the
// built-in host: segmentation, checksum insertion and checking, VLAN, time
// sync, receive filters, 5-tuple filters, SCTP CRC insertion and checking,
// RSS, the hardware alarms, EEE and the time-aware shaper, each run through
// the library's public entry (DorvPerformDiagnosticTest with the table's id)
// on the ports whose MAC type lists it. On the healthy port the test passes
// having put frames on the wire and judged what came back (the wire count
// shows they went; the faulted row shows the verdict rests on them); with the
// fault it exists to find armed it fails with the code its Part gives.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "dorv.h"
#include "dorv_test_support.h"
#include "dorv_tests.h"
#include "matrix_coverage_support.h"
#include "sim/gigabit/gbe_model.h"
#include "zel_adapter.h"

namespace zkt::test {
namespace gigabit_offload_matrix {

constexpr u32 kToolInitFlags = 0xFF000020u;

struct Port {
    const char *location;
    u8 bus, device, function, segment;
};
constexpr Port kZv15 = {"01:00.0", 1, 0, 0, 0};
constexpr Port kJq80 = {"02:00.0", 2, 0, 0, 0};
constexpr Port kJq40 = {"02:00.1", 2, 0, 1, 0};
constexpr Port kChipset = {"0001:00:19.0", 0, 0x19, 0, 1};

struct OffloadRow {
    const char *name;
    Port port;
    u32 id;
    const char *finds;
    const char *fault; // setting lines that arm the fault
    STATUS_CODE code;
    bool sends; // a healthy run puts frames on the wire
};

constexpr STATUS_CODE kValidationFailed = 0x486B701Au;
constexpr STATUS_CODE kNotReceived = 0xC86B7014u;
constexpr const char *kInsertionOff = "  setting checksum-insertion off\n";
constexpr const char *kAllLost = "  setting drop-every 1\n";

const OffloadRow kRows[] = {
    // The test goes on past a missing packet, ten of them, and a lost segment
    // is a missing packet: a loss that goes on fails it, one lost segment not.
    {"JQ40_TsoSegmentsLost", kJq40, 19, "segments lost on the wire", kAllLost, kNotReceived, true},
    {"JQ40_TsoCorrupted", kJq40, 19, "a segment's payload corrupted", "  setting corrupt-every 1:100\n",
     kValidationFailed, true},
    {"ZV15_TsoSegmentsLost", kZv15, 19, "segments lost on the wire", kAllLost, kNotReceived, true},
    {"JQ80_TsoSegmentsLost", kJq80, 19, "segments lost on the wire", kAllLost, kNotReceived, true},
    {"Chipset_TsoSegmentsLost", kChipset, 19, "segments lost on the wire", kAllLost, kNotReceived, true},
    {"JQ40_TxChecksum", kJq40, 20, "checksums not inserted", kInsertionOff, kValidationFailed, true},
    {"JQ80_TxChecksum", kJq80, 20, "checksums not inserted", kInsertionOff, kValidationFailed, true},
    {"ZV15_TxChecksum", kZv15, 20, "checksums not inserted", kInsertionOff, kValidationFailed, true},
    {"Chipset_TxChecksum", kChipset, 20, "checksums not inserted", kInsertionOff, kValidationFailed, true},
    // A byte of the IPv4 header inverted on the wire: the valid-checksum
    // phase sees the receiver flag an error.
    {"JQ40_RxChecksum", kJq40, 21, "an IPv4 header corrupted on the wire", "  setting corrupt-every 1:20\n",
     kValidationFailed, true},
    {"ZV15_RxChecksum", kZv15, 21, "an IPv4 header corrupted on the wire", "  setting corrupt-every 1:20\n",
     kValidationFailed, true},
    {"JQ80_RxChecksum", kJq80, 21, "an IPv4 header corrupted on the wire", "  setting corrupt-every 1:20\n",
     kValidationFailed, true},
    {"Chipset_RxChecksum", kChipset, 21, "an IPv4 header corrupted on the wire", "  setting corrupt-every 1:20\n",
     kValidationFailed, true},
    {"ZV15_VlanTagCorrupted", kZv15, 22, "a tag corrupted on the wire", "  setting corrupt-every 1:15\n", 0x486B7020u,
     true},
    {"JQ80_VlanTagCorrupted", kJq80, 22, "a tag corrupted on the wire", "  setting corrupt-every 1:15\n", 0x486B7020u,
     true},
    {"JQ40_VlanTagCorrupted", kJq40, 22, "a tag corrupted on the wire", "  setting corrupt-every 1:15\n", 0x486B7020u,
     true},
    {"Chipset_VlanLost", kChipset, 22, "tagged frames lost", kAllLost, kNotReceived, true},
    {"JQ40_TimeSync", kJq40, 30, "the stamped frames lost", kAllLost, kNotReceived, true},
    {"JQ80_TimeSync", kJq80, 30, "the stamped frames lost", kAllLost, kNotReceived, true},
    {"JQ40_RxFilters", kJq40, 31, "a frame of another station let in", "  setting foreign-frame 1\n", 0xC86B7022u,
     true},
    {"ZV15_RxFilters", kZv15, 31, "a frame of another station let in", "  setting foreign-frame 1\n", 0xC86B7022u,
     true},
    {"JQ80_RxFilters", kJq80, 31, "a frame of another station let in", "  setting foreign-frame 1\n", 0xC86B7022u,
     true},
    {"Chipset_RxFilters", kChipset, 31, "a frame of another station let in", "  setting foreign-frame 1\n",
     0xC86B7022u, true},
    {"JQ80_TupleFilters", kJq80, 32, "a frame steered to another queue", "  setting misroute-frame 1:3\n",
     kNotReceived, true},
    {"JQ40_SctpTxCrc", kJq40, 33, "the SCTP CRC not inserted", kInsertionOff, kValidationFailed, true},
    {"JQ80_SctpTxCrc", kJq80, 33, "the SCTP CRC not inserted", kInsertionOff, kValidationFailed, true},
    {"JQ40_SctpRxCrc", kJq40, 40, "an SCTP packet corrupted on the wire", "  setting corrupt-every 1:60\n",
     kValidationFailed, true},
    {"JQ80_SctpRxCrc", kJq80, 40, "an SCTP packet corrupted on the wire", "  setting corrupt-every 1:60\n",
     kValidationFailed, true},
    {"JQ40_SctpRxLost", kJq40, 40, "SCTP packets lost", kAllLost, kValidationFailed, true},
    {"JQ40_Rss", kJq40, 41, "a frame steered to another queue", "  setting misroute-frame 1:5\n", kValidationFailed,
     true},
    {"JQ80_Rss", kJq80, 41, "a frame steered to another queue", "  setting misroute-frame 1:5\n", kValidationFailed,
     true},
    {"ZV15_MsixLostVector", kZv15, 44, "a vector whose message never comes", "  setting lost-interrupts 0x1\n",
     0xC86B8002u, false},
    {"JQ80_HwAlarms", kJq80, 47, "thermal alarms one degree early", "  setting thermal-alarm-early on\n",
     0xC86B8021u, false},
    {"JQ40_Eee", kJq40, 48, "a link that never rests in low-power idle", "  setting eee-lpi off\n", 0xC86B8022u,
     false},
    {"JQ40_ShadowRamCommitStuck", kJq40, 49, "a shadow-RAM commit that never finishes",
     "  setting register-stuck-bit 0x12010:22:1\n", 0xC86B8023u, false},
    {"JQ40_ShadowRamSectorStuck", kJq40, 49, "a commit that does not move to the other flash sector",
     "  setting register-stuck-bit 0x12010:25:0\n", 0xC86B8023u, false},
    {"JQ40_DmaCoalescingHung", kJq40, 50, "a transmit unit that fetches no descriptor", "  setting transmit-hang on\n",
     0xC86B7004u, true},
    {"JQ40_MsixLostVector", kJq40, 44, "a vector whose message never comes", "  setting lost-interrupts 0x4\n",
     0xC86B8002u, false},
    {"JQ80_MsixLostVector", kJq80, 44, "a vector whose message never comes", "  setting lost-interrupts 0x1\n",
     0xC86B8002u, false},
    {"JQ40_QavBandwidth1Q", kJq40, 51, "a shaper sending at the line rate", "  setting shaper-ignores slope\n",
     0xC86B8025u, true},
    {"JQ40_QavBandwidth2Q", kJq40, 52, "a shaper sending at the line rate", "  setting shaper-ignores slope\n",
     0xC86B8026u, true},
    {"JQ40_QavFetchConst", kJq40, 54, "frames sent before their launch time", "  setting shaper-ignores launch-time\n",
     0xC86B8028u, true},
    {"JQ40_QavPriority", kJq40, 53, "strict priority sent round robin", "  setting shaper-ignores priority\n",
     0xC86B8027u, true},
};

void PrintTo(const OffloadRow &row, std::ostream *out)
{
    *out << row.name;
}

class GigabitOffloadMatrix : public SimulatedHostFixture, public ::testing::WithParamInterface<OffloadRow> {
protected:
    // Runs the row's test once on a fresh built-in host with the lines on
    // its function: the status, and the frames the port put on the wire.
    STATUS_CODE Run(const OffloadRow &row, const std::string &lines, u64 *sent)
    {
        StartHost(std::string("machine default\nfunction ") + row.port.location + "\n" + lines);
        _ADAPTER_NODE *node = OpenNode(Location(row.port.bus, row.port.device, row.port.function, row.port.segment),
                                       kToolInitFlags);
        auto *model = static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function(row.port.location)->model());
        const u64 before = model->dma().sent_count();
        const STATUS_CODE status = DorvPerformDiagnosticTest(node, nullptr, 0, row.id, nullptr, nullptr, nullptr);
        *sent = model->dma().sent_count() - before;
        return status;
    }
};

TEST_P(GigabitOffloadMatrix, PassesHealthyAndFailsItsFault)
{
    const OffloadRow &row = GetParam();
    SCOPED_TRACE(std::string(DorvGetTestNameString(row.id)) + ": " + row.finds);
    u64 sent = 0;
    ASSERT_EQ(Run(row, "", &sent), ZEL_SUCCESS);
    if (row.sends) {
        EXPECT_GT(sent, 0u) << "the pass sent nothing to judge";
    }
    TearDown();
    EXPECT_EQ(Run(row, row.fault, &sent), row.code);
}

INSTANTIATE_TEST_SUITE_P(Rows, GigabitOffloadMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<OffloadRow> &info) { return std::string(info.param.name); });

} // namespace gigabit_offload_matrix

std::vector<MatrixRowRun> GigabitOffloadMatrixRuns()
{
    std::vector<MatrixRowRun> runs;
    for (const gigabit_offload_matrix::OffloadRow &row : gigabit_offload_matrix::kRows)
        runs.push_back({row.port.location, row.id, row.code});
    return runs;
}

} // namespace zkt::test
