// Commands over the device list: DEVLIST prints the network PCI functions,
// LIST the numbered device list and the active adapter, SUB gives a device a
// substitute device ID.
#include <cstdio>
#include <cstdlib>

#include "adapter_commands.h"
#include "adapter_list.h"
#include "adapter_selection.h"
#include "io_controller.h"
#include "zel_pci.h"

int vexaCommandDevList(vtclInterp *, int, char **, void *)
{
    if (adapterList) {
        adapterList->ShowNetworkPCI();
        adapterList->ShowNetworkJTAG();
    }
    return 0;
}

int vexaCommandList(vtclInterp *, int, char **, void *)
{
    if (!adapterList)
        return 0;
    adapterList->ListAdapters();
    if (adapterList->activeNode) {
        char line[64];
        std::snprintf(line, sizeof(line), "Current Handle:%d\r\n", adapterList->activeNode->slot);
        vexasend(line, PRI_SILENT);
    } else {
        vexasend("Current Handle: NULL\r\n", PRI_SILENT);
    }
    return 0;
}

int vexaCommandSub(vtclInterp *, int argc, char **argv, void *)
{
    if (argc < 3 || !adapterList)
        return 0;
    const long number = std::strtol(argv[1], nullptr, 10);
    if (number < 1 || number > 65535 || !IsHandleInDeviceList(static_cast<u32>(number)))
        return 0;
    ZEL_DEVICE *device = adapterList->GetDevice(static_cast<u32>(number));
    if (!device)
        return 0;
    const u16 id = static_cast<u16>(std::strtoul(argv[2], nullptr, 16) & 0xFFFF);
    ZelSubstituteDeviceId(&device->Location, id, device);
    return 0;
}
