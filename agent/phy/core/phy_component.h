// PhyComponentObject: the base of every component a PHY holds. It registers
// a component's tagged result objects with the adapter and prints one of
// them by tag. Beside it: the helpers every role interface uses to declare
// its slot list, the warning of the defaults that speak, and the guarded
// calls that turn a missing role or result object into "not implemented".
#ifndef AGENT_PHY_PHY_COMPONENT_H
#define AGENT_PHY_PHY_COMPONENT_H

#include <string>
#include <vector>

#include "zel_status.h"
#include "zel_types.h"

class CAdapter;
class JSONWriter;

class PhyComponentObject {
public:
    PhyComponentObject() = default;
    PhyComponentObject(const PhyComponentObject &) = delete;
    PhyComponentObject &operator=(const PhyComponentObject &) = delete;
    // Virtual so that a PHY can free the components it made through this base.
    virtual ~PhyComponentObject() = default;

    // Creates one empty result object per tag, in list order, hands each to
    // the adapter, then stores the adapter (also for an empty list).
    void initTags(CAdapter *adapter, std::vector<std::string> tags);
    // Sends the JSON text of the adapter's first object with the tag and
    // "\r\n" (1), or "Warning: TAG not found\r\n" (0). Clears nothing.
    int print(std::string tag);

    CAdapter *getAdapter() const { return adapter_; }

private:
    CAdapter *adapter_ = nullptr;
};

// Sends "Warning: <name>() is not implemented\r\n"; 0xC86A0003.
u32 PhyWarnNotImplemented(const char *name);

// The adapter's first result object with the tag, or null (no adapter or no
// such object).
JSONWriter *PhyResultObject(CAdapter *adapter, const std::string &tag);

// A lane word of decimal digits only, its value taken as its low eight bits
// (the number modulo 256); false for any other text.
bool PhyLaneLowByte(const std::string &text, unsigned &lane);

// Calls the operation on a role object that may be missing: a null role
// answers 0xC86A0003 instead of being dereferenced.
template <typename Role, typename Call> u32 CallPhyRole(Role *role, Call call)
{
    return role ? static_cast<u32>(call(*role)) : ZEL_NOT_IMPLEMENTED;
}

// Adds to the adapter's result object with the tag; 0xC86A0003 when the
// adapter has no such object.
template <typename Fill> u32 FillPhyResult(CAdapter *adapter, const std::string &tag, Fill fill)
{
    JSONWriter *writer = PhyResultObject(adapter, tag);
    if (!writer)
        return ZEL_NOT_IMPLEMENTED;
    fill(*writer);
    return 0;
}

// Slot lists: each role interface lists its virtual operations once as
// X(result, name, parameters, default answer); these turn a list into
// declarations with their defaults and count it.
#define PHY_DECLARE_SLOT(result, name, params, answer)                                                                 \
    virtual result name params { return answer; }
#define PHY_COUNT_SLOT(result, name, params, answer) +1

// The shared admin-queue role: five operations that take the adapter first;
// the defaults do nothing and answer 0xC86A0003. Registers no tag.
#define SHARED_AQ_SLOTS(X)                                                                                             \
    X(u32, SetHealthConfig, (CAdapter *, std::string), ZEL_NOT_IMPLEMENTED)                                            \
    X(u32, GetHealthEvents, (CAdapter *, std::string &), ZEL_NOT_IMPLEMENTED)                                          \
    X(u32, ClearHealthEvents, (CAdapter *), ZEL_NOT_IMPLEMENTED)                                                       \
    X(u32, SetPortOption, (CAdapter *, u32), ZEL_NOT_IMPLEMENTED)                                                      \
    X(u32, GetPortOptions, (CAdapter *, std::string &), ZEL_NOT_IMPLEMENTED)

class SharedAQ : public PhyComponentObject {
public:
    SharedAQ() = default;
    SHARED_AQ_SLOTS(PHY_DECLARE_SLOT)
};
static_assert(0 SHARED_AQ_SLOTS(PHY_COUNT_SLOT) == 5, "the shared admin queue has five operations");

#endif
