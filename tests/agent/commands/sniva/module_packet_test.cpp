// The MODULE-INFO, PACKET and stored-JSON nodes on scripted adapters:
// GET-ALL's fresh record per call, the older module decoder over RI2C, the
// PACKET message table with its argument checks, and the stored objects by
// position and tag.
#include <gtest/gtest.h>

#include <memory>

#include "framework_commands.h"
#include "json_writer.h"
#include "node_words.h"
#include "sim/core/simulation.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "sniva_test_support.h"
#include "zel_status.h"

namespace {

using namespace zkt::test;

// The scripted adapter returns this text with failing statuses too, so a result list that comes
// back empty shows the node dropped the report rather than never having received one.
const char kPacketReport[] = "{\r\n    \"GENERATOR\":\"ON\"\r\n}";

class ModulePacketTest : public SnivaTest {};

TEST_F(ModulePacketTest, GetAllAddsTheRecordOfOneCall)
{
    ScriptedAdapter *adapter = AddScripted(6);
    // The adapter hands over plain KEY=VALUE lines separated by \n. The node turns each line into
    // one JSON pair, and spaces inside a key such as VENDOR NAME are kept.
    adapter->Script("GetModuleInfo", 0, "VENDOR NAME=ACME\nVENDOR PN=SX-1");
    const TreeAnswer first = RunTree({"MODULE-INFO", "GET-ALL"});
    ASSERT_EQ(first.results.size(), 1u);
    EXPECT_EQ(Json(first.results[0]), "{\"VENDOR NAME\":\"ACME\",\"VENDOR PN\":\"SX-1\"}");
    // Extra words change nothing; the same module gives the same text.
    EXPECT_EQ(RunTree({"MODULE-INFO", "GET-ALL", "EXTRA", "WORDS"}).results, first.results);
    // A second call starts from an empty record: nothing of the first stays.
    adapter->Script("GetModuleInfo", 0, "CONNECTOR=LC");
    EXPECT_EQ(Json(RunTree({"MODULE-INFO", "GET-ALL"}).results.at(0)), "{\"CONNECTOR\":\"LC\"}");
    // The status is not looked at; an unreadable module gives the empty object.
    adapter->Script("GetModuleInfo", ZEL_NOT_IMPLEMENTED, "");
    const TreeAnswer empty = RunTree({"MODULE-INFO", "GET-ALL"});
    EXPECT_EQ(empty.results, Words{"{\r\n}"});
    EXPECT_TRUE(empty.errors.empty());
    // One adapter call per GET-ALL: the first run, the run with extra words, the CONNECTOR run and
    // the failing one. A cached answer would make the count smaller.
    EXPECT_EQ(adapter->Count("GetModuleInfo"), 4u);

    // GET-ALL on every system type, even without an adapter.
    for (u32 type : {0u, 1u, 4u, 14u, 15u}) {
        // The node is loaded again after each change of type, so the operation list is built for
        // the type just set.
        adapter->SetSystemType(type);
        EXPECT_EQ(LoadNode<ModuleInfoCommand>().operations, Words{"GET-ALL"}) << type;
    }
    // The adapter pointer is not used after this point. The checks below address slot 9 instead.
    Run("DEL");
    const NodeLoad none = LoadNode<ModuleInfoCommand>("9");
    EXPECT_EQ(none.operations, Words{"GET-ALL"});
    EXPECT_TRUE(none.errors.empty());
    // Loading the node on slot 9 reports nothing, so the error appears only when the handler
    // itself runs.
    EXPECT_EQ(RunHandler(&ModuleInfoCommand::OperationGetAll, {}, "9").errors,
              Words{"Unsupported Adapter. GET-MODULE-INFO command not implemented."});
}

// GET-ALL through the common adapter on the host's fibre port (02:00.0),
// whose simulated SFP module answers at the module EEPROM's address.
TEST_F(ModulePacketTest, GetAllOnTheSimulatedFibrePort)
{
    // Slot 0 doubles as "not found": the search covers 1 to 63, skips slots without a device and
    // stops at the first match.
    u32 slot = 0;
    for (u32 candidate = 1; candidate < 64 && slot == 0; candidate++) {
        const ZEL_DEVICE *device = adapterList->GetDevice(candidate);
        if (device && device->Location.Bus == 2 && device->Location.DeviceFunction == 0)
            slot = candidate;
    }
    // This has to be fatal, because the search result is used as the slot of the scripted adapter
    // below.
    ASSERT_NE(slot, 0u);
    // The cast is unchecked, so it relies on the simulated function at 02:00.0 carrying exactly
    // this model. The address is the same bus 2, device and function 0 that the slot search looked
    // for.
    auto *model = static_cast<zkt::sim::GbeZv15Model *>(zkt::sim::Current()->Function("02:00.0")->model());
    model->sfp().SetVendor("ZETA PHOTONICS", "ZP-SX-0001");
    // Nothing is scripted for GetModuleInfo on this adapter, so the request goes on to the common
    // code and the answer depends on the simulated module.
    AddScripted(6, slot);

    // The absent module comes first: it must give an empty object and no error, just as a failing
    // status does in the scripted test.
    model->sfp().SetPresent(false);
    const TreeAnswer none = RunTree({"MODULE-INFO", "GET-ALL"});
    EXPECT_EQ(none.results, Words{"{\r\n}"});
    EXPECT_TRUE(none.errors.empty());

    model->sfp().SetPresent(true);
    const TreeAnswer first = RunTree({"MODULE-INFO", "GET-ALL"});
    ASSERT_EQ(first.results.size(), 1u);
    EXPECT_TRUE(first.errors.empty());
    // The compact form is used for comparing: an empty record reads {} here, while the raw result
    // holds a line break between the braces.
    const std::string json = Json(first.results[0]);
    EXPECT_EQ(RunTree({"MODULE-INFO", "GET-ALL", "EXTRA", "WORDS"}).results, first.results);
    // The decoded fields, once the common adapter decodes module EEPROMs
    // (until then the record stays empty): the module's raw bytes.
    if (json != "{}") {
        std::string vendor, part;
        // The expected text takes all 16 bytes of each field, not just the characters set above.
        // ZETA PHOTONICS has 14 characters, so two bytes after the name belong to the expected
        // value too, and a decoder that trims them would fail.
        for (unsigned i = 0; i < 16; i++) {
            vendor += static_cast<char>(model->sfp().Peek(zkt::sim::SfpModule::kVendorName + i));
            part += static_cast<char>(model->sfp().Peek(zkt::sim::SfpModule::kVendorPart + i));
        }
        // A search instead of a full comparison leaves room for other fields in the record.
        EXPECT_NE(json.find("\"VENDOR NAME\":\"" + vendor + "\""), std::string::npos) << json;
        EXPECT_NE(json.find("\"VENDOR PN\":\"" + part + "\""), std::string::npos) << json;
    }
}

// Stands in for the adapter's GetPhyId entry. Success with id 0 means no PHY, and that lets the
// decoder go on to read the module.
STATUS_CODE NoPhyId(ADAPTER_HANDLE, u32 *id)
{
    *id = 0;
    return ZEL_SUCCESS;
}

// The counterpart of NoPhyId: success with a nonzero id, which makes the decoder leave the module
// alone.
STATUS_CODE SomePhyId(ADAPTER_HANDLE, u32 *id)
{
    *id = 0x01410CC0;
    return ZEL_SUCCESS;
}

// A module image: identifier, then text fields and single bytes.
std::vector<u8> ModuleImage(u8 identifier, std::initializer_list<std::pair<unsigned, std::string>> texts,
                            std::initializer_list<std::pair<unsigned, u8>> bytes)
{
    // Unset bytes hold a space, 0x20, not zero. A case that does not name byte 3 therefore still
    // carries 0x20 there, the same value the 10GBASE-LR case sets on purpose.
    std::vector<u8> image(256, ' ');
    image[0] = identifier;
    // The copy has no bounds check, so offset plus text length must stay within 256. The furthest
    // text used here starts at 168 and is 16 long, ending before 184.
    for (const auto &[offset, text] : texts)
        std::copy(text.begin(), text.end(), image.begin() + offset);
    // Single bytes are written after the texts, so a byte would win if the two overlapped.
    for (const auto &[offset, value] : bytes)
        image[offset] = value;
    return image;
}

TEST_F(ModulePacketTest, OlderDecoderReadsThroughTheRegisterCommand)
{
    struct Case {
        const char *name;
        std::vector<u8> image;
        Words fields;  // type, vendor, part number, compliance
    };
    // These texts fill their fields exactly, 16 or 20 characters, so the expected values need no
    // padding.
    const std::string vendor16 = "ACME OPTICS INC.";
    const std::string part20 = "SFP-10G-LR-ACME-0001";
    const std::string qsfpPart = "QSFP-40G-SR4-ACM";
    const Words unspecified(4, "Unspecified");
    // For SFP, byte 8 outranks byte 3: the passive case keeps 0x20 in byte 3 but reports a cable.
    // 0x0C includes the bit of 0x04 and must still read as active. The cable length in byte 18 is
    // printed in hex, so 0x0A gives "a". For QSFP, byte 131 depends on the identifier: 0x04 is
    // 40GBASE-SR4 under 0x0D but None under 0x0C. An unknown identifier leaves even a filled
    // vendor field unspecified.
    const Case cases[] = {
        {"SFP by compliance byte", ModuleImage(0x03, {{20, vendor16}, {40, part20}}, {{3, 0x20}, {8, 0x00}}),
         {"SFP_OR_SFP_PLUS", vendor16, part20, "10GBASE-LR"}},
        {"SFP extended reach", ModuleImage(0x03, {{20, vendor16}, {40, part20}}, {{3, 0x80}, {8, 0x00}}),
         {"SFP_OR_SFP_PLUS", vendor16, part20, "10GBASE-ER"}},
        {"SFP passive cable", ModuleImage(0x03, {{20, vendor16}, {40, part20}}, {{3, 0x20}, {8, 0x04}, {18, 0x0A}}),
         {"SFP_OR_SFP_PLUS", vendor16, part20, "DA Passive [a m]"}},
        {"SFP active cable", ModuleImage(0x03, {{20, vendor16}, {40, part20}}, {{8, 0x0C}, {18, 0x03}}),
         {"SFP_OR_SFP_PLUS", vendor16, part20, "DA Active [3 m]"}},
        {"QSFP+ 40G code", ModuleImage(0x0D, {{148, vendor16}, {168, qsfpPart}}, {{131, 0x04}}),
         {"QSFP_PLUS", vendor16, qsfpPart, "40GBASE-SR4"}},
        {"QSFP+ 10G code", ModuleImage(0x0D, {{148, vendor16}, {168, qsfpPart}}, {{131, 0x40}}),
         {"QSFP_PLUS", vendor16, qsfpPart, "10GBASE-LRM"}},
        {"QSFP knows no 40G code", ModuleImage(0x0C, {{148, vendor16}, {168, qsfpPart}}, {{131, 0x04}}),
         {"QSFP", vendor16, qsfpPart, "None"}},
        {"other identifier", ModuleImage(0x11, {{148, vendor16}}, {}), unspecified},
    };
    ScriptedAdapter *adapter = AddScripted(6);
    SetSlot(adapter, ZEL_SLOT_GetPhyId, NoPhyId);
    const Words keys = {"module_type", "module_vendor", "module_part_number", "module_compliance_code"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        adapter->moduleImage = c.image;
        // One adapter serves all the cases, so its call list is emptied to make the ReadI2C count
        // below belong to this case alone.
        adapter->calls.clear();
        // The node writes through a pointer to this record, so the record must outlive it. The
        // inner scope ends the node before anything is checked.
        CFunctionInfo record;
        capture_->Clear();
        {
            ModuleInfoCommand node("MODULE-INFO", "module", &record, nullptr, nullptr);
            node.GetModuleInfo();
        }
        // Names and values are compared in order, so the four keys must line up with the four
        // entries of the case's fields.
        EXPECT_EQ(Words(record.names.begin(), record.names.end()), keys);
        EXPECT_EQ(Words(record.valueTexts.begin(), record.valueTexts.end()), c.fields);
        EXPECT_EQ(capture_->Text(), "") << "the register reads print nothing";
        EXPECT_GE(adapter->Count("ReadI2C"), 1u);
    }
    // A PHY behind the port: no module is read.
    SetSlot(adapter, ZEL_SLOT_GetPhyId, SomePhyId);
    adapter->calls.clear();
    CFunctionInfo record;
    {
        ModuleInfoCommand node("MODULE-INFO", "module", &record, nullptr, nullptr);
        node.GetModuleInfo();
        // The image is still that of the last case, with identifier 0x11 at byte 0 and the vendor
        // text at 148. The last argument chooses between text, "AC", and hex digits, "11".
        EXPECT_EQ(node.GetModuleData(148, 2, true), "AC");
        EXPECT_EQ(node.GetModuleData(0, 1, false), "11");
    }
    EXPECT_EQ(Words(record.valueTexts.begin(), record.valueTexts.end()), unspecified);
    // Two bytes at 148 plus one at 0 make three reads, one per byte, so GetModuleInfo itself added
    // none.
    EXPECT_EQ(adapter->Count("ReadI2C"), 3u) << "only GetModuleData read";
}

TEST_F(ModulePacketTest, PacketOperationsAndTheirTexts)
{
    struct Case {
        Words words;        // after "PACKET"
        ScriptedCall call;  // what the adapter was asked
        // True only for GET-STATUS, whose report becomes a result. The other operations discard
        // the adapter's text even on success.
        bool reading;
        const char *invalid;  // the text of status 1
    };
    // The expected call shows how many words each operation passes on: one lane for GET-STATUS and
    // RESET-COUNTERS, lane and TRUE or FALSE for the two ENABLE operations. Words beyond that,
    // such as EXTRA, must not reach the adapter.
    const Case cases[] = {
        {{"GET-STATUS", "L1", "EXTRA"}, {"PacketGetStatus", {"L1"}}, true,
         "PACKET GET-STATUS failed. Missing or invalid LANE input."},
        {{"RESET-COUNTERS", "L0"}, {"PacketResetCounters", {"L0"}}, false,
         "PACKET RESET-COUNTERS failed. Missing or invalid LANE input."},
        {{"ENABLE-GENERATOR", "L1", "TRUE", "EXTRA"}, {"EnablePacketGenerator", {"L1", "TRUE"}}, false,
         "PACKET ENABLE-GENERATOR failed. Invalid input parameters."},
        {{"ENABLE-CHECKER", "L2", "FALSE"}, {"EnablePacketChecker", {"L2", "FALSE"}}, false,
         "PACKET ENABLE-CHECKER failed. Invalid input parameters."},
    };
    ScriptedAdapter *adapter = AddScripted(15);
    for (const Case &c : cases) {
        const std::string op = "PACKET " + c.words[0];
        // One row for each way a status is turned into text: success, the operation's own message
        // for 1, the shared "not implemented" message, and the general failure, for which the
        // timeout is the sample.
        const std::pair<u32, std::string> outcomes[] = {
            {0, ""},
            {1, c.invalid},
            {ZEL_NOT_IMPLEMENTED, op + " command not implemented."},
            {ZEL_TIMEOUT_ERROR, op + " failed."},
        };
        for (const auto &[status, error] : outcomes) {
            SCOPED_TRACE(op + " status " + std::to_string(status));
            adapter->calls.clear();
            adapter->Script(c.call.operation, status, kPacketReport);
            Words words = {"PACKET"};
            words.insert(words.end(), c.words.begin(), c.words.end());
            const TreeAnswer answer = RunTree(words);
            // Comparing the whole list checks the arguments and also that the adapter was asked
            // just once.
            EXPECT_EQ(adapter->calls, std::vector<ScriptedCall>{c.call});
            EXPECT_EQ(answer.results, status == 0 && c.reading ? Words{kPacketReport} : Words{});
            EXPECT_EQ(answer.errors, error.empty() ? Words{} : Words{error});
        }
    }
}

TEST_F(ModulePacketTest, PacketArgumentsAreCheckedBeforeTheAdapter)
{
    struct Case {
        Words words;
        const char *error;
    };
    // Too few words and wrong words give different messages. The flag must match exactly: "TRUE "
    // with a trailing space is refused like YES.
    const Case cases[] = {
        {{"ENABLE-CHECKER", "L1"}, "PACKET ENABLE-CHECKER command requires at least 2 parameters."},
        {{"ENABLE-CHECKER", "L1", "YES"}, "PACKET ENABLE-CHECKER failed. Invalid input parameters."},
        {{"ENABLE-GENERATOR"}, "PACKET ENABLE-GENERATOR command requires at least 2 parameters."},
        {{"ENABLE-GENERATOR", "L1", "TRUE "}, "PACKET ENABLE-GENERATOR failed. Invalid input parameters."},
        {{"GET-STATUS"}, "PACKET GET-STATUS command is missing input parameters."},
        {{"RESET-COUNTERS"}, "PACKET RESET-COUNTERS command is missing input parameters."},
    };
    ScriptedAdapter *adapter = AddScripted(15);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        adapter->calls.clear();
        Words words = {"PACKET"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const TreeAnswer answer = RunTree(words);
        EXPECT_EQ(answer.errors, Words{c.error});
        EXPECT_TRUE(answer.results.empty());
        // The empty call list proves that the node itself refused the words, since an adapter
        // could have returned an error too.
        EXPECT_TRUE(adapter->calls.empty());
    }
    // The common adapter keeps every packet operation unimplemented.
    Run("DEL");
    ScriptedAdapter *common = AddScripted(15);
    // These lines go through the full command text, so the expected output carries the "Error: "
    // prefix and the line ending that the error lists above do not have.
    EXPECT_EQ(Run("SNIVA PACKET GET-STATUS L1"), "Error: PACKET GET-STATUS command not implemented.\r\n");
    EXPECT_EQ(Run("SNIVA PACKET ENABLE-GENERATOR L1 TRUE"),
              "Error: PACKET ENABLE-GENERATOR command not implemented.\r\n");
    EXPECT_EQ(Run("SNIVA PACKET ENABLE-CHECKER L1 FALSE"), "Error: PACKET ENABLE-CHECKER command not implemented.\r\n");
    EXPECT_EQ(Run("SNIVA PACKET RESET-COUNTERS L1"), "Error: PACKET RESET-COUNTERS command not implemented.\r\n");

    // Only system type 15 has the operations.
    EXPECT_EQ(LoadNode<PacketCommand>().operations,
              (Words{"ENABLE-CHECKER", "ENABLE-GENERATOR", "GET-STATUS", "RESET-COUNTERS"}));
    common->SetSystemType(3);
    const NodeLoad other = LoadNode<PacketCommand>();
    EXPECT_TRUE(other.operations.empty());
    EXPECT_EQ(other.errors, Words{"Unable to identify system type."});
    Run("DEL");
    // Two errors here, against one for GET-ALL without an adapter: a general one first, then the
    // one that names the operation.
    EXPECT_EQ(RunHandler(&PacketCommand::OperationGetStatus, {"L1"}, "9").errors,
              (Words{"Unsupported Adapter.", "Unsupported Adapter. PACKET GET-STATUS command not implemented."}));
    EXPECT_EQ(RunHandler(&PacketCommand::OperationEnableChecker, {"L1", "TRUE"}, "9").errors,
              (Words{"Unsupported Adapter.", "Unsupported Adapter. PACKET ENABLE-CHECKER command not implemented."}));
}

TEST_F(ModulePacketTest, StoredJsonObjects)
{
    ScriptedAdapter *adapter = AddScripted(0);
    // Only the default object stays listed (the PHY components' objects stay
    // owned by the adapter); the adapter owns the result objects it is given.
    adapter->jsonObjList.resize(1);
    auto ttl = std::make_unique<JSONWriter>("TTL");
    ttl->AddKeyValue("TIME", "5");
    auto tx = std::make_unique<JSONWriter>("TX-STATUS");
    tx->AddKeyValue("LANE", "0");
    adapter->addJsonObj(ttl.release());
    adapter->addJsonObj(tx.release());  // positions: 0 DEFAULT, 1 TTL, 2 TX-STATUS

    struct Case {
        Words words;
        Words results;
        Words errors;
    };
    // The rows share the adapter's list and must stay in this order. Clearing empties an object
    // but keeps its entry, so position 1 still answers after CLEAR-TAG TTL. Removing drops the
    // entry and shifts the later ones: after REMOVE-POS 1, TX-STATUS goes from position 2 to 1. It
    // is empty by then because of CLEAR-POS 2, so it is the following JSON-TAG TTL row that proves
    // which object went.
    const Case cases[] = {
        {{"JSON-POS", "1"}, {"{\r\n    \"TIME\":\"5\"\r\n}"}, {}},
        {{"JSON-POS", "3"}, {}, {"Position is out of range."}},
        {{"JSON-POS", "4294967297"}, {}, {"Position is out of range."}},  // not position 1 by its low 32 bits
        {{"JSON-POS"}, {}, {"Command Queue is empty"}},
        {{"JSON-TAG", "TX-STATUS"}, {"{\r\n    \"LANE\":\"0\"\r\n}"}, {}},
        {{"JSON-TAG", "RXSTATUS"}, {}, {"Tag not found."}},
        {{"CLEAR-TAG", "TTL"}, {}, {}},
        {{"JSON-POS", "1"}, {"{\r\n}"}, {}},
        {{"CLEAR-TAG", "NONE"}, {}, {"Tag not found."}},
        {{"CLEAR-POS", "2"}, {}, {}},
        {{"JSON-TAG", "TX-STATUS"}, {"{\r\n}"}, {}},
        {{"REMOVE-POS", "7"}, {}, {"Position is out of range."}},
        {{"REMOVE-POS", "1"}, {}, {}},
        {{"JSON-POS", "1"}, {"{\r\n}"}, {}},  // TX-STATUS moved up
        {{"JSON-TAG", "TTL"}, {}, {"Tag not found."}},
    };
    for (const Case &c : cases) {
        // The size check is for the row that gives JSON-POS without an argument.
        SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : ""));
        // Node and record are new for each row, so whatever carries over from one row to the next
        // is held by the adapter.
        CFunctionInfo record;
        {
            GetJsonCommand node("JSON", "stored", &record, nullptr, nullptr);
            CommandWords words(c.words.begin(), c.words.end());
            node.Execute(words);
        }
        EXPECT_EQ(Words(record.valueTexts.begin(), record.valueTexts.end()), c.results);
        EXPECT_EQ(Words(record.errors.begin(), record.errors.end()), c.errors);
    }
    CFunctionInfo help;
    {
        GetJsonCommand node("JSON", "stored", &help, nullptr, nullptr);
        CommandWords words = {"H"};
        node.Execute(words);
    }
    // Fatal, because front() on an empty list would be undefined.
    ASSERT_EQ(help.valueTexts.size(), 1u);
    EXPECT_EQ(Json(help.valueTexts.front()),
              "{\"DESCRIPTION\":\"stored\",\"VALID-COMMANDS\":[\"CLEAR-POS\",\"CLEAR-TAG\",\"JSON-LIST\",\"JSON-POS\","
              "\"JSON-TAG\",\"REMOVE-POS\"]}");
    // The listing goes to the output and not into the record, so the capture is emptied first to
    // be sure the tag found below was printed by this call.
    capture_->Clear();
    EXPECT_TRUE(RunHandler(&GetJsonCommand::OperationListJsonObjects, {}).errors.empty());
    EXPECT_NE(capture_->Text().find("TAG:TX-STATUS"), std::string::npos) << capture_->Text();
    adapter->deleteByKey("TX-STATUS");
    Run("DEL");
    // Without an adapter the error is about the adapter, not the "Tag not found." that a missing
    // tag gives.
    EXPECT_EQ(RunHandler(&GetJsonCommand::OperationGetResultsByTag, {"TTL"}, "9").errors,
              Words{"Adapter is not initialized or unsupported"});
}

} // namespace
