// The fault matrix of the checksum and CRC offload tests behind the tag
// headers, on the ports whose offload capabilities hold them (the ZV59 of
// revision 2: CTS layer 2, CTS layer 3 and SIA; the WQ72: CTS layer 2 and
// SIA): each row runs one test of the family's table through the node's
// entry with one header layer, healthy (it passes, having judged frames
// that carried the header) and with the fault it exists to find armed (it
// fails with 0x486B701A). The public entries
// run the plain frames first, so a fault of the port fails them before any
// tagged frame; these rows reach the tagged runs on their own. The plain
// frames' rows are those of tengig_fault_matrix_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "dorv_tests.h"
#include "dulme_port_support.h"
#include "matrix_coverage_support.h"
#include "traffic_test_support.h"
#include "sim/dulme/dulme_tag_headers.h"

namespace zkt::test::tag_matrix {
namespace {

using zkt::sim::DulmeModel;
using zkt::sim::DulmeTagSettings;

// A port that offers tag headers: its device on segment 2, its revision
// ("" keeps the topology's).
struct TagPort {
    const char *name;
    u8 device;
    const char *revision;
};
const TagPort kTagPorts[] = {{"ZV59r2", 0, "  revision 0x02\n"}, {"WQ72", 3, ""}};
const TagPort *const kZv59r2 = &kTagPorts[0], *const kWq72 = &kTagPorts[1];
constexpr u32 kCtsL2 = 0x10000000u, kCtsL3 = 0x20000000u, kSia = 0x40000000u;
constexpr u32 kAllTags = kCtsL2 | kCtsL3 | kSia;

// The tests, their node entries and what a record for them holds beyond
// the layer's bits.
struct OffloadTest {
    u32 id;
    STATUS_CODE (*_DORV_TEST_TABLE::*slot)(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, void *, _DORV_EVENT *);
    u32 offloads;     // the test's own bits
    u64 packets;      // 0: the test's own count
    const char *pass; // a line each judged frame logs (none: the frames sent count)
};
const OffloadTest kTxChecksum = {20, &_DORV_TEST_TABLE::TestTxChecksumOffload, 0, 20, nullptr};
const OffloadTest kRxChecksum = {21, &_DORV_TEST_TABLE::TestRxChecksumOffload, 0, 20, nullptr};
const OffloadTest kSctpTx = {33, &_DORV_TEST_TABLE::TestSctpTxCrcOffload, 0x200000, 0, "SCTP Tx CRC offload passed."};
const OffloadTest kSctpRx = {40, &_DORV_TEST_TABLE::TestSctpRxCrcOffload, 0x400000, 0,
                             "TestPass1: SCTP CRC error bit set passed."};

// The receive checksum test's packet-format word for each layer (the
// others choose theirs from the bits).
u64 RxChecksumFormat(u32 layer)
{
    return layer == kCtsL2 ? 0xFFFFFFFFFF2D0001ull : layer == kCtsL3 ? 0xFFFFFFFFFF2E0001ull : 0xFFFFFFFFFF2F0001ull;
}

const char *LayerName(u32 layer)
{
    return layer == kCtsL2 ? "CtsL2" : layer == kCtsL3 ? "CtsL3" : "Sia";
}

// One test behind one layer, the fault it exists to find, the setting
// lines that arm it and the line its failure logs; each fails with
// 0x486B701A.
struct LayerRow {
    const char *name;
    const OffloadTest *test;
    u32 layer;
    const char *finds;
    const char *fault;
    const char *failure;
};
struct TagRow {
    const TagPort *port;
    LayerRow row;
};

constexpr STATUS_CODE kFailed = 0x486B701Au;
constexpr const char *kNotChecked = "  setting receive-checksum-check off\n";
constexpr const char *kNotInserted = "  setting checksum-insertion off\n";
constexpr const char *kCrcNotInserted = "  setting crc-insertion off\n";

// The checksum tests' rows (the ports that offer all three layers) and the
// SCTP tests' (the ports that offer CTS layer 2 and SIA).
const LayerRow kChecksumRows[] = {
    {"NotInserted", &kTxChecksum, kCtsL2, "checksums not inserted", kNotInserted, "TX Checksum offload failure."},
    {"NotInserted", &kTxChecksum, kCtsL3, "checksums not inserted", kNotInserted, "TX Checksum offload failure."},
    {"NotInserted", &kTxChecksum, kSia, "checksums not inserted", kNotInserted, "TX Checksum offload failure."},
    {"NotChecked", &kRxChecksum, kCtsL2, "receive checksums not checked", kNotChecked,
     "IPv4 checksum test failed to set IPCS in RX descriptor."},
    {"NotChecked", &kRxChecksum, kCtsL3, "receive checksums not checked", kNotChecked,
     "IPv4 checksum test failed to set IPCS in RX descriptor."},
    {"NotChecked", &kRxChecksum, kSia, "receive checksums not checked", kNotChecked,
     "IPv4 checksum test failed to set IPCS in RX descriptor."},
};
// A byte of the SCTP data inverted on the way: byte 150 lies behind the
// largest tag header with IPv4 and SCTP (an SIA header with two VLAN tags,
// flag A and 29 skip words: 106 + 32 bytes); the good pass then sees CRC
// errors.
constexpr const char *kDamaged = "  setting corrupt-every 1:150\n";
constexpr const char *kCrcErrorSeen = "TestPass 0: SCTP CRC error bit not set failed.";
const LayerRow kSctpRows[] = {
    {"NotInserted", &kSctpTx, kCtsL2, "SCTP CRCs not inserted", kCrcNotInserted, "SCTP CRC offload failed."},
    {"NotInserted", &kSctpTx, kSia, "SCTP CRCs not inserted", kCrcNotInserted, "SCTP CRC offload failed."},
    {"NotChecked", &kSctpRx, kCtsL2, "SCTP CRCs not checked", kNotChecked, "SCTP packet is not recognized."},
    {"NotChecked", &kSctpRx, kSia, "SCTP CRCs not checked", kNotChecked, "SCTP packet is not recognized."},
    {"Damaged", &kSctpRx, kCtsL2, "SCTP data damaged on the wire", kDamaged, kCrcErrorSeen},
    {"Damaged", &kSctpRx, kSia, "SCTP data damaged on the wire", kDamaged, kCrcErrorSeen},
};

std::vector<TagRow> AllRows()
{
    std::vector<TagRow> rows;
    for (const LayerRow &row : kChecksumRows)
        rows.push_back({kZv59r2, row});
    for (const TagPort *port : {kZv59r2, kWq72})
        for (const LayerRow &row : kSctpRows)
            rows.push_back({port, row});
    return rows;
}

// The layers each test builds its frames with beside the plain frames: the
// public entry runs them when the port offers every layer of `needs`.
struct Layers {
    u32 id;
    u32 layers;
    u32 needs;
};
const Layers kTakes[] = {
    {20, kAllTags, kAllTags}, {21, kAllTags, kAllTags}, {33, kCtsL2 | kSia, kCtsL2 | kSia}, {40, kCtsL2 | kSia, kCtsL2 | kSia}};

std::string RowName(const TagRow &row)
{
    return std::string(row.port->name) + "_Id" + std::to_string(row.row.test->id) + "_" + LayerName(row.row.layer) +
           "_" + row.row.name;
}

void PrintTo(const TagRow &row, std::ostream *out)
{
    *out << RowName(row);
}

// Whether a frame the port sent carries the layer's header.
bool CarriesLayer(DulmeModel &model, u32 layer, const zkt::sim::Frame &frame)
{
    if (layer == kCtsL3) // behind the IPv4 header: its constant word at 4
        return frame.size() > 42 && frame[38] == 0x02 && frame[39] == 0xDA && frame[40] == 0x54 && frame[41] == 0x87;
    // The test's end switched the headers off (their control words all ones
    // below the enable bit); the shapes stay in the header words, and the
    // CTS EtherType is the one the module programs.
    DulmeTagSettings tags;
    zkt::sim::RegisterFile &r = model.registers();
    tags.cts_l2_header = r.Peek(DulmeTagSettings::kCtsL2Header);
    tags.cts_l2_control = layer == kCtsL2 ? 0x80008909u : 0;
    tags.sia_header = r.Peek(DulmeTagSettings::kSiaHeader);
    tags.sia_control = layer == kSia ? 0x80000000u : 0;
    zkt::sim::Frame plain;
    return zkt::sim::UntagFrame(tags, frame, &plain);
}

class TengigTagHeaderMatrix : public zkt::test::DulmePortFixture, public ::testing::WithParamInterface<TagRow> {
protected:
    // The port with the lines on it, opened for traffic.
    _ADAPTER_NODE *OpenTagged(const TagPort &port, const std::string &lines)
    {
        char head[40];
        snprintf(head, sizeof(head), "function 0002:00:%02x.0", port.device);
        std::string text = Topology();
        const size_t function = text.find(head);
        text.insert(text.find("  model dulme\n", function) + 14, port.revision + lines);
        StartHost(text);
        return Open(port.device);
    }
    // Runs the row's test once; the frames the port sent carrying the
    // layer, and the lines that judged one.
    STATUS_CODE Run(const TagRow &tag_row, const std::string &lines, size_t *tagged, size_t *passed,
                    std::string *log_out = nullptr)
    {
        const LayerRow &row = tag_row.row;
        _ADAPTER_NODE *node = OpenTagged(*tag_row.port, lines);
        // Frames of 64 to 1008 bytes, as the public entries send: the
        // largest tag headers do not fit the lock-step record's 128.
        _DORV_TXRX_PARAMETERS p = zkt::test::TrafficFixture::LockStepParameters(row.test->packets);
        p.GenerateRandomPacketSize = 1;
        p.MinRandomPacketSize = 64;
        p.MaxRandomPacketSize = 1008;
        p.AcceptBroadcastPackets = 1; // the SCTP frames go to the default (broadcast) address
        p.EnableOffloads = row.test->offloads | row.layer;
        if (row.test == &kRxChecksum)
            p.PacketFormat = RxChecksumFormat(row.layer);
        ZelEnableDebugPrint(0x9FF000);
        const size_t mark = DebugText().size();
        _DORV_EVENT stop = {};
        const STATUS_CODE status = (node->TestTable.*(row.test->slot))(node, &p, nullptr, &stop);
        const std::string log = DebugText().substr(mark);
        if (log_out)
            *log_out = log;
        *tagged = 0;
        DulmeModel &model = Model(tag_row.port->device);
        for (const zkt::sim::Frame &frame : model.dma().SentFrames())
            *tagged += CarriesLayer(model, row.layer, frame);
        *passed = 0;
        for (size_t at = 0; row.test->pass && (at = log.find(row.test->pass, at)) != std::string::npos; at++)
            ++*passed;
        return status;
    }
};

TEST_P(TengigTagHeaderMatrix, PassesHealthyAndFailsItsFault)
{
    const TagRow &tag_row = GetParam();
    const LayerRow &row = tag_row.row;
    SCOPED_TRACE(std::string(tag_row.port->name) + " " + DorvGetTestNameString(row.test->id) + " behind " +
                 LayerName(row.layer) + ": " + row.finds);
    size_t tagged = 0, passed = 0;
    ASSERT_EQ(Run(tag_row, "", &tagged, &passed), ZEL_SUCCESS);
    EXPECT_GT(tagged, 0u) << "no frame carried the header";
    if (row.test->pass) {
        EXPECT_GT(passed, 0u) << "the pass judged nothing";
    }
    TearDown();
    std::string log;
    EXPECT_EQ(Run(tag_row, row.fault, &tagged, &passed, &log), kFailed);
    EXPECT_NE(log.find(row.failure), std::string::npos) << "the failure is not the one the fault makes";
}

INSTANTIATE_TEST_SUITE_P(Rows, TengigTagHeaderMatrix, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<TagRow> &info) { return RowName(info.param); });

// On each port that offers tag headers, every layer a listed checksum or
// CRC test builds its frames with there has its row, and no row runs a
// layer the port's test does not take.
TEST_F(TengigTagHeaderMatrix, EveryLayerOfTheListedTestsHasItsRow)
{
    for (const TagPort &each : kTagPorts) {
        const TagPort *port = &each;
        SCOPED_TRACE(port->name);
        _ADAPTER_NODE *node = OpenTagged(*port, "");
        const u32 offered = ZelGetOffloadCapabilities(node->AdapterHandle) & kAllTags;
        EXPECT_NE(offered, 0u) << "the port offers no tag headers";
        const std::vector<u32> listed = zkt::test::MatrixListedTests(node);
        std::map<u32, u32> rows;
        for (const TagRow &row : AllRows())
            if (row.port == port)
                rows[row.row.test->id] |= row.row.layer;
        for (const Layers &takes : kTakes) {
            SCOPED_TRACE(DorvGetTestNameString(takes.id));
            const bool listed_here = std::find(listed.begin(), listed.end(), takes.id) != listed.end();
            const u32 layers = listed_here && (offered & takes.needs) == takes.needs ? takes.layers : 0;
            for (u32 layer : {kCtsL2, kCtsL3, kSia}) {
                const bool takes_layer = (layers & layer) != 0;
                EXPECT_EQ((rows[takes.id] & layer) != 0, takes_layer)
                    << LayerName(layer) << (takes_layer ? ": no row" : ": a row for a layer the test does not take here");
            }
        }
        TearDown();
    }
}

} // namespace
} // namespace zkt::test::tag_matrix
