// Fixture of the family adapter's runs over TCP: the built-in host's
// 40-gigabit adapter with the firmware's log in a scratch file, the agent on
// TCP and a client; Python reads JSON answers' key order.
#ifndef ZKT_TESTS_AGENT_FAMILIES_BRENMOOR_TCP_SUPPORT_H
#define ZKT_TESTS_AGENT_FAMILIES_BRENMOOR_TCP_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../../zel/zel_test_support.h"
#include "../shell/agent_process.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "tests/vendor/python_process.h"

namespace brenmoor_tcp {

using namespace agent_test;

class BrenmoorFamilyEndToEnd : public ::testing::Test {
protected:
    // Settings in `extra` join the second port; `second_ids` replaces its
    // identifiers line from the vendor ID to the interrupt pin.
    void Launch(const std::string &extra = "", const std::string &second_ids = "")
    {
        LaunchOn(zkt::sim::BrenmoorDefaultTopology(), extra, second_ids);
    }
    // The same on another host text whose last function is the second port.
    void LaunchOn(std::string text, const std::string &extra = "", const std::string &second_ids = "")
    {
        log_ = scratch_.file("admin.log");
        std::remove(log_.c_str());
        seen_ = 0;
        ASSERT_NE(text.find("function 0005:01:00.1"), std::string::npos) << "slot 2, the second port";
        if (!second_ids.empty()) {
            const std::string old_ids = "0x1e5a 0x4e00 0x1e5a 0x0001\n  interrupt 2";
            const size_t at = text.find(old_ids);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, old_ids.size(), second_ids);
        }
        text += "  setting admin-log " + log_ + "\n" + extra;
        const std::string topology = scratch_.file("host.topology");
        std::ofstream(topology) << text;
        ASSERT_TRUE(StartTcpAgent(agent_, &port_, topology, {}, working_directory_))
            << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    std::string Command(const std::string &line) { return client_.Command(line + "\r\n"); }
    // Ends the agent and the client, for a second launch.
    void Stop()
    {
        client_.Close();
        agent_.reset();
    }
    std::string NewLog()
    {
        std::ifstream file(log_);
        std::stringstream text;
        text << file.rdbuf();
        const std::string all = text.str();
        const std::string fresh = all.substr(seen_ < all.size() ? seen_ : all.size());
        seen_ = all.size();
        return fresh;
    }
    // The member names of a JSON answer in order, read by Python.
    std::string KeyOrder(const std::string &json)
    {
        const std::string path = scratch_.file("answer.json");
        std::ofstream(path) << json;
        zkt::test::PythonProcess python;
        if (!python.Start("json_key_order.py", {path}, "tests/agent/families/"))
            return "python3 did not start";
        std::string line = python.ReadLine();
        python.Wait();
        return line;
    }
    // The answer up to its "OK" line.
    static std::string Body(const std::string &answer)
    {
        const size_t ok = answer.rfind("OK\r\n");
        return ok == std::string::npos ? answer : answer.substr(0, ok);
    }

    zkt::test::ScratchDir scratch_;
    std::unique_ptr<ChildProcess> agent_;
    Client client_;
    int port_ = 0;
    std::string log_;
    size_t seen_ = 0;
    // Where the agent runs (empty: the test's own directory); the agent
    // reads its command lines in upper case, so files it opens by a
    // relative upper-case name live there.
    std::string working_directory_;
};

} // namespace brenmoor_tcp

#endif
