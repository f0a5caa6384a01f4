// The 40-gigabit HSS object's own time-to-link measurement on the
// simulated autonegotiation sequencer and the virtual clock: a clean
// restart, a drop in the stable window, a link never up, a restart that is
// ignored, a restart that never links; the interpreter variables; and the
// command's form handing a fixed record to the PHY's component.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "function_info.h"
#include "hss_brenmoor_test_support.h"
#include "phy.h"
#include "ttl_ctrl.h"
#include "vtcl.h"

namespace hss_brenmoor_ttl_test {

using zkt::test::BrenmoorHssFixture;

struct Ttl : BrenmoorHssFixture {
    Ttl() : BrenmoorHssFixture(0x1B1B, 0, 0, 0xF, 0x0F, 1)
    {
        clock.SetReadStep(10000);  // 10 us a time-stamp read: times are exact to about a millisecond
        interp = vtclCreateInterp();
        Build();
    }
    ~Ttl()
    {
        vtclDeleteInterp(interp);
        interp = nullptr;
    }
    // The record's results by key (a repeated key keeps its values in order).
    std::map<std::string, std::vector<double>> Results()
    {
        std::map<std::string, std::vector<double>> results;
        for (const std::string &line : zkt::test::ResultLines(record)) {
            const size_t colon = line.rfind(':');
            results[line.substr(0, colon)].push_back(std::stod(line.substr(colon + 1)));
        }
        return results;
    }
    std::string Variable(const char *name)
    {
        vtclVarEntry *entry = vtclGetVar2(interp, name, 1);
        return entry ? entry->value : "";
    }
    CFunctionInfo record;
};

double Only(const std::map<std::string, std::vector<double>> &results, const char *key)
{
    auto found = results.find(key);
    if (found == results.end() || found->second.size() != 1)
        return -1;
    return found->second[0];
}

TEST(BrenmoorTtl, RestartTrainingAndLinkUp)
{
    Ttl t;
    EXPECT_EQ(t.hss->GetTTL(&t.record, 5000, 0), 0u);
    EXPECT_EQ(t.output.channel->All(), "Restarting AN on Port 1\r\n");
    EXPECT_TRUE(t.record.errors.empty());
    const auto r = t.Results();
    EXPECT_EQ(Only(r, "ANCount"), 1);
    EXPECT_EQ(Only(r, "TRAINCOUNT"), 1);
    EXPECT_EQ(Only(r, "Link_Drop_Count"), 0);
    EXPECT_NEAR(Only(r, "ANTIME"), 20, 1.0);
    EXPECT_EQ(Only(r, "ANTIME"), Only(r, "Initial_ANLINKTIME"));
    EXPECT_NEAR(Only(r, "LAST_KR_TRAIN_TIME"), 30, 1.0);
    EXPECT_EQ(Only(r, "TRAIN_TIME"), Only(r, "LAST_KR_TRAIN_TIME"));
    EXPECT_NEAR(Only(r, "Initial_TTL"), 50, 1.0);
    EXPECT_EQ(Only(r, "TTL"), Only(r, "Initial_TTL"));
    EXPECT_EQ(r.count("Link_Stable"), 0u);
    const std::vector<std::string> order(t.record.names.begin(), t.record.names.end());
    EXPECT_EQ(order, (std::vector<std::string>{"TTL", "Initial_TTL", "TRAIN_TIME", "LAST_KR_TRAIN_TIME", "TRAINCOUNT",
                                               "ANTIME", "Initial_ANLINKTIME", "ANCount", "Link_Drop_Count",
                                               "Waitchecks"}));
    EXPECT_EQ(t.Variable("ANCOUNT"), "1");
    EXPECT_EQ(t.Variable("TRAINCOUNT"), "1");
    EXPECT_EQ(t.Variable("LINKSTATUS"), "0");
    EXPECT_NEAR(std::stod(t.Variable("LINKTIME")), 50, 1.0);
    EXPECT_NEAR(std::stod(t.Variable("ANLINKTIME")), 20, 1.0);
    EXPECT_EQ(t.adapter.model.restarts, 1u);
    // The restart also set bit 31 of the port's configuration word.
    EXPECT_EQ(t.adapter.model.Peek(t.adapter.model.kMac, 0x8C264) >> 31, 1u);
}

TEST(BrenmoorTtl, DropInTheStableWindow)
{
    Ttl t;
    t.adapter.model.timing.dropAfterUpMs = 200;
    EXPECT_EQ(t.hss->GetTTL(&t.record, 5000, 1000), 0u);
    EXPECT_TRUE(t.record.errors.empty());
    const auto r = t.Results();
    EXPECT_NEAR(Only(r, "UNSTABLE_LINK(ms)"), 200, 1.0);
    EXPECT_NEAR(Only(r, "Link_Re-estblished(ms)"), 50, 1.0);
    EXPECT_NEAR(Only(r, "Link_Stable"), 1000, 1.0);
    EXPECT_EQ(Only(r, "Link_Drop_Count"), 1);
    EXPECT_NEAR(Only(r, "TTL"), 300, 1.0);           // the second link-up
    EXPECT_NEAR(Only(r, "Initial_TTL"), 50, 1.0);
    EXPECT_EQ(Only(r, "LAST_KR_TRAIN_TIME"), 0);
    EXPECT_NEAR(Only(r, "TRAIN_TIME"), 30, 1.0);
    EXPECT_EQ(Only(r, "ANCount"), 2);
    EXPECT_EQ(Only(r, "TRAINCOUNT"), 2);
    EXPECT_NEAR(Only(r, "ANTIME"), 40, 1.0);         // both restarts' times
    EXPECT_EQ(t.Variable("LINK_DROPS"), "1");
}

TEST(BrenmoorTtl, LinkNeverUpAtTheStart)
{
    Ttl t;
    t.adapter.model.SetLinkUp(1, false);
    EXPECT_EQ(t.hss->GetTTL(&t.record, 5000, 1000), 0xC86B8007u);
    EXPECT_EQ(t.record.errors, std::list<std::string>{"Could not establish initial link! Test Aborted!\r\n"});
    EXPECT_TRUE(t.record.names.empty());
    EXPECT_EQ(t.adapter.model.restarts, 0u);
    EXPECT_EQ(t.Variable("LINKSTATUS"), "0");
}

// The restart writes the port's configuration back with its restart bit; a
// configuration that cannot be read ends the measurement with the read's
// status, before the restart and with the configuration as it was.
TEST(BrenmoorTtl, UnreadableConfigurationEndsBeforeTheRestart)
{
    Ttl t;
    const u32 config = 0x8C260 + 4 * t.hss->port;
    t.adapter.model.Poke(t.adapter.model.kMac, config, 0x12345678);
    t.adapter.failingReads = {{t.adapter.model.kMac, config}};
    EXPECT_EQ(t.hss->GetTTL(&t.record, 5000, 1000), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(t.adapter.model.restarts, 0u);
    EXPECT_EQ(t.adapter.model.Peek(t.adapter.model.kMac, config), 0x12345678u);
}

TEST(BrenmoorTtl, RestartIgnoredOrNeverLinking)
{
    struct Case {
        const char *name;
        bool ignored, neverUp;
        const char *error;
    };
    const Case cases[] = {
        {"ignored", true, false, "AutoNegotiation failed to restart\r\n"},
        {"never links", false, true, "Link Failed to establish in 500."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ttl t;
        t.adapter.model.timing.restartIgnored = c.ignored;
        t.adapter.model.timing.neverUp = c.neverUp;
        EXPECT_EQ(t.hss->GetTTL(&t.record, 500, 1000), 0u);
        ASSERT_EQ(t.record.errors.size(), 1u);
        EXPECT_EQ(t.record.errors.front().substr(0, std::string(c.error).size()), c.error);
        const auto r = t.Results();
        for (const char *zero : {"TTL", "Initial_TTL", "LAST_KR_TRAIN_TIME", "Link_Drop_Count", "TRAINCOUNT"})
            EXPECT_EQ(Only(r, zero), 0) << zero;
        EXPECT_EQ(Only(r, "ANCount"), c.neverUp ? 1 : 0);
        EXPECT_EQ(t.Variable("LINKTIME"), "0.000000");
    }
}

// The command's form: a fixed record to the current PHY's component,
// whatever the arguments.
TEST(BrenmoorTtl, CommandFormHandsAFixedRecordToTheComponent)
{
    struct Recorder : TtlCtrl {
        using TtlCtrl::TtlCtrl;
        u32 runTtl(_TTL_PARAMS params) override
        {
            runs.push_back(params);
            return 7;
        }
        std::vector<_TTL_PARAMS> runs;
    };
    Ttl t;
    auto *phy = new Phy("ONDEL_BNQ");
    Recorder recorder(&t.adapter);
    phy->setTtlCtrl(&recorder);
    t.adapter.addPhy(phy);
    EXPECT_EQ(t.hss->GetTTL(1, 2), 0u);
    EXPECT_EQ(t.hss->GetTTL(90000, 0), 0u);
    ASSERT_EQ(recorder.runs.size(), 2u);
    for (const _TTL_PARAMS &p : recorder.runs) {
        EXPECT_EQ(p.laneText, "L1");
        EXPECT_EQ(p.timeoutMs, 15000u);
        EXPECT_EQ(p.linkDownMethod, 0u);
        EXPECT_EQ(p.glitchSampleIntervalMs, 1000u);
        EXPECT_EQ(p.initialWaitMs + p.glitchDurationMs + p.pollIntervalMs + p.reserved1 + p.reserved2, 0u);
    }
    EXPECT_EQ(t.adapter.model.restarts, 0u);
    phy->setTtlCtrl(nullptr);
}

} // namespace hss_brenmoor_ttl_test
