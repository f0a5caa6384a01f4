// The simulated LDRV PHY: settings, the register store, the self-clearing
// restart bit, the eye score placed by model identifier and the loopbacks.
#include "sim/ldrv/ldrv_phy_model.h"

#include "sim/blocks/model_log.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

// Keeps PHY registers in a sparse map and answers reads and writes for one configured port.
// Settings and writes change the stored values, while loopback effects and failing reads are
// applied only as a register is read. The eye score registers are derived from the stored model
// identifier and refreshed after construction and after each accepted setting.
constexpr unsigned kAnControl = 0xC300, kRestartBit = 1u << 9;

} // namespace

LdrvPhyModel::LdrvPhyModel()
{
    regs_[Key(1, 2)] = kIdentifier >> 16;
    regs_[Key(1, 3)] = kIdentifier & 0xFFFF;
    regs_[Key(30, 3)] = kModelIds[0];
    regs_[Key(4, 0xE812)] = 0xB318; // complete, link, ready, 10G, KR mode 3
    ShowEyeScore();
}

std::vector<std::string> LdrvPhyModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kSettings);
    return names;
}

bool LdrvPhyModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    const struct {
        const char *key;
        unsigned mmd, reg;
    } kRegisters[] = {{"model-id", 30, 3}, {"connection-status", 4, 0xE812}, {"training-state", 4, 0xC44C},
                      {"pmd-status", 1, 0x0097}};
    unsigned long number = 0;
    // The limit keeps the later narrowing casts from losing bits.
    const unsigned long max = key == "port" ? 31 : 0xFFFF;
    bool known = key == "port" || key == "eye-score";
    for (const auto &r : kRegisters)
        known = known || key == r.key;
    if (!known)
        return RefuseSetting(error, "unknown setting " + key);
    if (!ParseSettingNumber(value, max, &number))
        return RefuseSetting(error, "bad value for " + key + ": " + value);
    if (key == "port")
        port_ = static_cast<unsigned>(number);
    else if (key == "eye-score")
        eyeScore_ = static_cast<std::uint16_t>(number);
    for (const auto &r : kRegisters)
        if (key == r.key)
            regs_[Key(r.mmd, r.reg)] = static_cast<std::uint16_t>(number);
    // Either the identifier or the score may just have changed, so both registers are worked out
    // again, whichever order the settings come in.
    ShowEyeScore();
    return true;
}

void LdrvPhyModel::ShowEyeScore()
{
    // Peek bypasses the port check, failing reads and loopback overlay. An identifier outside
    // kModelIds leaves both score registers at 0.
    const std::uint16_t id = Peek(30, 3);
    regs_[Key(30, 0x2D55)] = id == kModelIds[0] ? eyeScore_ : 0;
    regs_[Key(30, 0x2D65)] = id == kModelIds[1] || id == kModelIds[2] ? eyeScore_ : 0;
}

std::uint16_t LdrvPhyModel::Peek(unsigned mmd, unsigned reg) const
{
    const auto found = regs_.find(Key(mmd, reg));
    // A register that was never stored reads as 0, without gaining a map entry.
    return found == regs_.end() ? 0 : found->second;
}

std::uint16_t LdrvPhyModel::Looped(unsigned mmd, unsigned reg, std::uint16_t stored) const
{
    // Loopback is judged from stored values on every read, so clearing the controlling register
    // brings the stored status back with nothing to undo.
    const bool phy = Peek(4, 0xC444) == 0x0803;
    const bool external = Peek(1, 0xE400) & 0x8000;
    if (mmd == 4 && reg == 0xC444 && phy)
        return stored | 0x0800;
    if (mmd == 4 && reg == 0xE812 && (phy || external) && !stuck)
        return 0x3310;
    if (mmd == 7 && reg == 0x0001 && external)
        return stored | 0x24;
    return stored;
}

std::uint16_t LdrvPhyModel::Read(unsigned port, unsigned mmd, unsigned reg)
{
    // A failing register reads as all ones on the model's own port; another port gives 0 even for
    // the same register.
    if (port == port_ && ReadFails(mmd, reg))
        return 0xFFFF;
    return port == port_ ? Looped(mmd, reg, Peek(mmd, reg)) : 0;
}

void LdrvPhyModel::Write(unsigned port, unsigned mmd, unsigned reg, std::uint16_t value)
{
    if (port != port_)
        return;
    // Logged before the restart bit is handled, so restart writes are recorded too; writes to
    // other ports are not.
    AppendToLog(written_, Key(mmd, reg));
    if (mmd == 7 && reg == kAnControl && (value & kRestartBit)) {
        restarts_++;
        // The bit is dropped before storing, so it reads back clear at once: 0x3200 is kept as
        // 0x3000 and counts one restart.
        value &= static_cast<std::uint16_t>(~kRestartBit);
    }
    regs_[Key(mmd, reg)] = value;
}

bool LdrvPhyModel::ReadFails(unsigned mmd, unsigned reg) const
{
    for (std::uint32_t key : failing_reads)
        if (key == Key(mmd, reg))
            return true;
    return false;
}

} // namespace zkt::sim
