// Fixture of the system-on-chip family's tests: simulated boards (one
// "palmgate" function each, PCI function 0 of its own device), the agent's
// objects, ADD of a board, its model, and the firmware peer's commands by
// opcode.
#ifndef ZKT_TESTS_AGENT_FAMILIES_PALMGATE_FAMILY_SUPPORT_H
#define ZKT_TESTS_AGENT_FAMILIES_PALMGATE_FAMILY_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../adapter/agent_adapter_support.h"
#include "oskaland/oskaland_test_support.h"
#include "adapter_palmgate.h"
#include "sim/core/simulation.h"
#include "sim/palmgate/palmgate_model.h"

namespace zkt::test {

// One board: a system-on-chip function at device `device` of segment 4 with
// the settings given, one per line ("mac-port 2", ...).
inline std::string PalmgateBoard(unsigned device, const std::vector<std::string> &settings = {},
                                 const char *deviceId = "0x1870")
{
    char location[32];
    snprintf(location, sizeof(location), "0004:00:%02x.0", device);
    std::string text = std::string("function ") + location + "\n  ids 0x1e5a " + deviceId +
                       " 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem64 32M\n  model palmgate\n";
    for (const std::string &setting : settings)
        text += "  setting " + setting + "\n";
    return text;
}

// A QSFP28 cage (handle 0x1A) shared by the listed ports, ports 0 to 3 known
// to the topology.
inline std::vector<std::string> SharedQsfp(std::vector<unsigned> ports, unsigned own)
{
    std::vector<std::string> settings = {"topology-ports 4", "mac-port " + std::to_string(own)};
    for (unsigned port : ports)
        settings.push_back("port-module " + std::to_string(port) + ":20:0x1A");
    return settings;
}

// A firmware answer of this return code in place of the command's own.
inline sim::QueueFault Refused(u16 code)
{
    sim::QueueFault fault;
    fault.kind = sim::QueueFault::Kind::ReturnCode;
    fault.return_code = code;
    return fault;
}

class PalmgateFamilyTest : public AgentAdapterTest {
protected:
    // Starts a host of the boards; ADD of a board by its slot (1 first).
    void Boards(const std::string &topology) { StartAgent(topology); }
    Adapter_PalmgateNS *Add(u32 slot)
    {
        added_ = Run("ADD " + std::to_string(slot));
        return dynamic_cast<Adapter_PalmgateNS *>(Open(slot));
    }
    sim::PalmgateModel &Model(unsigned device)
    {
        char location[32];
        snprintf(location, sizeof(location), "0004:00:%02x.0", device);
        return *static_cast<sim::PalmgateModel *>(sim::Current()->Function(location)->model());
    }
    std::vector<sim::OzukFirmware::Command> Sent(unsigned device, u16 opcode)
    {
        std::vector<sim::OzukFirmware::Command> found;
        for (const auto &command : Model(device).firmware().commands()) {
            if (sim::DescGet16(command.request, 2) == opcode)
                found.push_back(command);
        }
        return found;
    }
    // Boards 0 (no external PHY), 1 (LDRV) and 2 (QLLN), each with its
    // cage settings, added as slots 1 to 3.
    void ThreeBoards(const std::vector<std::string> &plainCage, const std::vector<std::string> &ldrvCage,
                     const std::vector<std::string> &qllnCage)
    {
        auto with = [](std::vector<std::string> settings, const char *node) {
            settings.push_back(node);
            return settings;
        };
        Boards(PalmgateBoard(0, plainCage) + PalmgateBoard(1, with(ldrvCage, "phy-node 0x11:0x32")) +
               PalmgateBoard(2, with(qllnCage, "phy-node 0x10:0x31")));
        plain = Add(1);
        ldrv = Add(2);
        qlln = Add(3);
        ASSERT_NE(plain, nullptr) << added_;
        ASSERT_NE(ldrv, nullptr);
        ASSERT_NE(qlln, nullptr);
    }
    std::string added_;
    Adapter_PalmgateNS *plain = nullptr, *ldrv = nullptr, *qlln = nullptr;
};

} // namespace zkt::test

#endif
