// Per-opcode faults a firmware peer's transport injects: a return code in
// place of the answer, a delay in virtual time before the answer, no
// write-back at all, the answer in the other window (register window only),
// a changed opcode in the answer, a returned length longer than the
// buffer, or the head moved beyond the ring (rings only). Each armed fault applies to the next N commands of its opcode
// (kAnyOpcode: of every opcode), or to all of them.
#ifndef ZKT_SIM_QUEUE_FAULTS_H
#define ZKT_SIM_QUEUE_FAULTS_H

#include <map>
#include <optional>

#include "zel_types.h"

namespace zkt::sim {

struct QueueFault {
    enum class Kind { ReturnCode, Delay, NoWriteBack, OtherWindow, ChangedOpcode, LongDatalen, HeadBeyondRing };
    Kind kind = Kind::ReturnCode;
    u16 return_code = 0;
    u64 delay_ns = 0;
    u16 datalen = 0; // the answer's length (LongDatalen)
};

class QueueFaults {
public:
    static constexpr u32 kAnyOpcode = 0x10000;
    static constexpr int kAlways = -1;

    void Arm(u32 opcode, const QueueFault &fault, int times = 1) { armed_[opcode] = {fault, times}; }
    void Clear() { armed_.clear(); }
    // The fault for a command of this opcode, used up by one.
    std::optional<QueueFault> Take(u16 opcode)
    {
        for (u32 key : {(u32)opcode, kAnyOpcode}) {
            auto it = armed_.find(key);
            if (it == armed_.end() || it->second.times == 0)
                continue;
            const QueueFault fault = it->second.fault;
            if (it->second.times > 0 && --it->second.times == 0)
                armed_.erase(it);
            return fault;
        }
        return std::nullopt;
    }

private:
    struct Armed {
        QueueFault fault;
        int times;
    };
    std::map<u32, Armed> armed_;
};

} // namespace zkt::sim

#endif
