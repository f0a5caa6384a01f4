// Fixture of the loopback and power tests: the default machine's gigabit
// port opened with transmit and receive and started (the data-path fixture),
// another port of the machine on the other end of its cable, where a sent
// frame went, and the machine's other gigabit ports opened beside it.
#ifndef ZKT_TESTS_ZEL_LOOPBACK_LOOPBACK_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_LOOPBACK_LOOPBACK_TEST_SUPPORT_H

#include <map>
#include <string>
#include <vector>

#include "../queues/queue_test_support.h"
#include "loopback_calls.h"
#include "sim/gigabit/gbe_phy.h"
#include "sim/gigabit/gbe_power.h"
#include "zel/adapters/module0/kzq6x_loopback.h"
#include "zel_phy_calls.h"

namespace zkt::test {

constexpr u64 kMs = 1000000ull;

// Where a sent frame went: back to the port, to the peer, nowhere.
enum class Route { Back, Cable, Nowhere };

class LoopbackTest : public QueueTest {
protected:
    void TearDown() override
    {
        for (auto &[name, handle] : others_)
            ZelReleaseAdapter(handle);
        others_.clear();
        QueueTest::TearDown();
    }

    // Opened, started, units on, no loopback, the link negotiated again after
    // the start's PHY reset, and the machine's JQ40 port at the other end of
    // the cable (its receiver is off: what reaches it is counted as dropped).
    void OpenOnCable()
    {
        OpenLooped();
        SetMacLoopback(false);
        Wait(5000 * kMs);
        ASSERT_TRUE(model().phy().link_up());
        bool handled = false;
        std::string error;
        ASSERT_TRUE(dma().Configure("cable", "bench", &error, &handled)) << error;
        ASSERT_TRUE(peer().Configure("cable", "bench", &error, &handled)) << error;
        on_cable_ = true;
    }
    zkt::sim::GbeDmaEngine &peer() { return ModelAt("02:00.1").dma(); }

    // Sends one frame: where it went.
    Route SendOne()
    {
        const std::vector<u8> frame = Frame(128, 9);
        const u64 at_peer = on_cable_ ? peer().dropped_count() : 0;
        EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), 128, 0, nullptr), ZEL_SUCCESS);
        std::vector<u8> back;
        if (ReceiveOne(0, &back, nullptr) == ZEL_SUCCESS) {
            EXPECT_EQ(back, frame);
            return Route::Back;
        }
        return on_cable_ && peer().dropped_count() != at_peer ? Route::Cable : Route::Nowhere;
    }

    // Another gigabit port of the machine, opened with transmit and receive.
    ADAPTER_HANDLE OpenOther(DEVICE_LOCATION location, const char *name)
    {
        ADAPTER_HANDLE handle = nullptr;
        EXPECT_EQ(ZelInitializeAdapter(location, nullptr, &handle, KZQ6X_FLAG_TXRX), ZEL_SUCCESS) << name;
        if (handle)
            others_[name] = handle;
        return handle;
    }
    zkt::sim::GigabitModel &ModelAt(const char *address)
    {
        return *static_cast<zkt::sim::GigabitModel *>(sim().Function(address)->model());
    }
    static DEVICE_LOCATION FibrePort() { return Location(2, 0, 0); }  // JQ80, SerDes
    static DEVICE_LOCATION CopperPort() { return Location(2, 0, 1); } // JQ40

    u32 Mac(ADAPTER_HANDLE handle, u32 offset)
    {
        u32 value = 0;
        EXPECT_EQ(ZelReadMacRegister32(handle, offset, &value), ZEL_SUCCESS);
        return value;
    }

    bool on_cable_ = false;
    std::map<std::string, ADAPTER_HANDLE> others_;
};

} // namespace zkt::test

#endif
