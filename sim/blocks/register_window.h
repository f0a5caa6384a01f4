// The one-descriptor register window of a firmware peer: a request
// descriptor of eight words, a second answer window, a data window and a
// control register whose bit 1 the host sets to start a command. The
// window reads the request and (for a buffer the host sends) the data
// words, lets the peer answer, writes the answer back into the request
// window (control bits 2) or the answer window (bit 3), the answer data into
// the data window, and clears bit 1. With a delay the command is first
// accepted (bits 1 and 2) and answered later in virtual time. The enable
// register's bit 0 tells the host the window is there.
#ifndef ZKT_SIM_REGISTER_WINDOW_H
#define ZKT_SIM_REGISTER_WINDOW_H

#include <vector>

#include "sim/blocks/descriptor_queue.h"
#include "sim/blocks/queue_faults.h"

namespace zkt::sim {

class RegisterWindow {
public:
    struct Layout {
        u32 data = 0;
        u32 data_bytes = 0;
        u32 request = 0;
        u32 answer = 0;
        u32 control = 0;
        u32 enable = 0;
    };

    RegisterWindow() = default;
    RegisterWindow(const RegisterWindow &) = delete;
    RegisterWindow &operator=(const RegisterWindow &) = delete;

    void Install(RegisterFile *registers, VirtualClock *clock, const Layout &layout,
                 DescriptorQueueEngine::Handler handler, QueueFaults *faults);
    void SetEnabled(bool enabled);
    // The window reports busy (control bit 1) until cleared.
    void SetBusy(bool busy);

    const std::vector<DescriptorQueueEngine::LogEntry> &log() const { return log_; }
    void ClearLog() { log_.clear(); }

private:
    void Start();
    void Answer(DescriptorQueueEngine::LogEntry entry, QueueDescriptor desc, std::vector<u8> buffer,
                bool other_window, bool changed_opcode);

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    Layout layout_;
    DescriptorQueueEngine::Handler handler_;
    QueueFaults *faults_ = nullptr;
    std::vector<DescriptorQueueEngine::LogEntry> log_;
};

} // namespace zkt::sim

#endif
