// The system-on-chip family adapter's construction on simulated boards: the
// port mapping (MAC port, PCS port, SerDes lane, quad, cage sharing, line
// lanes), the external PHY by the PHY node's part number, the active port
// option's lane speed, and the list handlers' word conventions.
#include <functional>
#include <string>
#include <vector>

#include "palmgate_family_support.h"
#include "palmgate_words.h"

namespace {

using namespace zkt::test;

// Expected wherever the adapter has no answer for a port, lane or quad. A failed port register
// leaves all four at this value, while a muxed MAC port without a row keeps its MAC port and quad.
constexpr u16 k255 = Adapter_PalmgateNS::kNotFound;

// One simulated board and the mapping expected of it. A row's position in the table is also its
// board's and model's index, so the two query counts at the end of the mapping test depend on the
// row order.
struct MappingCase {
    const char *name;
    std::vector<std::string> settings;
    // Runs on the model once the boards exist; null where the settings alone describe the case. It
    // serves the state changed through the model here, the active option and the option list.
    std::function<void(zkt::sim::PalmgateModel &)> before; // knobs set before ADD
    u16 macPort, pcsPort, serdes, quad;
    // Depends on sharing as well as on the speed code: an unshared QSFP cage expects 4 lanes at
    // code 7 and 1 at code 6, yet a cage shared by three ports at code 6 expects 4 again.
    u32 linePhyLanes;
    // The other ports on the cage, without the port itself: ports 0 and 1 sharing, seen from port
    // 1, give {0}. The comparison is between vectors, so the order counts too.
    std::vector<s32> shared;
    // Not the same as having sharers: a topology query that fails with another code than the end
    // of the ports leaves the list filled and this false.
    bool breakout;
};

// Takes the first list by value, so the caller's settings stay as they were and the additions come
// after them.
std::vector<std::string> With(std::vector<std::string> settings, const std::vector<std::string> &more)
{
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

// Does no range check, which lets a case set option 4 where the valid indexes of the four options
// are 0 to 3.
void ActiveOption(zkt::sim::PalmgateModel &model, u8 option) { model.fw_events().active_option = option; }

// The simulated port options are {4 PMDs, speed 7}, {2, 6}, {8, 5}, {4, 4};
// option 0 is active unless a case says otherwise.
const MappingCase kMappingCases[] = {
    {"port register fails: 255s, lanes still by the SFP cage; port 0 is another port sharing its cage",
     {"mac-port-fail yes", "port-module 0:18:0x1B"}, nullptr, k255, k255, k255, k255, 1, {0}, true},
    {"SFP28 cage on MAC port 3: the direct row", {"mac-port 3", "port-module 3:18:0x1B"}, nullptr, 3, 3, 6, 3, 1, {},
     false},
    {"QSFP unshared at lane speed code 7: four lanes", SharedQsfp({0}, 0), nullptr, 0, 0, 0, 0, 4, {}, false},
    {"QSFP unshared at lane speed code 6: one lane", SharedQsfp({0}, 0),
     [](zkt::sim::PalmgateModel &m) { ActiveOption(m, 1); }, 0, 0, 0, 0, 1, {}, false},
    {"QSFP shared with one port", SharedQsfp({0, 1}, 1), nullptr, 1, 1, 7, 1, 4, {0}, true},
    {"QSFP shared with two ports at code 6", SharedQsfp({0, 1, 2}, 2),
     [](zkt::sim::PalmgateModel &m) { ActiveOption(m, 1); }, 2, 2, 1, 0, 4, {0, 1}, true},
    {"QSFP shared four ways: one lane", SharedQsfp({0, 1, 2, 3}, 3), nullptr, 3, 3, 6, 3, 1, {0, 1, 2}, true},
    {"muxed MAC port 2: the muxed row", With(SharedQsfp({2}, 2), {"muxed yes"}), nullptr, 2, 4, 1, 0, 4, {}, false},
    {"muxed MAC port 3: the muxed row", With(SharedQsfp({3}, 3), {"muxed yes"}), nullptr, 3, 6, 3, 0, 4, {}, false},
    {"muxed MAC port 5: no row", {"topology-ports 8", "mac-port 5", "port-module 5:20:0x1A", "muxed yes"}, nullptr, 5,
     k255, k255, k255, 4, {}, false},
    {"the loop stops at the port past the topology (return code 18)",
     {"topology-ports 2", "port-module 0:20:0x1A", "port-module 1:20:0x1A", "port-module 3:20:0x1A"}, nullptr, 0, 0,
     0, 0, 4, {1}, true},
    {"another failure clears breakout but keeps the sharers",
     With(SharedQsfp({0, 1}, 0), {"topology-fail 2:5"}), nullptr, 0, 0, 0, 0, 4, {1}, false},
    {"a failed cage query: 255 cage, no loop, one lane at code 7 unshared",
     {"topology-fail own:5", "port-module 0:20:0x1A"}, nullptr, 0, 0, 0, 0, 4, {}, false},
    {"an active option at the count gives no speed: one lane", SharedQsfp({0}, 0),
     [](zkt::sim::PalmgateModel &m) { ActiveOption(m, 4); }, 0, 0, 0, 0, 1, {}, false},
    {"no options at all: one lane", SharedQsfp({0}, 0),
     [](zkt::sim::PalmgateModel &m) { m.fw_events().port_options.clear(); }, 0, 0, 0, 0, 1, {}, false},
};

class PalmgateMapping : public PalmgateFamilyTest {};

TEST_F(PalmgateMapping, PortMappingByBoard)
{
    std::string topology;
    // All boards go into one topology text, because it is handed over in a single call before the
    // first adapter is added.
    for (unsigned i = 0; i < std::size(kMappingCases); i++)
        topology += PalmgateBoard(i, kMappingCases[i].settings);
    Boards(topology);
    for (unsigned i = 0; i < std::size(kMappingCases); i++) {
        const MappingCase &c = kMappingCases[i];
        // Has to come before the adapter is added: the mapping is worked out during construction,
        // so a later change would not show in the values checked below.
        if (c.before)
            c.before(Model(i));
        // Adapters are numbered from 1 and models from 0, so row i is model i and adapter i + 1.
        Adapter_PalmgateNS *adapter = Add(i + 1);
        // A null adapter ends the whole test here, so the remaining rows are not checked in that
        // run.
        ASSERT_NE(adapter, nullptr) << c.name << ": " << added_;
        const portMapping &map = adapter->ownPortMapping;
        EXPECT_EQ(map.macPort, c.macPort) << c.name;
        EXPECT_EQ(map.pcsPort, c.pcsPort) << c.name;
        EXPECT_EQ(map.pmdSerdesNumber, c.serdes) << c.name;
        // The lane comes from the port mapping whatever the argument: 7 is passed for every board,
        // and the board's own lane is expected back, 255 included.
        EXPECT_EQ(adapter->GetPortAsLane(7), c.serdes) << c.name;
        EXPECT_EQ(map.pcsQuad, c.quad) << c.name;
        EXPECT_EQ(adapter->lanesPrimaryPhyLine, c.linePhyLanes) << c.name;
        EXPECT_EQ(map.sharedCagePorts, c.shared) << c.name;
        EXPECT_EQ(map.breakout, c.breakout) << c.name;
        EXPECT_EQ(adapter->laneOrder, (std::vector<u16>{0, 2, 4, 6, 7, 5, 3, 1})) << c.name;
        EXPECT_EQ(adapter->laneArgument, "0") << c.name << ": the PCI function as text";
        EXPECT_EQ(adapter->phyPort, 0u) << c.name;
    }
    // The failed cage query left both cage members at 255 and sent no
    // queries for the other ports: own cage, own PHY node, nothing more.
    const unsigned failedCage = 12;
    // The 12 counts rows of the table from zero, as does the 10 further down; a row inserted
    // before them means changing both. An adapter that is not open yields 0, which fails the
    // comparison instead of dereferencing null.
    EXPECT_EQ(Open(failedCage + 1) ? static_cast<Adapter_PalmgateNS *>(Open(failedCage + 1))->ownPortMapping.cageType
                                   : 0,
              k255);
    // Counts are per model, so this takes the index without the + 1. The loop over the ports would
    // have added a query for each port it asked about, as the five of row 10 show.
    EXPECT_EQ(Sent(failedCage, 0x06E0).size(), 2u);
    // The loop past the topology: own cage, own PHY node, ports 0, 1, 2.
    EXPECT_EQ(Sent(10, 0x06E0).size(), 5u);
}

// A function past 0 (function 5 of a two-function device, logical port 3):
// its port-number register is the one at 4 x 5, its PHY port and port text
// are its number, while the QLLN PHY's handlers hand that PHY the number's
// low two bits as its port.
TEST_F(PalmgateMapping, FunctionNumberAndItsLowBits)
{
    // Port 3 appears both as the MAC port and in the cage setting, while the function number is 5,
    // so a mix-up of the two numbers shows in the checks. PHY node part 0x31 is what gets the QLLN
    // PHY built.
    const std::string fifth = "function 0004:00:00.5\n  ids 0x1e5a 0x1870 0x1e5a 0x0001\n  class 0x020000\n"
                              "  bar 0 mem64 32M\n  model palmgate\n  setting pf 5\n  setting mac-port 3\n"
                              "  setting topology-ports 8\n  setting port-module 3:18:0x1B\n"
                              "  setting phy-node 0x10:0x31\n";
    Boards(PalmgateBoard(0, {"port-module 0:18:0x1B"}) + fifth);
    // The ordinary board comes first in the topology, which makes function 5 the second adapter.
    Adapter_PalmgateNS *adapter = Add(2);
    ASSERT_NE(adapter, nullptr) << added_;
    ASSERT_EQ(adapter->functionNumber, 5u);
    const portMapping &map = adapter->ownPortMapping;
    EXPECT_EQ(map.macPort, 3u);
    EXPECT_EQ(map.pmdSerdesNumber, 6u);
    EXPECT_EQ(map.pcsQuad, 3u);
    EXPECT_EQ(adapter->phyPort, 5u);
    EXPECT_EQ(adapter->laneArgument, "5");
    // The handler calls below name this PHY in their words, so the test stops here if it was not
    // built.
    ASSERT_EQ(adapter->externalPhyType, (u32)PHY_TYPE_QLLN);

    std::list<std::string> words = {"PHY:QLLN", "SIDE:HOST"};
    std::string out;
    ASSERT_EQ(adapter->LinkGetStatus(words, out), 0u) << out;
    // 5 is binary 101 and its low two bits are 01, so the text changes from "5" to "1".
    EXPECT_EQ(adapter->laneArgument, "1");
    // Puts the full number back. Otherwise the "1" left by the status call would satisfy the last
    // check even if the PMD handler did not set it.
    adapter->laneArgument = "5";
    words = {"PHY:QLLN", "P25LR-P25LR"};
    EXPECT_EQ(adapter->SetPMD(words), 0u);
    EXPECT_EQ(adapter->laneArgument, "1");
}

// The tag and the type go together: a null tag is paired with type 0, meaning no external PHY is
// expected.
struct PhyNodeCase {
    const char *setting;
    const char *tag; // the external PHY built, or none
    u32 type;
};

TEST_F(PalmgateMapping, ExternalPhyByPhyNodePartNumber)
{
    // The second number picks the PHY, 0x31 or 0x32, and 0x33 gives none. The first matters as
    // well: 0x32 builds the LDRV PHY behind 0x11 but nothing behind 0.
    const PhyNodeCase cases[] = {
        {"phy-node 0x10:0x31", "QLLN", PHY_TYPE_QLLN},
        {"phy-node 0x11:0x32", "LDRV", PHY_TYPE_LDRV},
        {"phy-node 0x12:0x33", nullptr, 0},
        {"phy-node 0:0x32", nullptr, 0},
        {"phy-node none", nullptr, 0},
    };
    std::string topology;
    for (unsigned i = 0; i < std::size(cases); i++)
        topology += PalmgateBoard(i, {"port-module 0:18:0x1B", cases[i].setting});
    Boards(topology);
    for (unsigned i = 0; i < std::size(cases); i++) {
        Adapter_PalmgateNS *adapter = Add(i + 1);
        ASSERT_NE(adapter, nullptr) << cases[i].setting << ": " << added_;
        // Compares pointers: looking up the tag must return the very object held as the internal
        // PHY, not an equal one.
        ASSERT_EQ(adapter->internalPhy, adapter->selectPhy("JASTRO"));
        EXPECT_EQ(adapter->internalPhyType, (u32)PHY_TYPE_PALMGATE_NS);
        EXPECT_EQ(adapter->getCurrentPhy(), adapter->internalPhy) << "JASTRO stays current";
        EXPECT_EQ(adapter->getSystemType(), 19u);
        EXPECT_EQ(adapter->externalPhyType, cases[i].type) << cases[i].setting;
        // The null tag must not reach the tag comparison or the lookup, so boards without an
        // external PHY take the other branch.
        if (cases[i].tag) {
            ASSERT_NE(adapter->externalPhy, nullptr) << cases[i].setting;
            EXPECT_EQ(adapter->externalPhy->getTag(), cases[i].tag);
            EXPECT_EQ(adapter->selectPhy(cases[i].tag), adapter->externalPhy);
        } else {
            EXPECT_EQ(adapter->externalPhy, nullptr) << cases[i].setting;
            // Just the internal PHY is listed, so no half-registered external one is left behind.
            EXPECT_EQ(adapter->phyList.size(), 1u) << cases[i].setting;
        }
    }
}

// Needs no board or fixture, since splitting works on the text alone.
TEST(PalmgateWordsSplit, RunsOfColonsAreOneSeparator)
{
    // A trailing run of colons leaves one empty part, so "PHY:::" gives two parts and not four. An
    // empty word gives one empty part rather than an empty list.
    const std::pair<const char *, std::vector<std::string>> cases[] = {
        {"PHY:JASTRO", {"PHY", "JASTRO"}}, {"PHY::JASTRO", {"PHY", "JASTRO"}}, {"PHY:", {"PHY", ""}},
        {"PHY:::", {"PHY", ""}},           {"PHY:JASTRO:X", {"PHY", "JASTRO", "X"}}, {"PHY", {"PHY"}},
        {"", {""}},
    };
    for (const auto &[word, parts] : cases)
        EXPECT_EQ(PalmgateWords::Split(word), parts) << word;
}

// "PHY:" words on a board without an external PHY, through a handler whose
// other words are refused (the status bar): a refused tag leaves the current
// PHY alone; words before a refused one stay done.
TEST_F(PalmgateMapping, PhyWordsSelectOrRefuse)
{
    // The boards differ in the PHY node, so the same "PHY:QLLN" word is refused on the first and
    // accepted on the second.
    Boards(PalmgateBoard(0, {"port-module 0:18:0x1B"}) + PalmgateBoard(1, {"port-module 0:18:0x1B", "phy-node 0x10:0x31"}));
    Adapter_PalmgateNS *plain = Add(1);
    Adapter_PalmgateNS *qlln = Add(2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(qlln, nullptr);
    struct Case {
        Adapter_PalmgateNS *adapter;
        std::list<std::string> words;
        u32 status;
        const char *current;
    };
    // The rows share two adapters and run in order, so the current PHY carries over. On the second
    // board the first row selects QLLN, the next returns to JASTRO before its LDRV word is
    // refused, and the last selects QLLN again before FOO fails.
    const Case cases[] = {
        {plain, {"PHY:QLLN"}, 1, "JASTRO"},
        {plain, {"PHY::JASTRO"}, 0, "JASTRO"},
        {plain, {"PHY:JASTRO:X"}, 1, "JASTRO"},
        {plain, {"PHY:"}, 1, "JASTRO"},
        {qlln, {"PHY:QLLN"}, 0, "QLLN"},
        {qlln, {"PHY:JASTRO", "PHY:LDRV"}, 1, "JASTRO"},
        {qlln, {"PHY:QLLN", "FOO"}, 1, "QLLN"},
    };
    for (const Case &c : cases) {
        // The handler takes a list it may change, so it gets a copy and the row stays constant.
        std::list<std::string> words = c.words;
        // A marker no handler is expected to write, so a refused command that touched its output
        // would be noticed.
        std::string out = "untouched";
        EXPECT_EQ(c.adapter->LinkGetStatusBar(words, out), c.status) << words.front();
        EXPECT_EQ(c.adapter->getCurrentPhy()->getTag(), c.current) << words.front();
        if (c.status != 0) {
            EXPECT_EQ(out, "untouched") << words.front();
        }
    }
}

} // namespace
