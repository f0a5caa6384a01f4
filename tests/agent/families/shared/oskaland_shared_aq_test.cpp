// The 100-gigabit family's shared admin-queue component on a simulated
// function: health scopes, the search for the health-status event on the
// admin receive queue, and the port options with their selection.
#include <gtest/gtest.h>

#include "mfq_shared_aq.h"
#include "oskaland/oskaland_test_support.h"

namespace zkt::test {
namespace {

using boost::property_tree::ptree;

class OskalandSharedAq : public OskalandAdapter {
protected:
    void AddWith(const char *words)
    {
        ASSERT_NE(Run(std::string("ADD 1 ") + words).find("Oskaland identified"), std::string::npos);
        adapter_ = dynamic_cast<Adapter_Oskaland *>(OskalandAdapter::Open(1));
        ASSERT_NE(adapter_, nullptr);
        shared_ = dynamic_cast<MFQSharedAQ *>(adapter_->getCurrentPhy()->getSharedAQObj());
        ASSERT_NE(shared_, nullptr);
        Model(0).firmware().ClearCommands();
    }
    void SetUp() override
    {
        OskalandAdapter::SetUp();
        AddWith("UNLOAD");
    }
    sim::OzukFwEvents &Events() { return Model(0).fw_events(); }
    Adapter_Oskaland *adapter_ = nullptr;
    MFQSharedAQ *shared_ = nullptr;
};

TEST_F(OskalandSharedAq, HealthScopesAndClear)
{
    const struct {
        const char *scope;
        u32 status;
        int code; // -1: nothing sent
    } cases[] = {{"PF", 0, 1}, {"ALLPF", 0, 2}, {"GLOBAL", 0, 4}, {"pf", 1, -1}, {"", 1, -1}, {"PF ", 1, -1}};
    for (const auto &c : cases) {
        Model(0).firmware().ClearCommands();
        EXPECT_EQ(shared_->SetHealthConfig(adapter_, c.scope), c.status) << c.scope;
        const auto sent = Sent(0, 0xFF20);
        ASSERT_EQ(sent.size(), c.code < 0 ? 0u : 1u) << c.scope;
        if (c.code >= 0) {
            EXPECT_EQ(sent[0].request[16], c.code);
            EXPECT_EQ(sim::DescGet16(sent[0].request, 0), 0);
        }
    }
    ASSERT_EQ(shared_->ClearHealthEvents(adapter_), 0u);
    EXPECT_EQ(Sent(0, 0xFF23).size(), 1u);
}

// What the search finds in the queue: nothing, a capped list, the event
// behind a log event, only other events, events left alone.
TEST_F(OskalandSharedAq, HealthEventSearch)
{
    std::vector<std::pair<u16, u16>> twelve;
    for (u16 i = 0; i < 12; i++)
        twelve.emplace_back((u16)(0x100 + i), (u16)(i % 3));
    const auto firstTen = std::vector<std::pair<u16, u16>>(twelve.begin(), twelve.begin() + 10);
    const struct {
        const char *name;
        std::function<void(sim::OzukFwEvents &)> post;
        bool written;
        u16 count;
        std::vector<std::pair<u16, u16>> records;
    } cases[] = {
        {"empty queue", [](sim::OzukFwEvents &) {}, true, 0, {}},
        {"twelve records announced", [&](sim::OzukFwEvents &e) { e.PostHealth(12, twelve); }, true, 10, firstTen},
        {"behind a log event",
         [](sim::OzukFwEvents &e) {
             e.PostEvent(0xFF09, {1, 2, 3}, 3);
             e.PostHealth(2, {{0x501, 3}, {0x502, 4}});
         },
         true, 2, {{0x501, 3}, {0x502, 4}}},
        {"only other events",
         [](sim::OzukFwEvents &e) {
             e.PostEvent(0xFF09, {1}, 1);
             e.PostEvent(0x0607, {}, 0);
         },
         true, 0, {}},
        {"no records", [](sim::OzukFwEvents &e) { e.PostHealth(0, {}); }, false, 0, {}},
        {"a return value", [](sim::OzukFwEvents &e) { e.PostHealth(1, {{7, 7}}, 5); }, false, 0, {}},
    };
    for (const auto &c : cases) {
        c.post(Events());
        std::string report = "kept";
        ASSERT_EQ(shared_->GetHealthEvents(adapter_, report), 0u) << c.name;
        if (!c.written) {
            EXPECT_EQ(report, "kept") << c.name;
            continue;
        }
        const ptree tree = ParseJson(report);
        EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"HEALTH-STATUS-COUNT", "HEALTH-STATUS-CODE",
                                                            "HEALTH-EVENT-SOURCE"}));
        EXPECT_EQ(tree.get<u32>("HEALTH-STATUS-COUNT"), c.count) << c.name;
        std::vector<std::string> codes, sources;
        for (const auto &[code, source] : c.records) {
            codes.push_back(std::to_string(code));
            sources.push_back(std::to_string(source));
        }
        EXPECT_EQ(Texts(tree.get_child("HEALTH-STATUS-CODE")), codes) << c.name;
        EXPECT_EQ(Texts(tree.get_child("HEALTH-EVENT-SOURCE")), sources) << c.name;
    }
}

// The receive of the access layer, passed on with one more event said to be
// waiting than the queue holds: what a read sees when the firmware-event
// thread takes the announced event before the next read.
using ReceiveSlot = STATUS_CODE (*)(ADAPTER_HANDLE, void *, u32, u8 *, u32, s32 *);
ReceiveSlot realReceive = nullptr;
STATUS_CODE ReceiveOneMoreAnnounced(ADAPTER_HANDLE handle, void *desc, u32 size, u8 *buffer, u32 room, s32 *pending)
{
    const STATUS_CODE status = realReceive(handle, desc, size, buffer, room, pending);
    if (status == 0 && pending)
        ++*pending;
    return status;
}

// Only an empty queue at the first read means "no health event"; a later read
// that finds nothing where an event was announced fails like any other read,
// and the caller's report is left alone.
TEST_F(OskalandSharedAq, LaterReadWithoutTheAnnouncedEvent)
{
    realReceive = reinterpret_cast<ReceiveSlot>(TableOf(adapter_).Slot[ZEL_SLOT_ReceiveAdminQCmd]);
    SetSlot(adapter_, ZEL_SLOT_ReceiveAdminQCmd, ReceiveOneMoreAnnounced);
    const struct {
        const char *name;
        std::function<void(sim::OzukFwEvents &)> post;
        u32 status;
        bool written;
        u16 count;
    } cases[] = {
        {"empty at the first read", [](sim::OzukFwEvents &) {}, 0, true, 0},
        {"a log event, then nothing", [](sim::OzukFwEvents &e) { e.PostEvent(0xFF09, {1}, 1); }, 0xC86A2023u,
         false, 0},
        {"two other events, then nothing",
         [](sim::OzukFwEvents &e) {
             e.PostEvent(0xFF09, {1}, 1);
             e.PostEvent(0x0607, {}, 0);
         },
         0xC86A2023u, false, 0},
        {"a log event, then the health event",
         [](sim::OzukFwEvents &e) {
             e.PostEvent(0xFF09, {1}, 1);
             e.PostHealth(1, {{0x501, 3}});
         },
         0, true, 1},
    };
    for (const auto &c : cases) {
        c.post(Events());
        std::string report = "kept";
        EXPECT_EQ(shared_->GetHealthEvents(adapter_, report), c.status) << c.name;
        if (!c.written) {
            EXPECT_EQ(report, "kept") << c.name;
            continue;
        }
        EXPECT_EQ(ParseJson(report).get<u32>("HEALTH-STATUS-COUNT"), c.count) << c.name;
    }
}

TEST_F(OskalandSharedAq, PortOptionsReport)
{
    sim::OzukFwEvents &events = Events();
    events.port_options.clear();
    for (u8 i = 0; i < 14; i++)
        events.port_options.push_back({(u8)(i % 5), (u8)(i == 9 ? 9 : i % 8)});
    events.active_option = 3;
    events.active_valid = true;
    std::string report;
    ASSERT_EQ(shared_->GetPortOptions(adapter_, report), 0u);
    const ptree tree = ParseJson(report);
    EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"PORT-OPTION-COUNT", "ACTIVE-PORT-OPTION",
                                                        "ACTIVE-PORT-OPTION-VALID", "PMD-COUNT", "MAX-PMD-SPEED",
                                                        "FW-RECOVERY-MODE", "PENDING-REBOOT"}));
    EXPECT_EQ(tree.get<u32>("PORT-OPTION-COUNT"), 12u) << "14 announced, 12 at most";
    EXPECT_EQ(tree.get<u32>("ACTIVE-PORT-OPTION"), 3u);
    EXPECT_TRUE(tree.get<bool>("ACTIVE-PORT-OPTION-VALID"));
    EXPECT_EQ(Texts(tree.get_child("PMD-COUNT")),
              (std::vector<std::string>{"0", "1", "2", "3", "4", "0", "1", "2", "3", "4", "0", "1"}));
    EXPECT_EQ(Texts(tree.get_child("MAX-PMD-SPEED")), (std::vector<std::string>{"100M", "1G", "2.5G", "5G", "10G",
                                                                                "25G", "50G", "100G", "100M", "NA",
                                                                                "2.5G", "5G"}));
    EXPECT_EQ(tree.get<std::string>("FW-RECOVERY-MODE"), "None");
    EXPECT_FALSE(tree.get<bool>("PENDING-REBOOT"));
    const auto sent = Sent(0, 0x06EA);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sim::DescGet16(sent[0].request, 0) & 0x1000, 0x1000);
    EXPECT_EQ(sent[0].request[17], 1);

    // A refused command: its status, the report as it was (the lenient
    // answer of 0 with nothing written would hide the failure).
    sim::QueueFault refused;
    refused.return_code = 2;
    Model(0).faults().Arm(0x06EA, refused);
    report = "kept";
    EXPECT_EQ(shared_->GetPortOptions(adapter_, report), 0xC86A0A02u);
    EXPECT_EQ(report, "kept");
}

TEST_F(OskalandSharedAq, PortOptionSelection)
{
    // Without the EEPROM the checksum cannot be written: 1 after the send.
    EXPECT_EQ(shared_->SetPortOption(adapter_, 2), 1u);
    EXPECT_EQ(Sent(0, 0x06EB).size(), 1u);
    Model(0).firmware().ClearCommands();
    EXPECT_EQ(shared_->SetPortOption(adapter_, 16), 1u);
    EXPECT_TRUE(Sent(0, 0x06EB).empty());

    Run("DEL");
    AddWith("EEP UNLOAD");
    ASSERT_EQ(shared_->SetPortOption(adapter_, 3), 0u);
    const auto sent = Sent(0, 0x06EB);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sim::DescGet16(sent[0].request, 0), 0x2000);
    EXPECT_EQ(std::vector<u8>(sent[0].request.begin() + 16, sent[0].request.begin() + 19), (std::vector<u8>{0, 1, 3}));
    EXPECT_EQ(Events().active_option, 3);
    EXPECT_FALSE(Sent(0, 0x0706).empty()) << "the checksum follows";

    // A refused selection answers its status and leaves the checksum alone.
    sim::QueueFault refused;
    refused.return_code = 14;
    Model(0).faults().Arm(0x06EB, refused);
    Model(0).firmware().ClearCommands();
    EXPECT_EQ(shared_->SetPortOption(adapter_, 1), 0xC86A0A02u);
    EXPECT_TRUE(Sent(0, 0x0706).empty());

    // A firmware in a recovery mode (detail bit 1: mode 6) takes no option,
    // and the report names the mode "Unknown".
    ASSERT_EQ(adapter_->WriteMac(sim::OzukModel::kRecoveryDetail, 0x2), 0u);
    Model(0).firmware().ClearCommands();
    EXPECT_EQ(shared_->SetPortOption(adapter_, 0), 1u);
    EXPECT_TRUE(Sent(0, 0x06EB).empty());
    std::string report;
    ASSERT_EQ(shared_->GetPortOptions(adapter_, report), 0u);
    EXPECT_EQ(ParseJson(report).get<std::string>("FW-RECOVERY-MODE"), "Unknown");
}

} // namespace
} // namespace zkt::test
