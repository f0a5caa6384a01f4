// The JQ84's mPHY behind its control and data registers.
#include "sim/gigabit/gbe_mphy.h"

#include "sim/blocks/model_log.h"

namespace zkt::sim {

bool GbeMphy::Configure(const std::string &key, const std::string &value, std::string *error, bool *mine)
{
    *mine = key == "mphy";
    if (!*mine)
        return false;
    if (value != "yes" && value != "no" && value != "busy") {
        if (error)
            *error = "mphy must be yes, no or busy";
        return false;
    }
    present_ = value != "no";
    stuck_busy_ = value == "busy";
    return true;
}

void GbeMphy::Attach(RegisterFile &registers, std::recursive_mutex &mutex)
{
    bar_ = &registers;
    registers.OnRead(kControl, [this, &mutex](u64, u32 stored) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (!present_)
            return stored;
        return stuck_busy_ ? stored | kBusy : stored & ~kBusy;
    });
    registers.OnRead(kData, [this, &mutex](u64, u32 stored) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return present_ ? Peek(bar_->Peek(kControl) & 0xFFFF) : stored;
    });
    registers.OnWrite(kData, [this, &mutex](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (!present_ || stuck_busy_)
            return;
        const u32 control = bar_->Peek(kControl);
        registers_[control & 0xFFFF] = after;
        AppendToLog(writes_, {control & 0xFFFF, after, (control & kLineOverride) != 0});
    });
}

u32 GbeMphy::Peek(u32 address) const
{
    const auto found = registers_.find(address & 0xFFFF);
    return found == registers_.end() ? 0 : found->second;
}

bool GbeMphy::Loopback() const
{
    return present_ && (Peek(kLoopbackRegister) & kLoopbackBits) == kLoopbackBits;
}

} // namespace zkt::sim
