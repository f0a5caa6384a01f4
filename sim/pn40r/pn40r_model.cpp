// The switch host interface's PCIe endpoint model.
#include "sim/pn40r/pn40r_model.h"

#include <stdio.h>

#include "sim/blocks/shared_by_key.h"
#include "sim/core/machine.h"
#include "sim/core/model_settings.h"
#include "sim/core/physical_memory.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Simulates one PEP of a switch as a register file that reacts to being accessed. Configure
// gathers the settings; Attach turns several of them into register values and connects the flash,
// VPD, ring and shared-switch helpers, so role and switch settings have to come before it. Read
// and Write then decode the BAR under one recursive mutex and hand BAR 0 words to ReadWord and
// WriteWord, which pick out the words with side effects and treat the rest as storage. The rings
// are told of a BAR 0 write only after the register file has taken it. Delayed queue stops are
// worked out from the virtual clock on access, without a timer.
constexpr const char *kPn40rSettings[] = {
    "role",       "vf-index",    "bar4",         "alt-mode",     "bus-speed",     "bus-width",       "mac-address",
    "mac-markers", "queue-stop-us", "counter-step", "reset-completes", "switch-ready", "ari",         "msix-vectors",
    "vf-queues",  "vf-reset-stuck", "switch",     "lport-map",    "sm-peer",        "msix-lost-vector",
    "msix-ignores-mask", "stuck-bit", "msix-capability", "pcie-link"};

// Both control words sit 6 words into a queue's 64-word block, which is why ReadWord and WriteWord
// find them with word % 64 == 6.
constexpr u32 kTxDmaCtrl = 0x8006, kRxCtrl = 0x4006, kQueueTxEnable = 0x4000, kQueueRxEnable = 0x1;

// The MSI-X block: four table words a vector (address low and high, data,
// vector control with bit 0 the mask), the select word (bit 10 lets the
// triggers through) and one trigger word a vector.
constexpr u32 kMsixTable = 0x11000, kMsixSelect = 0x12000, kMsixTrigger = 0x12400, kMsixTableVectors = 256;
constexpr u32 kMsixSelectOn = 0x400;

// The bits the per-queue ring registers keep (the rest read 0): transmit
// and receive base low and high, length, and the 16-bit head words.
u32 QueueRegisterMask(u32 word)
{
    // Words outside the receive block (0x4000-0x7FFF) and the transmit block (0x8000-0xBFFF) keep
    // all 32 bits.
    if (word < 0x4000 || word >= 0x8000 + 64 * 256 || (word >= 0x4000 + 64 * 256 && word < 0x8000))
        return 0xFFFFFFFF;
    switch (word % 64) {
    case 0x0:
        return 0xFFFFFF80;
    case 0x1:
        return 0xFFFFFFFF;
    case 0x2:
        // Bits 7-19 only, so a length of 0x1234 is kept as 0x1200.
        return 0x000FFF80;
    case 0xD:
        // The same offset means different things in the two blocks: 0xD is the 16-bit word for
        // transmit, 0xE for receive.
        return word >= 0x8000 ? 0x0000FFFF : 0xFFFFFFFF;
    case 0xE:
        return word < 0x8000 ? 0x0000FFFF : 0xFFFFFFFF;
    default:
        return 0xFFFFFFFF;
    }
}

// On an unknown value the flag keeps its old setting, so a refused line changes nothing.
bool OnOff(const std::string &value, bool *flag)
{
    if (value == "on" || value == "yes")
        *flag = true;
    else if (value == "off" || value == "no")
        *flag = false;
    else
        return false;
    return true;
}

// PCI Express link speed codes for 2.5, 5 and 8 GT/s. The 0 for other speeds doubles as
// Configure's test for a bad bus-speed.
u32 SpeedCode(u32 speed) { return speed == 2500 ? 1 : speed == 5000 ? 2 : speed == 8000 ? 3 : 0; }

} // namespace

Pn40rModel::Pn40rModel() : regs_(kRegisterWords, 0)
{
    PutMac();
    for (u32 v = 0; v < kMsixTableVectors; v++)
        regs_[kMsixTable + 4 * v + 3] = 1; // every vector masked until its entry is set
}

ModelDefaults Pn40rModel::Defaults(u16 /*vendor*/, u16 /*device*/) const
{
    // The MSI-X line depends on msix_capability_, so msix-capability has to be configured before
    // the defaults are asked for.
    return NetworkDefaults(std::string("bar 0 mem64 4M\nbar 2 mem64 8K\nbar 4 mem64 64M\ncapability pm\n") +
                           (msix_capability_ ? "capability msix 256 2 0x0 2 0x1000\n" : "") + Pn40rVpd::ShapeLine());
}

std::vector<std::string> Pn40rModel::Settings() const
{
    std::vector<std::string> names;
    // Configure matches keys on its own and does not consult this list, so a new setting has to be
    // added in both places.
    AppendSettings(&names, kPn40rSettings);
    Pn40rFlash::AppendSettingNames(&names);
    Pn40rVpd::AppendSettingNames(&names);
    AppendSettings(&names, Pn40rRings::kSettings);
    AppendSettings(&names, Pn40rRingFaults::kSettings);
    return names;
}

bool Pn40rModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    unsigned long number = 0;
    if (Pn40rFlash::Owns(key))
        return flash_.Configure(key, value, error);
    if (Pn40rVpd::Owns(key))
        return vpd_.Configure(key, value, error);
    bool handled = false;
    // The result alone cannot tell a refused value from a key the rings do not know; `handled`
    // separates the two, and only an unknown key goes on to the chain below.
    const bool taken = rings_.Configure(key, value, error, &handled);
    if (handled)
        return taken;
    if (key == "role") {
        if (value != "pf" && value != "vf")
            return RefuseSetting(error, "role takes pf or vf");
        vf_ = value == "vf";
    } else if (key == "vf-index") {
        if (!ParseSettingNumber(value, 63, &number))
            return RefuseSetting(error, "vf-index takes 0 to 63");
        vf_index_ = (u32)number;
    } else if (key == "bar4" || key == "alt-mode" || key == "mac-markers" || key == "reset-completes" ||
               key == "switch-ready" || key == "ari" || key == "vf-reset-stuck") {
        bool *flag = key == "bar4" ? &bar4_on_ : key == "alt-mode" ? &alt_mode_ : key == "mac-markers" ? &mac_markers_
                     : key == "reset-completes" ? &reset_completes_ : key == "switch-ready" ? &switch_ready_
                     : key == "ari" ? &ari_ : &vf_reset_stuck_;
        if (!OnOff(value, flag))
            return RefuseSetting(error, key + " takes on or off");
    } else if (key == "bus-speed") {
        if (!ParseSettingNumber(value, 8000, &number) || SpeedCode((u32)number) == 0)
            return RefuseSetting(error, "bus-speed takes 2500, 5000 or 8000");
        bus_speed_ = (u32)number;
    } else if (key == "bus-width") {
        if (!ParseSettingNumber(value, 8, &number) || (number != 1 && number != 2 && number != 4 && number != 8))
            return RefuseSetting(error, "bus-width takes 1, 2, 4 or 8");
        bus_width_ = (u32)number;
    } else if (key == "pcie-link") {
        if (value != "up" && value != "down")
            return RefuseSetting(error, "pcie-link takes up or down");
        link_down_ = value == "down";
    } else if (key == "mac-address") {
        unsigned int b[6];
        char tail = 0;
        // The trailing %c makes sscanf return 7 when text follows the sixth byte, so only an exact
        // address gives 6. Parsing into b first leaves mac_ untouched on a refusal.
        if (sscanf(value.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6)
            return RefuseSetting(error, "mac-address takes aa:bb:cc:dd:ee:ff");
        for (int i = 0; i < 6; i++)
            mac_[i] = (u8)b[i];
    } else if (key == "queue-stop-us") {
        if (value == "never") {
            stop_delay_ns_ = kNever;
        } else {
            if (!ParseSettingNumber(value, 1000000000, &number))
                return RefuseSetting(error, "queue-stop-us takes microseconds or never");
            // Widened before multiplying: the largest value, 1000000000 us, becomes 10^12 ns,
            // which does not fit in 32 bits.
            stop_delay_ns_ = (u64)number * 1000;
        }
    } else if (key == "counter-step") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, "counter-step takes a 32-bit number");
        counter_step_ = (u32)number;
    } else if (key == "msix-vectors") {
        if (!ParseSettingNumber(value, 2048, &number) || number == 0)
            return RefuseSetting(error, "msix-vectors takes 1 to 2048");
        msix_vectors_ = (u32)number;
    } else if (key == "vf-queues") {
        if (!ParseSettingNumber(value, 16, &number) || number == 0)
            return RefuseSetting(error, "vf-queues takes 1 to 16");
        vf_queues_ = (u32)number;
    } else if (key == "switch") {
        if (value.empty())
            return RefuseSetting(error, "switch takes a name");
        switch_key_ = value;
    } else if (key == "lport-map") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, "lport-map takes a 32-bit number");
        lport_map_ = (u32)number;
    } else if (key == "msix-lost-vector") {
        if (!ParseSettingNumber(value, kMsixTableVectors - 1, &number))
            return RefuseSetting(error, "msix-lost-vector takes 0 to 255");
        msix_lost_vector_ = (u32)number;
    } else if (key == "msix-ignores-mask" || key == "msix-capability") {
        if (!OnOff(value, key == "msix-capability" ? &msix_capability_ : &msix_ignores_mask_))
            return RefuseSetting(error, key + " takes on or off");
    } else if (key == "stuck-bit") {
        unsigned int word = 0, bit = 0;
        char tail = 0;
        if (sscanf(value.c_str(), "%x:%u%c", &word, &bit, &tail) != 2 || word >= kRegisterWords || bit > 31)
            return RefuseSetting(error, "stuck-bit takes <word in hex>:<bit 0-31>");
        // Repeated lines add up. "12000:10", for example, keeps bit 10 of the MSI-X select word at
        // 0, so no trigger gets through. Only words that reach the plain store at the end of
        // WriteWord are affected.
        stuck_bits_[word] |= 1u << bit;
    } else if (key == "sm-peer") {
        if (value == "normal")
            peer_mode_ = Pn40rSwitch::PeerMode::kNormal;
        else if (value == "bad-version")
            peer_mode_ = Pn40rSwitch::PeerMode::kBadVersion;
        else if (value == "bad-indexes")
            peer_mode_ = Pn40rSwitch::PeerMode::kBadIndexes;
        else if (value == "silent")
            peer_mode_ = Pn40rSwitch::PeerMode::kSilent;
        else
            return RefuseSetting(error, "sm-peer takes normal, bad-version, bad-indexes or silent");
    } else {
        return DeviceModel::Configure(key, value, error);
    }
    // Run after each of the model's own settings, so mac-address and mac-markers can come in
    // either order.
    PutMac();
    return true;
}

void Pn40rModel::PutMac()
{
    const u32 marker = mac_markers_ ? 0xFF : 0;
    // With the default address 02:5a:1e:64:00:00 and markers on, word 0x29 becomes 0x025A1EFF and
    // word 0x28 becomes 0xFF640000. A later call overwrites whatever was written to the two words.
    regs_[0x29] = (u32)mac_[0] << 24 | (u32)mac_[1] << 16 | (u32)mac_[2] << 8 | marker;
    regs_[0x28] = marker << 24 | (u32)mac_[3] << 16 | (u32)mac_[4] << 8 | mac_[5];
}

void Pn40rModel::Attach(const DeviceHost &host)
{
    DeviceModel::Attach(host);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    flash_.Attach(host.clock);
    vpd_.Attach(host.function ? &host.function->config() : nullptr);
    // The rings work on this model's register vector and mutex through pointers, so regs_ must not
    // be resized or replaced from here on. The callback lets them read a word with its side
    // effects, such as a queue stop that has come due.
    rings_.Attach(&regs_, [this](u32 word) { return ReadWord(word); }, host.memory, host.clock, &mutex_);
    char key[96];
    const PciAddress &address = host.function->address();
    // PEPs share a switch when clock, segment, bus and switch name all agree. The clock's address
    // keeps separate simulated machines apart.
    snprintf(key, sizeof(key), "%p:%04x:%02x:%s", (void *)host.clock, address.segment, address.bus,
             switch_key_.c_str());
    switch_ = SharedByKey<Pn40rSwitch>(key);
    // Only a PF sets up the shared switch; a VF attaching with its own defaults would otherwise
    // overwrite the PF's settings.
    if (!vf_) {
        switch_->SetLportMap(lport_map_);
        switch_->SetPeerMode(peer_mode_);
        switch_->SetPeerActive(!alt_mode_);
    }
    regs_[0x1886A] = alt_mode_ ? 1 : 0;
    regs_[0x20C4] = switch_ready_ ? 0x2000 : 0;
    if (vf_) {
        for (u32 q = 0; q < 16; q++)
            regs_[0x800C + 64 * q] = q < vf_queues_ ? 0x50000 | (8 * q) : 0x50000;
    }
    PutMac();
}

// Without a clock the time stays at 0.
u64 Pn40rModel::Now() const { return host_.clock ? host_.clock->Peek() : 0; }

void Pn40rModel::SetCounter48(u32 low_word, u64 value)
{
    regs_[low_word % kRegisterWords] = (u32)value;
    // Only bits 32-47 go into the high word; anything above is dropped.
    regs_[(low_word + 1) % kRegisterWords] = (u32)(value >> 32) & 0xFFFF;
}

u32 Pn40rModel::bar4(u64 offset) const
{
    const auto found = bar4_.find(offset);
    return found == bar4_.end() ? 0 : found->second;
}

void Pn40rModel::LatchFault(u32 block, u64 address, u32 info, u32 status)
{
    regs_[block] = (u32)address;
    regs_[block + 1] = (u32)(address >> 32);
    regs_[block + 2] = info;
    // The status is the block's fourth word: 0xB, 0x13 and 0x1F for the blocks at 0x8, 0x10 and
    // 0x1C. WriteWord clears just that word on release, so address and info stay readable.
    regs_[block + 3] = status | 0x8000;
}

bool Pn40rModel::IsCounter(u32 word, bool *wide) const
{
    *wide = false;
    if (word >= 0x3800 && word <= 0x3807)
        return true;
    if (word < 0x4000 || word >= 0x4000 + 64 * 256 + 0x4000)
        return false;
    // Only a counter's low word counts as one here. The high word at the next index is plain
    // storage, so reading it moves nothing.
    const u32 at = word % 64;
    if (word >= 0x8000 && word < 0x8000 + 64 * 256) {
        *wide = at == 0xA;
        return at == 0x9 || at == 0xA;
    }
    if (word < 0x4000 + 64 * 256) {
        *wide = at == 0xC;
        return at == 0xA || at == 0xB || at == 0xC;
    }
    return false;
}

u32 Pn40rModel::ReadWord(u32 word)
{
    // The role decides who owns a mailbox word: a VF reaches its own window by vf_index_, a PF the
    // whole range. These tests come first because the contents live in the shared switch, not in
    // regs_.
    if (vf_ && word >= 0x20 && word < 0x30)
        return switch_->ReadVf(vf_index_, word);
    if (!vf_ && word >= Pn40rSwitch::kVfWindowBase && word < Pn40rSwitch::kSmWindowEnd)
        return switch_->ReadPf(word);
    if (word == 0x18842 || (word >= 0x18800 && word < 0x18840) || (vf_ && word == 0x10))
        return 0;
    // Bit 2 is computed at each read, so a value written to it is never seen.
    if (word == 0)
        return (regs_[0] & ~0x4u) | (bar4_on_ && !vf_ ? 0x4 : 0);
    if (word >= 0x4000 && word < 0x8000 + 64 * 256 && (word % 64 == 6)) {
        const auto found = stop_at_.find(word);
        // A delayed stop takes effect when the word is read at or after its deadline. Until such a
        // read, reg() still shows the enable bit set.
        if (found != stop_at_.end() && found->second != kNever && Now() >= found->second) {
            regs_[word] &= ~(word >= 0x8000 ? kQueueTxEnable : kQueueRxEnable);
            stop_at_.erase(found);
        }
        return regs_[word];
    }
    bool wide = false;
    if (counter_step_ && IsCounter(word, &wide)) {
        if (wide) {
            u64 value = (u64)regs_[word] | (u64)(regs_[word + 1] & 0xFFFF) << 32;
            // The carry crosses into the high word and the sum wraps at 48 bits: low 0xFFFFFFFF
            // and high 0 with a step of 1 become low 0 and high 1.
            value = (value + counter_step_) & 0xFFFFFFFFFFFFull;
            SetCounter48(word, value);
        } else {
            regs_[word] += counter_step_;
        }
    }
    return regs_[word % kRegisterWords];
}

void Pn40rModel::WriteWord(u32 word, u32 value)
{
    if (vf_ && word >= 0x20 && word < 0x30) {
        switch_->WriteVf(vf_index_, word, value);
        return;
    }
    if (!vf_ && word >= Pn40rSwitch::kVfWindowBase && word < Pn40rSwitch::kSmWindowEnd) {
        switch_->WritePf(word, value);
        return;
    }
    if (word == 0x18842 || (word >= 0x18800 && word < 0x18840) || (vf_ && word == 0x10))
        return;
    if (word >= 0x4000 && word < 0x8000 + 64 * 256 && word % 64 == 6 && (word < 0x4000 + 64 * 256 || word >= 0x8000)) {
        const u32 enable = word >= 0x8000 ? kQueueTxEnable : kQueueRxEnable;
        // Only a change from enabled to disabled counts as a stop; writing 0 to an idle queue is
        // stored at once.
        const bool stopping = (regs_[word] & enable) && !(value & enable);
        if (stopping && stop_delay_ns_ != 0) {
            // The other bits take their new value immediately and only the enable bit lingers.
            // Clearing it again while it lingers starts the delay afresh. With queue-stop-us 50
            // the deadline is 50000 ns from now.
            regs_[word] = value | enable;
            stop_at_[word] = stop_delay_ns_ == kNever ? kNever : Now() + stop_delay_ns_;
            return;
        }
        // Enabling the queue again cancels a pending stop, which would otherwise clear the new
        // enable bit later.
        stop_at_.erase(word);
        regs_[word] = value;
        return;
    }
    if (vf_ && word == 0) {
        regs_[0] = (vf_reset_stuck_ && (regs_[0] & 8)) ? value | 8 : value;
        return;
    }
    if (!vf_ && word == 0x20C3) {
        // The request bit is not stored, so it reads back 0 at once; completion shows only in word
        // 0x13000. With reset-completes off, an earlier completion is cleared too, so a poll
        // cannot mistake it for this reset's.
        if (value & 0x20000000) {
            if (reset_completes_)
                regs_[0x13000] |= 0x100;
            else
                regs_[0x13000] &= ~0x100u;
            value &= ~0x20000000u;
        }
        regs_[word] = value;
        return;
    }
    // The value written does not matter and nothing is stored. Words past the table's 256 vectors
    // are swallowed as well, since TriggerVector ignores them.
    if (word >= kMsixTrigger && word < kMsixTrigger + 3 * kMsixTableVectors) {
        TriggerVector(word - kMsixTrigger);
        return;
    }
    if (!vf_ && (word == 0x18846 || word == 0x18847)) {
        regs_[word] &= ~value; // one bit per VF, written 1 to clear
        return;
    }
    if (word == 0xB || word == 0x13 || word == 0x1F) {
        if (value & 0x8000)
            regs_[word] = 0;
        return;
    }
    // From here on the word is storage, less the bits a ring register does not keep and the bits
    // configured as stuck.
    value &= QueueRegisterMask(word);
    const auto stuck = stuck_bits_.find(word);
    if (stuck != stuck_bits_.end())
        value &= ~stuck->second;
    regs_[word % kRegisterWords] = value;
}

// A trigger sends the vector's message (its data word to its address)
// unless the vector is masked or the triggers are off.
void Pn40rModel::TriggerVector(u32 vector)
{
    if (vector >= kMsixTableVectors || vector >= msix_vectors_ || !(regs_[kMsixSelect] & kMsixSelectOn))
        return;
    const u32 entry = kMsixTable + 4 * vector;
    // A masked trigger is dropped, not held pending, so unmasking the vector later sends nothing.
    if (((regs_[entry + 3] & 1) && !msix_ignores_mask_) || vector == msix_lost_vector_)
        return;
    const u64 address = (u64)regs_[entry + 1] << 32 | regs_[entry];
    const u32 data = regs_[entry + 2];
    // Address 0 is taken as an entry that has not been set up.
    if (host_.memory && address)
        host_.memory->Write(address, &data, sizeof(data));
}

u64 Pn40rModel::Read(int bar, u64 offset, unsigned width)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    u32 value = 0;
    // The flash controller gets the first look at BAR 4; offsets it does not take fall through to
    // the sparse map, where one never written reads 0.
    if (bar == 4 && flash_.Read(offset, &value))
        return value;
    if (bar == 4)
        return bar4(offset);
    // Registers answer only to aligned 32-bit accesses; other widths, offsets and BARs read 0, and
    // Write ignores them.
    if (bar != 0 || width != 4 || offset % 4)
        return 0;
    return ReadWord((u32)(offset / 4));
}

void Pn40rModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (bar == 4 && flash_.Write(offset, (u32)value)) {
        bar4_writes_++;
        return;
    }
    if (bar == 4) {
        bar4_[offset] = (u32)value;
        bar4_writes_++;
        return;
    }
    if (bar != 0 || width != 4 || offset % 4)
        return;
    WriteWord((u32)(offset / 4), (u32)value);
    // Called after WriteWord so that the rings find the register file up to date. They receive the
    // value as written, before any masking.
    rings_.Written((u32)(offset / 4), (u32)value);
}

bool Pn40rModel::ConfigWrite(u32 offset, unsigned width, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // VPD is the one range handled for writes; the dwords ConfigRead builds are computed from
    // settings and have no storage.
    return vpd_.ConfigWrite(offset, width, value);
}

bool Pn40rModel::ConfigRead(u32 offset, unsigned width, u32 *value)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (vpd_.ConfigRead(offset, width, value))
            return true;
    }
    const bool pcie = offset >= 0x70 && offset < 0x84;
    const bool msix = offset >= 0xB0 && offset < 0xB4;
    const bool ari = offset >= 0x190 && offset < 0x194;
    // False tells the caller that the model has no answer of its own for this offset.
    if (!pcie && !msix && !ari)
        return false;
    u8 bytes[4] = {};
    u32 dword = 0;
    const u32 base = offset & ~3u;
    switch (base) {
    case 0x70:
        dword = 0x0002B010; // PCI Express capability, next 0xB0
        break;
    case 0x74:
        dword = 0x1; // 256-byte payloads
        break;
    case 0x78:
        dword = 0x20; // 256-byte payloads
        break;
    case 0x7C:
        dword = 8u << 4 | 3u;
        break;
    case 0x80:
        // Link status is the upper half of this dword: width 8 at 8000 gives 0x83, so a 2-byte
        // read at 0x82 returns 0x0083.
        dword = link_down_ ? 0 : (bus_width_ << 4 | SpeedCode(bus_speed_)) << 16;
        break;
    case 0xB0:
        // The size field holds the count less one: 256 vectors read as 0xFF at 0xB2.
        dword = 0x11 | (msix_vectors_ - 1) << 16;
        break;
    case 0x190:
        dword = ari_ ? 0x10 : 0;
        break;
    default:
        break;
    }
    for (int i = 0; i < 4; i++)
        bytes[i] = (u8)(dword >> (8 * i));
    u32 result = 0;
    // Bytes are taken from the offset within the dword and stop at its end, so a read that runs
    // past it gets zeros for the rest.
    for (unsigned i = 0; i < width && (offset - base) + i < 4; i++)
        result |= (u32)bytes[(offset - base) + i] << (8 * i);
    *value = result;
    return true;
}

} // namespace zkt::sim
