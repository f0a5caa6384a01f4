// The traffic commands: the counter reports (QR, QT, GETSTATS, HC), RX and
// TX, the packet, link and test options of T1, SETPATTERN and LBC. They
// parse words, write the adapter's settings and call its operations; the
// traffic itself is the adapter's.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "adapter.h"
#include "adapter_commands.h"
#include "command_checks.h"
#include "io_controller.h"
#include "number_word.h"
#include "zkt_adapter.h"

namespace {

constexpr u32 kStateTransmit = 3;
constexpr u32 kStateBoth = 5;

bool Exactly(const char *word, const char *key)
{
    return strcasecmp(word, key) == 0;
}
const char *ValueAfterColon(const char *word)
{
    const char *colon = std::strchr(word, ':');
    return colon ? colon + 1 : "";
}

int Report(int argc, char **argv, void *selector, u32 kind)
{
    if (CAdapter *adapter = CommandAdapter(argc, argv, selector))
        adapter->SendStatCounters(static_cast<tdQueryType>(kind));
    return 0;
}

// A word and the value it writes.
struct WordValue {
    const char *word;
    u32 value;
    bool exact;  // the whole word, not a prefix
};

// The first row whose word the text matches.
const WordValue *Match(const char *text, const WordValue *rows, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (rows[i].exact ? Exactly(text, rows[i].word) : HasPrefix(text, rows[i].word))
            return &rows[i];
    }
    return nullptr;
}
template <size_t N> const WordValue *Match(const char *text, const WordValue (&rows)[N])
{
    return Match(text, rows, N);
}

const WordValue kPacketData[] = {
    {"MARCHING", 0, false}, {"RANDOM", 1, false}, {"00", 4, false},    {"AA", 6, true},    {"FF", 5, true},
    {"5A", 7, true},        {"55", 11, true},     {"K28_7", 12, true}, {"K28_5", 13, true},
};
const WordValue kPatterns[] = {
    {"SEQ", 0, false}, {"RAN", 1, false}, {"AA", 6, false},    {"00", 4, false}, {"0880", 10, false},
    {"55", 11, false}, {"5A", 7, false},  {"ACE53", 8, false}, {"FF", 5, false},
};
const WordValue kHeaders[] = {{"NONE", 0, false}, {"LEGACY", 1, false}, {"TCP", 36, false}, {"UDP", 37, false}};
// Tried in this order.
const WordValue kLinkModes[] = {
    {"XAUI", 1, false},  {"CX4", 2, false},    {"KX4", 4, false},   {"KX", 3, false},     {"BX", 6, false},
    {"SFI1G", 8, false}, {"SFI10G", 10, false}, {"KR4", 22, false}, {"KR2", 38, false},   {"KR", 11, false},
    {"XFI", 12, false},  {"XLAUI", 23, false},  {"XLPPI", 24, false}, {"SGMII", 26, false}, {"SR4", 36, false},
    {"LR4", 37, false},  {"SFPCU", 35, false},  {"CR4CU", 28, false}, {"CR4", 21, false},  {"CR1CU", 29, false},
    {"CR1", 27, false},  {"SR", 33, false},     {"LR", 34, false},
};
const WordValue kMasterSlave[] = {{"MASTER", 1, false}, {"SLAVE", 2, false}, {"SINGLE", 4, false}, {"MULTI", 3, false}};

// The speed text and duplex T1 starts from.
struct SpeedRow {
    u32 code;
    const char *text;
    u32 duplex;
};
const SpeedRow kSpeeds[] = {{0x1, "10", 0},     {0x2, "10", 1},     {0x4, "100", 0},    {0x8, "100", 1},
                            {0x20, "1000", 1},  {0x80, "10000", 1}, {0x100, "20000", 1}};

// The next transmission builds its packet anew from the settings.
void DropTestPacket(CAdapter *adapter)
{
    if (auto *common = dynamic_cast<CZKTAdapter *>(adapter))
        common->packetBuffer.reset();
}

// An ON/OFF option: the adapter call for each.
template <typename Call> void OnOff(const char *value, Call call, u32 on, u32 off)
{
    if (HasPrefix(value, "ON"))
        call(on);
    else if (HasPrefix(value, "OFF"))
        call(off);
}

} // namespace

int vexaCommandQr(vtclInterp *, int argc, char **argv, void *selector)
{
    return Report(argc, argv, selector, 1);
}
int vexaCommandQt(vtclInterp *, int argc, char **argv, void *selector)
{
    return Report(argc, argv, selector, 0);
}
int vexaCommandGetStats(vtclInterp *, int argc, char **argv, void *selector)
{
    return Report(argc, argv, selector, 2);
}
int vexaCommandHc(vtclInterp *, int argc, char **argv, void *selector)
{
    return Report(argc, argv, selector, 5);
}

int vexaCommandRx(vtclInterp *, int argc, char **argv, void *selector)
{
    if (CAdapter *adapter = CommandAdapter(argc, argv, selector))
        adapter->ieeeSettings.TxRxState = kStateBoth;
    return 0;
}

int vexaCommandTx(vtclInterp *, int argc, char **argv, void *selector)
{
    CAdapter *adapter = CommandAdapter(argc, argv, selector);
    if (!adapter)
        return 0;
    adapter->ieeeSettings.TxRxState = kStateBoth;
    adapter->getSpeedDuplex();
    adapter->ThreadedTransmit();
    if (argc == 2) {
        if (std::strcmp(argv[1], "BURST_MODE_OFF") == 0)
            adapter->txBurstCount = 0;
        else if (std::strcmp(argv[1], "BURST_MODE_ON") == 0)
            adapter->txBurstCount = 5000;
    }
    return 0;
}

namespace {

// A packet size or count: decimal as the C library reads it (reading stops
// at the first other character), within the 32 bits the setting holds. A
// negative value or one past 32 bits is refused with an error line (it
// would wrap to another count silently) and the setting stays.
bool ReadSetting(const char *word, const char *value, u32 *n)
{
    s64 read = 0;
    if (!ReadNumber(value, NumberForm::Lenient(), 0, 0xFFFFFFFFll, &read)) {
        ReportInvalidParameter(word);
        return false;
    }
    *n = static_cast<u32>(read);
    return true;
}

} // namespace

int vexaCommandT1(vtclInterp *, int argc, char **argv, void *selector)
{
    CAdapter *adapter = CommandAdapter(argc, argv, selector);
    if (!adapter)
        return 0;
    IEEE_ADAPTER_SETTINGS &s = adapter->ieeeSettings;
    adapter->getSpeedDuplex();
    char speed[10] = "";
    u32 duplex = 2;
    for (const SpeedRow &row : kSpeeds) {
        if (row.code == s.SpeedDuplex) {
            std::snprintf(speed, sizeof(speed), "%s", row.text);
            duplex = row.duplex;
        }
    }
    bool apply = false;
    u32 linkMode = 0;
    for (int i = 1; i < argc; i++) {
        const char *w = argv[i];
        const char *v = ValueAfterColon(w);
        char line[64];
        if (HasPrefix(w, "SHOWPACK")) {
            adapter->showPacket();
        } else if (HasPrefix(w, "SRCADDR:") || HasPrefix(w, "DESTADDR:")) {
            const bool source = HasPrefix(w, "SRCADDR:");
            const unsigned long long address = std::strtoull(v, nullptr, 16);
            std::snprintf(line, sizeof(line), source ? "SRCADDR:%llx\r\n" : "DESTADDR:%llx\r\n", address);
            vexasend(line, PRI_SILENT);
            if (source)
                adapter->setPacketSrcAddress(address);
            else
                adapter->setPacketDestAddress(address);
        } else if (HasPrefix(w, "ANE:")) {
            OnOff(v, [&](u32 x) { adapter->setANE(static_cast<_IEEE_ANE>(x)); }, 2, 1);
        } else if (HasPrefix(w, "SIZE:") || HasPrefix(w, "COUNT:")) {
            u32 n = 0;
            if (!ReadSetting(w, v, &n))
                continue;
            if (HasPrefix(w, "SIZE:"))
                adapter->setPacketSize(n);
            else
                adapter->setPacketsCount(n);
            DropTestPacket(adapter);
        } else if (HasPrefix(w, "SPEED:")) {
            std::snprintf(speed, sizeof(speed), "%s", std::strlen(v) < 10 ? v : "");
            DropTestPacket(adapter);
            apply = true;
        } else if (HasPrefix(w, "MODE:")) {
            apply = true;
            if (HasPrefix(v, "HALF")) {
                duplex = 0;
            } else if (HasPrefix(v, "FULL")) {
                duplex = 1;
            } else if (const WordValue *mode = Match(v, kLinkModes)) {
                linkMode = mode->value;
            }
        } else if (HasPrefix(w, "FORCELINK:")) {
            OnOff(v, [&](u32 x) { adapter->setForceLink(static_cast<_IEEE_FORCE_LINK>(x)); }, 1, 2);
        } else if (HasPrefix(w, "SCRAMBLER:")) {
            OnOff(v, [&](u32 x) { s.DisableScrambler = x; }, 2, 1);
        } else if (HasPrefix(w, "MDI:")) {
            if (HasPrefix(v, "MDIX"))
                adapter->setMDI(static_cast<_IEEE_MDI_TYPE>(1));
            else if (HasPrefix(v, "MDI"))
                adapter->setMDI(static_cast<_IEEE_MDI_TYPE>(3));
        } else if (HasPrefix(w, "EEE:")) {
            OnOff(v, [&](u32 x) { adapter->setEee(static_cast<u8>(x)); }, 1, 0);
        } else if (HasPrefix(w, "10BASETE:")) {
            OnOff(v, [&](u32 x) { adapter->set10BASETE(static_cast<u8>(x)); }, 1, 0);
        } else if (HasPrefix(w, "SMARTSPEED:")) {
            OnOff(v, [&](u32 x) { adapter->setSmartSpeed(static_cast<_IEEE_SMART_SPEED>(x)); }, 2, 1);
        } else if (HasPrefix(w, "MS:")) {
            if (const WordValue *choice = Match(v, kMasterSlave))
                s.MasterSlave = choice->value;
        } else if (HasPrefix(w, "HEADER:")) {
            if (const WordValue *header = Match(v, kHeaders))
                s.PacketHeader = header->value;
            DropTestPacket(adapter);
        } else if (HasPrefix(w, "PACKETDATA:")) {
            if (const WordValue *data = Match(v, kPacketData))
                s.PacketData = data->value;
            DropTestPacket(adapter);
        }
        if (HasPrefix(w, "TX"))
            s.TxRxState = kStateTransmit;
    }
    if (apply)
        adapter->setSpeedDuplex(speed, static_cast<ModeType>(duplex));
    if (linkMode != 0)
        adapter->SetLinkMode(static_cast<_tdHSSMode>(linkMode));
    return 0;
}

int vexaCommandSetPattern(vtclInterp *, int argc, char **argv, void *selector)
{
    CAdapter *adapter = CommandAdapter(argc, argv, selector);
    if (!adapter)
        return 0;
    if (const WordValue *pattern = Match(argv[1], kPatterns))
        adapter->ieeeSettings.PacketData = pattern->value;
    return 0;
}

namespace {

const char kValidSubcommands[] = "valid subcommands are: START, STOP, RESET, \r\nENABLE, DISABLE, THRESHOLD, STATUS\r\n";

// LBC's errors go out at the priority of every other "Error: " text, so
// that TCP clients see them too.
void LbcError(const std::string &text)
{
    vexasend(text.c_str(), PRI_SILENT);
}

// One character from 0 to 3.
bool CounterIndex(const char *text, i32 *index)
{
    if (std::strlen(text) != 1 || text[0] < '0' || text[0] > '3')
        return false;
    *index = text[0] - '0';
    return true;
}

} // namespace

int vexaCommandLBC(vtclInterp *, int argc, char **argv, void *selector)
{
    CAdapter *adapter = CommandAdapter(argc, argv, selector);
    if (!adapter)
        return 0;
    if (argc < 2) {
        LbcError(std::string("Error: Missing subcommand; ") + kValidSubcommands);
        return 0;
    }
    static const std::map<std::string, u32> kSubcommands = {
        {"START", 0}, {"STOP", 1}, {"RESET", 2}, {"ENABLE", 3}, {"DISABLE", 4}, {"THRESHOLD", 5}, {"STATUS", 6}};
    const auto found = kSubcommands.find(argv[1]);
    if (found == kSubcommands.end()) {
        LbcError(std::string("Error: Invalid subcommand; ") + kValidSubcommands);
        return 0;
    }
    const u32 subcommand = found->second;
    i32 index = -1, value = -1;
    if (subcommand == 3 || subcommand == 4) {
        const char *syntax = "Valid syntax: LBC ENABLE|DISABLE <0,1,2,3>\r\n";
        if (argc < 3) {
            LbcError(std::string("Error: Missing counter index; ") + syntax);
            return 0;
        }
        if (!CounterIndex(argv[2], &index)) {
            LbcError(std::string("Error: Invalid counter index; ") + syntax);
            return 0;
        }
    } else if (subcommand == 5) {
        const char *syntax = "Valid syntax: LBC THRESHOLD <0,1,2,3> <16 bit integer value>\r\n";
        if (argc < 4) {
            LbcError(std::string("Error: Missing arguments; ") + syntax);
            return 0;
        }
        if (!CounterIndex(argv[2], &index)) {
            LbcError(std::string("Error: Invalid counter index; ") + syntax);
            return 0;
        }
        value = static_cast<i32>(std::strtoul(argv[3], nullptr, 16));
    }
    adapter->execLBC(static_cast<E_LBCSUBCOMMAND>(subcommand), index, value);
    return 0;
}
