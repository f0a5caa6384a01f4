// The fault matrix of the 100-megabit family's diagnostics: each row is a
// test of the family's table run through the library's public entry
// (DorvPerformDiagnosticTest with the table's id, which calls the Dorv*
// entry the id names) with the fault it exists to find, armed by a topology
// setting of the simulated port. On the healthy port the test passes, having
// judged at least one item (a self-test result read back, a checksum, an
// interrupt seen, a looped frame compared, a link seen, a word read, a flash
// identified, a pair measured, frames echoed by a responder station on the
// cable); with the fault armed it answers the code of its failure. The
// loopback tests run on past a missing frame and the last round decides, so
// their lost-frame rows lose the last of the 10,000 frames; their compare
// starts at byte 44, so the corrupted rows invert a payload byte. The tool's battery over the same faults is
// tests/tool/tool_kzq7x_fault_matrix_test.cpp.
#include <functional>
#include <ostream>
#include <string>

#include "dorv_cable.h"
#include "dorv_packet.h"
#include "dorv_responder.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "matrix_coverage_support.h"
#include "network_matrix_support.h"
#include "kzq7x_port_support.h"

namespace zkt::test {
namespace kzq7x_matrix {

// What a healthy run leaves to show it judged something.
struct Seen {
    const _ADAPTER_NODE *node;
    std::string log; // the library's debug text of the run
    u32 tdr_reads;   // TDR readings the port's PHY gave
};

struct MatrixRow {
    const char *name;
    u32 id; // the table's test id
    const char *finds;
    const char *healthy; // setting lines a healthy port needs
    const char *fault;   // setting lines that arm the fault
    STATUS_CODE code;    // the answer with the fault armed
    std::function<bool(const Seen &)> judged;
    std::function<bool(const Seen &)> failed_as = {}; // how the faulted run went, where the code alone does not say
};

std::function<bool(const Seen &)> Logged(const char *text)
{
    return [text](const Seen &seen) { return seen.log.find(text) != std::string::npos; };
}
bool FramesCompared(const Seen &seen)
{
    return seen.node->DiagsStats.VerificationSuccess > 0 && seen.node->DiagsStats.VerificationErrors == 0;
}

constexpr const char *kLastFrameLost = "  setting drop-frame 10000\n";
constexpr const char *kPayloadCorrupted = "  setting corrupt-frame 3:60\n";
constexpr const char *kPlug = "  setting cable loopback\n";

#define LOOPBACK_ROWS(name, id)                                                                                       \
    {name "_Lost", id, "the last looped frame lost", "", kLastFrameLost, DORV_PACKET_NOT_RECEIVED, FramesCompared},  \
    {name "_Corrupted", id, "a looped frame corrupted in its payload", "", kPayloadCorrupted,                        \
     DORV_PACKET_FAILED_VALIDATION, FramesCompared}

const MatrixRow kRows[] = {
    {"Eeprom", 1, "an EEPROM whose checksum does not hold", "", "  setting eeprom-word 0x3f:0x1234\n",
     DORV_EEPROM_TEST_FAILED, Logged("from word 0x003f")},
    {"Register", 3, "a self-test that fails every attempt", "", "  setting self-test-fails 100\n",
     DORV_REGISTER_TEST_FAILED, Logged("The RomSignature is 0x5A3C96E1 and Result is 0x0")},
    {"Interrupt", 4, "a software interrupt that never raises its status bit", "",
     "  setting software-interrupt withheld\n", DORV_INTERRUPT_TEST_FAILED,
     Logged("Interrupt has been registered by the adapter")},
    LOOPBACK_ROWS("PhyLoopback", 6),
    LOOPBACK_ROWS("MacLoopback", 5),
    LOOPBACK_ROWS("Loopback", 17),
    LOOPBACK_ROWS("ExtendedLoopback", 18),
    {"NetworkNoResponder", 12, "no responder answering on the cable", kMatrixResponder, kMatrixResponderSilent,
     DORV_RESPONDER_NOT_FOUND, MatrixEchoesJudged<Seen>, MatrixThreeSearches<Seen>},
    {"NetworkEchoesLost", 12, "every 100th echo lost on the way back", kMatrixResponder,
     kMatrixEchoesDropped, DORV_PACKET_NOT_RECEIVED, MatrixEchoesJudged<Seen>},
    {"Link", 11, "no link (the cable pulled)", "", "  setting fault-link 0:0:3600000\n", DORV_LINK_TEST_FAILED,
     Logged("link: TRUE")},
    // A flash that answers no known identification leaves nothing to test:
    // the family does not list the flash test there, and the test says so.
    {"Flash", 63, "a flash that answers no known identification", "", "  setting flash-part none\n",
     DORV_TEST_NOT_SUPPORTED, Logged("FLASH test: flash 0xBFD5 identified")},
    {"Modem", 15, "a board whose EEPROM shows no modem", "", "  setting eeprom-word 10:0xFFFE\n", KZQ7X_D_NO_MODEM,
     Logged("Read 0xffff from word 0x000a")},
    {"ExternalLoopback_Lost", 8, "frames lost through the loopback plug", kPlug, "  setting drop-every 1\n",
     DORV_PACKET_NOT_RECEIVED, FramesCompared},
    {"ExternalLoopback_Corrupted", 8, "frames corrupted through the loopback plug", kPlug,
     "  setting corrupt-every 1:60\n", DORV_PACKET_FAILED_VALIDATION, FramesCompared},
    {"Tdr", 13, "an open pair in the cable", "  setting phy sidrel2\n", "  setting tdr-pairs open@10,good,good,good\n",
     DORV_CABLE_DIAGNOSTIC_FAILURE, [](const Seen &s) { return s.tdr_reads > 0; }},
};

#undef LOOPBACK_ROWS

void PrintTo(const MatrixRow &row, std::ostream *out)
{
    *out << row.name;
}

class Kzq7xFaultMatrix : public Kzq7xPortTest, public ::testing::WithParamInterface<MatrixRow> {
protected:
    // Runs the row's test once on a fresh port: the status and what it judged.
    STATUS_CODE Run(const MatrixRow &row, const std::string &lines, Seen *seen)
    {
        // Opened for traffic with the flash identified, as the tool opens it.
        _ADAPTER_NODE *node = OpenPort(0x08, lines, DORV_INIT_TXRX | 0x40000000u);
        ZelEnableDebugPrint(0x1FF000);
        const size_t mark = DebugText().size();
        // The external loopback's packets at 10 and at 100 Mb/s.
        KZQ7X_EXTERNAL_LOOPBACK_COUNTS counts = {50, 50};
        char message[560] = {};
        _DORV_EVENT stop = 0;
        const STATUS_CODE status = DorvPerformDiagnosticTest(node, nullptr, 0, row.id, &stop,
                                                             row.id == 8 ? &counts : nullptr, message);
        *seen = {node, DebugText().substr(mark), Model().tdr_reads()};
        return status;
    }
};

TEST_P(Kzq7xFaultMatrix, PassesHealthyAndFailsItsFault)
{
    const MatrixRow &row = GetParam();
    SCOPED_TRACE(std::string(DorvGetTestNameString(row.id)) + ": " + row.finds);
    Seen seen;
    ASSERT_EQ(Run(row, row.healthy, &seen), ZEL_SUCCESS) << seen.log.substr(seen.log.size() > 4000 ? seen.log.size() - 4000 : 0);
    EXPECT_TRUE(row.judged(seen)) << "the pass judged nothing";
    TearDown();
    EXPECT_EQ(Run(row, std::string(row.healthy) + row.fault, &seen), row.code);
    if (row.failed_as) {
        EXPECT_TRUE(row.failed_as(seen)) << seen.log.substr(seen.log.size() > 4000 ? seen.log.size() - 4000 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Kzq7xFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<MatrixRow> &info) { return std::string(info.param.name); });

} // namespace kzq7x_matrix

std::vector<MatrixRowRun> Kzq7xMatrixRuns()
{
    return MatrixRunsOf("kzq7x", kzq7x_matrix::kRows);
}

} // namespace zkt::test
