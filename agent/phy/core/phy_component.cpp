// The component base's tag registration and printing, and the helpers of
// the role interfaces.
#include "phy_component.h"

#include "adapter.h"
#include "io_controller.h"
#include "json_writer.h"

void PhyComponentObject::initTags(CAdapter *adapter, std::vector<std::string> tags)
{
    for (const std::string &tag : tags) {
        auto *writer = new JSONWriter();
        writer->setTag(tag);
        adapter->addJsonObj(writer);
    }
    adapter_ = adapter;
}

int PhyComponentObject::print(std::string tag)
{
    JSONWriter *writer = PhyResultObject(adapter_, tag);
    if (!writer) {
        vexasend("Warning: TAG not found\r\n", PRI_SILENT);
        return 0;
    }
    vexasend(writer->GetJsonString().c_str(), PRI_SILENT);
    vexasend("\r\n", PRI_SILENT);
    return 1;
}

u32 PhyWarnNotImplemented(const char *name)
{
    const std::string line = std::string("Warning: ") + name + "() is not implemented\r\n";
    vexasend(line.c_str(), PRI_SILENT);
    return ZEL_NOT_IMPLEMENTED;
}

JSONWriter *PhyResultObject(CAdapter *adapter, const std::string &tag)
{
    return adapter ? adapter->selectJsonObj(tag) : nullptr;
}

bool PhyLaneLowByte(const std::string &text, unsigned &lane)
{
    if (text.empty())
        return false;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = (value * 10 + static_cast<unsigned>(c - '0')) & 0xFF;
    }
    lane = value;
    return true;
}
