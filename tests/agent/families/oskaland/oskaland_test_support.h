// Fixture of the 100-gigabit family adapter tests: two simulated functions
// (the eight-SerDes variant with a QSFP28 cage shared by MAC ports 0, 2 and
// 3 and an SFP28 cage on port 1; the two-SerDes variant), ADD of either, and
// the firmware peer's log by opcode, and JSON helpers.
#ifndef ZKT_TESTS_AGENT_ADAPTER_OSKALAND_TEST_SUPPORT_H
#define ZKT_TESTS_AGENT_ADAPTER_OSKALAND_TEST_SUPPORT_H

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "adapter_oskaland.h"
#include "agent_adapter_support.h"
#include "tests/support/json_keys.h"
#include "sim/core/simulation.h"
#include "sim/ozuk/ozuk_model.h"

namespace zkt::test {

// Function 0: the eight-SerDes variant (0x1592); function 1: the two-SerDes
// variant (0x159D).
inline const char kOskalandTopology[] = R"(
function 0004:00:00.0
  ids 0x1e5a 0x1592 0x1e5a 0x0001
  class 0x020000
  bar 0 mem64 32M
  model ozuk
  setting pf 0
  setting topology-ports 4
  setting port-module 0:20:0x1A
  setting port-module 2:20:0x1A
  setting port-module 3:20:0x1A
  setting port-module 1:18:0x1B
function 0004:00:00.1
  ids 0x1e5a 0x159D 0x1e5a 0x0001
  class 0x020000
  bar 0 mem64 32M
  model ozuk
  setting pf 1
)";

// The values of a JSON array as texts.
inline std::vector<std::string> Texts(const boost::property_tree::ptree &list)
{
    std::vector<std::string> texts;
    for (const auto &item : list)
        texts.push_back(item.second.data());
    return texts;
}

inline sim::OzukFirmware::PortModule Cage(u16 type, u16 handle)
{
    sim::OzukFirmware::PortModule module;
    module.cage_type = type;
    module.node_handle = handle;
    return module;
}

class OskalandAdapter : public AgentAdapterTest {
protected:
    void SetUp() override { StartAgent(kOskalandTopology); }
    Adapter_Oskaland *Add(u32 slot)
    {
        const std::string added = Run("ADD " + std::to_string(slot) + " UNLOAD");
        EXPECT_NE(added.find("Oskaland identified using Device ID.\r\n"), std::string::npos) << added;
        return dynamic_cast<Adapter_Oskaland *>(Open(slot));
    }
    sim::OzukModel &Model(int function)
    {
        return *static_cast<sim::OzukModel *>(
            sim::Current()->Function("0004:00:00." + std::to_string(function))->model());
    }
    std::vector<sim::OzukFirmware::Command> Sent(int function, u16 opcode)
    {
        std::vector<sim::OzukFirmware::Command> found;
        for (const auto &command : Model(function).firmware().commands()) {
            if (sim::DescGet16(command.request, 2) == opcode)
                found.push_back(command);
        }
        return found;
    }
};

} // namespace zkt::test

#endif
