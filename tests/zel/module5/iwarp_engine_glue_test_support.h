// Fixture of the engine glue tests: the 40-gigabit function with its engine
// peer enabled, the adapter's shared-code device, and what the host and the
// engine hold of the bring-up (control queue pair, control completion
// queue, CEQ 0, AEQ, host memory cache).
#ifndef ZKT_TESTS_ZEL_MODULE5_IWARP_ENGINE_GLUE_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE5_IWARP_ENGINE_GLUE_TEST_SUPPORT_H

#include <string>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_pe.h"

namespace zkt::test {

class PeGlueTest : public BrenmoorTest {
protected:
    static constexpr u32 kInvalid = 1, kBadHandle = 0xC86A2001, kNoSpace = 0xC86A0002, kNotEnabled = 0xC86A0005,
                         kRefused = 0xC86A1004, kNoCqp = 0xC86A1005, kPdMismatch = 0xC86A1007,
                         kFailed = 0xC86A8001;
    static constexpr u32 kEntryMask = 0x10000, kFailureMask = 0x2000000, kSummaryMask = 0x2000200;

    void SetUp() override { BuildEngine(""); }

    // The function again with the engine peer and these settings.
    void BuildEngine(const std::string &settings)
    {
        Build("iwarp-engine yes\n" + settings, kSecondGeneration);
        dev_ = _ZelUlvoGetProtocolEngineDevice(handle_);
        ASSERT_NE(dev_, nullptr);
    }

    zkt::sim::BrenmoorIwarp &engine() { return model().iwarp(); }

    // The bring-up's objects on the host side, one letter each: D shared-code
    // device (its buffers), P control queue pair, H memory cache, C control
    // completion queue, E CEQ 0, A AEQ.
    std::string HostObjects() const
    {
        std::string held;
        if (dev_->fpm_query_buf || dev_->fpm_commit_buf)
            held += 'D';
        if (dev_->cqp)
            held += 'P';
        if (dev_->hmc_info || dev_->pble_info)
            held += 'H';
        if (dev_->ccq)
            held += 'C';
        if (dev_->ceq[0])
            held += 'E';
        if (dev_->aeq)
            held += 'A';
        return held;
    }
    // The same in the engine: P live control queue pair, S valid SDs, C CQ 0,
    // E CEQ 0, A AEQ, and any other CQ, QP or STag as Q.
    std::string EngineObjects()
    {
        std::string held;
        if (engine().cqp_live())
            held += 'P';
        if (!engine().hmc.sds.empty())
            held += 'S';
        if (engine().cqs.count(0))
            held += 'C';
        if (engine().ceqs.count(0))
            held += 'E';
        if (engine().aeq_exists)
            held += 'A';
        if (engine().qps.size() || engine().stags.size() || engine().cqs.size() > engine().cqs.count(0))
            held += 'Q';
        return held;
    }

    u64 Now() { return sim_->clock.Peek(); }

    // A bring-up that ended with `status` was to fail with `expected`, its
    // log naming `message` (when given) and no success, leaving `host_left`
    // on the host; the release then takes everything down.
    void ExpectRefusedBringUpReleased(STATUS_CODE status, STATUS_CODE expected, const std::string &log,
                                      const char *message, const char *host_left)
    {
        EXPECT_EQ(status, expected) << log;
        if (message) {
            EXPECT_NE(log.find(message), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("completed successfully"), std::string::npos) << log;
        EXPECT_EQ(HostObjects(), host_left);
        EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
        EXPECT_EQ(HostObjects(), "");
        EXPECT_EQ(EngineObjects(), "");
    }

    static constexpr u32 kAddressA = 0xC0A80101, kAddressB = 0xC0A80102; // 192.168.1.1 and .2
    static constexpr u16 kPort = 1234;

    // The diagnostics' loopback requests: A (ARP 1, QP 1, CQ 1) and B (ARP 2,
    // QP 2, CQ 2), each to the other on port 1234, protection domain 0.
    ULVO_IWARP_CONNECTION_INFO Request(bool first)
    {
        ULVO_IWARP_CONNECTION_INFO info = {};
        info.mac_address = mac_;
        info.arp_index = first ? 1 : 2;
        info.local_ip = first ? kAddressA : kAddressB;
        info.remote_ip = first ? kAddressB : kAddressA;
        info.local_port = kPort;
        info.remote_port = kPort;
        info.qp_id = info.cq_id = first ? 1 : 2;
        return info;
    }

    u8 mac_[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C};
    ulviw_sc_dev *dev_ = nullptr;
};

} // namespace zkt::test

#endif
