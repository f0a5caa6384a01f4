// The 10-gigabit family's register tests: one register script per MAC
// generation (ZV58, ZV59, WQ70 and later), built in code as write/compare
// pairs, run by the script engine between two MAC resets.
#include <vector>

#include "dorv_register_tests.h"
#include "dulme_d.h"
#include "../../zel/adapters/module3/dulme_adapter.h"
#include "../../zel/adapters/module3/shared/dulme_api.h"

namespace {

constexpr u32 kA = 0xAAAAAAAA, kFive = 0x55555555, kAll = 0xFFFFFFFF;

// One register's checks: each pair writes the first value and compares the
// register with the second, under the mask.
struct Check {
    u32 write, expect;
};
struct Script {
    _ADAPTER_NODE *node;
    STATUS_CODE status = ZEL_SUCCESS;
    void Add(u32 address, std::initializer_list<Check> checks, u32 mask = kAll)
    {
        for (const Check &check : checks) {
            if (status == ZEL_SUCCESS)
                status = _DorvAddRegisterScriptNode(node, DORV_SCRIPT_WRITE, DORV_SPACE_CSR, address, check.write,
                                                    mask, 0);
            if (status == ZEL_SUCCESS)
                status = _DorvAddRegisterScriptNode(node, DORV_SCRIPT_COMPARE, DORV_SPACE_CSR, address, check.expect,
                                                    mask, 0);
        }
    }
    void Full(u32 address) { Add(address, {{kA, kA}, {kFive, kFive}}); }
};

const std::initializer_list<Check> kLow7Cleared = {{kA, 0xAAAAAA80}, {kFive, 0x55555500}};
const std::initializer_list<Check> kLow7Written = {{0xAAAAAA80, 0xAAAAAA80}, {0x55555580, 0x55555580}};
const std::initializer_list<Check> kPoolChecks = {{0x000AAC00, 0x000AAC00}, {0x00055C00, 0x00055C00}};

// The packet-buffer size registers from ZV59 on: the first with the low
// seven bits masked off.
void AddBufferSizes(Script &s)
{
    for (u32 n = 0; n < 8; n++) {
        s.Add(0x0CC00 + 4 * n, kPoolChecks, 0xFFFFFF80);
        s.Add(0x03C00 + 4 * n, kPoolChecks);
    }
}

// The 32 transmit and 64 receive descriptor base pairs of ZV58 and ZV59
// (the receive base's low word with the checks given).
void AddBases(Script &s, std::initializer_list<Check> rx_low)
{
    for (u32 n = 0; n < 32; n++) {
        s.Full(0x06004 + 0x40 * n);
        s.Add(0x06000 + 0x40 * n, kLow7Cleared);
    }
    for (u32 n = 0; n < 64; n++) {
        s.Full(0x01004 + 0x40 * n);
        s.Add(0x01000 + 0x40 * n, rx_low);
    }
}

void BuildZv58(Script &s)
{
    s.Add(0x00200, {{kA, 0x8A8A8AAA}, {kFive, 0x45454545}});
    s.Full(0x00810);
    for (u32 n = 0; n < 4; n++)
        s.Full(0x03200 + 4 * n);
    s.Add(0x05008, {{kA, 0x00020AAA}, {kFive, 0x00014555}});
    s.Full(0x03D04);
    AddBases(s, kLow7Cleared);
    for (u32 n = 0; n < 8; n++) {
        s.Add(0x0CC00 + 4 * n, {{kA, 0x000AA800}, {kFive, 0x00055400}});
        s.Add(0x03C00 + 4 * n, {{kA, 0x000AA800}, {kFive, 0x00055400}});
    }
    s.Full(0x04298);
    s.Add(0x11010, {{kA, 0xA800000A}, {kFive, 0x50000005}});
}

void BuildZv59(Script &s)
{
    s.Full(0x00810);
    for (u32 n = 0; n < 4; n++)
        s.Full(0x03200 + 4 * n);
    AddBases(s, kLow7Written);
    AddBufferSizes(s);
    s.Full(0x04298);
    s.Add(0x11010, {{kA, 0xA80000AA}, {kFive, 0x50000055}});
}

void BuildWq70(Script &s)
{
    for (u32 address : {0x00810u, 0x04330u, 0x0F630u, 0x03200u, 0x03204u, 0x03208u, 0x0320Cu})
        s.Full(address);
    for (u32 q = 0; q < 128; q++) {
        s.Full(0x06004 + 0x40 * q);
        s.Add(0x06000 + 0x40 * q, kLow7Cleared);
        const u32 r = q < 64 ? 0x01000 + 0x40 * q : 0x0C000 + 0x40 * q;
        s.Full(r + 4);
        s.Add(r, kLow7Written);
    }
    AddBufferSizes(s);
    if (_DorvDulmeMacType(s.node) == 0x30003)
        s.Add(0x11010, {{kA, 0xA80000AA}, {kFive, 0x50000055}});
}

// Reset, build, run, free, reset again.
STATUS_CODE RunScript(_ADAPTER_NODE *node, u32 *failing_offset, void (*build)(Script &))
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    dulme_hw *hw = _DorvDulmeHw(node);
    if (hw)
        dulme_reset_hw(hw);
    _DorvFreeRegisterScriptStructure(node);
    Script script{node};
    build(script);
    u32 address = 0, value = 0;
    STATUS_CODE status = script.status;
    if (status == ZEL_SUCCESS)
        status = _DorvTestRegistersFromScriptStructure(node, &address, &value, nullptr);
    _DorvFreeRegisterScriptStructure(node);
    if (hw)
        dulme_reset_hw(hw);
    if (failing_offset)
        *failing_offset = address;
    return status;
}

} // namespace

STATUS_CODE _DorvDulmeTestAdapterRegisters(_ADAPTER_NODE *node, u32 *failing_offset, _DORV_EVENT *)
{
    return RunScript(node, failing_offset, BuildZv58);
}

STATUS_CODE _DorvDulmeZV59TestAdapterRegisters(_ADAPTER_NODE *node, u32 *failing_offset, _DORV_EVENT *)
{
    return RunScript(node, failing_offset, BuildZv59);
}

STATUS_CODE _DorvDulmeWQ70TestAdapterRegisters(_ADAPTER_NODE *node, u32 *failing_offset, _DORV_EVENT *)
{
    return RunScript(node, failing_offset, BuildWq70);
}
