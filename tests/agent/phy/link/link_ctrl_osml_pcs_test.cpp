// The OSML PCS configurations as golden traces of MDIO and MAC writes, typed
// from the step lists of each sequence; the name checks and their messages;
// every step running and the first failure answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../shell/function_info_capture.h"
#include "link_ctrl_osml.h"
#include "phy_quillon.h"
#include "quillon_test_support.h"

namespace {

using Trace = std::vector<std::string>;

// After the registers the fixture sets: port 1, 7.0000/0011/8014 all ones,
// 7.1000 = 0x1234, MAC 0x1E24E4 = 1.
const Trace kRestore = {
    "MAC 1E24E4=4E21", "31.F603=37",  "31.F604=37",  "4.F0E8=5555", "3.F0E8=AAAA", "4.F085=8000",
    "3.F085=4000",     "31.F003=0",   "4.1000=2840", "4.2200=2840", "4.3200=2840", "4.2400=2840",
    "4.3400=2840",     "4.2600=2840", "4.3600=2840", "7.0=EFFF",    "7.11=C5F",    "7.8014=FCCF",
    "7.12=0",          "7.8015=0",    "3.F378=0",    "3.F258=0",    "7.1000=234",  "7.1011=0",
    "7.9014=0",        "7.1012=0",    "7.9015=0",    "4.F378=0",    "4.F258=0",    "3.F000=2000",
    "4.F000=2000",
};
// The last entry is a read-modify-write of the one before it: 0x20080002 with 0x08000000 added
// gives 0x28080002. The two writes must stay in this order.
const Trace kSetup = {"MAC 8C000=E4E4E4E4", "MAC 8C004=0",    "MAC 8C008=1127101",  "MAC 8C00C=0",
                      "MAC 8C480=E4E4",     "MAC 8C484=E4E4", "MAC 8C264=20080002", "MAC 8C264=28080002"};

// Appends the parts in the order given. The traces are compared as whole vectors, so order and
// repeated writes both count.
Trace Join(std::initializer_list<Trace> parts)
{
    Trace all;
    for (const Trace &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class OsmlPcsTest : public zkt::test::QuillonPhyTest {
protected:
    // The adapter gets its external type and port first, then a PHY tagged to match type 6, and
    // the control is created last over that finished adapter.
    OsmlPcsTest()
    {
        adapter_.externalPhyType = 6;
        adapter_.phyPort = 1;
        auto *osml = new PhyOSML(&adapter_);
        osml->setTag("OSML");
        adapter_.addPhy(osml);
        ctrl_ = std::make_unique<LinkCtrlOSML>(&adapter_);
    }
    // Gives the read-modify-write steps a known start, from which the numbers in kRestore follow.
    // For example 7.0 goes from 0xFFFF to 0xEFFF (bit 12 cleared), 7.1000 from 0x1234 to 0x0234,
    // and MAC 0x1E24E4 from 1 to 0x4E21 with its low bit kept. Change a value here and the golden
    // trace changes with it.
    void Prepare()
    {
        for (unsigned reg : {0x0000u, 0x0011u, 0x8014u})
            adapter_.quillon.Poke(7, reg, 0xFFFF);
        adapter_.quillon.Poke(7, 0x1000, 0x1234);
        adapter_.mac.clear();
        adapter_.mac[0x1E24E4] = 1;
        // Cleared last, so the trace starts with the first write of the operation under test.
        adapter_.trace.clear();
    }
    // Prepares afresh on each call, so consecutive configurations in one test start from the same
    // registers. Injected MAC failures are not reset and carry over into the call.
    u32 Config(const char *speed, const char *fec, const char *mode)
    {
        Prepare();
        return ctrl_->SetPCSConfig(speed, "NA", "NA", fec, mode);
    }
    // Created in the constructor body because the PHY has to be registered first. It holds the
    // address of the base fixture's adapter and, as a member of the derived class, is destroyed
    // before it.
    std::unique_ptr<LinkCtrlOSML> ctrl_;
};

TEST_F(OsmlPcsTest, RestoreAndSetupAlone)
{
    Prepare();
    EXPECT_EQ(ctrl_->RestoreBNQ25DefaultValues(), 0u);
    EXPECT_EQ(adapter_.trace, kRestore);
    Prepare();
    EXPECT_EQ(ctrl_->SetupBNQ25(), 0u);
    EXPECT_EQ(adapter_.trace, kSetup);
    // Only the last write's status counts for the set-up itself.
    adapter_.macFailures = {0x8C008};
    // A failure in the middle of the sequence is still answered with 0.
    EXPECT_EQ(ctrl_->SetupBNQ25(), 0u);
    adapter_.macFailures = {0x8C264};
    EXPECT_EQ(ctrl_->SetupBNQ25(), zkt::test::kFailStatus);
}

TEST_F(OsmlPcsTest, SequencesAAndB)
{
    // The head and tail are the same for both FEC choices. BASE-R differs from OFF in one bit of
    // 3.F000: 0x8023 with 0x40 added is 0x8063.
    const Trace k10GHead = {"3.2000=2040", "3.F378=0",    "3.F25C=2",    "3.F220=1918", "3.F221=1819", "3.F230=7",
                            "3.F231=AFF",  "3.F232=0",    "3.F250=1111", "3.F251=1111", "3.F258=7"};
    const Trace k10GTail = {"4.2000=2040", "7.1011=80", "7.1000=1200"};
    EXPECT_EQ(Config("10G", "OFF", "10G-SFI"), 0u);
    EXPECT_EQ(adapter_.trace, Join({kRestore, k10GHead, {"3.F000=8023"}, k10GTail, kSetup}));
    EXPECT_EQ(Config("10G", "BASE-R", "10G-SFI"), 0u);
    EXPECT_EQ(adapter_.trace, Join({kRestore, k10GHead, {"3.F000=8063"}, k10GTail, kSetup}));

    // 7.1000=1200 appears twice on purpose, in the middle and at the end. 7.11=C7F builds on the
    // restored value: 0x0C5F with 0x20 added.
    const Trace k1000BaseX = {"3.F378=1",    "3.F25D=8",    "3.F220=1918", "3.F230=4001", "3.F231=1FF",
                              "3.F250=33",   "3.F25A=3",    "3.2000=2040", "7.11=C7F",    "7.1000=1200",
                              "4.2000=2040", "4.F378=1",    "4.F25D=8",    "4.F220=1918", "4.F230=4001",
                              "4.F231=1FF",  "4.F250=33",   "4.F25A=3",    "7.1011=20",   "7.1000=1200"};
    EXPECT_EQ(Config("1G", "OFF", "1000BASEX"), 0u);
    EXPECT_EQ(adapter_.trace, Join({kRestore, k1000BaseX, kSetup}));
}

TEST_F(OsmlPcsTest, SequenceCForEachModeAndFec)
{
    // Holds just the writes that depend on mode and FEC; the common ones are joined around them
    // below. Most values build on the restored registers: 7.11 goes from 0x0C5F to 0xCC5F for
    // KRCR, and 7.8014 from 0xFCCF to 0xFCDF for KR1 or 0xFCEF for CR1. For AUI the FEC choice
    // sits in 3.F000 itself: 0x8024, plus 0x40 for BASE-R or 0x80 for RS.
    struct Case {
        const char *mode, *fec;
        Trace steps;
    };
    const Case cases[] = {
        {"25G-AUI", "OFF", {"3.F000=8024"}},
        {"25G-AUI", "BASE-R", {"3.F000=8064"}},
        {"25G-AUI", "RS", {"3.F000=80A4"}},
        {"25G-KRCR", "OFF", {"7.11=CC5F"}},
        {"25G-KRCR", "BASE-R", {"7.11=CC5F", "7.12=2000"}},
        {"25G-KRCR", "RS", {"7.11=CC5F", "7.12=3000"}},
        {"25G-KR1", "OFF", {"7.8014=FCDF"}},
        {"25G-KR1", "BASE-R", {"7.8014=FCDF", "7.8015=A00", "7.12=C000"}},
        {"25G-KR1", "RS", {"7.8014=FCDF", "7.8015=500"}},
        {"25G-CR1", "OFF", {"7.8014=FCEF"}},
        {"25G-CR1", "BASE-R", {"7.8014=FCEF", "7.8015=A00", "7.12=C000"}},
        {"25G-CR1", "RS", {"7.8014=FCEF", "7.8015=500"}},
    };
    for (const Case &c : cases) {
        // AUI is the one mode here without the 7.0=1200 write, so its expected trace leaves that
        // step out.
        const bool aui = std::string(c.mode) == "25G-AUI";
        EXPECT_EQ(Config("25G", c.fec, c.mode), 0u) << c.mode << " " << c.fec;
        EXPECT_EQ(adapter_.trace,
                  Join({kRestore, {"3.2000=2040"}, c.steps, aui ? Trace{} : Trace{"7.0=1200"},
                        {"4.1000=204C", "7.1011=100", "7.1000=1200"}, kSetup}))
            << c.mode << " " << c.fec;
    }
}

TEST_F(OsmlPcsTest, SequenceDUsesTheFixedPortModeOnly)
{
    EXPECT_EQ(Config("1G", "OFF", "SGMII-PHY"), 0u);
    for (const std::string &entry : adapter_.trace) {
        // With position 0, rfind tests just the start of the entry, so this rejects any MAC write,
        // including the first one of the restore.
        EXPECT_EQ(entry.rfind("MAC", 0), std::string::npos) << entry;
        EXPECT_NE(entry, "31.F603=37") << "no restore";
    }
}

TEST_F(OsmlPcsTest, RefusedCombinationsTouchNothing)
{
    struct Case {
        const char *speed, *termination, *autoneg, *fec, *mode;
        const char *message;  // empty: nothing printed
    };
    // The rows also fix the order of the checks: 1G SGMII-SYSTEM with BASE-R complains about the
    // FEC, and the same mode with OFF complains about the mode. Speeds and FEC names outside the
    // tables, and a wrong termination or autoneg, are refused silently.
    const Case cases[] = {
        {"10G", "NA", "NA", "RS", "10G-SFI", "Invalid 10G fec input.\r\n"},
        {"10G", "CR", "NA", "OFF", "10G-SFI", ""},
        {"10G", "NA", "ON", "OFF", "10G-SFI", ""},
        {"1G", "NA", "NA", "BASE-R", "SGMII-SYSTEM", "Invalid 1G fec input.\r\n"},
        {"1G", "NA", "NA", "OFF", "SGMII-SYSTEM", "Invalid 1G mode.\r\n"},
        {"10G", "NA", "NA", "OFF", "25G-AUI", "Invalid 10G mode.\r\n"},
        {"25G", "NA", "NA", "OFF", "10G-SFI", "Invalid 25G mode.\r\n"},
        {"40G", "NA", "NA", "OFF", "25G-AUI", ""},
        {"25G", "NA", "NA", "rs", "25G-AUI", ""},
        {"25G", "NA", "NA", "RS", "25G-aui", ""},
    };
    for (const Case &c : cases) {
        // Created anew for each row, so a message from an earlier row cannot satisfy a later one.
        OutputCapture capture;
        Prepare();
        EXPECT_EQ(ctrl_->SetPCSConfig(c.speed, c.termination, c.autoneg, c.fec, c.mode), 1u) << c.message;
        EXPECT_EQ(capture.channel->All(), c.message);
        EXPECT_TRUE(adapter_.trace.empty()) << c.message;
    }
    // An external PHY type that is neither OSML nor QLLN.
    adapter_.externalPhyType = 2;
    // These arguments are accepted with type 6, so the different status comes from the PHY type
    // alone.
    EXPECT_EQ(ctrl_->SetPCSConfig("10G", "NA", "NA", "OFF", "10G-SFI"), 0xC86A0003u);
}

// A failing access no longer hides behind a success answer: every step still
// runs, and the sequence answers the first failing status.
TEST_F(OsmlPcsTest, FailuresAreAnsweredAfterEveryStepRan)
{
    Prepare();
    adapter_.quillon.FailWrite(3, 0xF220);
    adapter_.trace.clear();
    EXPECT_EQ(ctrl_->SetPCSConfig("10G", "NA", "NA", "OFF", "10G-SFI"), zkt::test::kFailStatus);
    // The 15 are the 11 head steps, the 3.F000 write and the 3 tail steps, giving 31 + 15 + 8 =
    // 54. The failed write is counted too, because the trace records attempts.
    EXPECT_EQ(adapter_.trace.size(), kRestore.size() + 15 + kSetup.size());
    adapter_.quillon.ClearFailures();

    // The restore and the set-up count with their own answers: the status of
    // their last write.
    adapter_.macFailures = {0x8C008};
    EXPECT_EQ(Config("25G", "RS", "25G-AUI"), 0u);
    adapter_.macFailures = {0x8C264};
    EXPECT_EQ(Config("25G", "RS", "25G-AUI"), zkt::test::kFailStatus);
    // The failing set-up write was attempted and the sequence ran to its very end.
    EXPECT_EQ(adapter_.trace.back(), kSetup.back());
}

// A set step whose read fails writes nothing: written from a value never
// read, the register would keep only the step's own bits (3.F25C = 0x0002,
// the link configuration 0x08000000 over the 0x20080002 just written). The
// other steps still run, and the failed read is the answer.
TEST_F(OsmlPcsTest, SetStepWithAFailedReadWritesNothing)
{
    const std::string linkConfig = "MAC 8C264=";
    Prepare();
    adapter_.quillon.FailRead(3, 0xF25C);
    EXPECT_EQ(ctrl_->SetPCSConfig("10G", "NA", "NA", "OFF", "10G-SFI"), zkt::test::kFailStatus);
    EXPECT_EQ(std::count(adapter_.trace.begin(), adapter_.trace.end(), "3.F25C=2"), 0);
    // One fewer than in a full run: the 3.F25C step is skipped after its failed read, and the
    // other 14 still run.
    EXPECT_EQ(adapter_.trace.size(), kRestore.size() + 14 + kSetup.size());
    EXPECT_EQ(adapter_.trace.back(), kSetup.back());
    adapter_.quillon.ClearFailures();

    Prepare();
    adapter_.macReadFailures = {0x8C264};
    EXPECT_EQ(ctrl_->SetupBNQ25(), zkt::test::kFailStatus);
    // Everything up to the plain write of 0x20080002 is there; just the read-modify-write after it
    // is missing.
    EXPECT_EQ(adapter_.trace, Trace(kSetup.begin(), kSetup.end() - 1));
    EXPECT_EQ(adapter_.mac[0x8C264], 0x20080002u);
    adapter_.macReadFailures.clear();
}

} // namespace
