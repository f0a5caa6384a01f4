// The lock-step variant matrix of the gigabit family on the built-in host's
// ports: the MAC loopback's transmit-offload and bytes-per-transmit rounds,
// each healthy and with the faults it exists to find (checksums not
// inserted, a lost frame, a foreign broadcast ahead of a lost frame), run
// through the library's public entry on each port opened as the tool opens
// it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dorv_test_support.h"
#include "lockstep_variant_matrix_support.h"

namespace zkt::test {
namespace gigabit_variant_matrix {

struct Port {
    const char *name;
    const char *location;
    u8 bus, device, function, segment;
};
const Port kPorts[] = {
    {"ZV15", "01:00.0", 1, 0, 0, 0},
    {"JQ80", "02:00.0", 2, 0, 0, 0},
    {"JQ40", "02:00.1", 2, 0, 1, 0},
    {"Chipset", "0001:00:19.0", 0, 0x19, 0, 1},
};

constexpr STATUS_CODE kValidationFailed = 0x486B701Au;
constexpr STATUS_CODE kNotReceived = 0xC86B7014u;

// The faults, the same on every port. The third frame sent is the third
// round's in the transmit-offload round and the first round's third copy in
// the bytes-per-transmit round. The family's loopback takes broadcasts out
// of the receive filter: the other station's frame is sent to the port's
// address and fails the compare, and the round's own frame is lost behind
// it. A bytes-per-transmit round that loses one copy of three has a
// validation error, one that loses them all a missing packet.
constexpr const char *kForeignAheadOfLost = "  setting foreign-frame 3\n  setting drop-frame 3\n";
const VariantMatrixRow kFaults[] = {
    {"TxOffloadNoInsertion", LockStepVariant::kTransmitOffload, VariantFault::kNoInsertion,
     "  setting checksum-insertion off\n", kValidationFailed},
    {"TxOffloadLostFrame", LockStepVariant::kTransmitOffload, VariantFault::kLostFrame, "  setting drop-frame 3\n",
     kNotReceived},
    {"TxOffloadForeignFrame", LockStepVariant::kTransmitOffload, VariantFault::kForeignFrame,
     kForeignAheadOfLost, kValidationFailed},
    {"BytesPerTransmitLostFrame", LockStepVariant::kBytesPerTransmit, VariantFault::kLostFrame,
     "  setting drop-every 1\n", kNotReceived},
    {"BytesPerTransmitForeignFrame", LockStepVariant::kBytesPerTransmit, VariantFault::kForeignFrame,
     kForeignAheadOfLost, kValidationFailed},
    {"SegmentationNoInsertion", LockStepVariant::kSegmentation, VariantFault::kNoInsertion,
     "  setting checksum-insertion off\n", kValidationFailed},
    {"SegmentationLostSegment", LockStepVariant::kSegmentation, VariantFault::kLostFrame, "  setting drop-frame 2\n",
     kNotReceived},
    {"SegmentationForeignFrame", LockStepVariant::kSegmentation, VariantFault::kForeignFrame,
     kForeignAheadOfLost, kValidationFailed},
};

struct PortRow {
    Port port;
    VariantMatrixRow row;
};

std::vector<PortRow> Rows()
{
    std::vector<PortRow> rows;
    for (const Port &port : kPorts)
        for (const VariantMatrixRow &row : kFaults)
            rows.push_back({port, row});
    return rows;
}

void PrintTo(const PortRow &row, std::ostream *out)
{
    *out << row.port.name << "_" << row.row.name;
}

class GigabitVariantMatrix : public SimulatedHostFixture, public ::testing::WithParamInterface<PortRow> {
protected:
    // The row's port on a fresh built-in host with the lines on its function,
    // opened as the tool opens it.
    _ADAPTER_NODE *Open(const Port &port, const std::string &lines)
    {
        StartHost(std::string("machine default\nfunction ") + port.location + "\n" + lines);
        return OpenNode(Location(port.bus, port.device, port.function, port.segment), 0xFF000020u);
    }
};

TEST_P(GigabitVariantMatrix, PassesHealthyAndFailsItsFault)
{
    const PortRow &row = GetParam();
    ExpectVariantRowPassesHealthyAndFailsItsFault(
        row.row, [&](const std::string &lines) { return Open(row.port, lines); }, [this] { TearDown(); },
        [this] { return DebugText(); });
}

INSTANTIATE_TEST_SUITE_P(Rows, GigabitVariantMatrix, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<PortRow> &info) {
                             return std::string(info.param.port.name) + "_" + info.param.row.name;
                         });

// SNAP / IPv4 / TCP with IPv4 and TCP checksum insertion through the MAC
// loopback: the family's loopback takes broadcasts out of the receive
// filter, so the round's SNAP frames go to the port's own address like its
// Ethernet II ones. A healthy port passes, having compared every frame; one
// that inserts no checksum fails the compare. The family's engine is the
// same on every port: the JQ80 stands for them.
TEST_F(GigabitVariantMatrix, SnapFramesComeBackThroughTheMacLoopback)
{
    struct Case {
        const char *lines;
        STATUS_CODE code;
    };
    const Case cases[] = {{"", ZEL_SUCCESS}, {"  setting checksum-insertion off\n", kValidationFailed}};
    const Port &jq80 = kPorts[1];
    for (const Case &c : cases) {
        SCOPED_TRACE(*c.lines ? "without insertion" : "healthy");
        _ADAPTER_NODE *node = Open(jq80, c.lines);
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        ZelGetLinkSettings(node->AdapterHandle, &settings);
        _DORV_TXRX_PARAMETERS p = VariantMatrixParameters(LockStepVariant::kTransmitOffload);
        p.PacketFormat = 0xFFFFFFFFFF070000ull; // SNAP / IPv4 / TCP
        ZelSetOffloadMode(node->AdapterHandle, p.EnableOffloads);
        EXPECT_EQ(DorvTestMacLoopback(node, &settings, 0, nullptr, nullptr, p), c.code);
        if (c.code == ZEL_SUCCESS) {
            EXPECT_GE(node->DiagsStats.VerificationSuccess, 8u) << "a frame was not compared";
            EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u);
        }
        TearDown();
    }
}

} // namespace gigabit_variant_matrix

std::vector<VariantRowRun> GigabitVariantMatrixRuns()
{
    std::vector<VariantRowRun> runs;
    for (const gigabit_variant_matrix::PortRow &row : gigabit_variant_matrix::Rows())
        runs.push_back({row.port.location, row.row.variant, row.row.fault_kind, row.row.code});
    return runs;
}

} // namespace zkt::test
