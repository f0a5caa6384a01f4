// Arms a failure of one lower operation of a call: the first, a middle and
// the last of the call's operations of one kind, counted on a run without a
// failure; and each port write of a register access through an I/O window.
#ifndef ZKT_TESTS_ZEL_OPERATION_FAULT_SUPPORT_H
#define ZKT_TESTS_ZEL_OPERATION_FAULT_SUPPORT_H

#include <gtest/gtest.h>

#include "sim/core/operation_faults.h"
#include "zel_adapter.h"

namespace zkt::test {

// Runs prepare() and call() once, counting call()'s operations of `kind`
// (the run must answer success), then for the first, middle and last of
// them prepare() and call() with that one failing; each failing run's
// status goes to check().
template <typename Prepare, typename Call, typename Check>
void FailFirstMiddleAndLast(zkt::sim::OperationKind kind, Prepare prepare, Call call, Check check)
{
    using zkt::sim::OperationFaults;
    prepare();
    OperationFaults::Count();
    ASSERT_EQ(call(), 0u);
    OperationFaults::Stop();
    const u64 made = OperationFaults::Counted(kind);
    ASSERT_GE(made, 3u);
    for (u64 k : {(u64)1, made / 2, made}) {
        SCOPED_TRACE(k);
        prepare();
        OperationFaults::FailNth(k, kind);
        const auto status = call();
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        check(status);
    }
}

// A register access through an I/O window writes the offset to the base
// port and the data to base + 4 (a read takes the data from there). A port
// write the driver failed leaves the data gone or the window on another
// register: the access of `reg` answers that failure, for the write's offset
// and data and the read's offset each; so does a read whose data port read
// the driver failed, which gives no register value.
inline void ExpectPortWindowAnswersFailedPortWrites(ADAPTER_HANDLE handle, u32 reg)
{
    using zkt::sim::OperationFaults;
    struct Case {
        const char *name;
        u64 nth; // the port access that fails
        bool read;
        zkt::sim::OperationKind kind;
    } cases[] = {{"write's offset", 1, false, zkt::sim::OperationKind::RegisterWrite},
                 {"write's data", 2, false, zkt::sim::OperationKind::RegisterWrite},
                 {"read's offset", 1, true, zkt::sim::OperationKind::RegisterWrite},
                 {"read's data", 1, true, zkt::sim::OperationKind::RegisterRead}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        u32 value = 0;
        OperationFaults::FailNth(c.nth, c.kind);
        const STATUS_CODE status =
            c.read ? ZelReadMacRegister32(handle, reg, &value) : ZelWriteMacRegister32(handle, reg, 0xE0E);
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        EXPECT_EQ(status, ZEL_OS_IO_FAILURE);
    }
}

} // namespace zkt::test

#endif
