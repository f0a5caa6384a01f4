// The rows of a family's fault matrix through the library's public entry:
// each row is a test of the family's table (its id, run by
// DorvPerformDiagnosticTest, which calls the Dorv* entry the id names) with
// the fault it exists to find, the setting lines that arm it and the code its
// failure answers. On the healthy port the test passes, having judged at
// least one item (what `judged` reads from the run); with the fault armed it
// fails with that code.
#ifndef ZKT_TESTS_DORV_FAULT_MATRIX_SUPPORT_H
#define ZKT_TESTS_DORV_FAULT_MATRIX_SUPPORT_H

#include <functional>
#include <ostream>
#include <string>

#include "dorv.h"
#include "dorv_test_support.h"
#include "dorv_tests.h"
#include "zel_debug.h"

namespace zkt::test {

// What a run leaves to show it judged something.
struct MatrixSeen {
    const _ADAPTER_NODE *node;
    std::string log; // the library's debug text of the run
};

struct LibraryMatrixRow {
    const char *name;
    u32 id; // the table's test id
    const char *finds;
    const char *healthy; // setting lines a healthy port needs
    const char *fault;   // setting lines that arm the fault
    STATUS_CODE code;    // the failure's status
    std::function<bool(const MatrixSeen &)> judged;
    void *parameter = nullptr; // the id's parameter record (the external loopback's packet counts)
    u32 init_flags = 0;        // init flags the open adds to the fixture's (flash access)
};

inline void PrintTo(const LibraryMatrixRow &row, std::ostream *out)
{
    *out << row.name;
}

inline bool MatrixLogged(const MatrixSeen &seen, const char *text)
{
    return seen.log.find(text) != std::string::npos;
}

// Frames went round and each came back compared.
inline bool MatrixFramesCompared(const MatrixSeen &seen)
{
    return seen.node->DiagsStats.VerificationSuccess > 0 && seen.node->DiagsStats.VerificationErrors == 0;
}

// A family's matrix over its port fixture: runs the row's test once on an
// opened node through the public entry, with the debug text of the run.
template <typename PortFixture>
class FamilyFaultMatrix : public PortFixture, public ::testing::WithParamInterface<LibraryMatrixRow> {
protected:
    STATUS_CODE RunRow(_ADAPTER_NODE *node, const LibraryMatrixRow &row, MatrixSeen *seen)
    {
        ZelEnableDebugPrint(0x3FF000);
        const size_t mark = this->DebugText().size();
        const STATUS_CODE status = DorvPerformDiagnosticTest(node, nullptr, 0, row.id, nullptr, row.parameter, nullptr);
        *seen = {node, this->DebugText().substr(mark)};
        return status;
    }
};

} // namespace zkt::test

#endif
