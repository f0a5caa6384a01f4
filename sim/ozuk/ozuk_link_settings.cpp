// Settings of the 100-gigabit model's ports (PHY types, capabilities, media,
// media cage, whether a link may come up), and the registers that follow
// the firmware's link: 0x1E47A0 and the wake-up status.
#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"
#include "sim/ozuk/ozuk_model.h"

#include "sim/blocks/register_file.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Splits "a:b:c" into its pieces.
std::vector<std::string> LinkSettingPieces(const std::string &text)
{
    // The result holds at least one piece, because the text after the last colon is pushed even
    // when it is empty. An empty text gives one empty piece and "a::c" gives three, so callers may
    // read words[0] without a size check.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        pieces.push_back(text.substr(start, colon - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

// Any other word returns false and leaves *present as it was.
bool LinkPresentOrAbsent(const std::string &value, bool *present)
{
    if (value != "present" && value != "absent")
        return false;
    *present = value == "present";
    return true;
}

} // namespace

// Takes the keys that ConfigureLldp passed on. Values are checked in full before any port is
// written, so a refused setting leaves every port unchanged.
bool OzukModel::ConfigureLink(const std::string &key, const std::string &value, std::string *error)
{
    OzukLinkPeer &link = firmware_.link;
    if (key == "phy-types") {
        // -1 stands for no report mode given. "5:1" sets phy_low 5 and phy_high 1, while "2/5:1"
        // stores the pair {5, 1} under mode 2 in mode_types and leaves phy_low and phy_high alone.
        int mode = -1;
        std::string types = value;
        const size_t slash = value.find('/');
        unsigned long number = 0;
        if (slash != std::string::npos) {
            if (!ParseSettingNumber(value.substr(0, slash), 4, &number) || (number != 0 && number != 2 && number != 4))
                return RefuseSetting(error, "phy-types report mode is 0, 2 or 4");
            mode = (int)number;
            types = value.substr(slash + 1);
        }
        const std::vector<std::string> words = LinkSettingPieces(types);
        unsigned long low = 0, high = 0;
        if (words.size() > 2 || !ParseSettingNumber(words[0], ~0ul, &low) ||
            (words.size() == 2 && !ParseSettingNumber(words[1], ~0ul, &high)))
            return RefuseSetting(error, "phy-types is [mode/]low[:high]");
        for (OzukLinkPeer::Port &port : link.ports) {
            if (mode < 0) {
                port.phy_low = low;
                port.phy_high = high;
            } else {
                port.mode_types[(u8)mode] = {low, high};
            }
        }
        return true;
    }
    if (key == "phy-caps") {
        const std::vector<std::string> words = LinkSettingPieces(value);
        // These are the values of pieces left out: "7" gives caps 7, FEC options 0x0E and byte 35
        // of 1.
        unsigned long numbers[3] = {0x03, 0x0E, 1};
        // Must come before the loop, which uses the piece's index in the three-element array.
        if (words.size() > 3)
            return RefuseSetting(error, "phy-caps is caps[:fec[:byte35]]");
        for (size_t i = 0; i < words.size(); i++) {
            if (!ParseSettingNumber(words[i], 0xFF, &numbers[i]))
                return RefuseSetting(error, "phy-caps is caps[:fec[:byte35]], bytes each");
        }
        for (OzukLinkPeer::Port &port : link.ports) {
            port.caps = (u8)numbers[0];
            port.fec_options = (u8)numbers[1];
            port.byte35 = (u8)numbers[2];
        }
        return true;
    }
    if (key == "media" || key == "media-cage") {
        bool present = false;
        if (!LinkPresentOrAbsent(value, &present))
            return RefuseSetting(error, key + " is present or absent");
        for (OzukLinkPeer::Port &port : link.ports)
            (key == "media" ? port.media : port.cage) = present;
        return true;
    }
    if (key == "link-up-delay") {
        unsigned long ms = 0;
        if (!ParseSettingNumber(value, 600000, &ms))
            return RefuseSetting(error, "link-up-delay is 0 to 600000 ms");
        link.link_up_delay_ms = ms;
        return true;
    }
    if (key == "link-status") {
        const std::vector<std::string> words = LinkSettingPieces(value);
        unsigned long port = 0, byte = 0, number = 0;
        // The limits double as index bounds for ports and status_bytes. "0:4:9" puts 9 at byte 4
        // of port 0.
        if (words.size() != 3 || !ParseSettingNumber(words[0], OzukLinkPeer::kPorts - 1, &port) ||
            !ParseSettingNumber(words[1], 31, &byte) || !ParseSettingNumber(words[2], 0xFF, &number))
            return RefuseSetting(error, "link-status is port:byte:value (byte 0-31)");
        link.ports[port].status_bytes[byte] = (int)number;
        return true;
    }
    if (key == "link") {
        if (value != "up" && value != "down")
            return RefuseSetting(error, "link is up or down");
        for (OzukLinkPeer::Port &port : link.ports)
            port.link_allowed = value == "up";
        return true;
    }
    return RegisterFileModel::Configure(key, value, error);
}

void OzukModel::InstallLink()
{
    OzukLinkPeer &link = firmware_.link;
    link.pf = pf_;
    // Only logical port 0 drives the link register; reports for the other ports are dropped here.
    link.on_link = [this](u32 lport, const OzukLinkPeer::Port &port) {
        if (lport != 0)
            return;
        // The speed is tested first because __builtin_ctz is undefined for 0. The code is the
        // number of the lowest speed bit: speed 0x20 on a port that is up gives code 5, and the
        // register reads 0x54000000.
        const u32 code = port.up && port.speed ? (u32)__builtin_ctz(port.speed) : 0;
        registers().Poke(kLinkRegister, (port.up ? 1u << 30 : 0) | (code & 0xF) << 26);
    };
    // The callback is set before this loop, so a link report made while a port settles already
    // reaches the register.
    for (u32 lport = 0; lport < OzukLinkPeer::kPorts; lport++)
        link.Settle(lport);
    // The reset runs in two timed stages: 1 ms after the call the status goes to 2 and the window
    // closes, and emp_reset_ns later both are undone. Without a clock the reset is just counted.
    firmware_.on_emp_reset = [this] {
        emp_resets_++;
        if (!host_.clock)
            return;
        host_.clock->ScheduleAfter(1000000ull, [this] {
            registers().Poke(kResetStatus, 0x2);
            window_.SetEnabled(false);
            if (resets_never_end_)
                return;
            host_.clock->ScheduleAfter(emp_reset_ns, [this] {
                // The firmware's update state is settled before the status returns to 0, so code
                // that polls the status finds the adopted module version once the reset is over.
                firmware_.ClearPendingUpdates();
                firmware_.AdoptModuleVersion();
                registers().Poke(kResetStatus, 0);
                // Goes back to the configured setting, so a window switched off by
                // "register-window" stays off after the reset.
                window_.SetEnabled(window_enabled_);
            });
        });
    };
}

} // namespace zkt::sim
