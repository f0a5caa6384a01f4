/* The brackets every NVM operation of the module puts around its work: a
 * tools-queue reference, and flash ownership taken only when the adapter
 * does not hold it already; each gives back exactly what it took. */
#ifndef ZEL_MODULE7_OZUK_I_BRACKET_H
#define ZEL_MODULE7_OZUK_I_BRACKET_H

#include <optional>

#include "ozuk_adapter.h"

namespace zel::ozuk {

// A tools-queue reference for one operation; with take false nothing is
// taken and the status is success.
class ToolsQueueHold {
public:
    explicit ToolsQueueHold(ADAPTER_HANDLE handle, bool take = true)
        : handle_(handle), status_(take ? _ZelOzukAcquireToolsAq(handle) : ZEL_SUCCESS),
          taken_(take && status_ == ZEL_SUCCESS)
    {
    }
    ~ToolsQueueHold()
    {
        if (taken_)
            _ZelOzukReleaseToolsAq(handle_);
    }
    ToolsQueueHold(const ToolsQueueHold &) = delete;
    ToolsQueueHold &operator=(const ToolsQueueHold &) = delete;
    STATUS_CODE status() const { return status_; }

private:
    ADAPTER_HANDLE handle_;
    STATUS_CODE status_;
    bool taken_;
};

// The tools queue around the traffic operations' firmware commands (the
// open's set-up, start and stop) of an adapter in tools-queue mode: on the
// ring the last give-back of an earlier operation stopped it, and only a
// new reference arms it again; outside tools-queue mode nothing is taken.
struct TrafficToolsHold : ToolsQueueHold {
    explicit TrafficToolsHold(ADAPTER_HANDLE handle) : ToolsQueueHold(handle, InToolsQueueMode(handle)) {}
    static bool InToolsQueueMode(ADAPTER_HANDLE handle)
    {
        const OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
        return block && block->Hw.tools_q_mode;
    }
};

class OwnershipHold {
public:
    OwnershipHold(ADAPTER_HANDLE handle, bool write);
    ~OwnershipHold() { Release(); }
    OwnershipHold(const OwnershipHold &) = delete;
    OwnershipHold &operator=(const OwnershipHold &) = delete;
    STATUS_CODE status() const { return status_; }
    // Gives back what this hold took (once).
    void Release();

private:
    ADAPTER_HANDLE handle_;
    STATUS_CODE status_ = ZEL_SUCCESS;
    bool taken_ = false;
};

// The tools queue and then flash ownership for one operation; without the
// tools queue no ownership is taken.
struct NvmBracket {
    NvmBracket(ADAPTER_HANDLE handle, bool write) : tools(handle)
    {
        if (tools.status() == ZEL_SUCCESS)
            owner.emplace(handle, write);
    }
    STATUS_CODE status() const { return tools.status() != ZEL_SUCCESS ? tools.status() : owner->status(); }
    ToolsQueueHold tools;
    std::optional<OwnershipHold> owner;
};

} // namespace zel::ozuk

#endif
