// The lock-step variant matrix of the 40-gigabit family on a plain A4-Q2
// port opened as the tool opens it: the MAC loopback's transmit-offload and
// bytes-per-transmit rounds, each healthy and with the faults it exists to
// find (checksums not inserted, lost frames, another station's frame ahead
// of a lost one), run through the library's public entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_matrix_support.h"
#include "lockstep_variant_matrix_support.h"
#include "ulvo_port_support.h"

namespace zkt::test {
namespace {

// The family's loop sends a round that lost its frames again after a
// restart. A one-frame transmit-offload round lost twice in a row fails it;
// a round of three copies is sent again up to the retry limit, so every
// frame is lost. The third frame sent is the third round's, or the first
// round's third copy; the other station's frame is sent to the port's own
// address and fails the compare.
const std::string kAllLost = [] {
    std::string lines;
    for (int frame = 1; frame <= 48; frame++)
        lines += "lose-frame " + std::to_string(frame) + "\n";
    return lines;
}();
constexpr const char *kForeignAheadOfLost = "foreign-frame 3\nlose-frame 3\n";

const VariantMatrixRow kUlvoVariantRows[] = {
    {"TxOffloadNoInsertion", LockStepVariant::kTransmitOffload, VariantFault::kNoInsertion, "checksum-insertion off\n",
     DORV_VALIDATION_FAILED},
    {"TxOffloadLostFrames", LockStepVariant::kTransmitOffload, VariantFault::kLostFrame, kMatrixTwoLost,
     DORV_PACKET_NOT_RECEIVED},
    {"TxOffloadForeignFrame", LockStepVariant::kTransmitOffload, VariantFault::kForeignFrame, kForeignAheadOfLost,
     DORV_VALIDATION_FAILED},
    {"BytesPerTransmitLostFrames", LockStepVariant::kBytesPerTransmit, VariantFault::kLostFrame, kAllLost.c_str(),
     DORV_PACKET_NOT_RECEIVED},
    {"BytesPerTransmitForeignFrame", LockStepVariant::kBytesPerTransmit, VariantFault::kForeignFrame,
     kForeignAheadOfLost, DORV_VALIDATION_FAILED},
    {"SegmentationNoInsertion", LockStepVariant::kSegmentation, VariantFault::kNoInsertion, "checksum-insertion off\n",
     DORV_VALIDATION_FAILED},
    {"SegmentationLostSegment", LockStepVariant::kSegmentation, VariantFault::kLostFrame, "lose-frame 2\n",
     DORV_PACKET_NOT_RECEIVED},
    {"SegmentationForeignFrame", LockStepVariant::kSegmentation, VariantFault::kForeignFrame, kForeignAheadOfLost,
     DORV_VALIDATION_FAILED},
};

class UlvoVariantMatrix : public UlvoPortFixture, public ::testing::WithParamInterface<VariantMatrixRow> {};

TEST_P(UlvoVariantMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectVariantRowPassesHealthyAndFailsItsFault(
        GetParam(), [this](const std::string &lines) { return OpenPortWithMsi(lines, 0xFF000020u); },
        [this] { TearDown(); }, [this] { return DebugText(); });
}

INSTANTIATE_TEST_SUITE_P(Rows, UlvoVariantMatrix, ::testing::ValuesIn(kUlvoVariantRows),
                         [](const ::testing::TestParamInfo<VariantMatrixRow> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

std::vector<VariantRowRun> UlvoVariantMatrixRuns()
{
    return VariantRunsOf("A4-Q2", kUlvoVariantRows);
}

} // namespace zkt::test
