// The simulated SBus chip: its register presets from the settings, command
// handling with broadcast writes, the IDCODE byte window and the processors'
// registers, and command counts.
#include "sim/serdes/sbus_chip_model.h"

#include "sim/blocks/model_log.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

// The register store as the processors see it; the chip's lock is held.
class SbusChipModel::View : public SbusRegisters {
public:
    // Keeps every register of the chip in one map keyed by address and register number, and lets
    // the processor, sensor and eye models act on it. Command checks and logs an access, spreads
    // broadcasts, and passes writes to Store and reads to Load, which call the model that owns the
    // address. The models reach the map through View, which takes no lock, so mutex_ must already
    // be held once the chip is shared. Configure changes one setting and rebuilds the map from all
    // of them.
    explicit View(SbusChipModel *chip) : chip_(chip) {}
    std::uint32_t Get(std::uint32_t address, std::uint8_t reg) override
    {
        // Uses find so that reading an absent register gives 0 without creating an entry.
        const auto found = chip_->registers_.find(Key(address, reg));
        return found == chip_->registers_.end() ? 0 : found->second;
    }
    void Set(std::uint32_t address, std::uint8_t reg, std::uint32_t value) override
    {
        // A raw store: it adds nothing to the write log and triggers no model, so a model can set
        // registers from inside Store without recursing.
        chip_->registers_[Key(address, reg)] = value;
    }

private:
    SbusChipModel *chip_;
};

SbusChipModel::SbusChipModel() { Rebuild(); }

std::vector<std::string> SbusChipModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kSettings);
    return names;
}

bool SbusChipModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    // Held through Rebuild, so no command sees a half-built map. Each refusal returns before
    // Rebuild and leaves the registers and logs as they were.
    std::lock_guard<std::mutex> lock(mutex_);
    unsigned long number = 0;
    const std::string bad = "bad value for " + key + ": " + value;
    if (key == "chips" || key == "rings") {
        if (!ParseSettingNumber(value, 2, &number) || number == 0)
            return RefuseSetting(error, bad);
        (key == "chips" ? chips_ : rings_) = (unsigned)number;
    } else if (key == "devices") {
        // The limit of 223 (0xDF) keeps device addresses below the broadcast range that starts at
        // 0xE0.
        if (!ParseSettingNumber(value, 223, &number) || number == 0)
            return RefuseSetting(error, bad);
        devices_ = (unsigned)number;
    } else if (key == "count-register") {
        if (!ParseSettingNumber(value, 255, &number))
            return RefuseSetting(error, bad);
        count_register_ = (int)number;
    } else if (key == "process" || key == "idcode" || key == "revision") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, bad);
        (key == "process" ? process_ : key == "idcode" ? idcode_ : revision_) = (std::uint32_t)number;
    } else if (key == "fail-address") {
        if (!ParseSettingNumber(value, 0xFFFF, &number))
            return RefuseSetting(error, bad);
        fail_address_ = (int)number;
    } else if (key == "scpu") {
        if (value != "running" && value != "stopped")
            return RefuseSetting(error, bad);
        firmware_.running = value == "running";
    } else if (key == "pmro-metric") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, bad);
        pmro_metric_ = (std::uint32_t)number;
    } else if (key == "pmro-soft-reset") {
        if (value != "0" && value != "1")
            return RefuseSetting(error, bad);
        pmro_soft_reset_ = value == "1";
    } else if (key == "supervisor-settle") {
        if (!ParseSettingNumber(value, 1000, &number))
            return RefuseSetting(error, bad);
        firmware_.supervisor_settle = (unsigned)number;
    } else if (key == "int-latency" || key == "lsb-rev") {
        if (!ParseSettingNumber(value, key == "lsb-rev" ? 15 : 100000, &number))
            return RefuseSetting(error, bad);
        (key == "lsb-rev" ? firmware_.lsb_revision : firmware_.latency) = (unsigned)number;
    } else if (key == "fw-rev" || key == "fw-build" || key == "fw-eng" || key == "sdi-start") {
        if (!ParseSettingNumber(value, 0xFFFF, &number))
            return RefuseSetting(error, bad);
        (key == "fw-rev"     ? firmware_.revision
         : key == "fw-build" ? firmware_.build
         : key == "fw-eng"   ? firmware_.engineering
                             : firmware_.sdi_start) = (std::uint16_t)number;
    } else if (key == "tap-gen") {
        if (value != "3" && value != "4")
            return RefuseSetting(error, bad);
        tap_gen_ = value == "3" ? 3 : 4;
    } else if (key == "config-bits") {
        if ((value != "830" && value != "883" && value != "1293") || !ParseSettingNumber(value, 1293, &number))
            return RefuseSetting(error, bad);
        config_bits_ = (unsigned)number;
    } else if (key == "sensor-temp" || key == "sensor-volt" || key == "sensor-delay") {
        if (!ParseSettingNumber(value, 0xFFFF, &number))
            return RefuseSetting(error, bad);
        (key == "sensor-temp"   ? sensor_settings_.temperature
         : key == "sensor-volt" ? sensor_settings_.voltage
                                : sensor_settings_.delay) = (std::uint32_t)number;
    } else if (key == "ip-types") {
        // Parsed into a local list, so a bad entry in the middle leaves the previous types in
        // force.
        std::vector<std::uint32_t> types;
        size_t start = 0;
        while (start <= value.size()) {
            const size_t comma = value.find(',', start);
            const std::string part = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!ParseSettingNumber(part, 255, &number))
                return RefuseSetting(error, bad);
            types.push_back((std::uint32_t)number);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        ip_types_ = types;
    } else {
        return RefuseSetting(error, "unknown setting " + key);
    }
    // Any accepted setting, even one that repeats the current value, discards register contents,
    // write logs and the access log. The command counts survive.
    Rebuild();
    return true;
}

void SbusChipModel::Rebuild()
{
    registers_.clear();
    writes_.clear();
    accesses_.clear();
    scpu_.Clear();
    sensors_.Clear();
    View view(this);
    for (unsigned chip = 0; chip < chips_; chip++) {
        for (unsigned ring = 0; ring < rings_; ring++) {
            const std::uint32_t base = chip << 12 | ring << 8;
            // A negative count_register_ means no override, and the count then follows the
            // devices: ten devices read as 11.
            registers_[Key(base | 0xFE, 2)] = count_register_ >= 0 ? (std::uint32_t)count_register_ : devices_ + 1;
            registers_[Key(base | 0xFE, 0xFE)] = process_;
            registers_[Key(base | 0xFE, 0xFF)] = 2;
            registers_[Key(base | 0xFD, 0xFF)] = 3;
            for (unsigned device = 1; device <= devices_; device++) {
                // A list shorter than the ring repeats its last entry: types 1,21 on four devices
                // give 1, 21, 21, 21. With an empty list the index is meaningless, and the next
                // line does not use it.
                const size_t index = device - 1 < ip_types_.size() ? device - 1 : ip_types_.size() - 1;
                registers_[Key(base | device, 0xFF)] = ip_types_.empty() ? 1 : ip_types_[index];
                registers_[Key(base | device, 0xFE)] = revision_;
                const std::uint32_t type = registers_[Key(base | device, 0xFF)];
                // Runs after the type and revision are stored, so the processor model finds them
                // through the view.
                if (type == 1 || type == 21 || type == 22)
                    scpu_.PowerOn(view, base | device, type);
            }
            scpu_.PowerOn(view, base | 0xFD, 3);
        }
    }
}

bool SbusChipModel::Command(std::uint32_t address, std::uint8_t reg, std::uint8_t command, std::uint32_t *data)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Bits 12-15 are the chip, bits 8-11 the ring and the low byte the SBus address; anything
    // higher is dropped.
    address &= 0xFFFF;
    if (command < 4)
        counts_[command]++;
    // The log stops growing at this size and keeps the oldest entries. Writing register 3 at
    // 0x1005 is logged as 0x01100503.
    if (accesses_.size() < 1000000)
        accesses_.push_back((std::uint32_t)command << 24 | address << 8 | reg);
    // Only the low byte is compared, so the address fails on every chip and ring, and a setting
    // above 0xFF matches nothing. The access is already counted and logged, and the caller's data
    // stays untouched.
    if (fail_address_ >= 0 && (address & 0xFF) == (std::uint32_t)fail_address_)
        return false;
    const unsigned chip = address >> 12 & 0xF, ring = address >> 8 & 0xF;
    // An absent chip or ring still reports success. Reads give 0 and writes vanish, apart from the
    // count and the access log.
    if (chip >= chips_ || ring >= rings_) {
        if (command == 2)
            *data = 0;
        return true;
    }
    const std::uint32_t key = Key(address, reg);
    const std::uint32_t sbus = address & 0xFF;
    // Register 0xFD holds a device's own group membership, so it is never spread. The controller
    // at 0xFE and the master at 0xFD lie outside the broadcast ranges.
    if (command == 1 && reg != 0xFD && ((sbus >= 0xE0 && sbus <= 0xEE) || sbus == 0xFF)) {
        // The value is also kept under the broadcast address itself, where a later read or
        // WritesTo finds it.
        registers_[key] = *data;
        AppendToLog(writes_[key], *data);
        for (unsigned device = 1; device <= devices_; device++) {
            // Each covered device goes through Store, so its write log and model react as to a
            // direct write. Only devices on the same chip and ring are tried.
            if (Covers(address, (address & 0xFF00) | device))
                Store((address & 0xFF00) | device, reg, *data);
        }
    } else if (command == 1) {
        Store(address, reg, *data);
    } else if (command == 2) {
        if ((address & 0xFF) == 0xFE && reg == 0x81) {
            const unsigned select = registers_[Key(address, 0x80)] & 3;
            // Register 0x80 selects the byte. An IDCODE of 0x12345678 reads as 0x45, 0x23 and 0x1
            // for selections 0 to 2, and selection 3 reads 0.
            const std::uint32_t bytes[3] = {idcode_ >> 12 & 0xFF, idcode_ >> 20 & 0xFF, idcode_ >> 28 & 0xF};
            *data = select < 3 ? bytes[select] : 0;
        } else {
            *data = Load(address, reg);
        }
    }
    return true;
}

std::uint32_t SbusChipModel::TypeOf(std::uint32_t address)
{
    // The master at 0xFD counts as type 3 whatever its type register holds. Elsewhere 0 means that
    // no processor model handles the address.
    const std::uint32_t sbus = address & 0xFF;
    if (sbus == 0xFD)
        return 3;
    if (sbus == 0 || sbus > devices_)
        return 0;
    const std::uint32_t type = View(this).Get(address, 0xFF);
    return type == 1 || type == 21 || type == 22 ? type : 0;
}

bool SbusChipModel::Covers(std::uint32_t broadcast, std::uint32_t device)
{
    View view(this);
    // Bit 0 of register 0xFD takes a device out of the broadcasts by type. Bits 4-11 name its
    // group address, so 0xE30 joins group 0xE3, whatever the device's type or bit 0.
    const std::uint32_t sbus = broadcast & 0xFF, type = view.Get(device, 0xFF), member = view.Get(device, 0xFD);
    switch (sbus) {
    case 0xFF: return type == 1 && !(member & 1);
    case 0xEE: return type == 21 && !(member & 1);
    case 0xED: return type == 22 && !(member & 1);
    default: return (member >> 4 & 0xFF) == sbus;
    }
}

void SbusChipModel::Store(std::uint32_t address, std::uint8_t reg, std::uint32_t value)
{
    const std::uint32_t key = Key(address, reg);
    // Read before the store, because the processor model is given both the old and the new value.
    const std::uint32_t before = registers_[key];
    // Logged ahead of the type register check, so WritesTo also shows writes that change nothing.
    AppendToLog(writes_[key], value);
    if (reg == 0xFF && (address & 0xFF) != 0)
        return; // the IP type register reads the same whatever is written
    registers_[key] = value;
    // The host's block request reaches the eye service here, after the value is stored.
    if ((address & 0xFF) == 0xFE && reg == 0x11) {
        View view(this);
        scpu_.Eye().Expect(view, address, value);
    }
    const std::uint32_t type = TypeOf(address);
    if (type != 0) {
        View view(this);
        scpu_.Written(view, address, type, reg, value, before);
    }
    // A start on a type 11 device yields the metric at once, but without the soft-reset setting
    // only if register 5 already holds 0xFFF000. Otherwise register 6 keeps its old value.
    if (reg == 0 && value == 1 && View(this).Get(address, 0xFF) == 11 && (address & 0xFF) <= devices_ &&
        (pmro_soft_reset_ || registers_[Key(address, 5)] == 0xFFF000))
        registers_[Key(address, 6)] = pmro_metric_; // the process monitor measured
    const std::uint32_t kind = SensorType(address);
    // Register 10 is looked up after the store, so a write to register 10 itself passes its new
    // value here.
    if (kind != 0)
        sensors_.Written(address, kind, reg, value, registers_[Key(address, 10)]);
}

std::uint32_t SbusChipModel::SensorType(std::uint32_t address)
{
    const std::uint32_t sbus = address & 0xFF;
    if (sbus == 0 || sbus > devices_)
        return 0;
    const std::uint32_t type = View(this).Get(address, 0xFF);
    return SensorModel::IsSensor(type) ? type : 0;
}

std::uint32_t SbusChipModel::Load(std::uint32_t address, std::uint8_t reg)
{
    View view(this);
    // The ready count can change with time or a release, so the last request is repeated before
    // the register is read. Without this a waiting host would keep seeing the old count.
    if ((address & 0xFF) == 0xFE && reg == 0x12 && (scpu_.Eye().holding || scpu_.Eye().counting()))
        scpu_.Eye().Poll(view, address);
    const std::uint32_t stored = view.Get(address, reg);
    const std::uint32_t type = TypeOf(address);
    // The stored value is passed along, and what the model returns is what the host reads. Plain
    // devices return the stored value.
    if (type != 0)
        return scpu_.Read(view, address, type, reg, stored);
    const std::uint32_t kind = SensorType(address);
    return kind != 0 ? sensors_.Read(address, kind, reg, stored) : stored;
}

std::uint32_t SbusChipModel::Peek(std::uint32_t address, std::uint8_t reg) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Looks at the map alone: nothing is counted or logged, and no model can alter the value, so
    // it may differ from what a read command returns.
    const auto found = registers_.find(Key(address, reg));
    return found == registers_.end() ? 0 : found->second;
}

void SbusChipModel::Poke(std::uint32_t address, std::uint8_t reg, std::uint32_t value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Skips the write log and the models, and can change even the type register that Store
    // protects. TypeOf reads that register each time, so a new type takes effect on the next
    // access.
    registers_[Key(address, reg)] = value;
}

std::uint64_t SbusChipModel::Commands(std::uint8_t command) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Codes of 4 and above are never counted, so they report 0.
    return command < 4 ? counts_[command] : 0;
}

std::uint64_t SbusChipModel::TotalCommands() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Sums the array directly, because calling Commands here would lock the same non-recursive
    // mutex twice.
    return counts_[0] + counts_[1] + counts_[2] + counts_[3];
}

std::vector<std::uint32_t> SbusChipModel::Accesses() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so other threads may go on issuing commands while the
    // caller reads it.
    return accesses_;
}

void SbusChipModel::ClearAccesses()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Makes room below the size limit again; the command counts and the write logs stay.
    accesses_.clear();
}

std::vector<std::uint32_t> SbusChipModel::WritesTo(std::uint32_t address, std::uint8_t reg) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = writes_.find(Key(address, reg));
    // Includes writes that reached the device through a broadcast, but not those made by Poke or
    // by a model through its view.
    return found == writes_.end() ? std::vector<std::uint32_t>{} : found->second;
}

} // namespace zkt::sim
