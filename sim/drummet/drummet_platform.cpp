// The Drummet chipset personality: its settings, the side-band window into
// the function's Ravesk TESK space, the PHY-port word and the EMP-reset
// request.
#include "sim/drummet/drummet_platform.h"

#include <stdio.h>

#include "sim/brenmoor/brenmoor_firmware.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

// "a:b[:c]" as numbers no larger than the limits.
bool ParseFields(const std::string &text, const std::vector<unsigned long> &limits, std::vector<unsigned long> *out)
{
    out->clear();
    size_t start = 0;
    for (size_t i = 0; i < limits.size(); i++) {
        const size_t colon = text.find(':', start);
        const bool last = i + 1 == limits.size();
        // Each field but the last must be followed by a colon, and the last must not: with three
        // limits, both "1:2" and "1:2:3:4" are refused.
        if (last != (colon == std::string::npos))
            return false;
        unsigned long number = 0;
        if (!ParseSettingNumber(text.substr(start, last ? std::string::npos : colon - start), limits[i], &number))
            return false;
        out->push_back(number);
        // After the last field colon is npos and this wraps to 0, but the loop ends before start
        // is used again.
        start = colon + 1;
    }
    return true;
}

} // namespace

DrummetPlatform::DrummetPlatform() = default;
DrummetPlatform::~DrummetPlatform() = default;

bool DrummetPlatform::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    std::vector<unsigned long> fields;
    if (key == "platform") {
        if (value != "none" && value != "drummet")
            return RefuseSetting(error, "platform is none or drummet");
        active_ = value == "drummet";
    } else if (key == "phy-port-word") {
        unsigned long number = 0;
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, "phy-port-word is a 32-bit value");
        // A flag of its own, because 0 is a valid port word and could not mark "not set".
        has_port_word_ = true;
        port_word_ = static_cast<u32>(number);
    } else if (key == "side-band-not-ready") {
        if (!ParseFields(value, {kSideBandPorts - 1, 0xFFFF, 0xFFFF}, &fields))
            return RefuseSetting(error, "side-band-not-ready is target:register:reads");
        // Naming the same register in a second setting replaces its count and does not add to it.
        NotReady(static_cast<u32>(fields[0]), static_cast<u32>(fields[1]), static_cast<u32>(fields[2]));
    } else if (key == "side-band-trace") {
        trace_ = value;
    } else if (key == "admin-return-code") {
        if (!ParseFields(value, {0xFFFF, 0xFFFF}, &fields))
            return RefuseSetting(error, "admin-return-code is opcode:code");
        return_codes_.emplace_back(static_cast<u16>(fields[0]), static_cast<u16>(fields[1]));
    } else {
        *handled = false;
        return false;
    }
    return true;
}

void DrummetPlatform::Install(RegisterFile *registers, VirtualClock *clock, u32 pf, u32 port,
                              BrenmoorFirmware *firmware, std::function<void(const std::string &)> log)
{
    // Injected return codes answer on any 40-gigabit function, chipset or not.
    for (const auto &code : return_codes_)
        firmware->SetReturnCode(code.first, code.second, BrenmoorFirmware::kAlwaysAnswer);
    // Without the chipset no register hook is installed and registers_ stays null, so nothing
    // below may be relied on.
    if (!active_)
        return;
    registers_ = registers;
    pf_ = pf;
    log_ = std::move(log);
    // The order of the pushes is the index used later: links_ goes by side-band port, eyes_ by 2 *
    // target + copy, so PHY port 3 is the second copy on side-band port 1.
    for (u32 target = 0; target < kSideBandPorts; target++) {
        for (u32 copy = 0; copy < kPhyPortsPerSideBand; copy++)
            space_.DefinePort(target, copy * RaveskLinkModel::kBlockStride);
        const RaveskLinkModel::Blocks blocks{target, kPhyPortsPerSideBand};
        links_.push_back(std::make_unique<RaveskLinkModel>(space_, *clock, blocks));
        // The links are held by pointer, so the reference given to the tracker stays valid while
        // the vector grows.
        trackers_.push_back(std::make_unique<RaveskTracker>(space_, *links_.back(), blocks.device));
        for (u32 copy = 0; copy < kPhyPortsPerSideBand; copy++) {
            const u32 base = RaveskEhmModel::kPortBases[copy];
            eyes_.push_back(std::make_unique<RaveskEhmModel>(space_, *clock, target, base));
            space_.Define(target, base + kCalibrationPointer, kCalibrationGlobal);
        }
    }
    // A table is 21 words of 4 bytes, so the stride is 84 and the table of PHY port 1 starts at
    // 0x2054.
    const u32 stride = 4 * kCalibrationWords;
    ram_.Store(kCalibrationGlobal + 0x14, kCalibrationTables);
    ram_.Store(kCalibrationGlobal + 0x18, stride);
    for (u32 phy = 0; phy < kSideBandPorts * kPhyPortsPerSideBand; phy++)
        for (u32 i = 0; i < kCalibrationWords; i++)
            ram_.Store(kCalibrationTables + stride * phy + 4 * i, CalibrationWord(phy, i));
    // This hook and those below capture this, so the platform must stay at its address for as long
    // as the register file can call them.
    registers->OnWrite(RaveskFirmwareRam::kWindow, [this](u64, u32, u32 after) { ram_.WriteMac(RaveskFirmwareRam::kWindow, after); });
    registers->OnRead(RaveskFirmwareRam::kWindow, [this](u64, u32 value) {
        ram_.ReadMac(RaveskFirmwareRam::kWindow, value);
        return value;
    });
    registers->OnRead(RaveskFirmwareRam::kData, [this](u64, u32 value) {
        ram_.ReadMac(RaveskFirmwareRam::kData, value);
        return value;
    });
    registers->Poke(kPortWords + 4 * pf, has_port_word_ ? port_word_ : port);
    registers->Poke(kSideBandCommand, 0);
    registers->OnWrite(kSideBandCommand, [this](u64, u32, u32 after) { Command(after); });
    registers->OnRead(kSideBandCommand, [this](u64, u32 value) {
        // Busy is counted in reads, not in time: with busy_reads_ at 1, the first poll after an
        // access shows busy and the second shows the outcome, which was settled when the access
        // was made.
        if (busy_left_ == 0)
            return value & ~kBusy;
        busy_left_--;
        return value | kBusy;
    });
    registers->OnWrite(kSideBandData, [this](u64, u32, u32 after) { Data(after); });
    registers->OnRead(kSideBandData, [this](u64, u32 value) { return DataRead(value); });
    registers->OnRead(kMacLinkStatus + 4 * pf,
                      [this](u64, u32 value) { return PhyPortUp() ? value | kMacLinkUp : value & ~kMacLinkUp; });
    registers->OnWrite(kEmpResetRequest, [this](u64, u32, u32 after) {
        if (!(after & 1))
            return;
        emp_requests_++;
        if (log_)
            log_("emp-reset-request");
    });
}

u32 DrummetPlatform::CalibrationWord(u32 phyPort, u32 i)
{
    // The codes run from -200 to 203 and so fit nine signed bits. For PHY port 0 and i = 0 the
    // monitor is -200 (0x138) and the slicer -150 (0x16A), giving 0x016A0138.
    const s32 monitor = -200 + 20 * static_cast<s32>(i) + static_cast<s32>(phyPort);
    const s32 slicer = monitor * 3 / 4;
    return (static_cast<u32>(slicer) & 0x1FF) << 16 | (static_cast<u32>(monitor) & 0x1FF);
}

bool DrummetPlatform::PhyPortUp() const
{
    // The port word is looked up on each call, so a changed word takes effect at once. Port 3
    // means side-band port 1 and its second PHY port.
    const u32 port = registers_->Peek(kPortWords + 4 * pf_) & 3;
    return links_.at(port >> 1)->Up(port & 1);
}

// A new access: the register is read at once (a write replaces what the
// data register then holds).
void DrummetPlatform::Command(u32 command)
{
    // Target and register are kept for the data accesses that follow: 0x1000505C selects register
    // 0x505C on side-band port 1.
    target_ = command >> 28 & 7;
    reg_ = command & 0xFFFF;
    busy_left_ = busy_reads_;
    u32 value = 0;
    // The field can name ports up to 7; testing the range first keeps those without a device away
    // from the space.
    const bool failed = target_ >= kSideBandPorts || space_.Read(target_, reg_, 31, 0, value) != 0;
    registers_->Poke(kSideBandData, value);
    registers_->Poke(kSideBandCommand, (command & ~(kBusy | kResponseError)) | (failed ? kResponseError : 0));
}

void DrummetPlatform::Data(u32 value)
{
    // Writes to the register the last command selected, so repeated data writes go to the same
    // place.
    const bool failed = target_ >= kSideBandPorts || space_.WriteField(target_, reg_, 31, 0, value) != 0;
    // The error bits of the command's own read are dropped, so that they tell the outcome of this
    // write alone.
    const u32 command = registers_->Peek(kSideBandCommand) & ~kResponseError;
    registers_->Poke(kSideBandCommand, command | (failed ? kResponseError : 0));
    busy_left_ = busy_reads_;
    if (!failed)
        Trace(true, value);
}

u32 DrummetPlatform::DataRead(u32 value)
{
    // Only the value handed back is replaced; the space keeps its content, and once the count is
    // used up the real value shows again.
    const auto pending = not_ready_.find({target_, reg_});
    if (pending != not_ready_.end() && pending->second > 0) {
        pending->second--;
        value = kNotReady;
    }
    Trace(false, value);
    return value;
}

void DrummetPlatform::Trace(bool write, u32 value)
{
    char line[64];
    snprintf(line, sizeof(line), "%c %u %x %x", write ? 'W' : 'R', target_, reg_, value);
    // Dropping the older half in one go keeps the list within its limit without shifting it on
    // each new access.
    if (accesses_.size() >= kKeptAccesses)
        accesses_.erase(accesses_.begin(), accesses_.begin() + kKeptAccesses / 2);
    accesses_.emplace_back(line);
    if (trace_.empty())
        return;
    // Opened and closed for each line, so the file is up to date after each access. If it cannot
    // be opened, the line is still kept in accesses_.
    if (FILE *out = fopen(trace_.c_str(), "a")) {
        fprintf(out, "%s\n", line);
        fclose(out);
    }
}

} // namespace zkt::sim
