// Adapter_Brenmoor's admin-queue reports: the link status as named results
// and as JSON in the "LINK-STATUS" object, the PHY abilities, link
// management, PHY reset, restart of auto-negotiation, the internal-data
// cluster of each port and a refused version read.
#include <string>
#include <utility>
#include <vector>

#include "brenmoor_family_support.h"
#include "function_info.h"
#include "json_writer.h"

namespace {

using zkt::test::BrenmoorFamilyTest;
using Results = std::vector<std::pair<std::string, std::string>>;

// Fixture for reports that start in the simulated firmware. A test sets fields of the port state,
// sends a query through the adapter and checks what comes back: named results through Of and
// ValuesOf, JSON text through LinkJson, or the commands that were sent.
class BrenmoorReportsTest : public BrenmoorFamilyTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open()); }
    // Returns a reference, so an assignment through it changes what the firmware answers to the
    // next query. The fields keep their values until the test sets them again.
    zkt::sim::BrenmoorPortState &state() { return model().firmware().port.state; }
    // Name and value of each result; integers in decimal.
    static Results Of(const CFunctionInfo &info)
    {
        Results results;
        // Names, types, numbers and texts are parallel lists: one result is made of the entries at
        // the same position in the four of them, so the iterators have to advance together.
        auto name = info.names.begin();
        auto type = info.types.begin();
        auto number = info.values.begin();
        // The loop ends with the shorter of the texts and the names; the types and numbers are
        // taken to be at least as long.
        for (auto text = info.valueTexts.begin(); text != info.valueTexts.end() && name != info.names.end();
             ++text, ++name, ++type, ++number)
            results.emplace_back(*name, *type == RESULT_TEXT ? *text : std::to_string(number->integer));
        return results;
    }
    Results NamedLinkStatus()
    {
        // A new object for each query keeps the results of an earlier one out of the list.
        CFunctionInfo info(interp);
        adapter_->AQGetLinkStatus(&info);
        return Of(info);
    }
    // The values of one name, in order.
    static std::vector<std::string> ValuesOf(const Results &results, const std::string &name)
    {
        // A name may occur several times, as LinkFault and Loopback do, so the answer is a list.
        // It is empty when the name was not reported.
        std::vector<std::string> values;
        for (const auto &result : results) {
            if (result.first == name)
                values.push_back(result.second);
        }
        return values;
    }
    std::string LinkJson()
    {
        // The object is dropped first so that the text comes from this query alone and not from
        // keys an earlier call stored.
        adapter_->deleteByKey("LINK-STATUS");
        EXPECT_EQ(adapter_->AQGetLinkStatus(), 0u);
        JSONWriter *writer = adapter_->selectJsonObj("LINK-STATUS");
        return writer ? writer->GetJsonString() : "";
    }
};

TEST_F(BrenmoorReportsTest, NamedLinkStatusCases)
{
    using Texts = std::vector<std::string>;
    struct Case {
        u8 linkInfo;
        Texts faults;
    };
    // With bit 1 clear the result is "None". With it set, the bits above it add their own results:
    // 0x02 adds nothing, 0x26 adds "Transmit" and "True" for bits 2 and 5, and 0x3E also adds
    // "Receive" and "Remote" for bits 3 and 4.
    for (const Case &c : {Case{0x02, {}}, Case{0x00, {"None\r\n"}}, Case{0x26, {"Transmit\r\n", "True\r\n"}},
                          Case{0x3E, {"Transmit\r\n", "Receive\r\n", "Remote\r\n", "True\r\n"}}}) {
        state().link_info = c.linkInfo;
        EXPECT_EQ(ValuesOf(NamedLinkStatus(), "LinkFault"), c.faults) << std::hex << int(c.linkInfo);
    }
    // 0xC1 sets bits 0, 6 and 7, which are read below as link up, media available and signal
    // detected. Bit 1 is clear, so LinkFault appears once in the order list, as "None".
    state().link_info = 0xC1;
    state().loopback = 0x05;
    state().ext_info = 0x08;
    // The named report has no text for speed 64 and says "Undetermined", while the JSON report
    // names the same value "25 Gb/s".
    state().link_speed = 64;
    state().phy_type = 15;
    state().an_info = 0x31;
    const Results results = NamedLinkStatus();
    EXPECT_EQ(ValuesOf(results, "Loopback"), (Texts{"PHY_Local\r\n", "MAC_Local\r\n"}));
    EXPECT_TRUE(ValuesOf(results, "PortTX").empty()) << "bits 2-3 = 2 add no result";
    EXPECT_EQ(ValuesOf(results, "Speed"), (Texts{"Undetermined\r\n"}));
    EXPECT_EQ(ValuesOf(results, "PhyType"), (Texts{"Unknown\r\n"}));
    EXPECT_EQ(ValuesOf(results, "Link"), (Texts{"Up\r\n"}));
    EXPECT_EQ(ValuesOf(results, "MediaAvailable"), (Texts{"Yes\r\n"}));
    EXPECT_EQ(ValuesOf(results, "SignalDetect"), (Texts{"Yes\r\n"}));
    EXPECT_EQ(ValuesOf(results, "LowPowerState"), (Texts{"On\r\n"}));
    EXPECT_EQ(ValuesOf(results, "Tx_Pause"), (Texts{"Yes\r\n"}));
    EXPECT_EQ(ValuesOf(results, "FEC_Enabled"), (Texts{"No\r\n"}));
    // The order of the names.
    std::vector<std::string> names;
    for (const auto &result : results)
        names.push_back(result.first);
    // PortTX is missing because this ext_info adds no such result, and Loopback stands twice
    // because two of its bits are set. Otherwise the order is fixed, and the comparison covers it.
    const Texts order = {"PhyType", "Speed", "Link", "LinkFault", "MediaAvailable", "SignalDetect", "AnComplete",
                         "LP_AN_Ability", "Parallel_Detect_Fault", "FEC_Enabled", "LowPowerState", "Tx_Pause",
                         "Rx_Pause", "QualifiedModule", "TempAlarm", "ExcessLinkErrs", "Loopback", "Loopback"};
    EXPECT_EQ(names, order);
    // 0x0C makes bits 2-3 equal to 3, the value that does add a PortTX result. A loopback byte of
    // 0 gives a single "None" and not an empty list.
    state().ext_info = 0x0C;
    state().loopback = 0;
    EXPECT_EQ(ValuesOf(NamedLinkStatus(), "PortTX"), (Texts{"Suspended_Drained_Blocked_TC_Pipe_Flushed\r\n"}));
    EXPECT_EQ(ValuesOf(NamedLinkStatus(), "Loopback"), (Texts{"None\r\n"}));
}

TEST_F(BrenmoorReportsTest, JsonLinkStatus)
{
    // The fields are chosen so that neighbouring flags differ. For example, loopback 0x02 turns on
    // the remote loopback between two local ones that stay false, and config 0x05 turns on FC-FEC
    // and CRC but not RS-FEC. ext_info 0x08 puts 2 in bits 2-3, which this report shows as "RSVD".
    state().phy_type = 0x18;
    state().link_speed = 0x10;
    state().link_info = 0x41;
    state().an_info = 0x61;
    state().ext_info = 0x08;
    state().loopback = 0x02;
    state().max_frame_size = 9728;
    state().config = 0x05;
    const std::string json = LinkJson();
    // The whole text is compared, so the order of the keys, the indentation and the \r\n line ends
    // are part of what is checked; a new key has to be added here too.
    EXPECT_EQ(json, "{\r\n"
                    "    \"PHY-TYPE\":\"40GBASE-CR4\",\r\n"
                    "    \"SPEED\":\"40 Gb/s\",\r\n"
                    "    \"LINK-UP\":true,\r\n"
                    "    \"PHY-LINK-FAULT\":false,\r\n"
                    "    \"TX-FAULT\":false,\r\n"
                    "    \"RX-FAULT\":false,\r\n"
                    "    \"REMOTE-FAULT\":false,\r\n"
                    "    \"PORT-LINK-UP\":false,\r\n"
                    "    \"MEDIA-AVAILABLE\":true,\r\n"
                    "    \"SIGNAL-DETECT\":false,\r\n"
                    "    \"AN-COMPLETE\":true,\r\n"
                    "    \"LP-AN-COMPLETE\":false,\r\n"
                    "    \"PARALLEL-DETECTION-FAULT\":false,\r\n"
                    "    \"FEC-ENABLED\":false,\r\n"
                    "    \"LOW-POWER-MODE\":false,\r\n"
                    "    \"TX-LINK-PAUSE-ENABLED\":true,\r\n"
                    "    \"RX-LINK-PAUSE-ENABLED\":true,\r\n"
                    "    \"QUALIFIED-MODULE\":false,\r\n"
                    "    \"PHY-TEMPERATURE-ALARM\":false,\r\n"
                    "    \"EXCESSIVE-LINK-ERRORS\":false,\r\n"
                    "    \"FORCE-40G-ENABLED\":false,\r\n"
                    "    \"PORT-TX-SUSPENDED\":\"RSVD\",\r\n"
                    "    \"OSML-ERROR-CODE\":\"NO-ERROR\",\r\n"
                    "    \"PHY-LOCAL-LOOPBACK\":false,\r\n"
                    "    \"PHY-REMOTE-LOOPBACK\":true,\r\n"
                    "    \"MAC-LOCAL-LOOPBACK\":false,\r\n"
                    "    \"MAXIMUM-FRAME-SIZE\":9728,\r\n"
                    "    \"FC-FEC-ENABLED\":true,\r\n"
                    "    \"RS-FEC-ENABLED\":false,\r\n"
                    "    \"CRC-ENABLED\":true\r\n"
                    "}");
    // 0x90 and the later 0x70 share bit 4 and differ in bits 5 to 7, which hold 4 and then 3. That
    // changes the OSML code from "NA" to the success text, while the earlier 0x08 holds 0 there
    // and gives "NO-ERROR".
    state().ext_info = 0x90;
    state().link_speed = 64;
    state().phy_type = 15;
    const std::string other = LinkJson();
    for (const char *piece : {"\"FORCE-40G-ENABLED\":true", "\"OSML-ERROR-CODE\":\"NA\"", "\"SPEED\":\"25 Gb/s\"",
                              "\"PHY-TYPE\":\"Unknown\"", "\"PHY-TEMPERATURE-ALARM\":false"})
        EXPECT_NE(other.find(piece), std::string::npos) << piece << "\n" << other;
    state().ext_info = 0x70;
    EXPECT_NE(LinkJson().find("\"OSML-ERROR-CODE\":\"OSML-INITIALIZATION-SUCCESS\""), std::string::npos);
}

TEST_F(BrenmoorReportsTest, AFailedLinkStatusAddsNothing)
{
    model().injected_faults().AnswerCommand("admin", 0x0607, 5); // the link status command, once
    adapter_->deleteByKey("LINK-STATUS");
    EXPECT_NE(adapter_->AQGetLinkStatus(), 0u);
    JSONWriter *writer = adapter_->selectJsonObj("LINK-STATUS");
    // Both outcomes count as nothing added: the object was not created, or it was created and
    // holds no key.
    EXPECT_TRUE(writer == nullptr || writer->GetJsonString() == "{\r\n}");
}

// A link status the firmware refuses reaches the SerDes object as an empty
// reply: the link reads down, not the state of the last reply.
TEST_F(BrenmoorReportsTest, ARefusedLinkStatusReadsAsLinkDown)
{
    HSS_Base *hss = adapter_->internalHss;
    // A normal answer comes first, so that linkUp is true beforehand and the later false has to
    // come from the refused reply.
    ASSERT_EQ(hss->GetLink(), 0u);
    ASSERT_TRUE(hss->linkUp);
    model().injected_faults().AnswerCommand("admin", 0x0607, 5);
    // GetLink returns 0 for the refused command as well, so a caller cannot see the failure in the
    // return value; it shows in linkUp alone.
    EXPECT_EQ(hss->GetLink(), 0u);
    EXPECT_FALSE(hss->linkUp);
    EXPECT_EQ(hss->GetLink(), 0u);
    EXPECT_TRUE(hss->linkUp) << "answered again";
}

// A version read the firmware refuses: ADMINQ shows the queue's status and
// the firmware's error text, then the versions the returned descriptor
// holds, with the access method after them when no word follows.
TEST_F(BrenmoorReportsTest, RefusedVersionThroughTheCommand)
{
    const std::string shown = "AQ Command Failed\r\nError! AQ: Try Again!\r\nFW_Ver: 0.0\r\nAPI_Ver: 0.0\r\n";
    const struct {
        const char *line;
        std::string answer;
    } cases[] = {{"ADMINQ VER", shown}, {"ADMINQ", shown + "ADMINQ:ON\r\n"}};
    for (const auto &c : cases) {
        // An injected answer serves one command, so it is set again for each line; the read after
        // the loop then gets the real versions.
        model().injected_faults().AnswerCommand("admin", 0x0001, 8);
        EXPECT_EQ(Run(c.line), c.answer) << c.line;
    }
    EXPECT_EQ(Run("ADMINQ VER"), "FW_Ver: 6.1\r\nAPI_Ver: 1.9\r\n") << "answered again";
}

TEST_F(BrenmoorReportsTest, Abilities)
{
    // Five type bits are set but three PhyAble_Type results are expected, so a set bit does not
    // always yield a name. The five speed bits of 0x3E yield five names.
    state().phy_types = (1ull << 1) | (1ull << 4) | (1ull << 13) | (1ull << 30) | (1ull << 31);
    state().speeds = 0x3E;
    state().abilities = 0x2B;
    state().eee_capability = 0x4A;
    state().eee_control = 0x12345678;
    state().low_power_ctrl = 1;
    CFunctionInfo info(interp);
    adapter_->AQPhyAbility(&info);
    // Of returns numbers in decimal, so the EEE control value 0x12345678 appears as 305419896. The
    // texts are compared with their line ends, which "20GBASE-KR2" and the module qualification's
    // "Enabled" do not have.
    const Results expected = {
        {"PhyAble_Type", "1000BASE-KX\r\n"},  {"PhyAble_Type", "40GBASE-KR4\r\n"}, {"PhyAble_Type", "20GBASE-KR2"},
        {"PhyAble_Speed", "100Mb\r\n"},        {"PhyAble_Speed", "1000Mb\r\n"},     {"PhyAble_Speed", "10Gb\r\n"},
        {"PhyAble_Speed", "40Gb\r\n"},         {"PhyAble_Speed", "20Gb\r\n"},       {"PhyAble_Pause", "Tx\r\n"},
        {"PhyAble_Pause", "Rx\r\n"},           {"PhyAble_Link", "Enabled\r\n"},     {"PhyAble_AutoNeg", "Disabled\r\n"},
        {"PhyAble_ModQual", "Enabled"},        {"PhyAble_EEE", "100BASE-TX\r\n"},   {"PhyAble_EEE", "10GBASE-T\r\n"},
        {"PhyAble_EEE", "10GBASE-KR\r\n"},     {"EEER", "305419896"},               {"PhyAble_LowPowerAN", "Enabled\r\n"},
        {"PhyAble_ID0", "0"},                  {"PhyAble_ID1", "0"},                {"PhyAble_ID2", "0"},
        {"PhyAble_ID3", "0"},                  {"PhyAble_ModuleType0", "1"},        {"PhyAble_ModuleType1", "2"},
        {"PhyAble_ModuleType2", "3"},          {"PhyAble_QualModuleCount", "0"},
    };
    EXPECT_EQ(Of(info), expected);
}

TEST_F(BrenmoorReportsTest, ManagementResetRestartAndClusters)
{
    adapter_->fwAtLeast6 = false;
    // Turning management off sets 0x10 in the PHY debug byte, and turning it on clears the byte.
    // The adapter's aqLinkFwManaged flag follows the first call at once.
    EXPECT_EQ(adapter_->AQPhyLinkManage(false), 0u);
    EXPECT_EQ(state().phy_debug, 0x10);
    EXPECT_FALSE(adapter_->aqLinkFwManaged);
    EXPECT_EQ(adapter_->AQPhyLinkManageAllPorts(1), 0u);
    EXPECT_EQ(state().phy_debug, 0x00);
    EXPECT_EQ(adapter_->GetAQLinkFWManagementStatus(), 0u);
    EXPECT_TRUE(adapter_->aqLinkFwManaged);
    EXPECT_EQ(adapter_->getAdminqStatus(), true);
    // The management and queue states are stored in the same "LINK-STATUS" object as the link
    // status itself.
    const std::string json = adapter_->selectJsonObj("LINK-STATUS")->GetJsonString();
    EXPECT_NE(json.find("\"LINK-FIRMWARE-MANAGEMENT\":true"), std::string::npos) << json;
    EXPECT_NE(json.find("\"ADMINQ-ACCESS\":true"), std::string::npos) << json;

    struct Case {
        bool external;
        bool mode;
        const char *result;
        u8 byte;
    };
    // The three bytes share 0x10, the value that turned firmware management off above, and add
    // 0x02 for an internal reset or 0x04 or 0x08 for an external one, depending on the mode.
    for (const Case &c : {Case{false, true, "INTERNAL\r\n", 0x12}, Case{true, false, "EXTERNAL\r\n", 0x14},
                          Case{true, true, "EXTERNAL\r\n", 0x18}}) {
        CFunctionInfo info(interp);
        EXPECT_EQ(adapter_->AQPhyReset(&info, c.external, c.mode), 0u);
        EXPECT_EQ(Of(info), (Results{{"RESET", c.result}}));
        EXPECT_EQ(state().phy_debug, c.byte);
        // The reset clears the queue object's own flag but not the adapter's copy, so the two
        // disagree until the copy is refreshed.
        EXPECT_EQ(adapter_->adminQ->portLinkManaged, 0);
        EXPECT_TRUE(adapter_->aqLinkFwManaged) << "left until the next status or manage call";
    }

    ClearSent();
    EXPECT_EQ(adapter_->AQRestartAN(0), 0u);
    ASSERT_EQ(SentOpcodes(), (std::vector<u16>{0x0605}));
    EXPECT_EQ(sent()[0].written[16], 0x02);

    // Port 4 gets the cluster of port 0, which shows that a number above 3 is answered with a
    // cluster rather than refused.
    for (const auto &c : {std::pair{0u, AQ_CLUSTER_PORT0}, std::pair{1u, AQ_CLUSTER_PORT1},
                                                std::pair{3u, AQ_CLUSTER_PORT3}, std::pair{4u, AQ_CLUSTER_PORT0}}) {
        adapter_->phyPort = c.first;
        EXPECT_EQ(adapter_->PortCluster(), c.second) << c.first;
    }
    // The access below takes its cluster from phyPort, so the port is set first; for port 2 the
    // command carries 6 in byte 16.
    adapter_->phyPort = 2;
    ClearSent();
    EXPECT_EQ(adapter_->AQModInternal(0, 3, 0x1234), 0u);
    EXPECT_EQ(sent()[0].written[16], 6);
    // The dump starts at 2, so its entry 1 is the word written at 3. The bytes are printed in the
    // order they are stored, low byte first, so 0x1234 reads as 3412.
    EXPECT_EQ(adapter_->AQDmpPhy(2, 2)[1], "1: 3412\r\n");
}

TEST_F(BrenmoorReportsTest, QueueControls)
{
    EXPECT_EQ(Printed([&] { adapter_->showAdminQ(); }), "Display AdminQ\r\n");
    // The register's value is printed as eight hexadecimal digits with leading zeros.
    EXPECT_EQ(Printed([&] { adapter_->AQReadReg(0x1C0480); }), "00000001\r\n");
    // The word is accepted in either case, and both as "ver" and as "version".
    for (const char *text : {"ver", "VERSION", "Ver"}) {
        ClearSent();
        const std::string printed = Printed([&] { EXPECT_EQ(adapter_->AdminQCommand(text), 0u); });
        EXPECT_EQ(SentOpcodes().front(), 0x0001) << text;
        EXPECT_NE(printed.find("Major FW Ver: 6\r\nMinor FW Ver: 1\r\n"), std::string::npos) << printed;
    }
    // The version reads above are still in the list of sent commands, so it is emptied before
    // checking that nothing more goes out. A shortened word and a null pointer both return 0
    // without sending a command.
    ClearSent();
    EXPECT_EQ(adapter_->AdminQCommand("VE"), 0u);
    EXPECT_EQ(adapter_->AdminQCommand(nullptr), 0u);
    EXPECT_TRUE(sent().empty());
}

} // namespace
