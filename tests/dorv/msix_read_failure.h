// A read of a function's MSI-X table that fails, and a record that it was
// made. A test of what the library does with a failed table read installs
// this wrapper over the node's table-read slot: it arms one register fault on
// the table word, makes each read as ever and answers ZEL_HARDWARE_FAILURE
// for the one that spent the fault (whatever the read below answered), so
// the test can tell the failed save was reached. The slot is put back when
// the wrapper goes.
#ifndef ZKT_TESTS_DORV_MSIX_READ_FAILURE_H
#define ZKT_TESTS_DORV_MSIX_READ_FAILURE_H

#include "dorv.h"
#include "dorv_test_support.h"
#include "function_table.h"
#include "sim/core/faults.h"

namespace zkt::test {

class MsixReadFailure {
public:
    // Arms one failed read of table word `word` (dword index) in BAR `bar`.
    MsixReadFailure(_ADAPTER_NODE *node, zkt::sim::Faults &faults, int bar, u32 word) : functions_(FunctionsOf(node))
    {
        State &state = Armed();
        state = {functions_->Slot[ZEL_SLOT_ReadMsixMemory32], &faults, bar, 4ull * word, false};
        faults.FailRegisters(bar, state.offset, state.offset, zkt::sim::Faults::Access::Read);
        functions_->Slot[ZEL_SLOT_ReadMsixMemory32] = reinterpret_cast<ZEL_SLOT_FUNCTION>(&Read);
    }
    MsixReadFailure(const MsixReadFailure &) = delete;
    MsixReadFailure &operator=(const MsixReadFailure &) = delete;
    ~MsixReadFailure() { functions_->Slot[ZEL_SLOT_ReadMsixMemory32] = Armed().real; }
    // Whether the armed read was made (and answered as failed).
    static bool Spent() { return Armed().spent; }

private:
    struct State {
        ZEL_SLOT_FUNCTION real;
        zkt::sim::Faults *faults;
        int bar;
        u64 offset;
        bool spent;
    };
    static State &Armed()
    {
        static State state;
        return state;
    }
    static STATUS_CODE Read(ADAPTER_HANDLE handle, u32 index, u32 *value)
    {
        State &state = Armed();
        const STATUS_CODE status =
            reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32, u32 *)>(state.real)(handle, index, value);
        if (state.spent || state.faults->RegisterFaultsLeft(state.bar, state.offset) != 0)
            return status;
        state.spent = true;
        return ZEL_HARDWARE_FAILURE;
    }
    ADAPTER_FUNCTION_TABLE *functions_;
};

} // namespace zkt::test

#endif
