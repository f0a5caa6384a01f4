// Adapter_Oskaland's help catalogue: for each key ("<group> <operation>")
// its description, usage and valid inputs, as one table.
#include <string>
#include <vector>

#include "adapter_oskaland.h"
#include "json_writer.h"

namespace {

// One valid input: a describing text, accepted words, integers or numbers.
struct Input {
    std::string key;
    std::string text;
    std::vector<std::string> words;
    std::vector<int32_t> integers;
    std::vector<float> numbers;
};

struct HelpEntry {
    const char *key;
    const char *description; // null: the entry has no text
    const char *usage;       // after the key
    std::vector<Input> inputs;
};

const std::vector<std::string> kBool = {"TRUE", "FALSE"};
const std::vector<std::string> kCapabilities = {
    "RAW",       "PWR",        "AGP",      "VPD",      "SLOT-ID",    "MSI",         "COMP-SWAP", "PCI-X",
    "TRANSPORT", "VENDOR",     "DEBUG",    "COMP-CTRL", "HOT-PLUG",  "BRIDGE",      "AGP",       "SEC",
    "PCIE",      "MSI-X",      "SATA-CONFIG", "ADV",   "ALLOC",      "NPEM",        "AER",       "VIRT",
    "DSN",       "BUDGET",     "ROOT-DEC", "ROOT-CTRL", "ROOT-EVENT", "MULTI-VIRT", "MFVC-VIRT", "RCRB",
    "VENDOR-E",  "ACCESS",     "ACS",      "ARI",      "ATS",        "SR-IOV",      "MR-IOV",    "MC",
    "PRI",       "AMD",        "BAR",      "DPA",      "TPH",        "LTR",         "PCIE2",     "PMUX",
    "PASID",     "LNR",        "DPC",      "L1-PM",    "PTM",        "M-PCIE",      "FRS",       "READY",
    "D-VENDOR",  "VF-BAR",     "DLINK",    "GEN4",     "GEN4-MARGIN", "HID"};

Input Text(const char *key, const char *text) { return {key, text, {}, {}, {}}; }
Input Words(const char *key, std::vector<std::string> words) { return {key, "", std::move(words), {}, {}}; }
const Input kAccess = Text("x", "JTAG or HOST");

const std::vector<Input> kBlockRead = {Text("a", "Block number"), Text("b", "Address"),
                                       Text("c", "End Address - Optional")};
const std::vector<Input> kBlockWrite = {Text("a", "Block number"), Text("b", "Address"), Text("c", "Value")};

const std::vector<HelpEntry> &Catalogue()
{
    static const std::vector<HelpEntry> entries = {
        {"PCIE-LINK GET-STATUS", "Gets status of the PCIe link.", " A:x", {kAccess}},
        {"PCIE-LINK SET-LINK-SPEED", "Sets PCIe link speed", " A:x SPD:y",
         {kAccess, {"y", "", {}, {}, {2.5f, 5.0f, 8.0f, 16.0f}}}},
        {"PCIE-LINK DISABLE-LB-ERROR-COUNT", "Disables leaky bucket error count", " A:x E:y",
         {kAccess, Words("y", kBool)}},
        {"PCIE-LINK RETRAIN", "Command to retrain PCIe link", " A:x ", {kAccess}},
        // The catalogue offers the five link widths, 2 among them, although the
        // width command itself refuses 2 on this family.
        {"PCIE-LINK SET-LINK-WIDTH", "Sets PCIe link width", " A:x W:y",
         {kAccess, {"y", "", {}, {1, 2, 4, 8, 16}, {}}}},
        {"PCIE-LINK SET-ASPM-STATE", "Sets ASPM state", " A:x S:y", {kAccess, Words("y", {"DISABLED", "L1"})}},
        {"PCIE-LINK CLEAR-AER-ERRORS", "Clears AER errors list.", " A:x", {kAccess}},
        {"PCIE-LINK CLEAR-PHY-ERRORS", "Clears PHY errors list", " A:x", {kAccess}},
        // The transmit status takes the access and lane words, no generation.
        {"PCIE-TX GET-STATUS", "Gets status of the PCIe TX.", " A:x L:z",
         {kAccess, Text("z", "Range of 0 to (LINK WIDTH - 1)")}},
        {"PCIE-LINK ENABLE-LEAKY-BUCKET",
         "Manages Leaky Bucket trigger threshold and throttling. Takes comma seperated list of inputs to enable, "
         "disables all others.",
         " A:x MODE:y SET:[z]",
         {kAccess, Words("y", {"THROTTLE", "TRIGGER"}), Words("z", {"NONE", "GEN2", "GEN3", "GEN4"})}},
        {"LTSSM-LOGGER GET-STATUS", "Gets status of the LTSSM-LOGGER.", " A:x", {kAccess}},
        {"LTSSM-LOGGER GET-LOG", "Gets the LTSSM-LOG.", " A:x INC:y", {kAccess, Words("y", {"AUTO", "MAN"})}},
        // The trigger command's own words: one trigger at a time.
        {"LTSSM-LOGGER SET-TRIGGER", "Sets LTSSM-LOGGER trigger settings.", " A:x MANUAL:y T:z MAIN:a SUB:b ARC:c",
         {kAccess, Words("y", kBool), Words("z", {"START", "STOP"}),
          Text("a", "TRIGGER: (MAIN-STATE), required when MANUAL is FALSE"),
          Text("b", "TRIGGER: (SUB-STATE) - Optional"), Text("c", "TRIGGER: (EXIT-ARC) - Optional, with SUB")}},
        {"REG RETHW", "Reads Ethernet Wrapper using direct addressing", " A:a E:b",
         {Text("a", "Address"), Text("b", "End Address - Optional")}},
        {"REG RETHW-SERDES", "Reads Ethernet wrapper register with Serdes Block specified", " B:a A:b E:c", kBlockRead},
        {"REG RPCIEW-PCS", "Reads PCIe wrapper register with PCS Block specified", " B:a A:b E:c", kBlockRead},
        {"REG RPCIEW-SERDES", "Reads PCIe wrapper register with Serdes Block specified", " B:a A:b E:c", kBlockRead},
        {"REG RDNLPSTORE", "Reads DNL P-Stores in either the Global or current Port context", " C:a A:b E:c",
         {Text("a", "(Context) GLOBAL/PORT"), Text("b", "(Address) 0x0:0x6F"),
          Text("c", "(End Address - Optional) 0x0:0x6F")}},
        {"REG WETHW", "Writes Ethernet Wrapper using direct addressing", " A:a V:b",
         {Text("a", "Address"), Text("b", "Value")}},
        {"REG WETHW-SERDES", "Writes Ethernet wrapper register with Serdes Block specified", " B:a A:b V:c",
         kBlockWrite},
        {"REG WPCIEW-PCS", "Writes PCIe wrapper register with PCS Block specified", " B:a A:b V:c", kBlockWrite},
        {"REG WPCIEW-SERDES", "Writes PCIe wrapper register with Serdes Block specified", " B:a A:b V:c",
         kBlockWrite},
        {"LINK SET-PACKET-CONFIG", "Sets transmission packet configuration options   ",
         " *INSERT ANY OPTIONAL PARAMETERS*",
         {Words("SIDE", {"LINE", "HOST"}), Words("EN-RND-DATA", kBool), Words("EN-RND-SIZE", kBool),
          Words("RESET", kBool), Words("I", kBool), Text("MIN-RND-SIZE", "Random Packet Min (48 - 9720)"),
          Text("MAX-RND-SIZE", "Random Packet Max (48 - 9720)"), Text("SIZE", "Packet Size (48 - 9720)"),
          Words("F", {"MARCHING", "RANDOM", "ALL-5A", "ALL-00", "ALL-FF", "ALL-AA"}), Text("A", "Address in Hex"),
          Words("M", {"DEFAULT"})}},
        {"LINK SET-PHY-CONFIG", "Sets Phy link configuration options", " SIDE:x PHY:y EN:a LESM:b AFEC:c AUTO:d MODE:e FEC:f",
         {Words("x", {"LINE", "HOST"}), Words("y", {"OKL"}), Words("a", kBool), Words("b", kBool), Words("c", kBool),
          Words("d", kBool), Text("e", "Comma delimited list of link modes"),
          Text("f", "Comma delimited list of FEC modes")}},
        {"REG RI2C", nullptr, "", {}},
        {"REG WI2C", nullptr, "", {}},
        {"REG RPCIE", "Read config space via parent. Capabilities from PCIe specification table 9.3.6/7",
         " C:a O:b E:c S:d",
         {Words("a", kCapabilities), Text("b", "Starting read offset in DWORDS from header of block"),
          Text("c", "(Optional) Ending read offset in DWORDS from header of block."), Words("d", {"DOWN", "UP"})}},
        {"REG WPCIE", "Write config space via parent. Capabilities from PCIe specification table 9.3.6/7",
         " C:a O:b V:c S:d",
         {Words("a", kCapabilities), Text("b", "Offset in DWORDS from header of block"),
          Text("c", "Value to write into register."), Words("d", {"DOWN", "UP"})}},
        {"LINK ENABLE-FW-MANAGEMENT",
         "Controls Link and Phy Management for All Links. All inputs are optional, default to true.",
         " LM:a PM:b ALL:c", {Words("a", kBool), Words("b", kBool), Words("c", kBool)}},
    };
    return entries;
}

} // namespace

u32 Adapter_Oskaland::getHelp(std::string key, std::string &text)
{
    for (const HelpEntry &entry : Catalogue()) {
        if (key != entry.key)
            continue;
        if (!entry.description)
            return ZEL_NOT_IMPLEMENTED;
        JSONWriter inputs;
        for (const Input &input : entry.inputs) {
            if (!input.words.empty())
                inputs.AddKeyValue(input.key, input.words);
            else if (!input.integers.empty())
                inputs.AddKeyValue(input.key, input.integers);
            else if (!input.numbers.empty())
                inputs.AddKeyValue(input.key, input.numbers);
            else
                inputs.AddKeyValue(input.key, input.text);
        }
        JSONWriter json;
        json.AddKeyValue("DESCRIPTION", entry.description);
        json.AddKeyValue("USAGE", key + entry.usage);
        json.AddKeyValue("VALID-INPUTS", inputs);
        text = json.GetJsonString();
        return 0;
    }
    return 1;
}
