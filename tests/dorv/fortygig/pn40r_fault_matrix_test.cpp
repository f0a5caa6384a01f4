// The fault matrix of the switch host interface's diagnostics on a PF PEP
// (the dual 100G adapter): each row is a test of the family's table run
// through the library's public entry with the fault it exists to find. On
// the healthy PEP it passes, having judged at least one item (a register
// written and read back, an MSI-X message seen, a looped frame compared, a
// link seen); with the fault armed by a setting it fails with the code the
// test answers for that fault. The same rows run on a VF PEP; a register
// script runs through the library's script entries; the tests the table has
// no slot for answer not implemented.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dorv.h"
#include "dorv_packet.h"
#include "dorv_register_tests.h"
#include "dorv_traffic.h"
#include "fault_matrix_support.h"
#include "matrix_coverage_support.h"
#include "pn40r_port_support.h"

namespace zkt::test {
namespace {

// The switch loopback's own faults. Its public entries run the
// preconfigured record, which goes on past a missing frame (the round ends,
// the next one follows, and a restart sends again from the frames received),
// so a lost frame fails none of them: a corrupted one does. The receive
// checksum test gives up on a lost frame: nothing received.
constexpr const char *kTwoLost = "loopback-lose 3\nloopback-lose 4\n";
constexpr const char *kDamaged = "loopback-corrupt 3\n";

// The VLAN test's enabled-ID loop compared every frame and saw its tag
// stripped into the write-back.
bool TagsCompared(const MatrixSeen &seen)
{
    return MatrixFramesCompared(seen) && MatrixLogged(seen, "Received packet and stripped VLAN tag: 0x0001");
}

// The checksum check read the active bank the combined word covers.
bool FlashPointersCompared(const MatrixSeen &seen)
{
    return MatrixLogged(seen, "Requested to read Module=26");
}

const LibraryMatrixRow kPn40rRows[] = {
    {"Register", 3, "a register bit that reads 0 whatever is written", "", "stuck-bit 0x8001:0\n",
     DORV_REGISTER_TEST_FAILED, [](const MatrixSeen &s) { return MatrixLogged(s, "Comparing value 0xaaaaaaaa against 0xaaaaaaaa"); }},
    {"MsixInterrupts", 44, "an MSI-X vector whose trigger sends no message", "", "msix-lost-vector 0\n",
     DORV_INTERRUPT_TEST_FAILED,
     // The test logs no vector; its faulted row shows it waits for each message.
     [](const MatrixSeen &s) { return MatrixLogged(s, "MSIx Interrupt Test ending returning 00000000"); }},
    {"LoopbackDamaged", 17, "a looped frame corrupted", "", kDamaged, DORV_PACKET_FAILED_VALIDATION,
     MatrixFramesCompared},
    {"SwitchLoopbackDamaged", 56, "a frame corrupted in the switch loopback", "", kDamaged,
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesCompared},
    {"PushModeTxDamaged", 61, "a frame sent in push mode corrupted", "", kDamaged, DORV_PACKET_FAILED_VALIDATION,
     MatrixFramesCompared},
    {"RxChecksumOffloadLost", 21, "frames lost", "", kTwoLost, DORV_PACKET_NOT_RECEIVED, MatrixFramesSent},
    // Phase 0 (IPv4 header) fails with insertion off, phase 1 (TCP) with a
    // TCP checksum one off.
    {"TxChecksumInsertionOff", 20, "checksum insertion off", "", "checksum-insertion off\n",
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesSent},
    {"TxChecksumTcpWrong", 20, "a wrong TCP checksum inserted", "", "checksum-insertion wrong-l4\n",
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesSent},
    {"VlanTagLost", 22, "a VLAN tag the descriptor asks for left out", "", "vlan-insert-lose 5\n",
     DORV_VLAN_VALIDATION_FAILED, TagsCompared},
    {"RssWrongQueue", 41, "a frame landing on another queue than RSS picks", "", "misroute-frame 3:5\n",
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesSent},
    // A lost segment alone is waited for and the loop goes on; the loss of
    // a cut frame's every segment is a missing packet, which after its
    // retries fails the test.
    {"TsoSegmentsLost", 19, "the segments of a cut frame lost", "", "segments-lost on\n", DORV_PACKET_NOT_RECEIVED,
     MatrixFramesCompared},
    {"LinkDown", 11, "the PCIe link down", "", "pcie-link down\n", DORV_LINK_TEST_FAILED,
     [](const MatrixSeen &s) { return MatrixLogged(s, "link: TRUE, speed: 0x2000"); }},
    {"FlashStalePointer", 63, "an active pointer naming the bank not selected", "", "flash-layout stale-pointer\n",
     DORV_FLASH_TEST_FAILED, FlashPointersCompared},
    {"FlashBadChecksum", 63, "a combined checksum word off by one", "", "flash-layout bad-checksum\n",
     DORV_FLASH_TEST_FAILED, FlashPointersCompared},
};

class Pn40rMatrixPort : public Pn40rPortFixture {};
using Pn40rFaultMatrix = FamilyFaultMatrix<Pn40rMatrixPort>;

TEST_P(Pn40rFaultMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectPassesHealthyAndFailsItsFault(
        [this](const std::string &settings, u32 flags) { return OpenPort(MatrixSettingLines(settings), flags); },
        0xFF000020u);
}

INSTANTIATE_TEST_SUITE_P(Rows, Pn40rFaultMatrix, ::testing::ValuesIn(kPn40rRows),
                         [](const ::testing::TestParamInfo<LibraryMatrixRow> &info) { return std::string(info.param.name); });

// The same rows on a VF PEP (VF 0 of the PF at 0009:00:00.0), whose frames
// go round its own rings through the switch: each passes healthy and fails
// on its fault armed on the VF. The flash rows stay on the PF: a VF reaches
// no flash and its flash test answers not supported.
class Pn40rVfMatrixPort : public Pn40rPortFixture {
protected:
    _ADAPTER_NODE *OpenVf(const std::string &settings, u32 flags) { return OpenVfPort(settings, flags); }
};
using Pn40rVfFaultMatrix = FamilyFaultMatrix<Pn40rVfMatrixPort>;

std::vector<LibraryMatrixRow> VfRows()
{
    std::vector<LibraryMatrixRow> rows;
    for (const LibraryMatrixRow &row : kPn40rRows) {
        if (row.id != 63)
            rows.push_back(row);
    }
    return rows;
}

TEST_P(Pn40rVfFaultMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectPassesHealthyAndFailsItsFault(
        [this](const std::string &settings, u32 flags) { return OpenVf(MatrixSettingLines(settings), flags); },
        0xFF000020u);
}

INSTANTIATE_TEST_SUITE_P(Rows, Pn40rVfFaultMatrix, ::testing::ValuesIn(VfRows()),
                         [](const ::testing::TestParamInfo<LibraryMatrixRow> &info) { return std::string(info.param.name); });

// A register script through the library's public entries on the PF: the
// first queue's transmit ring base high, which keeps every bit.
TEST_F(Pn40rMatrixPort, RegisterScriptPassesHealthyAndFailsOnAStuckBit)
{
    ExpectScriptPassesHealthyAndFailsItsFault(
        {0x8001, 0xFFFFFFFF, "stuck-bit 0x8001:0\n", 5},
        [this](const std::string &settings) { return OpenPort(MatrixSettingLines(settings), 0xFF000020u); },
        [this](const std::string &text) { return WriteScratchFile("script.txt", text); },
        [this] { return DebugText(); }, [this] { TearDown(); });
}

// The tests of other families the switch host's table has no slot for: the
// circuit breaker, IOV (the VF traffic is the rows above) and the cable
// test answer not implemented through their public entries, so no fault of
// this family's model can fail them.
TEST_F(Pn40rMatrixPort, TestsOutsideTheTableAnswerNotImplemented)
{
    _ADAPTER_NODE *node = OpenPort();
    EXPECT_EQ(DorvTestCircuitBreakerFilter(node, nullptr), ZEL_NOT_IMPLEMENTED);
    for (u32 id : {38u /* IOV */, 13u /* TDR */}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, nullptr, nullptr, nullptr), ZEL_NOT_IMPLEMENTED);
    }
    const MatrixCableMeasure measure = MatrixMeasureCable(node);
    EXPECT_EQ(measure.status, ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(measure.quality, 77u) << "no measurement";
}

} // namespace
} // namespace zkt::test

namespace zkt::test {

std::vector<MatrixRowRun> Pn40rMatrixRuns()
{
    std::vector<MatrixRowRun> runs = MatrixRunsOf("PF", kPn40rRows);
    for (const LibraryMatrixRow &row : VfRows())
        runs.push_back({"VF", row.id, row.code});
    return runs;
}

} // namespace zkt::test
