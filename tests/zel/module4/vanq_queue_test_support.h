// Fixture of the iWARP cluster queue and traffic tests: the board of
// vanq_test_support.h opened for transmit/receive use, the engines behind
// each function, the board's log of one port, DMA blocks and the virtual
// clock.
#ifndef ZKT_TESTS_ZEL_MODULE4_VANQ_QUEUE_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE4_VANQ_QUEUE_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "sim/core/virtual_clock.h"
#include "sim/vanq/vanq_engine.h"
#include "vanq_test_support.h"
#include "zel/adapters/module4/vanq_queues.h"
#include "zel_os.h"

namespace zkt::test {

inline constexpr INIT_FLAGS kVanqTxRx = 0x80000000u;

class VanqQueueTest : public VanqHostTest {
protected:
    void SetUp() override
    {
        VanqHostTest::SetUp();
        blocks_at_start_ = sim_->memory.BlockCount();
    }
    zkt::sim::VanqEngine &Engine(u32 port = 0)
    {
        return *static_cast<zkt::sim::VanqEngine *>(Model(port).engines());
    }
    // Opened for transmit/receive use and started.
    void OpenStarted(u32 port = 0)
    {
        ASSERT_EQ(Open(port, kVanqTxRx), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle(port)), ZEL_SUCCESS);
    }
    // The engines' log lines of one port, without the port's prefix; with a
    // filter, only the lines holding it.
    std::vector<std::string> Log(u32 port, const std::string &holding = "")
    {
        const std::string prefix = "port " + std::to_string(port) + ": ";
        std::vector<std::string> lines;
        for (const std::string &line : Model(port).log()) {
            if (line.rfind(prefix, 0) == 0 && line.find(holding) != std::string::npos)
                lines.push_back(line.substr(prefix.size()));
        }
        return lines;
    }
    size_t DmaBlocks() { return sim_->memory.BlockCount(); }
    u64 Now() { return sim_->clock.Peek(); }
    VANQ_QP_CONTEXT &Qp(u32 port = 0) { return data(port).QpContexts[0]; }
    VANQ_CQ_CONTEXT &Cq(u32 index, u32 port = 0) { return data(port).CqContexts[index]; }
    // The state words (bytes 12-15) of the NIC CQ's entries.
    std::vector<u32> NicStates(u32 port = 0)
    {
        std::vector<u32> states;
        const VANQ_CQ_CONTEXT &cq = Cq(1, port);
        std::vector<u8> ring((size_t)cq.EntryCount * VANQ_NIC_CQE_BYTES);
        ZelKtoUMemcpy(ring.data(), cq.Ring, ring.size());
        for (u32 j = 0; j < cq.EntryCount; j++) {
            const u8 *state = &ring[(size_t)j * VANQ_NIC_CQE_BYTES + 12];
            states.push_back((u32)state[0] | (u32)state[1] << 8 | (u32)state[2] << 16 | (u32)state[3] << 24);
        }
        return states;
    }
    u32 FreePoolBuffers(u32 port = 0) { return _ZelGetTransmitBufferCount(&adapter(port)); }

    size_t blocks_at_start_ = 0;
};

} // namespace zkt::test

#endif
