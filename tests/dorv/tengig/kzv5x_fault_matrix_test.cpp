// The fault matrix of the first 10-gigabit family's diagnostics: each row is
// a test of the family's table run through the library's public entry
// (DorvPerformDiagnosticTest with the table's id, which calls the Dorv*
// entry the id names) with the fault it exists to find, armed by a topology
// setting of the simulated XPAK port. On the healthy port the test passes,
// having judged at least one item (a checksum, a register written and read
// back, an interrupt cause seen, frames echoed by a responder station on the
// cable, a looped frame compared, a link seen, a flash identified); with the
// fault armed it answers the code of its failure. MAC loopback's lock-step
// runs on past a missing frame and its last frame decides, so the lost-frame
// row loses the last of the 50,000; its compare starts past the headers, so
// the corrupted row inverts a payload byte. The flash test has no row: the
// family fills no flash slot, so it judges only that the access layer knows
// the flash, and one it does not know is reported not run (the test below).
#include <functional>
#include <ostream>
#include <string>

#include "dorv_packet.h"
#include "dorv_responder.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "fault_matrix_support.h"
#include "kzv5x_port_support.h"
#include "matrix_coverage_support.h"
#include "network_matrix_support.h"
#include "zel_call_records.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace kzv5x_matrix {

constexpr const char *kLastFrameLost = "  setting drop-frame 50000\n";
constexpr const char *kPayloadCorrupted = "  setting corrupt-frame 3:60\n";

std::function<bool(const MatrixSeen &)> Logged(const char *text)
{
    return [text](const MatrixSeen &seen) { return MatrixLogged(seen, text); };
}

const LibraryMatrixRow kRows[] = {
    {"Eeprom", 1, "an EEPROM whose checksum does not hold", "", "  setting eeprom-word 0x3f:0x1234\n",
     DORV_EEPROM_TEST_FAILED, Logged("from word 0x003f")},
    {"Register", 3, "a receive-head bit that writes leave as it is", "", "  setting stuck-bits 0x0128:0x0100\n",
     DORV_REGISTER_TEST_FAILED,
     [](const MatrixSeen &s) {
         return MatrixLogged(s, "Running pattern test with pattern") &&
                MatrixLogged(s, "Register Test ending returning 00000000");
     }},
    {"Interrupt", 4, "a cause the cause-set register never sets", "", "  setting withhold-cause 6\n",
     DORV_INTERRUPT_TEST_FAILED, Logged("Pass 7, Read ICR: 80\n")},
    {"NetworkNoResponder", 12, "no responder answering on the cable", kMatrixResponder, kMatrixResponderSilent,
     DORV_RESPONDER_NOT_FOUND, MatrixEchoesJudged<MatrixSeen>},
    {"NetworkEchoesLost", 12, "every 100th echo lost on the way back", kMatrixResponder, kMatrixEchoesDropped,
     DORV_PACKET_NOT_RECEIVED, MatrixEchoesJudged<MatrixSeen>},
    {"MacLoopback_Lost", 5, "the last looped frame lost", "", kLastFrameLost, DORV_PACKET_NOT_RECEIVED,
     MatrixFramesCompared},
    {"MacLoopback_Corrupted", 5, "a looped frame corrupted in its payload", "", kPayloadCorrupted,
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesCompared},
    // The preconfigured loopback runs the MAC loopback's lock-step with the
    // port's own record.
    {"Loopback_Lost", 17, "the last looped frame lost", "", kLastFrameLost, DORV_PACKET_NOT_RECEIVED,
     MatrixFramesCompared},
    {"Loopback_Corrupted", 17, "a looped frame corrupted in its payload", "", kPayloadCorrupted,
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesCompared},
    {"Link", 11, "no link (the cable pulled)", "", "  setting fault-link 0:0:3600000\n", DORV_LINK_TEST_FAILED,
     Logged("link: TRUE")},
};

class Kzv5xMatrixPort : public Kzv5xPortTest {};
using Kzv5xFaultMatrix = FamilyFaultMatrix<Kzv5xMatrixPort>;

TEST_P(Kzv5xFaultMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectPassesHealthyAndFailsItsFault(
        [this](const std::string &lines, u32 flags) { return OpenPort(lines, flags); }, DORV_INIT_TXRX);
}

// The flash test of a family without a flash slot: a flash the access layer
// identified passes; one whose identification it does not know leaves no
// flash information, and the test says it was not run and answers 0 (an
// empty family step counts as passed).
TEST_F(Kzv5xMatrixPort, FlashTestJudgesOnlyTheIdentification)
{
    _ADAPTER_NODE *node = OpenPort("", DORV_INIT_TXRX | kKzv5xFlash);
    alignas(8) u8 block[ZEL_FLASH_INFORMATION_SIZE] = {};
    ASSERT_EQ(ZelGetFlashInfoStructure(node->AdapterHandle, block), ZEL_SUCCESS);
    EXPECT_EQ(reinterpret_cast<const ZEL_FLASH_INFORMATION *>(block)->FlashId, 0xBFD5);
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 63, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    TearDown();
    node = OpenPort("  setting flash-part 0x1234:128K\n", DORV_INIT_TXRX | kKzv5xFlash);
    ZelEnableDebugPrint(0x100000);
    const size_t mark = DebugText().size();
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 63, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_NE(DebugText().find("FLASH test was not run", mark), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, Kzv5xFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<LibraryMatrixRow> &info) { return std::string(info.param.name); });

} // namespace kzv5x_matrix

std::vector<MatrixRowRun> Kzv5xMatrixRuns()
{
    return MatrixRunsOf("kzv5x", kzv5x_matrix::kRows);
}

} // namespace zkt::test
