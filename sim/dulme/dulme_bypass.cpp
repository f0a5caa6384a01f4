// The bypass controller of the 10-gigabit controller model.
#include "sim/dulme/dulme_bypass.h"

#include "sim/core/model_settings.h"

namespace zkt::sim {

// Models a bypass controller driven through a clock and a data pin. PinsWritten finds start and
// stop conditions in the pin changes and shifts in a 32-bit command, which Execute applies at the
// stop; PinsRead returns the output level PinsWritten last set. The top two bits of a command
// choose the page that Answer reads. While present_ is false the pins pass through untouched.
bool DulmeBypass::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = key == "bypass-controller";
    if (!*handled)
        return false;
    if (value != "on" && value != "off")
        return RefuseSetting(error, "bypass-controller is on or off");
    present_ = value == "on";
    return true;
}

u32 DulmeBypass::Answer(u32 page) const
{
    switch (page) {
    case 0:
    case 1:
        return pages_[page];
    case 2:
        // Shows the byte latched by an earlier command, so reading an address takes one command to
        // select it and another to fetch it.
        return (u32)log_newest_ << 20 | (u32)latched_ << 8 | eeprom_[latched_];
    default:
        return 0;
    }
}

void DulmeBypass::Execute(u32 command)
{
    commands_++;
    last_command_ = command;
    const u32 page = command >> 30;
    const bool write = (command & 0x20000000u) != 0;
    if (page == 2) {
        latched_ = (u8)(command >> 8);
        // Without both bits the command only selects the address.
        if (write && (command & 0x10000)) {
            eeprom_[latched_] = (u8)command;
            eeprom_writes_++;
        }
    } else if (page == 0 && write) {
        // Bits 3:2 keep their old value whatever is written.
        pages_[0] = (command & 0x1FFFFFF3u) | (pages_[0] & 0xC);
    } else if (page == 1 && write) {
        pages_[1] = command & 0x1FFFFFFFu;
    }
}

void DulmeBypass::PinsWritten(u32 before, u32 after)
{
    if (!present_)
        return;
    const bool sck_was = before & pins_.sck, sck = after & pins_.sck;
    const bool sdi_was = before & pins_.sdi, sdi = after & pins_.sdi;
    if (sck_was && sck && sdi_was && !sdi) {
        // Start.
        open_ = true;
        bits_ = command_ = 0;
        answer_ = 0xFFFFFFFFu;
        sdo_ = true;
        return;
    }
    // A transfer cut short of 32 bits is dropped without effect.
    if (sck_was && sck && !sdi_was && sdi) {
        // Stop.
        if (open_ && bits_ == 32)
            Execute(command_);
        open_ = false;
        sdo_ = true;
        return;
    }
    if (!open_)
        return;
    if (!sck_was && sck && bits_ < 32) {
        command_ = command_ << 1 | (sdi ? 1 : 0);
        // After two bits command_ holds just the page number, which is enough to prepare the
        // answer before its data bits are due.
        if (++bits_ == 2)
            answer_ = 0xC0000000u | (Answer(command_) & 0x3FFFFFFFu);
    } else if (sck_was && !sck && bits_ >= 1 && bits_ <= 32) {
        // With n bits in, answer bit 32 - n goes out: after three bits that is bit 29, the first
        // of the page's data.
        sdo_ = (answer_ >> (32 - bits_)) & 1;
    }
}

u32 DulmeBypass::PinsRead(u32 value) const
{
    if (!present_)
        return value;
    return sdo_ ? value | pins_.sdo : value & ~pins_.sdo;
}

} // namespace zkt::sim
