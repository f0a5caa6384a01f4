// The JTAG TAP of the simulated chip, driven one TCK cycle at a time (TMS,
// TDI, TRST_L; TDO is sampled before the rising edge). The chain holds one
// or two chips (the chip model's `chips`), chip 0 nearest TDO, each with a
// 10-bit instruction register and these data registers:
//   0x2B6        IDCODE, 32 bits, captures the chip model's `idcode`;
//   0x2B4        the configuration register, `config-bits` long (830, 883 or
//                1,293), keeping its contents across captures;
//   0x180 + ring the SBus access register of that ring: 127 bits on a TAP of
//                generation 3, 126 on generation 4, whose last 83 (82) shifted
//                bits are the command text (register at characters 21-28,
//                SBus address 29-36, command 37-44, data 45-76, 81 start) and
//                whose capture loads the first 83 (82) with the status text
//                (46 toggle, flipping per command, 47 done, 48-49 both set
//                after a write, clear after a read, data from 50);
//   anything else the one-bit bypass register (captures 0).
// The TAP starts in Run-Test/Idle with IDCODE selected. A trace of TCK, TMS,
// TDI and TDO can be written as a VCD file.
#ifndef ZKT_SIM_SERDES_JTAG_TAP_MODEL_H
#define ZKT_SIM_SERDES_JTAG_TAP_MODEL_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/blocks/tap_walk.h"
#include "sim/serdes/sbus_chip_model.h"

namespace zkt::sim {

class JtagTapModel {
public:
    explicit JtagTapModel(SbusChipModel *chip);
    ~JtagTapModel();
    JtagTapModel(const JtagTapModel &) = delete;
    JtagTapModel &operator=(const JtagTapModel &) = delete;

    // One TCK cycle; answers the TDO bit.
    int Cycle(int tms, int tdi, int trst_l);
    bool StartTrace(const std::string &path);
    void StopTrace();

    unsigned Instruction(unsigned chip) const { return chips_[chip].ir; }
    // The configuration register as text (character 0 the last bit shifted).
    std::string ConfigText(unsigned chip) const;
    std::uint64_t SbusCommands() const { return sbus_commands_; }
    // SBus commands never complete (the done bit stays clear).
    void SetSbusStuck(bool stuck) { stuck_ = stuck; }

private:
    using State = TapState;
    struct Chip {
        unsigned ir = 0x2B6;
        std::vector<char> shift_ir; // index 0 nearest TDO
        std::vector<char> config;
        std::vector<char> sbus[2];
        std::vector<char> bypass{0}; // the IDCODE register while that is selected
        char toggle = 1;
        char done = 1, write_bits = 0;
        std::uint32_t read_data = 0;
    };
    static std::vector<char> &Selected(Chip &chip);
    void Capture(bool ir);
    void Update(bool ir);
    void Sbus(Chip &chip, unsigned index, unsigned ring);
    void Reset();

    SbusChipModel *chip_model_;
    std::vector<Chip> chips_;
    State state_ = kTapReset;
    unsigned length_ = 83, physical_ = 127;
    std::uint64_t sbus_commands_ = 0;
    bool stuck_ = false;
    TapTrace trace_;
};

} // namespace zkt::sim

#endif
