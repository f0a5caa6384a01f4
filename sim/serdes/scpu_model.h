// The SCPU processors of the simulated SBus chip: one per SerDes (IP types 1,
// 21, 22) and per SBus master (0xFD). Each runs "firmware" that answers the
// interrupt protocol, keeps the lane memories (ESB, LSB, DMEM, IMEM, the
// firmware registers and the HAL tables) and assembles images written through
// the load registers. The running state lives in the chip's own registers,
// which the library reads directly:
//   SerDes: 7 bit 1 run, 0x20 bit 0 halt, 9 bit 0, 0x25 program counter,
//           0x2A state, 4 interrupt status (bit 16 in progress, bit 17
//           disabled, bits 0-15 result), 3 interrupt request;
//   master: 1 bit 8 run / bit 9 load, 5 bit 0 halt, 0 bit 2, 0x0A program
//           counter, 0x0F state, 2 request, 7 bit 0 start, 8 status/result.
// A processor that is not running leaves an interrupt pending for ever.
// The image CRC interrupts (SerDes 0x3C, master 0x02) pass only while the
// instruction memory still holds the image the last load released. The
// lane-control interrupts are answered by lane_firmware.h, PMD training by
// pmd_firmware.h.
#ifndef ZKT_SIM_SERDES_SCPU_MODEL_H
#define ZKT_SIM_SERDES_SCPU_MODEL_H

#include <cstdint>
#include <map>
#include <vector>

#include "sim/serdes/lane_firmware.h"
#include "sim/serdes/pmd_firmware.h"
#include "sim/serdes/supervisor_firmware.h"
#include "sim/serdes/sbm_eye_service.h"

namespace zkt::sim {

// The chip's register store as the processors see it (called with the
// chip's lock held).
class SbusRegisters {
public:
    virtual ~SbusRegisters() = default;
    virtual std::uint32_t Get(std::uint32_t address, std::uint8_t reg) = 0;
    virtual void Set(std::uint32_t address, std::uint8_t reg, std::uint32_t value) = 0;
};

struct ScpuFirmware {
    std::uint16_t revision = 0x1055;
    std::uint16_t build = 0x2045;
    std::uint16_t engineering = 0x1055; // the same as the revision: no engineering release
    unsigned latency = 0;               // status reads an interrupt stays in progress
    unsigned lsb_revision = 3;
    std::uint16_t sdi_start = 0x2000; // master: start of the appended image area (interrupt 0x1C)
    bool running = true;              // processors start with firmware running
    unsigned supervisor_settle = 0;   // master: status reads before the supervisor follows an enable
};

class ScpuModel {
public:
    explicit ScpuModel(const ScpuFirmware *firmware) : firmware_(firmware) {}

    void Clear() { processors_.clear(); }
    // Puts a processor in its power-on state (running or stopped).
    void PowerOn(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type);
    // After the chip stored a write of a processor-bearing device.
    void Written(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type, std::uint8_t reg,
                 std::uint32_t value, std::uint32_t before);
    // A read of a processor-bearing device; may replace the stored value.
    std::uint32_t Read(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type, std::uint8_t reg,
                       std::uint32_t stored);

    // Test views.
    std::vector<std::uint16_t> Imem(std::uint32_t address, std::uint32_t from, std::uint32_t count) const;
    std::uint16_t Lsb(std::uint32_t address, unsigned slice, std::uint32_t reg) const;
    void SetLsb(std::uint32_t address, unsigned slice, std::uint32_t reg, std::uint16_t value);
    std::uint16_t Esb(std::uint32_t address, std::uint32_t reg) const;
    void SetEsb(std::uint32_t address, std::uint32_t reg, std::uint16_t value);
    std::uint16_t Dmem(std::uint32_t address, std::uint32_t reg) const;
    void SetDmem(std::uint32_t address, std::uint32_t reg, std::uint16_t value);
    std::uint16_t FirmwareReg(std::uint32_t address, std::uint32_t reg) const;
    void SetFirmwareReg(std::uint32_t address, std::uint32_t reg, std::uint16_t value);
    // Interrupts served, in order, as (code << 16 | data).
    std::vector<std::uint32_t> Interrupts(std::uint32_t address) const;
    // The master's completion status (1 normal) and a fixed answer for one
    // SerDes interrupt code (for disagreeing broadcast answers).
    void SetMasterStatus(std::uint32_t status) { master_status_ = status; }
    void SetAnswer(std::uint32_t address, std::uint16_t code, std::uint16_t answer);
    // A fixed answer of a processor to one interrupt code with one data word
    // (a master's sensor chosen by its data, a SerDes log word), ahead of
    // the code-only answers.
    void SetAnswer(std::uint32_t address, std::uint16_t code, std::uint16_t data, std::uint16_t answer);
    // LSB reads of word 0x27 after a load before it shows interrupts enabled.
    void SetReadyDelay(unsigned reads) { ready_delay_ = reads; }
    // The lane-control firmware state of one SerDes (delays, refusals, error
    // model, tuning sequences, parameters).
    LaneState &Lane(std::uint32_t address) { return At(address).lane; }
    // The PMD-training firmware state of one SerDes (pmd_firmware.h).
    PmdState &Pmd(std::uint32_t address) { return At(address).pmd; }
    // The chip supervisor of an SBus master (supervisor_firmware.h).
    SupervisorState &Supervisor(std::uint32_t address) { return At(address).supervisor; }
    // The SBus masters' eye-gather service (one for the chip).
    SbmEyeService &Eye() { return eye_; }
    // Loss of signal on demand.
    void SetLossOfSignal(std::uint32_t address, bool lost) { LaneLossOfSignal(At(address).lane, At(address).lsb, lost); }

private:
    struct Processor {
        std::map<std::uint32_t, std::uint16_t> imem, esb, lsb, dmem, fw, hal;
        std::map<std::uint16_t, std::uint16_t> answers;
        std::map<std::uint32_t, std::uint16_t> data_answers; // by code << 16 | data
        std::uint32_t burst_at = 0;
        std::vector<std::uint32_t> burst12; // pending writes of a 12-bit group
        std::uint32_t fw_address = 0;
        bool fw_esb = false;
        std::uint32_t hal_selected = 0;
        std::uint64_t image_sum = 0;
        std::uint32_t image_top = 0;
        bool swap_session = false, swap_written = false;
        std::uint32_t swap_from = 0, swap_count = 0;
        std::uint64_t swap_sum = 0;
        unsigned pending = 0;
        unsigned ready_reads = 0;
        std::uint32_t result = 0;
        std::vector<std::uint32_t> served;
        LaneState lane;
        PmdState pmd;
        SupervisorState supervisor;
    };

    Processor &At(std::uint32_t address) { return processors_[address & 0xFFFF]; }
    const Processor *Find(std::uint32_t address) const;
    static std::uint64_t Sum(const std::map<std::uint32_t, std::uint16_t> &memory, std::uint32_t from,
                             std::uint32_t count);
    void Start(SbusRegisters &regs, std::uint32_t address, bool master);
    void Burst(SbusRegisters &regs, std::uint32_t address, Processor &p, std::uint32_t value, bool master);
    void ImemWrite(Processor &p, std::uint32_t at, std::uint16_t word, bool master);
    void Interrupt(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type, bool master,
                   std::uint16_t code, std::uint16_t data);
    std::uint32_t SerdesAnswer(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type, Processor &p,
                               std::uint16_t code, std::uint16_t data);
    std::uint32_t MasterAnswer(SbusRegisters &regs, std::uint32_t address, Processor &p, std::uint16_t code,
                               std::uint16_t data);
    bool Runs(SbusRegisters &regs, std::uint32_t address, bool master);
    unsigned Design(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type);
    std::uint32_t LsbKey(SbusRegisters &regs, std::uint32_t address, std::uint32_t ip_type, std::uint32_t reg);
    std::uint16_t LsbRead(Processor &p, std::uint32_t key);
    void LsbWrite(Processor &p, std::uint32_t key, std::uint16_t value);

    const ScpuFirmware *firmware_;
    std::map<std::uint32_t, Processor> processors_;
    std::uint32_t master_status_ = 1;
    SbmEyeService eye_;
    unsigned ready_delay_ = 0;
};

} // namespace zkt::sim

#endif
