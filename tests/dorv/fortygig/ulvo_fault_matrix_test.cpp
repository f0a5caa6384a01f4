// The fault matrix of the 40-gigabit family's diagnostics on a plain A4-Q2
// port opened as the tool opens it (with MSI): each row is a test of the
// family's table run through the library's public entry with the fault it
// exists to find. On the healthy port it passes, having judged at least one
// item; with the fault armed (a setting, or the NVM's words through the
// model) it fails with the code the test answers for that fault. Beside the
// rows: a register script through the library's script entries and the
// BASE-T port's cable test. The tool's battery over the same faults is
// tests/tool/tool_fortygig_hundredgig_fault_matrix_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "dorv_packet.h"
#include "dorv_register_tests.h"
#include "dorv_traffic.h"
#include "fault_matrix_support.h"
#include "matrix_coverage_support.h"
#include "served_responder.h"
#include "sim/core/simulation.h"
#include "ulvo_port_support.h"

namespace zkt::test {
namespace {

// The external loopback makes five attempts, each from the start: a frame
// lost in each of them fails it.
constexpr const char *kFiveAttemptsLost = "lose-frame 3\nlose-frame 4\nlose-frame 5\nlose-frame 6\nlose-frame 7\n";
void *const kCounts = MatrixExternalCounts<&ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets40G>();
constexpr const char *kFiveAttemptsCrcBad =
    "crc-error-frame 3\ncrc-error-frame 4\ncrc-error-frame 5\ncrc-error-frame 6\ncrc-error-frame 7\n";
// The port's DMA memory used up once it is open: the interrupt test finds no
// MSI page, the switch loopback's first send finds no block, whose
// "resource unavailable" the loop and the test hand on unchanged, and the
// MAC and external loopback and wake-up tests find no link: the admin
// queue is down by then and cannot start again without memory, so the link
// state, which asks the firmware, answers its failure with no link in the
// record.
const auto kMemoryUsedUp = MatrixMemoryUsedUpAfterOpen("01:00.0");

// A shadow-RAM word changed behind the checksum.
void BreakNvmChecksum()
{
    auto *model = static_cast<zkt::sim::BrenmoorModel *>(zkt::sim::Current()->Function("01:00.0")->model());
    model->firmware().nvm.words[0x10] ^= 1;
}

// The register, EEPROM and shadow-RAM tests log no item: the lines they
// end with are what a pass shows, and their faulted rows (a stuck bit of the
// block the register test writes, one word changed behind the checksum, a
// commit that does not move the bank) show what they judge.
const LibraryMatrixRow kUlvoRows[] = {
    {"Register", 3, "a register bit stuck at its reset value", "", "stuck-bit 0x38000:1\n", DORV_REGISTER_TEST_FAILED,
     [](const MatrixSeen &s) { return MatrixLogged(s, "Register Test ending returning 00000000"); }},
    {"Eeprom", 1, "an NVM whose checksum does not hold", "", "", DORV_EEPROM_TEST_FAILED,
     [](const MatrixSeen &s) { return MatrixLogged(s, "EEPROM Test ending returning 00000000"); }, nullptr, 0, BreakNvmChecksum},
    {"ShadowRam", 49, "a shadow-RAM commit that does not move the bank", "", "shadow-ram-commit no\n",
     DORV_FLASH_TEST_FAILED, [](const MatrixSeen &s) { return MatrixLogged(s, "Shadow RAM test: Verifying firmware status"); }},
    {"Interrupt", 4, "an interrupt that never fires", "", "interrupt-silent yes\n", DORV_INTERRUPT_TEST_FAILED,
     [](const MatrixSeen &s) { return MatrixLogged(s, "Enabled MSI in PCI Express"); }},
    {"InterruptCause", 4, "a cause register a read does not clear", "", "interrupt-cause-read-clears no\n",
     DORV_INTERRUPT_TEST_FAILED, [](const MatrixSeen &s) { return MatrixLogged(s, "Enabled MSI in PCI Express"); }},
    {"InterruptNoMemory", 4, "no DMA memory left for the MSI page", "", "", DORV_INTERRUPT_TEST_FAILED,
     [](const MatrixSeen &s) { return MatrixLogged(s, "Enabled MSI in PCI Express"); }, nullptr, 0, kMemoryUsedUp},
    {"Link", 11, "no link (the cable pulled)", "", "fault-link 0:0:3600000\n", DORV_LINK_TEST_FAILED,
     [](const MatrixSeen &s) { return MatrixLogged(s, "link: TRUE"); }},
    {"MacLoopbackLost", 5, "looped frames lost", "", kMatrixTwoLost, DORV_PACKET_NOT_RECEIVED, MatrixFramesCompared},
    {"MacLoopbackCrc", 5, "looped frames with a failing CRC", "", kMatrixTwoCrcBad, DORV_PACKET_NOT_RECEIVED,
     MatrixFramesCompared},
    {"MacLoopbackMatrixDamaged", 5, "a looped frame corrupted", "", kMatrixDamaged, DORV_PACKET_FAILED_VALIDATION,
     MatrixFramesCompared},
    {"MacLoopbackNoMemory", 5, "no DMA memory left after the open", "", "", DORV_NO_LINK, MatrixFramesCompared, nullptr, 0,
     kMemoryUsedUp},
    {"SwitchLoopbackLost", 56, "frames lost in the switch loopback", "", kMatrixTwoLost, DORV_PACKET_NOT_RECEIVED,
     MatrixFramesCompared},
    {"SwitchLoopbackCrc", 56, "frames with a failing CRC in the switch loopback", "", kMatrixTwoCrcBad,
     DORV_PACKET_NOT_RECEIVED, MatrixFramesCompared},
    {"SwitchLoopbackNoMemory", 56, "no DMA memory left after the open", "", "", ZEL_RESOURCE_UNAVAILABLE, MatrixFramesCompared, nullptr, 0,
     kMemoryUsedUp},
    {"SwitchLoopbackMatrixDamaged", 56, "a frame corrupted in the switch loopback", "", kMatrixDamaged,
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesCompared},
    {"ExternalLoopbackLost", 8, "frames lost through the loopback plug", kMatrixPlug, kFiveAttemptsLost, DORV_PACKET_NOT_RECEIVED,
     MatrixFramesCompared, kCounts},
    {"ExternalLoopbackCrc", 8, "frames with a failing CRC through the loopback plug", kMatrixPlug, kFiveAttemptsCrcBad,
     DORV_PACKET_NOT_RECEIVED, MatrixFramesCompared, kCounts},
    {"ExternalLoopbackNoMemory", 8, "no DMA memory left after the open", kMatrixPlug, "", DORV_NO_LINK, MatrixFramesCompared,
     kCounts, 0, kMemoryUsedUp},
    {"ExternalLoopbackMatrixDamaged", 8, "a frame corrupted through the loopback plug", kMatrixPlug, kMatrixDamaged,
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesCompared, kCounts},
    // A lost segment is a lost frame, not a data error.
    {"Tso", 19, "segments lost", "", kMatrixTwoLost, DORV_PACKET_NOT_RECEIVED, MatrixFramesSent},
    {"TxChecksumOffload", 20, "frames lost", "", kMatrixTwoLost, DORV_PACKET_FAILED_VALIDATION, MatrixFramesSent},
    {"TxChecksumInsertionOff", 20, "transmit checksum insertion that does not work", "", "checksum-insertion off\n",
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesSent},
    {"RxChecksumOffload", 21, "frames lost", "", kMatrixTwoLost, DORV_PACKET_NOT_RECEIVED, MatrixFramesSent},
    {"Rss", 41, "frames lost", "", kMatrixTwoLost, DORV_PACKET_FAILED_VALIDATION, MatrixFramesSent},
    {"RssWrongQueue", 41, "a frame landing on another queue than RSS picks", "", "misroute-frame 3:5\n",
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesSent},
    {"Vlan", 22, "frames lost", "", kMatrixTwoLost, DORV_PACKET_NOT_RECEIVED, MatrixFramesCompared},
    {"Vmdq", 23, "frames lost", "", kMatrixTwoLost, DORV_PACKET_FAILED_VALIDATION, MatrixFramesSent},
    {"VmdqWrongQueue", 23, "a frame landing on another queue than its address's pool", "", "misroute-frame 3:0\n",
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesSent},
    {"PortVlan", 66, "frames lost", "", kMatrixTwoLost, DORV_PACKET_NOT_RECEIVED, MatrixFramesSent},
    // The filtering tests send tunnelled frames for the cloud filter's queue
    // 1 and plain ones for queue 0; the offload tests check the inner
    // headers' checksums flagged on receive (pass 0) and inserted on
    // transmit (pass 1, which the insertion turned off fails).
    {"NvgreFiltering", 57, "a tunnelled frame lost", "", "lose-frame 1\n", DORV_PACKET_NOT_RECEIVED,
     MatrixFramesSent},
    {"NvgreOffload", 58, "inner checksums not inserted on transmit", "", "checksum-insertion off\n",
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesSent},
    {"VxlanFiltering", 59, "a tunnelled frame lost", "", "lose-frame 1\n", DORV_PACKET_NOT_RECEIVED,
     MatrixFramesSent},
    {"VxlanOffload", 60, "inner checksums not inserted on transmit", "", "checksum-insertion off\n",
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesSent},
    // The receive filters pass their seven frames a pass (six an address
    // entry takes, the seventh only in promiscuous mode): the count they
    // judge is the receive ring's, not the node's sent count. The NVM
    // security check judges the flash programming mode a blank NVM leaves.
    // The preconfigured loopback runs the MAC loopback of the preferred mode,
    // the extended one the TSO loopback; the SCTP tests send their 100
    // packets a pass whatever record the entry gives them.
    {"RxFilters", 31, "a frame the filters let through lost", "", "lose-frame 1\n", DORV_PACKET_NOT_RECEIVED,
     [](const MatrixSeen &s) { return MatrixLogged(s, "All expected packets received"); }},
    {"NvmSecurity", 55, "an NVM left in programming mode", "", "nvm-blank yes\n", DORV_FLASH_SECURITY_FAILED,
     [](const MatrixSeen &s) { return MatrixLogged(s, "Running FLASH security Test"); }},
    {"PreconfiguredLoopbackLost", 17, "looped frames lost", "", kMatrixTwoLost, DORV_PACKET_NOT_RECEIVED,
     MatrixFramesCompared},
    {"PreconfiguredLoopbackDamaged", 17, "a looped frame corrupted", "", kMatrixDamaged, DORV_PACKET_FAILED_VALIDATION,
     MatrixFramesCompared},
    {"ExtendedLoopback", 18, "segments lost", "", kMatrixTwoLost, DORV_PACKET_NOT_RECEIVED, MatrixFramesSent},
    {"SctpTxCrc", 33, "the SCTP CRC not inserted", "", "checksum-insertion off\n", DORV_PACKET_FAILED_VALIDATION,
     MatrixFramesSent},
    {"SctpRxCrcDamaged", 40, "an SCTP packet corrupted on the wire", "", kMatrixDamaged, DORV_PACKET_FAILED_VALIDATION,
     MatrixFramesSent},
    {"SctpRxCrcLost", 40, "SCTP packets lost", "", kMatrixTwoLost, DORV_PACKET_FAILED_VALIDATION, MatrixFramesSent},
    // The FCoE frames go out without their FC CRC and end-of-frame, which
    // the port appends, and come back on the queue their exchange ID picks.
    {"FcoeCrcNotInserted", 39, "the FC CRC not appended", "", "checksum-insertion off\n", DORV_PACKET_FAILED_VALIDATION,
     MatrixFramesSent},
    {"FcoeWrongQueue", 39, "a frame landing on another queue than its exchange ID picks", "", "misroute-frame 2:0\n",
     DORV_PACKET_NOT_RECEIVED, MatrixFramesSent},
    {"WakeUp", 46, "frames lost", "", "lose-frame 1\n", DORV_PACKET_NOT_RECEIVED, MatrixFramesSent},
    {"WakeUpNoMemory", 46, "no DMA memory left after the open", "", "", DORV_NO_LINK, MatrixFramesSent, nullptr, 0,
     kMemoryUsedUp},
};

class UlvoMatrixPort : public UlvoPortFixture {
protected:
    _ADAPTER_NODE *OpenWithMsi(const std::string &settings, u32 flags) { return OpenPortWithMsi(settings, flags); }
};

using UlvoFaultMatrix = FamilyFaultMatrix<UlvoMatrixPort>;

TEST_P(UlvoFaultMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectPassesHealthyAndFailsItsFault(
        [this](const std::string &lines, u32 flags) { return OpenWithMsi(lines, flags); }, 0xFF000020u);
}

INSTANTIATE_TEST_SUITE_P(Rows, UlvoFaultMatrix, ::testing::ValuesIn(kUlvoRows),
                         [](const ::testing::TestParamInfo<LibraryMatrixRow> &info) { return std::string(info.param.name); });


// The network test (12) against a station on the cable, a gigabit port at
// 00:02.0 whose responder is served while the test runs: healthy, every one
// of its 5000 packets comes back echoed and compared. Its faults are the
// station's: every second echo lost (the test restarts and sends again, five
// times, then fails) or every echo corrupted past its headers.
class UlvoNetworkMatrix : public UlvoMatrixPort {
protected:
    STATUS_CODE RunNetworkTest(const std::string &station_settings, _ADAPTER_NODE **node)
    {
        const std::string station = ResponderStationFunction("00:02.0", "wire") + MatrixSettingLines(station_settings);
        StartHost(BrenmoorTopology("capability both:241:0:0:0\ncable wire\n", kPlainDevice, "ulvo") + station);
        *node = OpenNode(Location(1, 0, 0), 0xFF000020u);
        return NetworkTestAgainstStation(*node, OpenBareNode(Location(0, 2, 0), DORV_INIT_TXRX));
    }
};

TEST_F(UlvoNetworkMatrix, PassesAgainstAResponderAndFailsOnItsFaults)
{
    ExpectNetworkTestPassesAndFailsItsFaults(
        [this](const std::string &station, _ADAPTER_NODE **node) { return RunNetworkTest(station, node); },
        [this] { TearDown(); });
}

// A register script through the library's public entries: the register-test
// block's first register, under the mask of the bits it keeps.
TEST_F(UlvoMatrixPort, RegisterScriptPassesHealthyAndFailsOnAStuckBit)
{
    ExpectScriptPassesHealthyAndFailsItsFault(
        {0x38000, 0x00000FFF, "stuck-bit 0x38000:1\n", 3},
        [this](const std::string &settings) { return OpenWithMsi(settings, 0xFF000020u); },
        [this](const std::string &text) { return WriteScratchFile("script.txt", text); },
        [this] { return DebugText(); }, [this] { TearDown(); });
}

// The cable test of a BASE-T port (device 0x4E0E, its Nerida PHY's TDR)
// through its public entry: a good cable measures quality 9; an open or
// short pair answers success with quality 0 and the pair named, as the
// measurement found it; a pair the TDR reports a test error on, or a
// measurement that never finishes, fails with the cable diagnostic's code.
// The table's TDR test (13) has no slot in this family: the cable quality is
// its cable test.
TEST_F(UlvoMatrixPort, CableTestPassesAGoodCableAndFailsItsFaults)
{
    constexpr u16 kBaseT = 0x4E0E;
    const struct {
        const char *finds;
        const char *settings;
        STATUS_CODE code;
        u32 quality, status, faulty;
    } rows[] = {
        {"nothing: a good cable", "tdr-pairs good,good,good,good\n", ZEL_SUCCESS, 9, 0, 0},
        {"an open pair", "tdr-pairs good,open@20,good,good\n", ZEL_SUCCESS, 0, 2, 1},
        {"a shorted pair", "tdr-pairs good,good,short@12,good\n", ZEL_SUCCESS, 0, 1, 1},
        {"a pair the TDR cannot measure", "tdr-pairs good,good,good,error\n", DORV_CABLE_DIAGNOSTIC_FAILURE, 0, 3, 1},
        {"a measurement that never finishes", "tdr-pairs good,good,good,good\ntdr-finish never\n",
         DORV_CABLE_DIAGNOSTIC_FAILURE, 77, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.finds);
        _ADAPTER_NODE *node = OpenPort(kBaseT, std::string("ext-phy baset1\n") + row.settings);
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 13, nullptr, nullptr, nullptr), ZEL_NOT_IMPLEMENTED);
        const MatrixCableMeasure measure = MatrixMeasureCable(node);
        EXPECT_EQ(measure.status, row.code);
        EXPECT_EQ(measure.quality, row.quality);
        EXPECT_EQ(measure.result.Status, row.status);
        EXPECT_EQ(measure.result.FaultyPairs, row.faulty);
        TearDown();
    }
}

} // namespace
} // namespace zkt::test

namespace zkt::test {

// The rows, and the network test against its station.
std::vector<MatrixRowRun> UlvoMatrixRuns()
{
    return MatrixRunsWithNetwork("A4-Q2", kUlvoRows, kMatrixNetworkFaults);
}

} // namespace zkt::test
