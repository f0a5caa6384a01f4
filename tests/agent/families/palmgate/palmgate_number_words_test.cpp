// The system-on-chip family's number words: every handler that reads a lane
// or a P-Store entry from a word refuses the shapes that break a reader
// (nothing after the colon, a sign, a prefix, trailing characters, a value
// far past any range) with 1, before it sends anything to the firmware.
#include <functional>
#include <string>

#include "palmgate_family_support.h"

namespace {

using namespace zkt::test;
using Words = std::list<std::string>;

class PalmgateNumberWords : public PalmgateFamilyTest {
protected:
    void SetUp() override
    {
        ThreeBoards({"port-module 0:20:0x1A"}, {"port-module 0:20:0x1A"}, {"port-module 0:20:0x1A"});
    }
};

TEST_F(PalmgateNumberWords, BadShapesAreRefusedBeforeAnythingIsSent)
{
    using Handler = std::function<u32(Adapter_PalmgateNS &, Words &)>;
    std::string out;
    const auto reading = [&out](u32 (Adapter_PalmgateNS::*handler)(std::list<std::string> &, std::string &)) {
        return Handler([&out, handler](Adapter_PalmgateNS &a, Words &w) { return (a.*handler)(w, out); });
    };
    const auto acting = [](u32 (Adapter_PalmgateNS::*handler)(std::list<std::string> &)) {
        return Handler([handler](Adapter_PalmgateNS &a, Words &w) { return (a.*handler)(w); });
    };
    struct Case {
        const char *name;
        Handler handler;
        Words words;  // "#" stands for the number word
    };
    const Case cases[] = {
        {"P-Store start", reading(&Adapter_PalmgateNS::ReadDNLpStore), {"C:PORT", "A:#"}},
        {"P-Store end", reading(&Adapter_PalmgateNS::ReadDNLpStore), {"C:PORT", "A:0", "E:#"}},
        {"RX status lane", reading(&Adapter_PalmgateNS::RxGetStatus), {"L:#"}},
        {"RX status bare lane", reading(&Adapter_PalmgateNS::RxGetStatus), {"#"}},
        {"TX status lane", reading(&Adapter_PalmgateNS::TxGetStatus), {"L:#"}},
        {"TX enable lane", acting(&Adapter_PalmgateNS::TxEnableSerdes), {"L:#", "EN:TRUE"}},
        {"TXFFE lane", acting(&Adapter_PalmgateNS::SetTxffeForce), {"L:#", "CM1:0", "C0:10", "C1:0"}},
        {"loopback lane", acting(&Adapter_PalmgateNS::SetPhyLoopback), {"L:#", "EN:TRUE", "VAL:TX2RX"}},
        {"link status lane", reading(&Adapter_PalmgateNS::LinkGetStatus), {"L:#"}},
    };
    for (const Case &c : cases) {
        for (const char *shape : {"", "-1", "+1", "0x1", "1X", "99999999999999999999999"}) {
            Words words;
            for (std::string word : c.words) {
                if (const size_t at = word.find('#'); at != std::string::npos)
                    word.replace(at, 1, shape);
                words.push_back(word);
            }
            SCOPED_TRACE(std::string(c.name) + " " + shape);
            const size_t sent = Model(0).firmware().commands().size();
            EXPECT_EQ(c.handler(*plain, words), 1u);
            EXPECT_EQ(Model(0).firmware().commands().size(), sent);
        }
    }
}

} // namespace
