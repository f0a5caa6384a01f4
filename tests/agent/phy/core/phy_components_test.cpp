// The PHY container, the component base and the role interfaces: a fresh
// container, role replacement, ownership, tag registration order, lookups
// by tag, printing, every interface default and the guarded calls.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../shell/function_info_capture.h"
#include "base_t_link.h"
#include "base_t_rx_status.h"
#include "json_writer.h"
#include "link_ctrl.h"
#include "link_status.h"
#include "mac_link_status.h"
#include "phy.h"
#include "phy_ctrl_status.h"
#include "phy_test_support.h"
#include "rx_link_ctrl.h"
#include "rx_status_phy.h"

namespace {

using zkt::test::SlotCall;

std::vector<std::string> Tags(CAdapter &adapter)
{
    std::vector<std::string> tags;
    for (JSONWriter *writer : adapter.jsonObjList)
        tags.push_back(writer->getTag());
    return tags;
}

TEST(PhyContainer, FreshPhyHasNoRolesAndSettersReplaceWithoutDestroying)
{
    Phy phy;
    EXPECT_EQ(phy.getTag(), "");
    int roles = 0;
#define PHY_TEST_EXPECT_NULL(type, setter, getter)                                                                     \
    EXPECT_EQ(phy.getter(), nullptr) << #getter;                                                                       \
    roles++;
    PHY_TYPED_ROLES_BEFORE_FIRMWARE(PHY_TEST_EXPECT_NULL)
    PHY_TYPED_ROLES_AFTER_FIRMWARE(PHY_TEST_EXPECT_NULL)
#undef PHY_TEST_EXPECT_NULL
    EXPECT_EQ(phy.getCPIInterface(), nullptr);
    EXPECT_EQ(phy.getBitProgInterface(), nullptr);
    EXPECT_EQ(roles + 2, 25);

    // The second pointer replaces the first, which stays usable: the role
    // does not own what it points to.
    CAdapter adapter;
    LinkStatus first(&adapter), second(&adapter);
    phy.setLinkStatus(&first);
    phy.setLinkStatus(&second);
    EXPECT_EQ(phy.getLinkStatusObj(), &second);
    EXPECT_EQ(first.getMacLinkUpStatus(), 1u);
    int programs = 0;
    phy.setBitProgInterface(&programs);
    EXPECT_EQ(static_cast<void *>(phy.getBitProgInterface()), &programs);
    EXPECT_EQ(phy.getCPIInterface(), nullptr);
    phy.setTag("JASTRO");
    EXPECT_EQ(phy.getTag(), "JASTRO");
}

// The adapter frees its PHYs (with the components they own), MACs and
// result objects; the leak checker of the sanitizer build sees any left.
TEST(PhyContainer, AdapterOwnsPhysComponentsMacsAndResultObjects)
{
    auto *adapter = new zkt::test::RegisterFileAdapter();
    auto *phy = new Phy("ORRIMO_OR4223");
    phy->setLinkCtrl(phy->own(new LinkCtrlOR4223(adapter)));
    phy->setLinkStatus(phy->own(new LinkStatus(adapter)));
    phy->setRxLinkCtrl(phy->own(new RxLinkCtrl(adapter)));
    phy->setRxStatusPhy(phy->own(new RxStatusPhy(adapter)));
    phy->setMacLinkStatus(phy->own(new MacLinkStatusMFQ(adapter)));
    phy->setPhyCtrlStatus(phy->own(new PhyCtrlStatus(adapter)));
    adapter->addPhy(phy);
    adapter->addPhy(phy);  // listed twice, freed once
    MacBuilder builder;
    adapter->addMac(builder.createMac(adapter, MAC_TYPE_ZKT, "ZKT_MAC"));
    adapter->deleteByKey("RXSTATUS");  // out of the list, still the adapter's
    delete adapter;
}

TEST(PhyComponents, EachBaseRegistersItsTagsInOrder)
{
    struct Case {
        const char *base;
        std::function<PhyComponentObject *(CAdapter *)> make;
        std::vector<std::string> tags;
    };
    const std::vector<Case> cases = {
        {"LinkCtrl", [](CAdapter *a) { return new LinkCtrl(a); },
         {"LINKCTRL", "LINKCTRL-RESTART-AN", "LINKCTRL-FORCELINKUP", "LINKCTRL-GETLINKSTATE-AN"}},
        {"LinkCtrlOR4223", [](CAdapter *a) { return new LinkCtrlOR4223(a); },
         {"LINKCTRL", "LINKCTRL-RESTART-AN", "LINKCTRL-FORCELINKUP", "LINKCTRL-GETLINKSTATE-AN"}},
        {"LinkStatus", [](CAdapter *a) { return new LinkStatus(a); },
         {"LINKSTATUS", "LINKSTATUS-getANCapabilities", "LINKSTATUS-getForcedSpeed"}},
        {"LinkStatusTRVQ", [](CAdapter *a) { return new LinkStatusTRVQ(a); },
         {"LINKSTATUS", "LINKSTATUS-getANCapabilities", "LINKSTATUS-getForcedSpeed", "LINK-STATUS"}},
        {"RxLinkCtrl", [](CAdapter *a) { return new RxLinkCtrl(a); }, {"RXLINKCTRL"}},
        {"RxStatusPhy", [](CAdapter *a) { return new RxStatusPhy(a); }, {"RXSTATUS"}},
        {"PhyCtrlStatus", [](CAdapter *a) { return new PhyCtrlStatus(a); }, {}},
        {"MacLinkStatus", [](CAdapter *a) { return new MacLinkStatus(a); }, {}},
        {"MacLinkStatusDNH", [](CAdapter *a) { return new MacLinkStatusDNH(a); }, {"LINK-STATUS"}},
        {"SharedAQ", [](CAdapter *) { return new SharedAQ(); }, {}},
        {"BaseTLinkCtrl", [](CAdapter *a) { return new BaseTLinkCtrl(a); }, {}},
        {"BaseTLinkStatus", [](CAdapter *a) { return new BaseTLinkStatus(a); }, {}},
        {"BaseTRxStatusPhy", [](CAdapter *a) { return new BaseTRxStatusPhy(a); }, {}},
    };
    for (const Case &c : cases) {
        CAdapter adapter;
        Phy phy;
        PhyComponentObject *component = phy.own(c.make(&adapter));
        std::vector<std::string> expected = {"DEFAULT"};
        expected.insert(expected.end(), c.tags.begin(), c.tags.end());
        EXPECT_EQ(Tags(adapter), expected) << c.base;
        // Only the bases that register through initTags keep the adapter.
        const bool registers = c.tags.size() > 1 || (c.tags.size() == 1 && c.tags[0] != "LINK-STATUS");
        EXPECT_EQ(component->getAdapter(), registers ? &adapter : nullptr) << c.base;
    }
}

class PhyComponentPrint : public ::testing::Test {
protected:
    OutputCapture output_;
};

TEST_F(PhyComponentPrint, LookupsTakeTheFirstObjectOfATagExactly)
{
    CAdapter adapter;
    // An internal and an external PHY's link status: two objects per tag.
    LinkStatus internal(&adapter), external(&adapter);
    ASSERT_EQ(adapter.jsonObjList.size(), 7u);
    JSONWriter *first = adapter.selectJsonObj(std::string("LINKSTATUS"));
    EXPECT_EQ(first, adapter.jsonObjList[1]);
    first->AddKeyValue("FROM", "first");
    adapter.jsonObjList[4]->AddKeyValue("FROM", "second");

    struct Case {
        const char *tag;
        const char *text;
        int result;
    };
    const Case cases[] = {
        {"LINKSTATUS", "{\r\n    \"FROM\":\"first\"\r\n}\r\n", 1},
        {"LINKSTATUS-getForcedSpeed", "{\r\n}\r\n", 1},
        {"linkstatus", "Warning: TAG not found\r\n", 0},
        {"LINKSTATUS ", "Warning: TAG not found\r\n", 0},
        {"", "Warning: TAG not found\r\n", 0},
    };
    for (const Case &c : cases) {
        output_.Clear();
        EXPECT_EQ(external.print(c.tag), c.result) << c.tag;
        EXPECT_EQ(output_.Text(), c.text) << c.tag;
    }
    // Printing clears nothing.
    EXPECT_EQ(first->GetJsonString(), "{\r\n    \"FROM\":\"first\"\r\n}");

    // initTags with no tags registers nothing and still keeps the adapter.
    PhyComponentObject bare;
    bare.initTags(&adapter, {});
    EXPECT_EQ(bare.getAdapter(), &adapter);
    EXPECT_EQ(adapter.jsonObjList.size(), 7u);
    // Without an adapter nothing is found, and nothing is dereferenced.
    PhyComponentObject none;
    output_.Clear();
    EXPECT_EQ(none.print("DEFAULT"), 0);
    EXPECT_EQ(output_.Text(), "Warning: TAG not found\r\n");
}

// Runs every slot of a list with sentinel arguments and checks the default
// answer, that the arguments kept their sentinels and what was printed.
template <typename Iface>
void CheckDefaults(const char *interface, Iface &object, const std::vector<SlotCall<Iface>> &slots, size_t count,
                   const std::map<std::string, u64> &answers, OutputCapture &output,
                   u64 others = ZEL_NOT_IMPLEMENTED)
{
    static const std::map<std::string, std::string> kWarnings = {
        {"restartAn", "Warning: restartAn() is not implemented\r\n"},
        {"getLinkState", "Warning: getLinkState() is not implemented\r\n"},
        {"forceLinkUp", "Warning: forceLinkUp() is not implemented\r\n"},
    };
    ASSERT_EQ(slots.size(), count) << interface;
    for (size_t i = 0; i < slots.size(); i++) {
        const std::string &name = slots[i].name;
        output.Clear();
        bool kept = false;
        const u64 answer = slots[i].call(object, kept);
        const auto expected = answers.find(name);
        EXPECT_EQ(answer, expected != answers.end() ? expected->second : others) << interface << "::" << name;
        EXPECT_TRUE(kept) << interface << "::" << name;
        const auto warning = std::is_same_v<Iface, LinkCtrl> ? kWarnings.find(name) : kWarnings.end();
        EXPECT_EQ(output.Text(), warning != kWarnings.end() ? warning->second : "") << interface << "::" << name;
    }
}

TEST_F(PhyComponentPrint, EveryInterfaceDefaultAnswersAndLeavesItsArgumentsAlone)
{
    CAdapter adapter;
    const size_t registered = adapter.jsonObjList.size();
    {
        using Iface = LinkCtrl;
        std::vector<SlotCall<Iface>> slots;
        LINK_CTRL_SLOTS(PHY_TEST_COLLECT_SLOT)
        LinkCtrl object(&adapter);
        CheckDefaults("LinkCtrl", object, slots, 34, {}, output_);
        // The OR4223 variant keeps every default but the restart.
        LinkCtrlOR4223 variant(&adapter);
        slots.erase(slots.begin());
        LinkCtrl &base = variant;
        for (const auto &slot : slots) {
            output_.Clear();
            bool kept = false;
            EXPECT_EQ(slot.call(base, kept), ZEL_NOT_IMPLEMENTED) << slot.name;
        }
    }
    {
        using Iface = LinkStatus;
        std::vector<SlotCall<Iface>> slots;
        LINK_STATUS_SLOTS(PHY_TEST_COLLECT_SLOT)
        LinkStatus object(&adapter);
        CheckDefaults("LinkStatus", object, slots, 70,
                      {{"initClassMembers", 0}, {"getMacLinkUpStatus", 1}, {"getPhyLinkUpStatus", 1},
                       {"GetCurrentPhySpeed", 8}},
                      output_);
    }
    {
        using Iface = RxLinkCtrl;
        std::vector<SlotCall<Iface>> slots;
        RX_LINK_CTRL_SLOTS(PHY_TEST_COLLECT_SLOT)
        RxLinkCtrl object(&adapter);
        CheckDefaults("RxLinkCtrl", object, slots, 21, {}, output_);
    }
    {
        using Iface = RxStatusPhy;
        std::vector<SlotCall<Iface>> slots;
        RX_STATUS_PHY_SLOTS(PHY_TEST_COLLECT_SLOT)
        RxStatusPhy object(&adapter);
        // The first 42 answer "not implemented", the lane-numbered getters 0.
        std::vector<SlotCall<Iface>> laneGetters(slots.begin() + 42, slots.end());
        slots.resize(42);
        CheckDefaults("RxStatusPhy", object, slots, 42, {}, output_);
        CheckDefaults("RxStatusPhy", object, laneGetters, 8, {}, output_, 0);
        _td_ehm_results record;
        std::fill(std::begin(record.words), std::end(record.words), 0xA5A5A5A5u);
        EXPECT_EQ(object.GetEHM_info(0, true, &record), 0u);
        EXPECT_EQ(record.words[11], 0xA5A5A5A5u);
    }
    {
        using Iface = PhyCtrlStatus;
        std::vector<SlotCall<Iface>> slots;
        PHY_CTRL_STATUS_SLOTS(PHY_TEST_COLLECT_SLOT)
        PhyCtrlStatus object(&adapter);
        CheckDefaults("PhyCtrlStatus", object, slots, 39, {{"IsSDALConfiguredForPCIeStatus", 1}}, output_);
        EXPECT_EQ(object.GetCurrentAdapter(), &adapter);
    }
    {
        using Iface = SharedAQ;
        std::vector<SlotCall<Iface>> slots;
        SHARED_AQ_SLOTS(PHY_TEST_COLLECT_SLOT)
        SharedAQ object;
        CheckDefaults("SharedAQ", object, slots, 5, {}, output_);
    }
    {
        using Iface = MacLinkStatus;
        std::vector<SlotCall<Iface>> slots;
        MAC_LINK_STATUS_SLOTS(PHY_TEST_COLLECT_SLOT)
        MacLinkStatus object(&adapter);
        CheckDefaults("MacLinkStatus", object, slots, 5, {{"getMacLinkUpStatus", 1}}, output_);
    }
    // No default wrote into a result object.
    for (JSONWriter *writer : adapter.jsonObjList)
        EXPECT_EQ(writer->GetJsonString(), "{\r\n}") << writer->getTag();
    EXPECT_GT(adapter.jsonObjList.size(), registered);
}

// Deleting through the interface runs the variant's destructor.
TEST(PhyComponents, DeletingThroughTheInterfaceRunsTheVariantsDestructor)
{
    static int destroyed = 0;
    struct Variant : PhyCtrlStatus {
        using PhyCtrlStatus::PhyCtrlStatus;
        ~Variant() override { destroyed++; }
    };
    CAdapter adapter;
    PhyCtrlStatus *component = new Variant(&adapter);
    delete component;
    EXPECT_EQ(destroyed, 1);
}

// A missing role or result object answers "not implemented".
TEST(PhyComponents, MissingRolesAndResultObjectsAnswerNotImplemented)
{
    CAdapter adapter;
    Phy phy;
    EXPECT_EQ(CallPhyRole(phy.getLinkCtrlObj(), [](LinkCtrl &c) { return c.SetSpeed("10G"); }), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(CallPhyRole(phy.getRxStatusPhyObj(), [](RxStatusPhy &c) { return c.GetPPM(0); }), ZEL_NOT_IMPLEMENTED);
    LinkStatus status(&adapter);
    phy.setLinkStatus(&status);
    EXPECT_EQ(CallPhyRole(phy.getLinkStatusObj(), [](LinkStatus &c) { return c.GetCurrentPhySpeed(0); }), 8u);

    bool filled = false;
    EXPECT_EQ(FillPhyResult(&adapter, "LINK-STATUS", [&](JSONWriter &) { filled = true; }), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(FillPhyResult(nullptr, "DEFAULT", [&](JSONWriter &) { filled = true; }), ZEL_NOT_IMPLEMENTED);
    EXPECT_FALSE(filled);
    EXPECT_EQ(FillPhyResult(&adapter, "LINKSTATUS", [&](JSONWriter &w) { w.AddKeyValue("K", true); }), 0u);
    EXPECT_EQ(adapter.selectJsonObj(std::string("LINKSTATUS"))->GetJsonString(), "{\r\n    \"K\":true\r\n}");
}

} // namespace
