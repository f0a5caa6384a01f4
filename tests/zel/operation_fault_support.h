// Arms a failure of one lower operation of a call: the first, a middle and
// the last of the call's operations of one kind, counted on a run without a
// failure.
#ifndef ZKT_TESTS_ZEL_OPERATION_FAULT_SUPPORT_H
#define ZKT_TESTS_ZEL_OPERATION_FAULT_SUPPORT_H

#include <gtest/gtest.h>

#include "sim/core/operation_faults.h"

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

} // namespace zkt::test

#endif
