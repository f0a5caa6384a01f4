// The fault matrix of the 10-gigabit family's diagnostics on the ZV59 and
// the WQ70: each row is a test of the family's table run through the
// library's public entry (DorvPerformDiagnosticTest with the table's id,
// which calls the Dorv* entry the id names) with the fault it exists to
// find. On the healthy port the test passes, having judged at least one item
// (a register written and read back, a checksum, a FIFO pattern, an
// interrupt message, a looped frame compared, a link seen, a shadow-RAM
// commit); with the fault armed, by a topology setting or through the model,
// it fails with the code its table names. The tool's battery over the same
// faults is tests/tool/tool_tengig_fault_matrix_test.cpp.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "dorv_register_tests.h"
#include "dorv_responder.h"
#include "dorv_tests.h"
#include "dulme_port_support.h"
#include "matrix_coverage_support.h"
#include "network_matrix_support.h"

namespace {

using zkt::sim::DulmeModel;

constexpr u8 kZv59 = 0, kWq70 = 1;

// What a healthy run leaves to show it judged something.
struct Seen {
    const _ADAPTER_NODE *node;
    DulmeModel *model;
    unsigned messages; // interrupt messages the model sent during the run
    size_t sent;       // frames the port sent during the run (of the model's log)
    std::string log;   // the library's debug text of the run
};

struct MatrixRow {
    const char *name;
    u8 device;
    u32 id; // the table's test id
    const char *finds;
    const char *healthy;                   // setting lines a healthy port needs
    const char *fault;                     // setting lines that arm the fault ("" when armed through the model)
    std::function<void(DulmeModel &)> arm; // arms the fault through the model (may be empty)
    STATUS_CODE code;                      // the failure's status
    std::function<bool(const Seen &)> judged;
};

bool Logged(const Seen &seen, const char *text)
{
    return seen.log.find(text) != std::string::npos;
}
bool FramesCompared(const Seen &seen)
{
    return seen.node->DiagsStats.VerificationSuccess > 0 && seen.node->DiagsStats.VerificationErrors == 0;
}
// Frames went out and came back checked: the fault row shows the check
// (a frame whose checksum or queue is wrong fails it).
bool FramesSent(const Seen &seen)
{
    return seen.sent > 0;
}
bool MessagesArrived(const Seen &seen)
{
    return seen.messages > 0 && Logged(seen, "MSI-X Interrupt Test: OK");
}

// The link partner the built-in host gives these ports.
constexpr const char *kPartner = "  setting link-partner 10g-1g\n  setting link-at-start on\n";
constexpr const char *kPlug = "  setting cable loopback\n  setting link-partner 10g-1g\n  setting link-at-start on\n";
constexpr const char *kLoopedFramesLost = "  setting loopback-drop-every 1\n";
// Every looped frame comes back with a payload byte inverted.
constexpr const char *kLoopedFramesCorrupted = "  setting corrupt-every 1:60\n";
constexpr const char *kCrcsNotInserted = "  setting crc-insertion off\n";
constexpr const char *kChecksumsNotChecked = "  setting receive-checksum-check off\n";

const std::string kStationLines = std::string(zkt::test::kMatrixResponder) + kPartner;
const char *const kStation = kStationLines.c_str();

// IPsec frames came back processed and compared; an ESP frame's compare
// meets the ICV the port wrote at its end, which the test lets pass.
bool IpSecFramesCompared(const Seen &seen)
{
    return seen.node->DiagsStats.VerificationSuccess > 0 && Logged(seen, "IpSec Packet recognized.\n");
}

bool FramesLanded(const Seen &seen)
{
    return Logged(seen, "Packet received in queue");
}

const MatrixRow kRows[] = {
    {"ZV59_Register", kZv59, 3, "a register bit stuck at 0", "", "  setting stuck-bits 0x810:0x1\n", {},
     DORV_REGISTER_TEST_FAILED, [](const Seen &s) { return Logged(s, "Comparing value 0xaaaaaaaa against 0xaaaaaaaa"); }},
    {"WQ70_Register", kWq70, 3, "a register bit stuck at 0", "", "  setting stuck-bits 0x810:0x1\n", {},
     DORV_REGISTER_TEST_FAILED, [](const Seen &s) { return Logged(s, "Comparing value 0xaaaaaaaa against 0xaaaaaaaa"); }},
    {"ZV59_Eeprom", kZv59, 1, "an EEPROM whose checksum does not hold", "", "",
     [](DulmeModel &m) {
         std::vector<u16> image = m.nvm().eeprom().image();
         image[0x10] ^= 1;
         m.nvm().eeprom().SetImage(image);
     },
     DORV_EEPROM_TEST_FAILED, [](const Seen &s) { return Logged(s, "EEPROM Checksum check passed"); }},
    {"WQ70_Eeprom", kWq70, 1, "a shadow RAM whose checksum does not hold", "", "",
     [](DulmeModel &m) {
         std::vector<u16> image = m.nvm().eeprom().image();
         image[0x10] ^= 1;
         m.nvm().eeprom().SetImage(image);
     },
     DORV_EEPROM_TEST_FAILED, [](const Seen &s) { return Logged(s, "EEPROM Checksum check passed"); }},
    {"ZV59_Fifo", kZv59, 2, "two packet-FIFO bits shorted together", "", "  setting fifo-shorted-bits 0:0x3\n", {},
     DORV_FIFO_TEST_FAILED, [](const Seen &s) { return Logged(s, "Starting ECC test"); }},
    {"WQ70_Fifo", kWq70, 2, "two packet-FIFO bits shorted together", "", "  setting fifo-shorted-bits 0:0x3\n", {},
     DORV_FIFO_TEST_FAILED, [](const Seen &s) { return Logged(s, "Starting ECC test"); }},
    {"ZV59_Interrupt", kZv59, 4, "an interrupt that never fires", "", "  setting lost-interrupts 0x1\n", {},
     DORV_INTERRUPT_TEST_FAILED, MessagesArrived},
    {"WQ70_Interrupt", kWq70, 4, "an interrupt that never fires", "", "  setting lost-interrupts 0x1\n", {},
     DORV_INTERRUPT_TEST_FAILED, MessagesArrived},
    {"ZV59_MsixInterrupts", kZv59, 44, "an interrupt that never fires", "", "  setting lost-interrupts 0x4\n", {},
     DORV_INTERRUPT_TEST_FAILED, MessagesArrived},
    {"WQ70_MsixInterrupts", kWq70, 44, "an interrupt that never fires", "", "  setting lost-interrupts 0x4\n", {},
     DORV_INTERRUPT_TEST_FAILED, MessagesArrived},
    {"ZV59_MacLoopback", kZv59, 5, "looped frames lost", "", kLoopedFramesLost, {}, DORV_PACKET_NOT_RECEIVED,
     FramesCompared},
    {"WQ70_MacLoopback", kWq70, 5, "looped frames lost", "", kLoopedFramesLost, {}, DORV_PACKET_NOT_RECEIVED,
     FramesCompared},
    {"WQ70_PhyLoopback", kWq70, 6, "looped frames lost", "", kLoopedFramesLost, {}, DORV_PACKET_NOT_RECEIVED,
     FramesCompared},
    {"ZV59_Loopback", kZv59, 17, "looped frames lost", "", kLoopedFramesLost, {}, DORV_PACKET_NOT_RECEIVED,
     FramesCompared},
    {"WQ70_Loopback", kWq70, 17, "looped frames lost", "", kLoopedFramesLost, {}, DORV_PACKET_NOT_RECEIVED,
     FramesCompared},
    {"ZV59_Link", kZv59, 11, "no link (the cable pulled)", kPartner, "  setting fault-link 0:0:3600000\n", {},
     DORV_LINK_TEST_FAILED, [](const Seen &s) { return Logged(s, "link: TRUE"); }},
    {"WQ70_Link", kWq70, 11, "no link (the cable pulled)", kPartner, "  setting fault-link 0:0:3600000\n", {},
     DORV_LINK_TEST_FAILED, [](const Seen &s) { return Logged(s, "link: TRUE"); }},
    {"ZV59_ExternalLoopback", kZv59, 8, "frames lost through the loopback plug", kPlug, kLoopedFramesLost, {},
     DORV_PACKET_NOT_RECEIVED, FramesCompared},
    {"WQ70_ExternalLoopback", kWq70, 8, "frames lost through the loopback plug", kPlug, kLoopedFramesLost, {},
     DORV_PACKET_NOT_RECEIVED, FramesCompared},
    {"ZV59_TxChecksumOffload", kZv59, 20, "transmit checksum insertion that does not work", "",
     "  setting checksum-insertion off\n", {}, 0x486B701Au, FramesSent},
    {"WQ70_TxChecksumOffload", kWq70, 20, "transmit checksum insertion that does not work", "",
     "  setting checksum-insertion off\n", {}, 0x486B701Au, FramesSent},
    {"ZV59_Nfs", kZv59, 24, "NFS frames not told by their packet type", "", "  setting stuck-bits 0x5008:0x200\n", {},
     0x486B701Au, [](const Seen &s) { return Logged(s, "NFS Bit was set correctly"); }},
    {"WQ70_Nfs", kWq70, 24, "NFS frames not told by their packet type", "", "  setting stuck-bits 0x5008:0x200\n", {},
     0x486B701Au, [](const Seen &s) { return Logged(s, "NFS Bit was set correctly"); }},
    {"ZV59_Dce", kZv59, 25, "frames of a traffic class lost", "", kLoopedFramesLost, {}, 0x486B701Au, FramesSent},
    {"WQ70_Dce", kWq70, 25, "frames of a traffic class lost", "", kLoopedFramesLost, {}, 0x486B701Au, FramesSent},
    {"ZV59_RxQueues", kZv59, 26, "frames lost on their receive queue", "", kLoopedFramesLost, {}, 0x486B701Au,
     [](const Seen &s) { return Logged(s, "All queues tested using VMDq and RSS"); }},
    {"WQ70_RxQueues", kWq70, 26, "frames lost on their receive queue", "", kLoopedFramesLost, {}, 0x486B701Au,
     [](const Seen &s) { return Logged(s, "All queues tested using VMDq and RSS"); }},
    {"ZV59_ExtendedLoopback", kZv59, 18, "looped frames lost", "", kLoopedFramesLost, {}, DORV_PACKET_NOT_RECEIVED,
     FramesCompared},
    {"WQ70_ExtendedLoopback", kWq70, 18, "looped frames lost", "", kLoopedFramesLost, {}, DORV_PACKET_NOT_RECEIVED,
     FramesCompared},
    // The network test against a responder station on the port's cable,
    // its link up at the start as the built-in host's partner gives it.
    {"ZV59_NetworkNoResponder", kZv59, 12, "no responder answering on the cable", kStation,
     zkt::test::kMatrixResponderSilent, {}, DORV_RESPONDER_NOT_FOUND, zkt::test::MatrixEchoesJudged<Seen>},
    {"WQ70_NetworkNoResponder", kWq70, 12, "no responder answering on the cable", kStation,
     zkt::test::kMatrixResponderSilent, {}, DORV_RESPONDER_NOT_FOUND, zkt::test::MatrixEchoesJudged<Seen>},
    {"ZV59_NetworkEchoesLost", kZv59, 12, "every 100th echo lost on the way back", kStation,
     zkt::test::kMatrixEchoesDropped, {}, DORV_PACKET_NOT_RECEIVED, zkt::test::MatrixEchoesJudged<Seen>},
    {"WQ70_NetworkEchoesLost", kWq70, 12, "every 100th echo lost on the way back", kStation,
     zkt::test::kMatrixEchoesDropped, {}, DORV_PACKET_NOT_RECEIVED, zkt::test::MatrixEchoesJudged<Seen>},
    {"ZV59_FlowDirectorMisrouted", kZv59, 45, "filters whose add never completes (frames land on queue 0)", "", "",
     [](DulmeModel &m) { m.fdir().SetCommandTimeNs(~0ull); }, DORV_PACKET_NOT_RECEIVED, FramesLanded},
    // A key word lost on its way to an SA table: the set-up clears every
    // entry first (1024 writes of each key word), then programs association
    // 0, whose frames then carry an ICV the receive side does not accept.
    {"ZV59_IpSecTransmitKeyLost", kZv59, 28, "a transmit SA key word that never reaches its table", "", "",
     [](DulmeModel &m) { m.injected_faults().FailRegisters(0, 0x890C, 0x890C, zkt::sim::Faults::Access::Write, 1, 1024); },
     0x486B701Au, IpSecFramesCompared},
    {"ZV59_IpSecReceiveKeyLost", kZv59, 28, "a receive SA key word that never reaches its table", "", "",
     [](DulmeModel &m) { m.injected_faults().FailRegisters(0, 0x8E20, 0x8E20, zkt::sim::Faults::Access::Write, 1, 1024); },
     0x486B701Au, IpSecFramesCompared},
    {"WQ70_ShadowRam", kWq70, 49, "a shadow-RAM commit that never finishes", "", "",
     [](DulmeModel &m) { m.nvm().SetCommitStuck(true); }, DORV_FLASH_TEST_FAILED,
     [](const Seen &s) { return s.model->nvm().commits() == 2; }},
};

// Rows of the feature tests, run on both ports (the ZV59 alone where its
// healthy run is long).
struct PortRow {
    const char *name;
    u32 id;
    const char *finds;
    const char *fault;
    STATUS_CODE code;
    std::function<bool(const Seen &)> judged;
    bool both; // also on the WQ70
};

bool Passed(const Seen &seen, const char *line)
{
    return Logged(seen, line);
}

const PortRow kPortRows[] = {
    // A TSO run takes about ten seconds of a sanitizer build: one row a port.
    {"TsoFramesCorrupted", 19, "segments that come back changed", kLoopedFramesCorrupted, 0x486B701Au,
     FramesCompared, true},
    {"RxChecksumFramesLost", 21, "checked frames lost", kLoopedFramesLost, DORV_PACKET_NOT_RECEIVED, FramesSent, true},
    {"RxChecksumNotChecked", 21, "receive checksums the port does not check", kChecksumsNotChecked, 0x486B701Au,
     FramesSent, true},
    {"VlanFramesCorrupted", 22, "tagged frames that come back changed", kLoopedFramesCorrupted, 0x486B701Au,
     FramesCompared, true},
    {"VlanFilterOff", 22, "a VLAN filter that lets a disabled ID through", "  setting stuck-bits 0x5088:0x40000000\n",
     0x486B701Au, FramesCompared, true},
    {"VmdqFramesLost", 23, "pool frames lost", kLoopedFramesLost, 0x486B701Au,
     [](const Seen &s) { return Passed(s, "VMDq support test passed."); }, true},
    {"VmdqMisrouted", 23, "frames that miss their pool (no pools)", "  setting stuck-bits 0x5818:0xF\n", 0x486B701Au,
     [](const Seen &s) { return Passed(s, "VMDq support test passed."); }, true},
    {"TimeSyncFramesLost", 30, "PTP frames lost", kLoopedFramesLost, DORV_PACKET_NOT_RECEIVED,
     [](const Seen &s) { return Passed(s, "TimeSync Test successfully received packet."); }, true},
    {"TimeSyncNoStamp", 30, "a receive time stamp never latched", "  setting stuck-bits 0x5188:0x10\n", 0xC86B8017u,
     [](const Seen &s) { return Passed(s, "TimeSync Test successfully received packet."); }, true},
    {"RxFiltersFramesLost", 31, "frames the filters pass lost", kLoopedFramesLost, DORV_PACKET_NOT_RECEIVED,
     [](const Seen &s) { return Passed(s, "All expected packets received"); }, true},
    {"RxFiltersDropWanted", 31, "filters that drop what they should pass", "  setting stuck-bits 0x5080:0x700\n",
     DORV_PACKET_NOT_RECEIVED, [](const Seen &s) { return Passed(s, "All expected packets received"); }, true},
    {"TupleFramesLost", 32, "filtered frames lost", kLoopedFramesLost, DORV_PACKET_NOT_RECEIVED, FramesLanded, true},
    {"TupleMisrouted", 32, "5-tuple filters that steer nothing",
     "  setting stuck-bits 0xE600:0x80000000\n  setting stuck-bits 0xE604:0x80000000\n", DORV_PACKET_NOT_RECEIVED,
     FramesLanded, true},
    {"SctpTxCrcFramesLost", 33, "SCTP frames lost", kLoopedFramesLost, 0x486B701Au,
     [](const Seen &s) { return Passed(s, "SCTP Tx CRC offload passed."); }, true},
    {"SctpTxCrcNotInserted", 33, "SCTP CRC insertion that does not work", kCrcsNotInserted, 0x486B701Au,
     [](const Seen &s) { return Passed(s, "SCTP Tx CRC offload passed."); }, true},
    {"BcnRxFramesLost", 36, "BCN frames lost", kLoopedFramesLost, 0x486B701Au,
     [](const Seen &s) { return Passed(s, "was received on expected queue"); }, true},
    {"RscFramesLost", 37, "segments lost", kLoopedFramesLost, DORV_PACKET_NOT_RECEIVED,
     [](const Seen &s) { return Passed(s, "validated against source. PASS!"); }, true},
    {"RscNotCoalesced", 37, "segments not coalesced", "  setting stuck-bits 0x102C:0x1\n", 0xC86B7023u,
     [](const Seen &s) { return Passed(s, "validated against source. PASS!"); }, true},
    {"FcoeFramesLost", 39, "FCoE frames lost", kLoopedFramesLost, DORV_PACKET_NOT_RECEIVED, FramesSent, true},
    {"FcoeFramesCorrupted", 39, "FCoE frames that come back changed", kLoopedFramesCorrupted, 0x486B701Au, FramesSent,
     true},
    {"FcoeCrcNotInserted", 39, "FC CRC insertion that does not work", kCrcsNotInserted, 0x486B701Au, FramesSent, true},
    {"FcoeMisrouted", 39, "an FCoE redirector that steers nothing", "  setting stuck-bits 0xED00:0x1\n",
     DORV_PACKET_NOT_RECEIVED, FramesSent, true},
    {"SctpRxCrcFramesLost", 40, "SCTP frames lost", kLoopedFramesLost, 0x486B701Au,
     [](const Seen &s) { return Passed(s, "SCTP CRC error bit set passed."); }, true},
    {"SctpRxCrcNotChecked", 40, "SCTP CRCs the port does not check", kChecksumsNotChecked, 0x486B701Au,
     [](const Seen &s) { return Passed(s, "SCTP CRC error bit set passed."); }, true},
    {"LinkSecFramesLost", 27, "protected frames lost", kLoopedFramesLost, 0x486B701Au, FramesCompared, true},
    {"LinkSecFramesCorrupted", 27, "protected frames changed on their way (integrity value wrong)",
     kLoopedFramesCorrupted, 0x486B701Au, FramesCompared, true},
    {"LinkSecNotProtected", 27, "frames that leave without their SecTAG", "  setting stuck-bits 0x8A04:0x3\n",
     0x486B701Au, FramesCompared, true},
    // An IPsec run (1500 frames, the association tables written first) takes
    // about ten seconds of a sanitizer build: the WQ70 runs one row of each
    // test, the ZV59 the lost frames too.
    {"IpSecFramesLost", 28, "protected frames lost", kLoopedFramesLost, 0x486B701Au, IpSecFramesCompared, false},
    {"IpSecNotProcessed", 28, "associations that never become valid", "  setting stuck-bits 0x8E30:0x1\n",
     0x486B701Au, IpSecFramesCompared, true},
    {"IpSecTsoNotProcessed", 29, "associations that never become valid", "  setting stuck-bits 0x8E30:0x1\n",
     0x486B701Au, FramesCompared, true},
    {"BcnTxFramesLost", 34, "tagged frames lost", kLoopedFramesLost, 0x486B701Au,
     [](const Seen &s) { return s.sent > 0 && Passed(s, "CM tag inserted correctly."); }, true},
    {"BcnTxTagMissing", 34, "CM tags that are never inserted", "  setting stuck-bits 0x4A90:0xFF\n", 0x486B701Au,
     [](const Seen &s) { return s.sent > 0 && Passed(s, "CM tag inserted correctly."); }, true},
    {"WakeUpFramesLost", 46, "wake-up frames lost", kLoopedFramesLost, DORV_PACKET_NOT_RECEIVED,
     [](const Seen &s) { return Passed(s, "Filter check for BC / MC passed!"); }, true},
    {"WakeUpFiltersDeaf", 46, "wake-up filters that see no event", "  setting stuck-bits 0x5808:0xFFFFFFFF\n",
     0xC86B8020u, [](const Seen &s) { return Passed(s, "Filter check for BC / MC passed!"); }, true},
    {"RssFramesLost", 41, "hashed frames lost", kLoopedFramesLost, 0x486B701Au, FramesSent, true},
    {"RssNotHashed", 41, "frames not hashed (RSS off)", "  setting stuck-bits 0x5818:0x1\n", 0x486B701Au, FramesSent,
     true},
    {"RssWrongHashType", 41, "IPv6 TCP frames hashed without their ports", "  setting stuck-bits 0x5818:0x200000\n",
     0x486B701Au, FramesSent, true},
    {"RssTableStuck", 41, "a redirection table that does not hold its queues",
     "  setting stuck-bits 0x5C00:0xFFFFFFFF\n", 0xC86B7024u, FramesSent, true},
    {"FlowDirectorFramesLost", 45, "steered frames lost", kLoopedFramesLost, DORV_PACKET_NOT_RECEIVED, FramesLanded,
     true},
};

// Every row: the table above and each port row on its ports.
std::vector<MatrixRow> AllRows()
{
    static std::deque<std::string> names;
    std::vector<MatrixRow> rows(std::begin(kRows), std::end(kRows));
    for (u8 device : {kZv59, kWq70}) {
        for (const PortRow &r : kPortRows) {
            if (device == kWq70 && !r.both)
                continue;
            names.push_back(std::string(device == kZv59 ? "ZV59_" : "WQ70_") + r.name);
            rows.push_back({names.back().c_str(), device, r.id, r.finds, "", r.fault, {}, r.code, r.judged});
        }
    }
    return rows;
}

void PrintTo(const MatrixRow &row, std::ostream *out)
{
    *out << row.name;
}

class TengigFaultMatrix : public zkt::test::DulmePortFixture, public ::testing::WithParamInterface<MatrixRow> {
protected:
    // Runs the row's test once on a fresh host: the status and what it judged.
    STATUS_CODE Run(const MatrixRow &row, const std::string &lines, bool armed, Seen *seen)
    {
        Start(row.device, lines);
        _ADAPTER_NODE *node = Open(row.device);
        if (armed && row.arm)
            row.arm(Model(row.device));
        ZelEnableDebugPrint(0x9FF000);
        const size_t mark = DebugText().size();
        const unsigned messages = Model(row.device).interrupt_causes().messages();
        const size_t sent = Model(row.device).dma().SentFrames().size();
        // The external loopback's packets per speed (the library's eleven
        // counts): 1 Gb/s on the ZV59's fibre port, 10 Gb/s on the WQ70.
        u32 counts[11] = {};
        counts[row.device == kZv59 ? 2 : 5] = 50;
        const STATUS_CODE status =
            DorvPerformDiagnosticTest(node, nullptr, 0, row.id, nullptr, row.id == 8 ? counts : nullptr, nullptr);
        *seen = {node, &Model(row.device), Model(row.device).interrupt_causes().messages() - messages,
                 Model(row.device).dma().SentFrames().size() - sent, DebugText().substr(mark)};
        return status;
    }
};

TEST_P(TengigFaultMatrix, PassesHealthyAndFailsItsFault)
{
    const MatrixRow &row = GetParam();
    SCOPED_TRACE(std::string(DorvGetTestNameString(row.id)) + ": " + row.finds);
    Seen seen;
    ASSERT_EQ(Run(row, row.healthy, false, &seen), ZEL_SUCCESS);
    EXPECT_TRUE(row.judged(seen)) << "the pass judged nothing";
    TearDown();
    EXPECT_EQ(Run(row, std::string(row.healthy) + row.fault, true, &seen), row.code);
}

INSTANTIATE_TEST_SUITE_P(Rows, TengigFaultMatrix, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<MatrixRow> &info) { return std::string(info.param.name); });

} // namespace

std::vector<zkt::test::MatrixRowRun> zkt::test::DulmeMatrixRuns()
{
    std::vector<MatrixRowRun> runs;
    for (const MatrixRow &row : AllRows())
        runs.push_back({row.device == kZv59 ? "ZV59" : "WQ70", row.id, row.code});
    return runs;
}
