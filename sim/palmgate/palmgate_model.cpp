// The system-on-chip personality of the 100-gigabit model: its settings,
// the board's registers, the firmware commands it answers before the
// 100-gigabit peer (link topology, MDIO), the side band's Jastro firmware
// and the descriptor log.
#include "sim/palmgate/palmgate_model.h"

#include <stdio.h>

#include <algorithm>
#include <iterator>

#include "sim/blocks/register_file.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

// Byte 18 of a topology query holds the node type in its low four bits and the context in its high
// four: 0x31 is context 3, type 1, the I/O expander.
constexpr u8 kNodeTypeMask = 0x0F, kCageNode = 6, kGpioNode = 1;
constexpr u8 kRcOk = 0, kRcNoEntry = 2;
constexpr u8 kJastroDestination = 2;
constexpr u32 kDeadWord = 0xDEADBEEF;

// Returns false on any other word and leaves the flag as it was.
bool YesNo(const std::string &value, bool *flag)
{
    if (value != "yes" && value != "no")
        return false;
    *flag = value == "yes";
    return true;
}

// "key:value" of a setting handed to a component model.
bool SplitPair(const std::string &value, std::string *key, std::string *rest)
{
    // Only the first colon splits, so "a:b:c" gives "a" and "b:c". An empty key is refused, while
    // an empty rest passes.
    const size_t colon = value.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    *key = value.substr(0, colon);
    *rest = value.substr(colon + 1);
    return true;
}

// Tries the pair on the given model and records it only when accepted, so a later replay of the
// kept list meets no pair that was refused here.
template <typename Model>
bool PassOn(Model &model, const std::string &name, const std::string &value, std::string *error,
            std::vector<std::pair<std::string, std::string>> *kept)
{
    std::string key, rest;
    if (!SplitPair(value, &key, &rest))
        return RefuseSetting(error, name + " is key:value");
    if (!model.Configure(key, rest, error))
        return false;
    kept->emplace_back(key, rest);
    return true;
}

std::string Hex(const u8 *bytes, size_t count)
{
    std::string text;
    // Room for two digits and the terminating zero.
    char pair[3];
    for (size_t i = 0; i < count; i++) {
        snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    // The dash stands for an empty buffer, so a log line keeps its five space-separated fields.
    return text.empty() ? "-" : text;
}

} // namespace

std::vector<std::string> PalmgateModel::Settings() const
{
    std::vector<std::string> names = OzukModel::Settings();
    AppendSettings(&names, kPalmgateSettings);
    return names;
}

bool PalmgateModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    // The handled flag separates a key that is not the board's from a board key with a bad value.
    // Only the first goes on to OzukModel; the second returns with the error ConfigureBoard has
    // set.
    bool handled = false;
    const bool ok = ConfigureBoard(key, value, error, &handled);
    return handled ? ok : OzukModel::Configure(key, value, error);
}

bool PalmgateModel::ConfigureBoard(const std::string &key, const std::string &value, std::string *error,
                                   bool *handled)
{
    *handled = std::find(std::begin(kPalmgateSettings), std::end(kPalmgateSettings), key) !=
               std::end(kPalmgateSettings);
    if (!*handled)
        return false;
    unsigned long number = 0;
    if (key == "mac-port") {
        if (!ParseSettingNumber(value, 7, &number))
            return RefuseSetting(error, "mac-port is 0 to 7");
        // Only remembered here; Attach applies it, because the fallback is the PF number.
        mac_port_setting_ = (int)number;
        return true;
    }
    if (key == "mac-port-fail" || key == "muxed")
        return YesNo(value, key == "muxed" ? &muxed_ : &mac_port_fail_) || RefuseSetting(error, key + " is yes or no");
    if (key == "topology-fail") {
        std::string port, code;
        unsigned long p = 0, c = 0;
        if (!SplitPair(value, &port, &code) || !ParseSettingNumber(code, 0xFF, &c) ||
            (port != "own" && !ParseSettingNumber(port, 7, &p)))
            return RefuseSetting(error, "topology-fail is port:code or own:code");
        // "3:5" makes the cage query of port 3 answer 5, and "own:2" makes a query that names no
        // port answer 2. Repeating a port replaces its code.
        FailTopology(port == "own" ? kOwnPort : (int)p, (u8)c);
        return true;
    }
    if (key == "gpio-part") {
        std::string context, part;
        unsigned long p = 0;
        if (!SplitPair(value, &context, &part) || (context != "io" && context != "expander") ||
            !ParseSettingNumber(part, 0xFF, &p))
            return RefuseSetting(error, "gpio-part is io:part or expander:part");
        // Only the part number changes; the node's handle stays. The context test above leaves
        // just the two keys the map is built with.
        gpio_nodes_[context == "io" ? kIoContext : kExpanderContext].second = (u16)p;
        return true;
    }
    if (key == "descriptor-log") {
        if (value.empty())
            return RefuseSetting(error, "descriptor-log is a file name");
        descriptor_log_ = value;
        return true;
    }
    if (key == "sideband-deadbeef") {
        if (!ParseSettingNumber(value, 1000, &number))
            return RefuseSetting(error, "sideband-deadbeef is 0 to 1000");
        dead_sideband_reads_ = (u32)number;
        return true;
    }
    // Only the jastro key gets this far. A scratch model without a clock first takes the pairs
    // accepted so far, so the new pair is judged on top of them. The model is then dropped, and
    // Attach replays the list into the real one.
    JastroFirmwareModel check(nullptr);
    for (const auto &[k, v] : jastro_settings_)
        check.Configure(k, v, nullptr);
    return PassOn(check, key, value, error, &jastro_settings_);
}

void PalmgateModel::Attach(const DeviceHost &host)
{
    // The base attaches first; the steps below work on its registers and its firmware peer.
    OzukModel::Attach(host);
    // A negative setting means none was given, and the logical port is then the PF number. An
    // explicit 0 is a real choice and is kept.
    mac_port_ = mac_port_setting_ >= 0 ? (u32)mac_port_setting_ : pf_;
    RegisterFile &r = registers();
    r.Poke(kPortNumberBase + 4 * pf_, mac_port_);
    if (mac_port_fail_)
        SetDeadRegister(kPortNumberBase + 4 * pf_);
    r.Poke(kMuxRegister, muxed_ ? kMuxBit : 0);
    firmware_.topology_own_port = (int)mac_port_;
    jastro_ = std::make_unique<JastroFirmwareModel>(host.clock);
    for (const auto &[key, value] : jastro_settings_)
        jastro_->Configure(key, value, nullptr);
    // Each hook is a chain in which false means "not mine": the board's topology first, then the
    // external PHY, and what neither takes is left to the 100-gigabit peer. The lambdas capture
    // this, so the model must stay at its address while firmware_ can call them.
    firmware_.personality = [this](OzukFirmware::Channel, QueueDescriptor &desc, std::vector<u8> &, u8 *rc) {
        return Personality(desc, rc) || ext_phy_.Command(desc, rc);
    };
    // The Jastro firmware gets first pick of side-band messages; those Sideband declines go to
    // serdes_.
    firmware_.serdes = [this](u8 destination, bool write, u32 address, u32 *value, bool *ok) {
        return Sideband(destination, write, address, value, ok) ||
               serdes_.Message(destination, write, address, value, ok);
    };
    firmware_.observers.push_back([this](const OzukFirmware::Command &command) { LogDescriptors(command); });
}

// Returns whether the command was answered here; the return code in rc counts only when it was.
bool PalmgateModel::Personality(QueueDescriptor &desc, u8 *rc)
{
    switch (DescGet16(desc, 2)) {
    case 0x06E0:
        return Topology(desc, rc);
    default:
        return false;
    }
}

bool PalmgateModel::Topology(QueueDescriptor &desc, u8 *rc)
{
    const u8 nodeType = desc[18] & kNodeTypeMask;
    const bool named = desc[17] & 1;
    if (nodeType == kGpioNode) {
        // The high four bits of byte 18 are the context. An unknown one is still answered, with
        // kRcNoEntry, so the query goes no further.
        const auto gpio = gpio_nodes_.find(desc[18] >> 4);
        if (gpio == gpio_nodes_.end()) {
            *rc = kRcNoEntry;
            return true;
        }
        DescPut16(desc, 20, gpio->second.first);
        desc[22] = (u8)gpio->second.second;
        *rc = kRcOk;
        return true;
    }
    if (nodeType != kCageNode)
        return false;
    // A query that names its port is looked up by byte 16, otherwise by kOwnPort, whose -1 cannot
    // equal a byte. A cage with no injected failure returns false, leaving the normal answer to
    // the next in the chain.
    const auto failure = topology_failures_.find(named ? (int)desc[16] : kOwnPort);
    if (failure == topology_failures_.end())
        return false;
    *rc = failure->second;
    return true;
}

bool PalmgateModel::Sideband(u8 destination, bool write, u32 address, u32 *value, bool *ok)
{
    // Before Attach there is no Jastro model, and the message is declined.
    if (destination != kJastroDestination || !jastro_)
        return false;
    // Writes neither use up the count nor get the dead word. With a count of 2, the next two reads
    // answer 0xDEADBEEF and report success, and the third reaches the firmware model.
    if (!write && dead_sideband_reads_ > 0) {
        dead_sideband_reads_--;
        *value = kDeadWord;
        *ok = true;
        return true;
    }
    *ok = (write ? jastro_->Write(destination, address, *value) : jastro_->Read(destination, address, value)) == 0;
    // True even when the access failed: ok carries the failure, and declining would pass the
    // message on to serdes_.
    return true;
}

void PalmgateModel::LogDescriptors(const OzukFirmware::Command &command) const
{
    if (descriptor_log_.empty())
        return;
    // Opening and closing per command puts each line in the file before the next command runs. A
    // file that cannot be opened is skipped without an error, so logging does not disturb the
    // command.
    FILE *file = fopen(descriptor_log_.c_str(), "a");
    if (!file)
        return;
    fprintf(file, "0x%04X %s %s %s %s\n", DescGet16(command.request, 2),
            Hex(command.request.data(), command.request.size()).c_str(),
            Hex(command.buffer_in.data(), command.buffer_in.size()).c_str(),
            Hex(command.answer.data(), command.answer.size()).c_str(),
            Hex(command.buffer_out.data(), command.buffer_out.size()).c_str());
    fclose(file);
}

} // namespace zkt::sim
