// A simulated LDRV 10GBASE-T PHY as its clause-45 registers answer one MDIO
// port (16-bit registers by device and register number). Registers with
// meaning:
//   7.C300  host-side autonegotiation control: bit 9 (restart) clears itself
//           and counts a restart;
//   7.C311, 7.C312  host-side advertisement (bits 5 and 7) and FEC (bits 15,
//           14): storage;
//   4.E812  system-interface connection status (`connection-status`);
//   4.C44C  KR training state (`training-state`);
//   1.0097  BASE-R PMD status (`pmd-status`);
//   1.0002, 1.0003  the PHY identifier 0x0141, 0x0E00 (storage);
//   30.0003 the model identifier (`model-id`);
//   30.2D55, 30.2D65  the eye score of the first model and of the others
//           (`eye-score`, shown in the register the model's identifier picks).
//   4.C444  loopback control: 0x0803 loops the PHY (bit 11 reads set);
//   1.E400 bit 15  external loopback;
//   while either loopback is on 4.E812 reads 0x3310 (unless `stuck`) and,
//   for the external one, 7.0001 shows bits 2 and 5.
// The copper (BaseT) registers its link and receive status read
// (7.0000/0010/0020/0021/003C/C400/C810/C812/E823, 1.000A/0082/0085-0092/
// E800/E811, 3.0020) are plain storage, as is every other register; accesses of another port read 0 and
// write nothing.
#ifndef ZKT_SIM_LDRV_LDRV_PHY_MODEL_H
#define ZKT_SIM_LDRV_LDRV_PHY_MODEL_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zkt::sim {

class LdrvPhyModel {
public:
    static constexpr const char *kKind = "ldrv-phy";
    static constexpr const char *kSettings[] = {"port",           "model-id",   "connection-status",
                                                "training-state", "pmd-status", "eye-score"};
    // The three model identifiers the PHY reports in 30.0003 (the second and
    // third are consecutive).
    // (The agent keeps the same three in agent/phy/rx/ldrv_config.h.)
    static constexpr std::uint16_t kModelIds[] = {0xA1B0, 0xA1B4, 0xA1B5};
    // The PHY identifier of 1.0002 (high half) and 1.0003.
    static constexpr std::uint32_t kIdentifier = 0x01410E00;

    LdrvPhyModel();

    std::vector<std::string> Settings() const;
    bool Configure(const std::string &key, const std::string &value, std::string *error);

    std::uint16_t Read(unsigned port, unsigned mmd, unsigned reg);
    void Write(unsigned port, unsigned mmd, unsigned reg, std::uint16_t value);

    std::uint16_t Peek(unsigned mmd, unsigned reg) const;
    void Poke(unsigned mmd, unsigned reg, std::uint16_t value) { regs_[Key(mmd, reg)] = value; }
    unsigned Restarts() const { return restarts_; }
    // A loopback that never reports its mode word.
    bool stuck = false;
    // Reads of these registers (device << 16 | register) fail: the access
    // reports an error and the value reads 0xFFFF.
    std::vector<std::uint32_t> failing_reads;
    bool ReadFails(unsigned mmd, unsigned reg) const;
    // Registers written, as device << 16 | register, in order.
    const std::vector<std::uint32_t> &Written() const { return written_; }

private:
    static std::uint32_t Key(unsigned mmd, unsigned reg) { return mmd << 16 | (reg & 0xFFFF); }
    void ShowEyeScore();
    std::uint16_t Looped(unsigned mmd, unsigned reg, std::uint16_t stored) const;

    std::map<std::uint32_t, std::uint16_t> regs_;
    std::vector<std::uint32_t> written_;
    unsigned port_ = 0, restarts_ = 0;
    std::uint16_t eyeScore_ = 0;
};

} // namespace zkt::sim

#endif
