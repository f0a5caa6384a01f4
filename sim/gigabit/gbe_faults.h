// Faults a gigabit port can be given to make the diagnostics' hardware tests
// fail: a packet-buffer dword with a stuck bit or one that misreads once,
// interrupt causes the cause-set register does not raise, MSI messages whose
// data differ from what was programmed, a configuration dword that
// ignores its next writes, and a device reset that never completes.
//
// Topology settings ("setting <key> <value>"):
//   fifo-stuck-bit     <dword>:<bit>:<0|1>  packet-buffer dword <dword> reads bit <bit> as 0 or 1
//   fifo-misread-once  <dword>              the first read of packet-buffer dword <dword> after each
//                                           write has bit 0 inverted; a second read is right
//   ics-ignores        <mask>               cause bits a write to the cause-set register does not raise
//   msi-data-xor       <mask>               MSI messages land with their 16-bit data XOR this
//   config-write-ignore <offset>:<count>    the next <count> writes to configuration dword <offset> are lost
//   reset-stuck        <0|1>                a software reset through the control register never
//                                           completes: nothing resets and the reset bit stays set
#ifndef ZKT_SIM_GBE_FAULTS_H
#define ZKT_SIM_GBE_FAULTS_H

#include <functional>
#include <memory>
#include <string>

#include "sim/core/device_model.h"
#include "zel_types.h"

namespace zkt::sim {

class InterruptCauses;
class RegisterFile;

class GbeFaults {
public:
    static constexpr const char *kSettings[] = {"fifo-stuck-bit", "fifo-misread-once", "ics-ignores", "msi-data-xor",
                                                "config-write-ignore", "reset-stuck"};
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *mine);

    // The port's interrupt-cause registers (0xC0, 0xC8, 0xD0, 0xD8), their
    // interrupts signalled through the host, and the packet-buffer window's
    // dwords past the paged window.
    void Attach(RegisterFile &registers, const DeviceHost &host);
    // A packet-buffer dword as read, with its fault applied.
    u32 FifoRead(u32 dword, u32 value);
    // A packet-buffer dword was written.
    void FifoWritten(u32 dword);
    // True when a configuration write is to be lost.
    bool SwallowConfigWrite(u32 offset, unsigned width);
    InterruptCauses *causes() { return causes_.get(); }
    // Called with the vector of each signal the causes send (after the
    // port's own delivery).
    void ObserveVectors(std::function<void(unsigned)> observer) { vector_observer_ = std::move(observer); }
    // A delivery of the port's own: asked first for each signal's vector, it
    // answers true when it sent that vector's signal itself.
    void SendVectors(std::function<bool(unsigned)> sender) { vector_sender_ = std::move(sender); }
    // The config-write-ignore setting, for a test that learns the offset late.
    void IgnoreConfigWrites(u32 offset, u32 count)
    {
        ignore_offset_ = offset;
        ignore_left_ = count;
    }
    // The reset-stuck setting: true while control-register resets hang.
    bool ResetStuck() const { return reset_stuck_; }
    void SetResetStuck(bool stuck) { reset_stuck_ = stuck; }

private:
    void Deliver();

    DeviceHost host_;
    std::shared_ptr<InterruptCauses> causes_;
    std::function<void(unsigned)> vector_observer_;
    std::function<bool(unsigned)> vector_sender_;
    bool stuck_ = false;
    u32 stuck_dword_ = 0, stuck_bit_ = 0, stuck_level_ = 0;
    bool misread_ = false;
    u32 misread_dword_ = 0;
    bool misread_armed_ = false;
    u32 ics_ignores_ = 0;
    u16 msi_xor_ = 0;
    u32 ignore_offset_ = 0, ignore_left_ = 0;
    bool reset_stuck_ = false;
};

} // namespace zkt::sim

#endif
