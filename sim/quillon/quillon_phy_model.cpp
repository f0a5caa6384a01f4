// The simulated Quillon PHY: settings, the register store with its
// self-clearing reset bits and power-up readiness, the indirect SBus window
// and the access log.
#include "sim/quillon/quillon_phy_model.h"

#include "sim/core/model_settings.h"
#include "sim/quillon/quillon_tx_eq.h"

namespace zkt::sim {

namespace {

// Models the PHY as a map of 16-bit words keyed by MMD and register, with side effects hung on
// reads and writes. Write logs the access, stores the word and then triggers whatever the register
// controls: self-clearing bits, lane links, the Z80 window, the SBus command or the counters. Time
// is counted in reads, so busy and ready states advance only when the register concerned is polled
// through Read. Settings either change registers and SBus answers at once or set how many polls a
// later operation takes.
constexpr unsigned kGlobal = 31;
constexpr unsigned kPortReset = 0xF003, kChipReset = 0xF404;
constexpr unsigned kReadyRegs[] = {0xF200, 0xF280, 0xF300, 0xF380};
// Both bits must be set in the same write to the port reset register to count as a power cycle.
constexpr std::uint16_t kPowerCycle = 0x4040;

} // namespace

// Gives an unconfigured model plausible contents: the ready registers start with bit 4 set, and
// Identify fills the identity words from the members' defaults.
QuillonPhyModel::QuillonPhyModel()
{
    std::string error;
    chip_.Configure("devices", "8", &error);
    regs_[Key(1, 0)] = 0x2040;
    regs_[Key(kGlobal, 0xF408)] = 0x0102;
    for (unsigned reg : kReadyRegs)
        regs_[Key(3, reg)] = 0x10;
    Identify();
}

std::vector<std::string> QuillonPhyModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kSettings);
    return names;
}

bool QuillonPhyModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    unsigned long number = 0;
    const std::string bad = "bad value for " + key + ": " + value;
    if (key == "core-temperature" || key == "serdes-temperature") {
        // Millidegrees in steps of 125 that fit a 12-bit reading.
        long milli = 0;
        const bool negative = !value.empty() && value[0] == '-';
        // The sign is cut off before parsing. The limit of 256000 is reachable only as a negative
        // value: 256000 / 125 = 2048 is refused below, while -2048 fits 12 bits.
        if (!ParseSettingNumber(negative ? value.substr(1) : value, 256000, &number))
            return RefuseSetting(error, bad);
        milli = negative ? -(long)number : (long)number;
        if (milli % 125 || milli / 125 < -2048 || milli / 125 > 2047)
            return RefuseSetting(error, bad);
        // Two's complement in 12 bits: 25000 becomes 200 = 0x0C8, and -1000 becomes -8 = 0xFF8.
        const std::uint16_t reading = (std::uint16_t)((milli / 125) & 0xFFF);
        // Only the core value is kept, because QsmWrite later derives the on-chip reading from it.
        if (key == "core-temperature")
            core_milli_ = milli;
        chip_.Scpu().SetAnswer(0xFD, 0x17, key == "core-temperature" ? 0x0009 : 0x1009, reading);
        return true;
    }
    if (key == "link-partner") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, bad);
        // Takes effect at the next lane mode write; links already shown stay as they are.
        link_partner_ = value == "yes";
        return true;
    }
    if (key == "serdes-fw-rev" || key == "sbm-fw-rev") {
        if (!ParseSettingNumber(value, 0xFFFF, &number))
            return RefuseSetting(error, bad);
        chip_.Scpu().SetAnswer(key == "sbm-fw-rev" ? 0xFD : 1, 0x00, (std::uint16_t)number);
        return true;
    }
    // Each key here needs its own branch in the chain below, except sbus-busy-reads: the final
    // else stores there, so a key added without a branch would change that count.
    const struct {
        const char *key;
        unsigned long max;
    } kLimits[] = {{"port", 31},     {"identifier", 0xFFFF}, {"device-type", 7},    {"revision-field", 3},
                   {"fw-major", 0x7F}, {"fw-minor", 0xFF},   {"pma-control", 0xFFFF}, {"reset-reads", 100000},
                   {"ready-reads", 100000}, {"sbus-busy-reads", 100000}, {"loader-reads", 100000},
                   {"loader-first-reads", 100000}};
    for (const auto &limit : kLimits) {
        if (key != limit.key)
            continue;
        if (!ParseSettingNumber(value, limit.max, &number))
            return RefuseSetting(error, bad);
        const auto n = (unsigned)number;
        // The high byte holds the major and the low byte the minor number: major 2 and minor 5
        // give 0x0205.
        std::uint16_t &fw = regs_[Key(kGlobal, 0xF408)];
        if (key == "port")
            port_ = n;
        else if (key == "identifier")
            identifier_ = (std::uint16_t)n;
        else if (key == "device-type")
            device_type_ = n;
        else if (key == "revision-field")
            revision_field_ = n;
        else if (key == "fw-major")
            fw = (std::uint16_t)((fw & 0xFF) | n << 8);
        else if (key == "fw-minor")
            fw = (std::uint16_t)((fw & 0x7F00) | n);
        else if (key == "pma-control")
            regs_[Key(1, 0)] = (std::uint16_t)n;
        else if (key == "reset-reads")
            reset_reads_ = n;
        else if (key == "ready-reads")
            ready_reads_ = n;
        else if (key == "loader-reads")
            loader_reads_ = n;
        else if (key == "loader-first-reads")
            loader_first_reads_ = (int)n;
        else
            sbus_busy_reads_ = n;
        // Runs after any of these settings, so it also overwrites identity registers that Poke
        // changed.
        Identify();
        return true;
    }
    return RefuseSetting(error, "unknown setting " + key);
}

void QuillonPhyModel::Identify()
{
    regs_[Key(3, 0x1002)] = (std::uint16_t)(identifier_ >> 8);
    regs_[Key(3, 0x1003)] = (std::uint16_t)((identifier_ & 0x3F) << 10 | device_type_);
    // Only bits 4-5 carry the revision field; a field of 2 sets 0x20 and the other bits stay.
    std::uint16_t &rev = regs_[Key(kGlobal, 0xF411)];
    rev = (std::uint16_t)((rev & ~0x30u) | revision_field_ << 4);
}

// A register that was never stored reads as 0, and looking it up adds no entry.
std::uint16_t QuillonPhyModel::Load(unsigned mmd, unsigned reg) const
{
    const auto found = regs_.find(Key(mmd, reg));
    return found == regs_.end() ? 0 : found->second;
}

std::uint16_t QuillonPhyModel::Peek(unsigned mmd, unsigned reg) const { return Load(mmd, reg); }
// Bypasses the log, the planned failures and all side effects: poking a command or reset register
// stores the word and triggers nothing.
void QuillonPhyModel::Poke(unsigned mmd, unsigned reg, std::uint16_t value) { regs_[Key(mmd, reg)] = value; }

void QuillonPhyModel::ClearFailures()
{
    fail_reads_.clear();
    fail_writes_.clear();
}

// Uses up the failure plan, so it must run once per write. With skip 2 and count 1, two writes
// pass, the third fails and later ones pass again; a count of kEvery never runs down.
bool QuillonPhyModel::WriteFails(std::uint32_t key)
{
    const auto found = fail_writes_.find(key);
    if (found == fail_writes_.end())
        return false;
    WriteFailure &failure = found->second;
    if (failure.skip > 0) {
        failure.skip--;
        return false;
    }
    if (failure.count == 0)
        return false;
    if (failure.count != kEvery)
        failure.count--;
    return true;
}

// Includes writes that failed or addressed another port, since Write logs before it checks either.
std::vector<std::pair<std::uint32_t, std::uint16_t>> QuillonPhyModel::Writes() const
{
    std::vector<std::pair<std::uint32_t, std::uint16_t>> writes;
    for (const Access &a : log_) {
        if (a.write)
            writes.push_back({Key(a.mmd, a.reg), a.value});
    }
    return writes;
}

// Tells which bits of a register drop by themselves after being set. The mask is filled in only
// when the result is true.
bool QuillonPhyModel::SelfClearing(unsigned mmd, unsigned reg, std::uint16_t *mask) const
{
    if (mmd == kGlobal && reg == kPortReset)
        *mask = 0xA0A0;
    else if (mmd == kGlobal && reg == kChipReset)
        *mask = 0x8000;
    else if ((mmd == 3 || mmd == 4) && reg >= 0xF000 && reg <= 0xF003)
        *mask = 0x8000;
    else
        return false;
    return true;
}

int QuillonPhyModel::Read(unsigned port, unsigned mmd, unsigned reg, std::uint16_t *value)
{
    const std::uint32_t key = Key(mmd, reg);
    // A planned read failure is not used up: it repeats until removed. The caller's value is left
    // untouched.
    if (port != port_ || fail_reads_.count(key)) {
        log_.push_back({false, mmd, reg, 0});
        return 1;
    }
    // A latched value is handed out once in place of the register, and that read advances no
    // countdown.
    const auto latched = latched_.find(key);
    if (latched != latched_.end()) {
        *value = latched->second;
        latched_.erase(latched);
        log_.push_back({false, mmd, reg, *value});
        return 0;
    }
    std::uint16_t word = Load(mmd, reg);
    std::uint16_t mask = 0;
    const auto armed = countdown_.find(key);
    // With reset-reads at 2, two reads still show the bits and the third clears them in the store
    // as well. Testing the word too makes a countdown harmless once the bits were overwritten with
    // 0.
    if (armed != countdown_.end() && SelfClearing(mmd, reg, &mask) && (word & mask)) {
        if (armed->second == 0) {
            word &= (std::uint16_t)~mask;
            regs_[key] = word;
            countdown_.erase(armed);
        } else {
            armed->second--;
        }
    }
    // The four registers share one countdown: with ready-reads at 4, the first four reads across
    // them show bit 4 clear. The stored words keep the bit.
    if (mmd == 3 && ready_countdown_ > 0) {
        for (unsigned r : kReadyRegs) {
            if (reg == r) {
                ready_countdown_--;
                word = (std::uint16_t)(word & ~0x10u);
            }
        }
    }
    if (mmd == Window() && reg == 0xF846 && loader_busy_) {
        // Bit 0 reports that the loader is done. It is set in the store after the planned number
        // of polls, so the word is fetched again afterwards.
        if (done_countdown_ > 0) {
            done_countdown_--;
        } else {
            loader_busy_ = false;
            regs_[key] = (std::uint16_t)(word | 1);
        }
        word = regs_[key];
    }
    QsmRead(mmd, reg, &word);
    if (mmd == kGlobal && reg == 0xF443) {
        // The command just written never shows in the low bits; bit 0 appears only while busy
        // polls remain.
        word = (std::uint16_t)(word & ~3u);
        if (busy_ > 0) {
            busy_--;
            word |= 1;
        }
    }
    *value = word;
    log_.push_back({false, mmd, reg, word});
    return 0;
}

int QuillonPhyModel::Write(unsigned port, unsigned mmd, unsigned reg, std::uint16_t value)
{
    const std::uint32_t key = Key(mmd, reg);
    log_.push_back({true, mmd, reg, value});
    if (port != port_ || WriteFails(key))
        return 1;
    // The old word is needed to see bit 13 fall: only the change from set to clear releases the
    // Z80, not a repeated write of 0.
    const std::uint16_t before = Load(mmd, reg);
    regs_[key] = value;
    if (mmd == kGlobal && reg == kChipReset && (before & 0x2000) && !(value & 0x2000))
        Z80Released();
    std::uint16_t mask = 0;
    // Setting the bits again restarts the count.
    if (SelfClearing(mmd, reg, &mask) && (value & mask))
        countdown_[key] = reset_reads_;
    if (mmd == kGlobal && reg == kPortReset && (value & kPowerCycle) == kPowerCycle)
        ready_countdown_ = ready_reads_;
    if (mmd == kGlobal && reg == 0xF443 && value == 1)
        Execute();
    QsmWrite(mmd, reg, value);
    if (mmd == Window() && reg == 0xF843) {
        Z80Strobe(Window(), value);
        regs_[Key(Window(), 0xF843)] = (std::uint16_t)(value & ~2u); // done at once
    }
    if ((mmd == 3 || mmd == 4) && reg >= 0xF000 && reg <= 0xF003)
        LaneModeWritten(mmd, reg - 0xF000, value);
    if (mmd == kGlobal && reg == kPortReset && (value & kPowerCycle) == kPowerCycle)
        PortPowerCycled();
    // Comes last, so the handler gets the model with the store and the other side effects already
    // applied.
    QuillonTxEqWritten(*this, mmd, reg, value);
    return 0;
}

namespace {

// The registers that show a lane's link on one side (MMD 3 line, 4 host):
// the PCS status of the lane's speed (bit 2 link up), its block lock (bit 0)
// where the speed has one, and the lane's autonegotiation status (bit 2 link,
// bit 5 complete) and resolution in MMD 7.
struct LaneLink {
    unsigned pcs_status;
    int block_lock; // -1: none for this speed
    unsigned an_block;
};

// Each lane's registers are 0x200 apart: lane 2 at speed 3 on the host side gives status 0x2401,
// block lock 0x2420 and autonegotiation block 0x1400. Speeds 5 to 7 use fixed status registers
// whatever the lane.
LaneLink LinkRegistersOf(unsigned mmd, unsigned lane, unsigned speed)
{
    const unsigned l = lane * 0x200;
    LaneLink link{0x2001 + l, (int)(0x2020 + l), (mmd == 4 ? 0x1000u : 0u) + l};
    if (speed <= 1)
        link = {0x3001 + l, -1, link.an_block};
    else if (speed == 5 || speed == 6)
        link = {0x1001, -1, link.an_block};
    else if (speed == 7)
        link = {0x0001, 0x0020, link.an_block};
    return link;
}

// The technology and FEC bits the autonegotiation resolution shows for a
// mode word that runs autonegotiation.
std::uint16_t ResolutionOf(std::uint16_t mode)
{
    // Mode 0x0157 splits into speed 7, variant 1 and FEC 1, which yields bits 10 and 4, or 0x0410.
    // Speeds without a case add no technology bit.
    const unsigned speed = mode & 7, variant = mode >> 8 & 3, fec = mode >> 6 & 3;
    std::uint16_t technology = 0;
    switch (speed) {
    case 0: technology = 1u << 1; break;
    case 3: technology = 1u << 3; break;
    case 4: technology = 1u << 13; break;
    case 5: technology = variant == 1 ? 1u << 5 : 1u << 6; break;
    case 7: technology = variant == 1 ? 1u << 10 : 1u << 11; break;
    default: break;
    }
    if (fec == 1)
        technology |= 1u << 4;
    else if (fec >= 2)
        technology |= 1u << 7;
    return technology;
}

} // namespace

void QuillonPhyModel::LaneLinkDown(unsigned mmd, unsigned lane)
{
    // One speed for each register set that LinkRegistersOf can return, so the link is cleared
    // whatever speed the lane ran before.
    for (unsigned speed : {0u, 3u, 5u, 7u}) {
        if (lane != 0 && speed >= 5)
            continue; // the multi-lane registers belong to lane 0
        const LaneLink link = LinkRegistersOf(mmd, lane, speed);
        regs_[Key(mmd, link.pcs_status)] &= (std::uint16_t)~0x4u;
        if (link.block_lock >= 0)
            regs_[Key(mmd, (unsigned)link.block_lock)] &= (std::uint16_t)~0x1u;
    }
    // The autonegotiation block does not depend on the speed, so any speed serves here.
    const unsigned an = LinkRegistersOf(mmd, lane, 0).an_block;
    regs_[Key(7, an + 1)] &= (std::uint16_t)~0x24u;
    regs_[Key(7, an + 0x30)] = 0;
}

void QuillonPhyModel::LaneModeWritten(unsigned mmd, unsigned lane, std::uint16_t mode)
{
    // Always clears first, so a change of speed leaves no link showing in the old speed's
    // registers, and mode 0 or a missing partner leaves the lane down.
    LaneLinkDown(mmd, lane);
    if (mode == 0 || !link_partner_)
        return;
    const LaneLink link = LinkRegistersOf(mmd, lane, mode & 7);
    regs_[Key(mmd, link.pcs_status)] |= 0x4;
    if (link.block_lock >= 0)
        regs_[Key(mmd, (unsigned)link.block_lock)] |= 0x1;
    const bool autoneg = (mode & 0x10) != 0;
    regs_[Key(7, link.an_block + 1)] |= (std::uint16_t)(autoneg ? 0x24 : 0x04);
    if (autoneg)
        regs_[Key(7, link.an_block + 0x30)] = ResolutionOf(mode);
}

// Clears the lane modes directly in the store, so nothing is logged and no write side effects run.
// Pending lane reset countdowns are dropped along with them.
void QuillonPhyModel::PortPowerCycled()
{
    for (unsigned mmd : {3u, 4u}) {
        for (unsigned lane = 0; lane < 4; lane++) {
            regs_[Key(mmd, 0xF000 + lane)] = 0;
            countdown_.erase(Key(mmd, 0xF000 + lane));
            LaneLinkDown(mmd, lane);
        }
    }
}

// Moves one word between the window and Z80 memory, then steps the address so that a stream needs
// it set only once: two write strobes from 0x0800 fill 0x0800 and 0x0801 and leave 0x0802. Other
// strobe values do nothing.
void QuillonPhyModel::Z80Strobe(unsigned window, std::uint16_t value)
{
    std::uint16_t &address = regs_[Key(window, 0xF840)];
    if (value == 2) {
        z80_[address] = Load(window, 0xF841);
    } else if (value == 1) {
        const auto found = z80_.find(address);
        std::uint16_t word = found == z80_.end() ? 0 : found->second;
        // Flips bit 0 in the copy read back only; the loader still programs the stored word.
        if (corrupt_.count(address))
            word ^= 1;
        regs_[Key(window, 0xF842)] = word;
    } else {
        return;
    }
    address++;
}

// Decides what the released processor runs. Register 0xF418 at 1 selects the loader, which needs a
// word at address 0 and the low bits of 0xF856 at 1; otherwise the EEPROM contents are booted.
void QuillonPhyModel::Z80Released()
{
    const unsigned w = Window();
    if (Load(kGlobal, 0xF418) == 1) {
        if (z80_.count(0) == 0 || (Load(w, 0xF856) & 3) != 1)
            return;
        // The loader: program the streamed bytes, a second pass appended.
        const unsigned count = (unsigned)(Load(w, 0xF860) & 0xFF) << 8 | (Load(w, 0xF861) & 0xFF);
        // Bit 0 of 0xF866 clear marks the first pass, which empties the EEPROM; with it set the
        // bytes are added behind the existing ones.
        const bool first_pass = !(Load(w, 0xF866) & 1);
        if (first_pass)
            eeprom_.clear();
        for (unsigned i = 0; i < count; i++) {
            // Two bytes per word, low byte first: bytes 0 and 1 come from 0x0800, byte 2 from
            // 0x0801.
            const std::uint16_t word = Z80Word(0x0800 + i / 2);
            eeprom_.push_back((std::uint8_t)(i % 2 ? word >> 8 : word));
        }
        loader_runs_++;
        loader_busy_ = true;
        // A negative first-pass count means it was not set, and the general one applies. The bytes
        // are already programmed; only the done bit waits for polls.
        done_countdown_ = first_pass && loader_first_reads_ >= 0 ? (unsigned)loader_first_reads_ : loader_reads_;
        regs_[Key(w, 0xF846)] = (std::uint16_t)(Load(w, 0xF846) & ~1u);
        return;
    }
    // A boot from the EEPROM: its header must add up.
    if (eeprom_.size() < 11)
        return;
    // Bytes 0-8 are summed and compared with bytes 9 (high) and 10 (low), hence the minimum of 11.
    // A sum of 500 needs 0x01 and 0xF4; on a mismatch 0xF845 is left alone.
    unsigned sum = 0;
    for (int i = 0; i < 9; i++)
        sum += eeprom_[(std::size_t)i];
    if ((sum & 0xFFFF) == ((unsigned)eeprom_[9] << 8 | eeprom_[10]))
        regs_[Key(w, 0xF845)] = 0x2D;
}

std::uint16_t QuillonPhyModel::Z80Word(unsigned address) const
{
    const auto found = z80_.find(address);
    return found == z80_.end() ? 0 : found->second;
}

// Runs the SBus command set up in the window registers. The result is ready at once, and the busy
// count only makes the following polls of 0xF443 look unfinished.
void QuillonPhyModel::Execute()
{
    const unsigned command = Load(kGlobal, 0xF441);
    const unsigned where = Load(kGlobal, 0xF442);
    std::uint32_t data = (std::uint32_t)Load(kGlobal, 0xF445) << 16 | Load(kGlobal, 0xF444);
    const std::uint8_t code = command == 0x21 ? 1 : command == 0x22 ? 2 : 0;
    // A command outside 0x20-0x22 never reaches the chip and reports status 0, as a refused one
    // does. Success reports 4 for 0x22 and 1 for the others.
    const bool ok = (command >= 0x20 && command <= 0x22) && chip_.Command(where >> 8, (std::uint8_t)where, code, &data);
    std::uint16_t status = ok ? (code == 2 ? 4 : 1) : 0;
    // Replaces only the reported status: the command has already run, and its data is still
    // delivered below.
    if (forced_status_ >= 0)
        status = (std::uint16_t)forced_status_;
    regs_[Key(kGlobal, 0xF446)] = status;
    if (ok && code == 2) {
        regs_[Key(kGlobal, 0xF448)] = (std::uint16_t)data;
        regs_[Key(kGlobal, 0xF449)] = (std::uint16_t)(data >> 16);
    }
    busy_ = sbus_busy_reads_;
}

} // namespace zkt::sim

namespace zkt::sim {

namespace {

// Accepts 0x8100, 0x9010 and the banks 0xA010 to 0xA610 in steps of 0x200, each with a twin 0x1000
// higher.
bool CounterBank(unsigned reg)
{
    if (reg == 0x8100 || reg == 0x9010)
        return true;
    for (unsigned bank = 0xA010; bank <= 0xA610; bank += 0x200) {
        if (reg == bank || reg == bank + 0x1000)
            return true;
    }
    return false;
}

} // namespace

void QuillonPhyModel::QsmWrite(unsigned mmd, unsigned reg, std::uint16_t value)
{
    if (mmd == kGlobal)
        QsmEepromWrite(reg, value);
    // Bits 6 and 14 together clear the bank's nine counters on both sides: a write to 0xA010
    // zeroes 0xA021 to 0xA029 in MMD 3 and 4. Bit 6 then reads as busy for a number of polls.
    if (mmd == 3 && CounterBank(reg) && (value & 0x4040) == 0x4040) {
        for (unsigned counter = reg + 0x11; counter <= reg + 0x19; counter++) {
            regs_[Key(3, counter)] = 0;
            regs_[Key(4, counter)] = 0;
        }
        bank_busy_[Key(mmd, reg)] = qsm_counter_busy_reads;
    }
    // The alarm bit is status: a write does not store it.
    if (mmd == kGlobal && reg == 0xF705)
        regs_[Key(kGlobal, 0xF705)] = (std::uint16_t)(value & ~0x40u);
    if (mmd == kGlobal && reg == 0xF705 && (value & 0x20) && (Load(kGlobal, 0xF006) & 0x8000)) {
        // The low byte is the temperature in degrees plus 75, so 25000 millidegrees read as 100.
        // The high byte is kept because it holds the threshold.
        std::uint16_t &reading = regs_[Key(kGlobal, 0xF707)];
        reading = (std::uint16_t)((reading & 0xFF00) | (std::uint8_t)(core_milli_ / 1000 + 75));
        // The threshold (+75) is the high byte: a reading at or above it alarms.
        if ((reading & 0xFF) >= (reading >> 8))
            temperature_alarm_ = true;
    }
}

// Adjusts the word Read has loaded before it is returned and logged.
void QuillonPhyModel::QsmRead(unsigned mmd, unsigned reg, std::uint16_t *word)
{
    if (mmd == kGlobal)
        QsmEepromRead(reg, word);
    if (mmd == kGlobal && reg == 0xF705) {
        if (temperature_alarm_)
            *word = (std::uint16_t)(*word | 0x40u);
        // Reading reports the alarm once; it returns only when another measurement reaches the
        // threshold.
        temperature_alarm_ = false;
        return;
    }
    const auto busy = bank_busy_.find(Key(mmd, reg));
    if (busy == bank_busy_.end())
        return;
    if (busy->second > 0) {
        busy->second--;
        *word |= 0x40;
        return;
    }
    // The busy polls are used up, so bit 6 is cleared in the store too and later reads need no
    // entry.
    bank_busy_.erase(busy);
    *word = (std::uint16_t)(*word & ~0x40u);
    regs_[Key(mmd, reg)] = *word;
}

} // namespace zkt::sim
