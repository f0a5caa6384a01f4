// JSONTEST: a self-test of the JSON builder and of the adapter's list of
// JSON result objects. Each call adds one sample object tagged "CMD-EHM<n>"
// (n the objects held before it) and lists the size and tags of the list.
#include <string>
#include <vector>

#include "adapter.h"
#include "adapter_commands.h"
#include "adapter_list.h"
#include "adapter_selection.h"
#include "command_checks.h"
#include "json_writer.h"

namespace {

constexpr int kMostWords = 16;

} // namespace

int vexaCommandJsonUnitTest(vtclInterp *, int argc, char **argv, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    ActiveAdapterNode *node = GetAdapterNode(handle);
    if (FoundError(argv, argc, handle, node, ""))
        return 0;
    if (argc - 1 > kMostWords) {
        PrintCommandError("Error: JSONTEST takes at most 16 words.\r\n");
        return 0;
    }
    const u32 number = selector ? LenientDecimal(static_cast<const char *>(selector)) : 0;
    if (number != 0 && !IsHandleInDeviceList(number)) {
        PrintCommandError("Error: Adapter is not in Device List.\r\n");
        return 0;
    }
    CAdapter *adapter = node->adapter;
    auto *sample = new JSONWriter();
    const std::string tag = "CMD-EHM" + std::to_string(adapter->getJsonObjectList().size());
    sample->AddKeyValue("TAG", tag);
    sample->AddKeyValue("UNIT", "MV");
    sample->AddKeyValue("Voltage", std::vector<std::string>{"10.2", "11.3", "12.5"});
    sample->AddKeyValue("Error Logs", std::vector<std::string>{"5", "6", "10"});
    sample->setTag(tag);
    adapter->addJsonObj(sample);
    adapter->showJsonObjList();
    return 0;
}
