// The system-on-chip family adapter's firmware handlers on simulated boards:
// the link engine's states from the port's P-Store, the DNL engine reset,
// P-Store ranges, and GPIO pins of the two controllers.
#include <string>
#include <vector>

#include "palmgate_family_support.h"

namespace {

using namespace zkt::test;
using Words = std::list<std::string>;

// Each test plants state or a fault in a simulated board, calls an adapter handler with a word
// list, then checks the status, the JSON text and the admin commands the board recorded. The
// adapters plain, ldrv and qlln are paired with boards 0, 1 and 2, so Model and Sent must get the
// number that matches the adapter called. Setting the text to "untouched" beforehand shows that a
// refused or failed call leaves the caller's string alone.
class PalmgateFirmware : public PalmgateFamilyTest {
protected:
    void SetUp() override
    {
        // Only board 2 gets another expander part number; the refusal at the end of GpioPins
        // depends on it.
        ThreeBoards({"port-module 0:18:0x1B"}, {"port-module 0:18:0x1B"},
                    {"port-module 0:18:0x1B", "gpio-part expander:0x22"});
    }
    void Store(unsigned board, u8 store, u16 entry, u32 value)
    {
        // The key is the pair of store and entry, so storing the same pair again replaces the
        // value, as the timer step in LinkEngineStates does.
        Model(board).firmware().dnl_pstores[{store, entry}] = value;
    }
    std::vector<std::string> Strings(const boost::property_tree::ptree &tree, const std::string &key)
    {
        return Texts(tree.get_child(key));
    }
};

TEST_F(PalmgateFirmware, LinkEngineStates)
{
    // The timer sits in the top byte and counts in steps of 200 ms: 3 gives 600 ms.
    Store(0, 0, 22, 3u << 24);                                   // state 0: 600 ms
    // Entries 25, 26 and 27 each pack four states, one byte per state with state 1 in the lowest.
    // Here 22 is state 1's 25GBASE-CR1, 64 is state 3's 100GBASE-KR2-PAM4, and 200 lies past the
    // known types and reads UNKNOWN.
    Store(0, 0, 25, 22 | 23u << 8 | 64u << 16 | 200u << 24);     // PHY types by index
    // One FEC mask per state: 0x06 sets bits 1 and 2 and so yields two names, 0x3E sets bits 1 to
    // 5 and yields all five, and 0x20 alone is DISABLED.
    Store(0, 0, 26, 0x01 | 0x20u << 8 | 0x06u << 16 | 0x3Eu << 24);
    // Times use the same 200 ms step: 5 gives 1000 ms and 255 gives 51000 ms. A zero here reads "0
    // ms", unlike the state 0 timer, where zero means disabled.
    Store(0, 0, 27, 1 | 5u << 8 | 0u << 16 | 255u << 24);
    std::string out;
    Words none;
    ASSERT_EQ(plain->FwGetLesmStates(none, out), 0u) << out;
    auto tree = ParseJson(out);
    EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"LESM-STATE-0-TIMEOUT", "LESM-STATE-1", "LESM-STATE-1-ENABLED-FECS",
                                                       "LESM-STATE-2", "LESM-STATE-2-ENABLED-FECS", "LESM-STATE-3",
                                                       "LESM-STATE-3-ENABLED-FECS", "LESM-STATE-4",
                                                       "LESM-STATE-4-ENABLED-FECS"}));
    EXPECT_EQ(tree.get<std::string>("LESM-STATE-0-TIMEOUT"), "600 ms");
    EXPECT_EQ(Strings(tree, "LESM-STATE-1"), (std::vector<std::string>{"25GBASE-CR1", "200 ms"}));
    EXPECT_EQ(Strings(tree, "LESM-STATE-2"), (std::vector<std::string>{"25GBASE-SR", "1000 ms"}));
    EXPECT_EQ(Strings(tree, "LESM-STATE-3"), (std::vector<std::string>{"100GBASE-KR2-PAM4", "0 ms"}));
    EXPECT_EQ(Strings(tree, "LESM-STATE-4"), (std::vector<std::string>{"UNKNOWN", "51000 ms"}));
    EXPECT_TRUE(Strings(tree, "LESM-STATE-1-ENABLED-FECS").empty()) << "bit 0x01 names nothing";
    EXPECT_EQ(Strings(tree, "LESM-STATE-2-ENABLED-FECS"), (std::vector<std::string>{"DISABLED"}));
    EXPECT_EQ(Strings(tree, "LESM-STATE-3-ENABLED-FECS"), (std::vector<std::string>{"10G-KR-FEC", "25G-RS-FEC-528"}));
    EXPECT_EQ(Strings(tree, "LESM-STATE-4-ENABLED-FECS"),
              (std::vector<std::string>{"10G-KR-FEC", "25G-RS-FEC-528", "25G-KR-FEC", "25G-RS-FEC-544", "DISABLED"}));

    // Timer 0 reads "DISABLED"; a failed timer read "FAILED-READ".
    Store(0, 0, 22, 0);
    ASSERT_EQ(plain->FwGetLesmStates(none, out), 0u);
    EXPECT_EQ(ParseJson(out).get<std::string>("LESM-STATE-0-TIMEOUT"), "DISABLED");
    // The fault hits one command only. The timer is the first P-Store read, so it alone fails and
    // the later reads still let the handler succeed.
    Model(0).faults().Arm(0x0683, Refused(5));
    ASSERT_EQ(plain->FwGetLesmStates(none, out), 0u);
    EXPECT_EQ(ParseJson(out).get<std::string>("LESM-STATE-0-TIMEOUT"), "FAILED-READ");
    // A failed time reading (after the timer's) answers its status: there
    // is nothing to show for the states.
    Model(0).faults().Arm(0x0683, Refused(5), 2);
    out = "untouched";
    EXPECT_NE(plain->FwGetLesmStates(none, out), 0u);
    EXPECT_EQ(out, "untouched");

    // Words: "PHY:LDRV" is taken and stays current; the readings are the
    // internal PHY's. Any other side or word is refused.
    Store(1, 0, 27, 255);
    Words copper = {"PHY:LDRV", "SIDE:LINE"};
    ASSERT_EQ(ldrv->FwGetLesmStates(copper, out), 0u);
    EXPECT_EQ(Strings(ParseJson(out), "LESM-STATE-1").back(), "51000 ms");
    EXPECT_EQ(ldrv->getCurrentPhy()->getTag(), "LDRV");
    for (Words words : {Words{"SIDE:HOST"}, Words{"FOO"}, Words{""}}) {
        out = "untouched";
        EXPECT_EQ(plain->FwGetLesmStates(words, out), 1u) << words.front();
        EXPECT_EQ(out, "untouched");
    }
}

TEST_F(PalmgateFirmware, DnlEngineReset)
{
    struct Case {
        Words words;
        u32 status;
        size_t runs;
    };
    const Case cases[] = {{{}, 0, 1}, {{"SIDE:LINE"}, 0, 1}, {{"PHY:QLLN"}, 0, 1}, {{"X"}, 1, 0}, {{"SIDE:HOST"}, 1, 0}};
    for (const Case &c : cases) {
        // The record of runs grows across calls, so it is emptied to make the count belong to this
        // case.
        Model(2).firmware().dnl_runs.clear();
        Words words = c.words;
        EXPECT_EQ(qlln->DNLEngineReset(words), c.status) << (c.words.empty() ? "" : c.words.front());
        // This has to be an assertion that stops the test, because the first run is indexed right
        // below.
        ASSERT_EQ(Model(2).firmware().dnl_runs.size(), c.runs);
        if (c.runs) {
            EXPECT_EQ(Model(2).firmware().dnl_runs[0], (std::array<u8, 3>{0, 0, 0}));
        }
    }
    Model(2).faults().Arm(0x0681, Refused(12));
    Words none;
    EXPECT_NE(qlln->DNLEngineReset(none), 0u);
}

TEST_F(PalmgateFirmware, PStoreRanges)
{
    Store(0, 0, 0x05, 0xCAFE);
    Store(0, 0, 0x0B, 0x1234ABCD);
    // Store 30 backs the C:GLOBAL class, while the port entries above are in store 0.
    Store(0, 30, 0x48, 0x11223344);
    struct Case {
        Words words;
        u32 status;
        std::vector<std::string> keys; // checked when given
        // Number of P-Store reads expected, one per entry shown; it is also the number of JSON
        // keys.
        size_t count;
    };
    // Addresses are hexadecimal. The port class covers 00 to 47, which is 72 entries, and the
    // global class 48 to 6F, which is 40. So A:10 is too low for C:GLOBAL, and A:50 is too high
    // for C:PORT.
    const Case cases[] = {
        {{"C:PORT", "A:ALL"}, 0, {}, 72},
        {{"C:GLOBAL", "A:ALL"}, 0, {}, 40},
        {{"C:GLOBAL", "A:ALL", "E:49"}, 0, {}, 40},       // the end is ignored
        {{"C:PORT", "A:ALL", "A:05"}, 0, {}, 72},         // ALL stays
        {{"C:PORT", "A:05"}, 0, {"05"}, 1},
        {{"C:PORT", "A:0a", "E:0c"}, 0, {"0A", "0B", "0C"}, 3},
        {{"C:GLOBAL", "A:10"}, 1, {}, 0},
        {{"C:PORT", "A:50"}, 1, {}, 0},
        {{"C:PORT", "A:05", "E:03"}, 1, {}, 0},
        {{"C:PORT", "A:048"}, 1, {}, 0},
        {{"C:PORT", "A:"}, 1, {}, 0},
        {{"C:PORT", "A:70"}, 1, {}, 0},
        {{"C:PORT", "A:G1"}, 1, {}, 0},
        {{"A:05"}, 1, {}, 0},
        {{"C:PORT"}, 1, {}, 0},
        {{"C:BOTH", "A:05"}, 1, {}, 0},
        {{"C:PORT", "A:05", "X:1"}, 1, {}, 0},
        {{"C:PORT", "A:05", "SIDE:HOST"}, 1, {}, 0},
    };
    for (const Case &c : cases) {
        Model(0).firmware().ClearCommands();
        Words words = c.words;
        std::string out = "untouched";
        ASSERT_EQ(plain->ReadDNLpStore(words, out), c.status) << c.words.front() << " " << c.words.back();
        // Checked for refused cases too: a bad word list must be rejected before the first read is
        // sent.
        EXPECT_EQ(Sent(0, 0x0683).size(), c.count) << c.words.back();
        if (c.status != 0) {
            EXPECT_EQ(out, "untouched");
            continue;
        }
        const std::vector<std::string> keys = JsonKeys(out);
        ASSERT_EQ(keys.size(), c.count);
        if (!c.keys.empty()) {
            EXPECT_EQ(keys, c.keys);
        }
    }
    std::string out;
    Words global = {"C:GLOBAL", "A:ALL"};
    ASSERT_EQ(plain->ReadDNLpStore(global, out), 0u);
    auto tree = ParseJson(out);
    EXPECT_EQ(TopKeys(tree).front(), "48");
    EXPECT_EQ(TopKeys(tree).back(), "6F");
    EXPECT_EQ(tree.get<std::string>("48"), "11223344");
    // Values are shown as eight upper-case hex digits with leading zeros, and entry 06, which was
    // never stored, reads as zero.
    Words port = {"C:PORT", "A:05", "E:0B"};
    ASSERT_EQ(plain->ReadDNLpStore(port, out), 0u);
    tree = ParseJson(out);
    EXPECT_EQ(tree.get<std::string>("05"), "0000CAFE");
    EXPECT_EQ(tree.get<std::string>("0B"), "1234ABCD");
    EXPECT_EQ(tree.get<std::string>("06"), "00000000");

    // A failed read ends the handler with its status and nothing shown; a
    // current PHY without a register explorer answers not implemented.
    Model(0).faults().Arm(0x0683, Refused(5));
    out = "untouched";
    EXPECT_NE(plain->ReadDNLpStore(port, out), 0u);
    EXPECT_EQ(out, "untouched");
    Words external = {"PHY:QLLN", "C:PORT", "A:05"};
    Model(2).firmware().ClearCommands();
    EXPECT_EQ(qlln->ReadDNLpStore(external, out), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(Sent(2, 0x0683).empty());
}

TEST_F(PalmgateFirmware, GpioPins)
{
    struct Case {
        Words words;
        bool write;
        u32 status;
        // Its size doubles as the expected number of pin commands, so a refused case with no keys
        // must send none.
        std::vector<std::string> keys;
    };
    // T:IO has pins 0 to 23 and T:EXPANDER pins 0 to 15, which is why P:16 passes for one and is
    // refused for the other. Pin numbers are decimal and the key shows the parsed number, so "+3"
    // comes back as "3".
    const Case cases[] = {
        {{"T:IO", "P:7"}, false, 0, {"7"}},
        {{"T:IO", "P:16"}, false, 0, {"16"}},
        {{"T:EXPANDER", "P:15"}, false, 0, {"15"}},
        {{"T:IO", "P:+3"}, false, 0, {"3"}},
        {{"P:ALL", "T:EXPANDER"}, false, 0, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
                                             "13", "14", "15"}},
        {{"T:IO", "P:3", "V:1"}, true, 0, {"3"}},
        {{"T:IO", "P:3", "V:1"}, false, 1, {}},      // a value on a read
        {{"T:IO", "P:3"}, true, 1, {}},              // a write without one
        {{"T:IO", "P:ALL", "V:1"}, true, 1, {}},
        {{"T:EXPANDER", "P:16"}, false, 1, {}},
        {{"T:IO", "P:24"}, false, 1, {}},
        {{"T:EXPANDER", "P:24"}, false, 1, {}},
        {{"T:IO", "P:3", "V:2"}, true, 1, {}},
        {{"T:IO", "P:3", "V:01"}, true, 1, {}},
        {{"T:OTHER", "P:3"}, false, 1, {}},
        {{"T:IO", "P:-1"}, false, 1, {}},             // 65535
        {{"T:IO", "P:"}, false, 1, {}},
        {{"T:IO", "P:3X"}, false, 1, {}},
        {{"T:IO"}, false, 1, {}},
        {{"P:3"}, false, 1, {}},
        {{"T:IO", "P:3", "PHY:JASTRO"}, false, 1, {}},
    };
    // The cases share one board that is not reset between them: the accepted write leaves IO pin 3
    // at 1, and the reads after the loop rely on that.
    for (const Case &c : cases) {
        Model(0).firmware().ClearCommands();
        Words words = c.words;
        std::string out = "untouched";
        ASSERT_EQ(plain->AccessGPIO(words, out, c.write), c.status) << c.words.front() << " " << c.words.back();
        // Both pin opcodes are added up, so a write that also issued a read would be caught.
        const size_t pins = Sent(0, 0x06EC).size() + Sent(0, 0x06ED).size();
        EXPECT_EQ(pins, c.keys.size()) << c.words.back();
        if (c.status != 0) {
            EXPECT_EQ(out, "untouched");
            continue;
        }
        EXPECT_EQ(JsonKeys(out), c.keys);
    }
    // The written pin reads back; a read of all pins carries each value
    // into the next request.
    std::string out;
    Words read3 = {"T:IO", "P:3"};
    ASSERT_EQ(plain->AccessGPIO(read3, out, false), 0u);
    EXPECT_EQ(ParseJson(out).get<std::string>("3"), "1");
    Model(0).firmware().ClearCommands();
    Words all = {"T:IO", "P:ALL"};
    ASSERT_EQ(plain->AccessGPIO(all, out, false), 0u);
    const auto reads = Sent(0, 0x06ED);
    // Stops the test before requests 4 and 5 are indexed. Pin 3 answers 1, which appears in byte
    // 19 of pin 4's request; pin 4 answers 0, which appears in pin 5's.
    ASSERT_EQ(reads.size(), 24u);
    EXPECT_EQ(reads[4].request[19], 1) << "pin 3's value goes with pin 4's request";
    EXPECT_EQ(reads[5].request[19], 0);
    EXPECT_EQ(reads[4].request[16], zkt::sim::PalmgateModel::kIoHandle);

    // A controller node of another part number: refused, no pin command.
    Model(2).firmware().ClearCommands();
    Words expander = {"T:EXPANDER", "P:1"};
    out = "untouched";
    EXPECT_EQ(qlln->AccessGPIO(expander, out, false), 1u);
    EXPECT_EQ(out, "untouched");
    // One node lookup does go out, since the part number is known only from its answer; the
    // refusal follows that.
    EXPECT_EQ(Sent(2, 0x06E0).size(), 1u);
    EXPECT_TRUE(Sent(2, 0x06ED).empty());
    // A failing pin command: 1, nothing shown.
    Model(0).faults().Arm(0x06ED, Refused(5));
    EXPECT_EQ(plain->AccessGPIO(all, out, false), 1u);
}

} // namespace
