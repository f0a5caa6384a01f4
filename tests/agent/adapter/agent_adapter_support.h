// Fixture of the adapter-model and adapter-command tests: the simulated host
// with the test module, the agent's interpreter, online help and device list,
// and every output text captured.
#ifndef ZKT_TESTS_AGENT_ADAPTER_SUPPORT_H
#define ZKT_TESTS_AGENT_ADAPTER_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../dorv/dorv_test_support.h"
#include "../shell/function_info_capture.h"
#include "adapter_list.h"
#include "function_table.h"
#include "online_help.h"
#include "vtcl.h"
#include "zkt_adapter.h"

namespace zkt::test {

class AgentAdapterTest : public SimulatedHostFixture {
protected:
    // Starts the host and the agent's objects.
    void StartAgent(const std::string &topology = "")
    {
        StartHost(topology);
        interp = vtclCreateInterp();
        onlineHelp = new COnlineHelp();
        capture_ = std::make_unique<OutputCapture>();
        adapterList = new AdapterList();
    }
    void TearDown() override
    {
        if (adapterList) {
            adapterList->RemoveAll();
            delete adapterList;
            adapterList = nullptr;
        }
        capture_.reset();
        delete onlineHelp;
        onlineHelp = nullptr;
        if (interp) {
            vtclDeleteInterp(interp);
            interp = nullptr;
        }
        SimulatedHostFixture::TearDown();
    }
    // Runs a command line; its output since the last call.
    std::string Run(const std::string &line)
    {
        capture_->Clear();
        vtclEval2(interp, line.c_str(), 1);
        return capture_->Text();
    }
    std::string Result() const { return interp->result; }
    std::string Global(const char *name)
    {
        vtclVarEntry *entry = vtclGetVar2(interp, name, 1);
        const std::string *value = entry ? vtclVarValue(interp, entry) : nullptr;
        return value ? *value : "";
    }
    CAdapter *Open(u32 slot)
    {
        ActiveAdapterNode *node = adapterList->FindAdapter(slot);
        return node ? node->adapter : nullptr;
    }
    static ADAPTER_FUNCTION_TABLE &TableOf(CAdapter *adapter)
    {
        return _ZelHandleToStructurePtr(adapter->adapterNode.AdapterHandle)->Functions;
    }
    template <typename Function> static void SetSlot(CAdapter *adapter, u32 slot, Function function)
    {
        TableOf(adapter).Slot[slot] = reinterpret_cast<ZEL_SLOT_FUNCTION>(function);
    }

    std::unique_ptr<OutputCapture> capture_;
};

} // namespace zkt::test

#endif
