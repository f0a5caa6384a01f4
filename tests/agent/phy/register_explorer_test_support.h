// Fixture of the register-explorer tests: the OKL explorer of a plain
// adapter whose access-layer handle is a simulated 100-gigabit function
// (opened with its admin queue), with the port mapping set by the test, the
// firmware peer's log of the commands the explorer sent, and a reader of the
// flat report objects (text and list-of-text members).
#ifndef ZKT_TESTS_AGENT_PHY_REGISTER_EXPLORER_TEST_SUPPORT_H
#define ZKT_TESTS_AGENT_PHY_REGISTER_EXPLORER_TEST_SUPPORT_H

#include <string>
#include <utility>
#include <vector>

#include "../../zel/module7/ozuk_test_support.h"
#include "adapter.h"
#include "register_explorer_okl.h"

namespace zkt::test {

class ExplorerTest : public OzukOpenedTest {
protected:
    void SetUp() override
    {
        OzukOpenedTest::SetUp();
        adapter_.adapterNode.AdapterHandle = handle_;
        Map(2, 0x1A, 19);
    }
    void Map(u16 port, u16 cageHandle, u16 cageType)
    {
        adapter_.ownPortMapping.macPort = port;
        adapter_.ownPortMapping.cageNodeHandle = cageHandle;
        adapter_.ownPortMapping.cageType = cageType;
    }
    // A module of the port's cage in the firmware peer.
    sim::OzukFirmware::PortModule &Plug(const std::vector<u8> &image = {})
    {
        sim::OzukFirmware::PortModule &module = firmware().port_modules[(u8)adapter_.ownPortMapping.macPort];
        module = {};
        module.cage_type = adapter_.ownPortMapping.cageType;
        module.node_handle = adapter_.ownPortMapping.cageNodeHandle;
        std::copy(image.begin(), image.end(), module.image.begin());
        return module;
    }
    // The commands the peer saw since the last call.
    std::vector<sim::OzukFirmware::Command> Sent()
    {
        std::vector<sim::OzukFirmware::Command> sent = firmware().commands();
        firmware().ClearCommands();
        return sent;
    }
    void FailNext(u16 opcode, u16 returnCode = 14)
    {
        sim::QueueFault fault;
        fault.kind = sim::QueueFault::Kind::ReturnCode;
        fault.return_code = returnCode;
        Model(0).faults().Arm(opcode, fault);
    }

    CAdapter adapter_;
    RegisterExplorerOKL explorer_{&adapter_};
};

// A member of a report: its key, its texts, and whether it is a list.
struct ReportMember {
    std::string key;
    std::vector<std::string> values;
    bool list = false;
};

// Reads the report's members in order; an empty result for text that is not
// such an object. Escapes are decoded; \u00XX becomes the byte XX.
inline std::vector<ReportMember> ReadReport(const std::string &text)
{
    std::vector<ReportMember> members;
    size_t at = 0;
    auto skip = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n' || text[at] == '\t'))
            at++;
    };
    auto string = [&](std::string &out) {
        skip();
        if (at >= text.size() || text[at] != '"')
            return false;
        for (at++; at < text.size() && text[at] != '"'; at++) {
            if (text[at] != '\\') {
                out += text[at];
                continue;
            }
            const char c = text[++at];
            if (c == 'u') {
                out += static_cast<char>(std::stoi(text.substr(at + 1, 4), nullptr, 16));
                at += 4;
            } else {
                out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 'b' ? '\b' : c == 'f' ? '\f' : c;
            }
        }
        return at++ < text.size();
    };
    skip();
    if (at >= text.size() || text[at++] != '{')
        return {};
    for (;;) {
        skip();
        if (at < text.size() && text[at] == '}')
            return members;
        if (at < text.size() && text[at] == ',')
            at++;
        ReportMember member;
        if (!string(member.key))
            return {};
        skip();
        if (at >= text.size() || text[at++] != ':')
            return {};
        skip();
        if (at < text.size() && text[at] == '[') {
            member.list = true;
            at++;
            for (;;) {
                skip();
                if (at < text.size() && text[at] == ']') {
                    at++;
                    break;
                }
                if (at < text.size() && text[at] == ',')
                    at++;
                std::string value;
                if (!string(value))
                    return {};
                member.values.push_back(value);
            }
        } else {
            std::string value;
            if (!string(value))
                return {};
            member.values.push_back(value);
        }
        members.push_back(member);
    }
}

// The texts of a member, or {"<absent>"}.
inline std::vector<std::string> Member(const std::vector<ReportMember> &members, const std::string &key)
{
    for (const ReportMember &member : members) {
        if (member.key == key)
            return member.values;
    }
    return {"<absent>"};
}

} // namespace zkt::test

#endif
