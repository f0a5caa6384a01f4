// The fault matrix of the iWARP cluster family's diagnostics on the board's
// first port: each row is a test of the family's table run through the
// library's public entry (DorvPerformDiagnosticTest with the table's id,
// which calls the Dorv* entry the id names) with the fault it exists to
// find. The rows' lines follow the first function's head, so the setting
// lines are its port settings (the cable, the sent-frame faults) or board
// settings, which apply to the board from either function. On the
// healthy port the test passes, having judged at least one item (a checksum
// and the section signatures, a looped frame compared, frames echoed by a
// responder station on the cable); with the fault armed it answers the code
// of its failure. The flash test has no row: the family fills no flash slot
// (the first 10-gigabit family's matrix shows what that test judges).
#include <functional>
#include <ostream>
#include <string>

#include "dorv_packet.h"
#include "dorv_responder.h"
#include "dorv_tests.h"
#include "fault_matrix_support.h"
#include "matrix_coverage_support.h"
#include "network_matrix_support.h"
#include "vanq_port_support.h"

namespace zkt::test {
namespace vanq_matrix {

// The engine's loop sends a frame it missed again after a restart and
// gives up after its restarts; the PHY loopback tries five times: every
// frame lost fails it. Its compare covers the payload: one frame corrupted
// fails it at once.
constexpr const char *kAllLost = "  setting drop-every 1\n";
constexpr const char *kPayloadCorrupted = "  setting corrupt-frame 3:60\n";
// The SerDes port (interface kind 1) with a loopback plug: external
// loopback, no PHY.
constexpr const char *kSerdesPlug = "  setting phy-type 1\n  setting cable loopback\n";

std::function<bool(const MatrixSeen &)> Logged(const char *text)
{
    return [text](const MatrixSeen &seen) { return MatrixLogged(seen, text); };
}

void *OneGigabitCount()
{
    static VANQ_EXTERNAL_LOOPBACK_COUNTS counts = {0, 0, 100, 0, 0};
    return &counts;
}

const LibraryMatrixRow kRows[] = {
    // Word 30 lies in section 2, which its checksum word covers; word 15 is
    // section 1's signature.
    {"EepromChecksum", 1, "a section-2 word that does not match its checksum", "", "  setting eeprom-word 30:0x1234\n",
     VANQ_D_EEPROM_FAILED, Logged("EEPROM Signature check passed")},
    {"EepromSignature", 1, "a section whose signature is gone", "", "  setting eeprom-word 15:0x0000\n",
     VANQ_D_EEPROM_FAILED, Logged("EEPROM Signature check passed")},
    {"PhyLoopback_Lost", 6, "every looped frame lost", "", kAllLost, DORV_PACKET_NOT_RECEIVED, MatrixFramesCompared},
    {"PhyLoopback_Corrupted", 6, "a looped frame corrupted in its payload", "", kPayloadCorrupted,
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesCompared},
    {"Loopback_Lost", 17, "every looped frame lost", "", kAllLost, DORV_PACKET_NOT_RECEIVED, MatrixFramesCompared},
    {"Loopback_Corrupted", 17, "a looped frame corrupted in its payload", "", kPayloadCorrupted,
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesCompared},
    {"ExternalLoopback_Lost", 8, "frames lost through the loopback plug", kSerdesPlug, kAllLost,
     DORV_PACKET_NOT_RECEIVED, MatrixFramesCompared, OneGigabitCount()},
    {"ExternalLoopback_Corrupted", 8, "a frame corrupted through the loopback plug", kSerdesPlug, kPayloadCorrupted,
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesCompared, OneGigabitCount()},
    {"NetworkNoResponder", 12, "no responder answering on the cable", kMatrixResponder, kMatrixResponderSilent,
     DORV_RESPONDER_NOT_FOUND, MatrixEchoesJudged<MatrixSeen>},
    {"NetworkEchoesLost", 12, "every 100th echo lost on the way back", kMatrixResponder, kMatrixEchoesDropped,
     DORV_PACKET_NOT_RECEIVED, MatrixEchoesJudged<MatrixSeen>},
};

class VanqMatrixPort : public VanqPortTest {
protected:
    // The board with the lines after its first function's head, that port
    // opened.
    _ADAPTER_NODE *OpenFirstPort(const std::string &lines, u32 init_flags)
    {
        std::string text = VanqBoardText();
        text.insert(text.find("\nfunction 0006:00:00.1"), lines);
        StartHost(text);
        return OpenNode(At(0), init_flags);
    }
};
using VanqFaultMatrix = FamilyFaultMatrix<VanqMatrixPort>;

TEST_P(VanqFaultMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectPassesHealthyAndFailsItsFault(
        [this](const std::string &lines, u32 flags) { return OpenFirstPort(lines, flags); }, kVanqTraffic);
}

INSTANTIATE_TEST_SUITE_P(Rows, VanqFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<LibraryMatrixRow> &info) { return std::string(info.param.name); });

} // namespace vanq_matrix

std::vector<MatrixRowRun> VanqMatrixRuns()
{
    return MatrixRunsOf("vanq", vanq_matrix::kRows);
}

} // namespace zkt::test
