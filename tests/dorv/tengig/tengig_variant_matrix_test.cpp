// The lock-step's segmentation round on the ZV59, run through the MAC
// loopback's public entry healthy and with the faults it exists to find
// that the port's model can arm (checksums not inserted, a lost segment;
// it has no other station's frame to put ahead of one). The table's TSO test has its row in the fault
// matrix; this round runs on one 4000-byte frame and costs far less.
#include <gtest/gtest.h>

#include <string>

#include "dulme_port_support.h"
#include "lockstep_variant_matrix_support.h"

namespace zkt::test {
namespace tengig_variant_matrix {

constexpr u8 kZv59 = 0;
const VariantMatrixRow kRows[] = {
    {"SegmentationNoInsertion", LockStepVariant::kSegmentation, VariantFault::kNoInsertion,
     "  setting checksum-insertion off\n", DORV_VALIDATION_FAILED},
    {"SegmentationLostSegment", LockStepVariant::kSegmentation, VariantFault::kLostFrame,
     "  setting drop-frame 2\n", DORV_PACKET_NOT_RECEIVED},
};

class TengigVariantMatrix : public DulmePortFixture, public ::testing::WithParamInterface<VariantMatrixRow> {};

TEST_P(TengigVariantMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectVariantRowPassesHealthyAndFailsItsFault(
        GetParam(),
        [this](const std::string &lines) {
            Start(kZv59, lines);
            return Open(kZv59);
        },
        [this] { TearDown(); }, [this] { return DebugText(); });
}

INSTANTIATE_TEST_SUITE_P(Rows, TengigVariantMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<VariantMatrixRow> &info) {
                             return std::string(info.param.name);
                         });

// The offload-mode bits that take the ZV59's lock-step into its
// transmit-offload round each have a variant with rows.
TEST_F(TengigVariantMatrix, EveryOffloadRoadBitHasItsVariant)
{
    Start(kZv59);
    ExpectOffloadRoadBitsHaveVariants(Open(kZv59));
}

// Stacks whose inserted checksums lie before the payload compare's first
// byte, so the round expects them as the port fills them and compares the
// frame from its start. UDP over IPv4 with IPv4 header and UDP checksum
// insertion (mode 0x9). TCP over IPv4 in an NVGRE tunnel with IPv4 header
// and TCP checksum insertion (mode 0x5): the ZV59 has no tunnel fields, so
// the descriptor's MAC length reaches to the inner IPv4 header and the port
// fills the inner TCP checksum (both IPv4 headers stay as built).
// The healthy port passes each; one that inserts no checksum fails it.
TEST_F(TengigVariantMatrix, TransmitOffloadJudgesChecksumsInsertedAheadOfThePayload)
{
    const struct {
        const char *name;
        u64 format;
        u32 offloads;
    } kStacks[] = {
        {"UDP/IPv4", 0xFFFFFFFFFF080000ull, 0x9},
        {"NVGRE with TCP/IPv4", 0xFFFFFFFFFF0D0000ull, 0x5},
    };
    for (const auto &stack : kStacks) {
        for (const char *fault : {"", "  setting checksum-insertion off\n"}) {
            SCOPED_TRACE(std::string(stack.name) + (*fault ? ": checksums not inserted" : ": healthy"));
            Start(kZv59, fault);
            _ADAPTER_NODE *node = Open(kZv59);
            LINK_SETTINGS settings = {};
            settings.Size = sizeof(settings);
            ZelGetLinkSettings(node->AdapterHandle, &settings);
            _DORV_TXRX_PARAMETERS p = VariantMatrixParameters(LockStepVariant::kTransmitOffload);
            p.PacketFormat = stack.format;
            p.EnableOffloads = stack.offloads;
            ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, p.EnableOffloads), ZEL_SUCCESS);
            ZelEnableDebugPrint(0x900000);
            const size_t mark = DebugText().size();
            EXPECT_EQ(DorvTestMacLoopback(node, &settings, 0, nullptr, nullptr, p),
                      *fault ? DORV_VALIDATION_FAILED : ZEL_SUCCESS)
                << DebugText().substr(mark);
            if (!*fault) {
                EXPECT_EQ(node->DiagsStats.PacketsReceived, 8u);
            }
            TearDown();
        }
    }
}

} // namespace tengig_variant_matrix
} // namespace zkt::test
