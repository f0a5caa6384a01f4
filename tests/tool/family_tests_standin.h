// A stand-in for the gigabit family's test table of the diagnostics library,
// which is not built yet: each runner of the tool's table is wrapped so that
// the node it gets carries test slots first (and a hook of the test runs). The slots run the library's
// generic EEPROM, FIFO and register tests on the simulated port (so the
// port's faults make them fail); the supported list, a slow FIFO test with a
// hook on its virtual time, and the loopback outcome (a failure with three
// data verification failures) are the test's to choose.
#ifndef ZKT_TESTS_TOOL_FAMILY_TESTS_STANDIN_H
#define ZKT_TESTS_TOOL_FAMILY_TESTS_STANDIN_H

#include <string.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dorv.h"
#include "dorv_register_tests.h"
#include "tova_runners.h"
#include "zel_os.h"

namespace zkt::test {

class FamilyTestsStandIn {
public:
    FamilyTestsStandIn()
    {
        supported() = {1, 2, 3, 5, 18};
        before_test() = nullptr;
        slow_fifo_ms() = 0;
        during_fifo() = nullptr;
        loopback_status() = 0;
        plug_counts().clear();
        plug_status() = 0;
        Wrap(std::make_index_sequence<TOVA_RUNNER_COUNT>{});
    }
    // The test ids the adapters report.
    static std::vector<u32> &supported()
    {
        static std::vector<u32> ids;
        return ids;
    }
    // Virtual milliseconds the FIFO test runs before its work, watching the stop word.
    static u32 &slow_fifo_ms()
    {
        static u32 ms;
        return ms;
    }
    // Called with the virtual milliseconds waited, every 50 ms of a slow FIFO test.
    static std::function<void(u32)> &during_fifo()
    {
        static std::function<void(u32)> hook;
        return hook;
    }
    // Called with the entry's name and the card before each runner.
    static std::function<void(const std::string &, u32)> &before_test()
    {
        static std::function<void(const std::string &, u32)> hook;
        return hook;
    }
    // The external loopback slot: the counts it was given (empty: not run),
    // and its answer; kWaitForStop makes it wait, 50 ms at a time, for the stop word.
    static constexpr STATUS_CODE kWaitForStop = 0xFFFF0001u;
    static std::vector<u32> &plug_counts()
    {
        static std::vector<u32> counts;
        return counts;
    }
    static STATUS_CODE &plug_status()
    {
        static STATUS_CODE status;
        return status;
    }
    static STATUS_CODE &loopback_status()
    {
        static STATUS_CODE status;
        return status;
    }
    // The family's flash test answer (0 reads as a family without one).
    static STATUS_CODE &flash_status()
    {
        static STATUS_CODE status;
        return status;
    }

private:
    static TOVA_RUNNER &Original(size_t index)
    {
        static TOVA_RUNNER runners[TOVA_RUNNER_COUNT];
        return runners[index];
    }

    static void Fill(_ADAPTER_NODE *node)
    {
        _DORV_TEST_TABLE &table = node->TestTable;
        table.GetSupportedTests = [](_ADAPTER_NODE *, u32 *count, u32 *ids) -> STATUS_CODE {
            u32 n = 0;
            for (u32 id : supported()) {
                if (n < *count)
                    ids[n++] = id;
            }
            *count = n;
            return 0;
        };
        table.TestEeprom = [](_ADAPTER_NODE *n) { return _DorvGenericTestEeprom(n, 0x3F); };
        table.TestFlash = [](_ADAPTER_NODE *) { return flash_status(); };
        table.TestFifo = [](_ADAPTER_NODE *n, _DORV_EVENT *stop) -> STATUS_CODE {
            for (u32 waited = 0; waited < slow_fifo_ms(); waited += 50) {
                if (stop && *stop == 1)
                    return 0;
                if (during_fifo())
                    during_fifo()(waited);
                ZelDelayMilliseconds(50);
            }
            return _DorvGenericTestFifo(n, stop);
        };
        table.TestAdapterRegisters = [](_ADAPTER_NODE *n, u32 *, _DORV_EVENT *stop) -> STATUS_CODE {
            static DORV_REGISTER_MATRIX_ENTRY rows[1] = {};
            rows[0] = {0x5408, 0xFFFFFFFF, 0x0F0F0F0F, 0, 0x0F0F0F0F, 0, 0, 1, 0};
            return _DorvGenericTestAdapterRegistersWithMatrix(n, rows, 1, stop);
        };
        table.PreconfiguredExtendedLoopbackTest = [](_ADAPTER_NODE *n, u8, _DORV_EVENT *) {
            if (loopback_status() != 0)
                DorvGetDiagsStatsStruct(n)->VerificationErrors = 3;
            return loopback_status();
        };
        table.ExternalLoopbackTest = [](_ADAPTER_NODE *, void *parameter, char *text, _DORV_EVENT *stop) {
            const u32 *counts = static_cast<const u32 *>(parameter);
            plug_counts().assign(counts, counts + 11);
            if (plug_status() != kWaitForStop) {
                strcpy(text, plug_status() ? "No packets came back\n" : "");
                return plug_status();
            }
            while (*stop != 1)
                ZelDelayMilliseconds(50);
            strcpy(text, "Stopped\n");
            return (STATUS_CODE)0xC86B7015u;
        };
        // Seven counters: dropped, CRC errors, error bytes, good sent, good
        // received, all received, all sent.
        table.GetBasicHwStats = [](_ADAPTER_NODE *, void *statistics) -> STATUS_CODE {
            const u64 counters[7] = {1, 2, 3, 40, 50, 60, 70};
            memcpy(statistics, counters, sizeof(counters));
            return 0;
        };
    }

    template <size_t I>
    static u32 Wrapped(_ADAPTER_NODE *node, u32 card, const TOVA_TEST_SELECTION *selection, LINK_SETTINGS *settings)
    {
        if (node)
            Fill(node);
        if (before_test())
            before_test()(Global_TovaRunners[I].Name, card);
        return Original(I)(node, card, selection, settings);
    }

    template <size_t... I> static void Wrap(std::index_sequence<I...>)
    {
        ((Original(I) = Global_TovaRunners[I].Run, Global_TovaRunners[I].Run = &Wrapped<I>), ...);
    }
};

} // namespace zkt::test

#endif
