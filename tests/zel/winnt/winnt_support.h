// What the Windows layer's tests share: a started layer on the Windows
// stand-in, and a driver port that records every request record on its way
// to the stand-in.
#ifndef TESTS_ZEL_WINNT_SUPPORT_H
#define TESTS_ZEL_WINNT_SUPPORT_H

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <vector>

#include "driver_request.h"
#include "sim/windows/windows_standin.h"
#include "tests/zel/debug_capture_support.h"
#include "winnt_os.h"
#include "zel_os.h"

namespace zkt::test {

// One record as the port saw it.
struct SentRecord {
    u32 group;
    u64 id;
    u64 size;
    u32 length;                 // the bytes handed to the control call
    std::vector<u8> payload;    // the payload's first bytes (up to 600)
    bool rest_zero;             // the record's bytes after the payload are all 0
};

class RecordingPort final : public zel::winnt::DriverPort {
public:
    explicit RecordingPort(zel::winnt::DriverPort &next) : next_(next) {}
    zel::winnt::Handle Open(const char *path) override { return next_.Open(path); }
    bool Control(zel::winnt::Handle device, u32 code, void *record, u32 length) override
    {
        const DRIVER_REQUEST &r = *(const DRIVER_REQUEST *)record;
        SentRecord sent{(code >> 2) & 0xFFF, r.FunctionId, r.PayloadSize, length, {}, true};
        const size_t kept = r.PayloadSize < 600 ? (size_t)r.PayloadSize : 600;
        sent.payload.assign(r.Payload, r.Payload + kept);
        for (size_t at = 16 + (size_t)r.PayloadSize; at < sizeof(DRIVER_REQUEST); at++)
            if (((const u8 *)record)[at] != 0) {
                sent.rest_zero = false;
                break;
            }
        records.push_back(sent);
        if (refuse)
            return false;
        const bool done = next_.Control(device, code, record, length);
        return done && !(fail_answered && fail_answered(sent.group, sent.id));
    }
    bool Close(zel::winnt::Handle device) override { return next_.Close(device); }

    // Records of one group and id.
    std::vector<SentRecord> Of(u32 group, u64 id) const
    {
        std::vector<SentRecord> found;
        for (const SentRecord &record : records)
            if (record.group == group && record.id == id)
                found.push_back(record);
        return found;
    }

    std::vector<SentRecord> records;
    bool refuse = false; // the control call fails (as DeviceIoControl can)
    // Records of which the driver answers in the record and the control call
    // still fails (a driver that completes a refused request with an error).
    std::function<bool(u32 group, u64 id)> fail_answered;

private:
    zel::winnt::DriverPort &next_;
};

template <typename T> T FieldOf(const SentRecord &record, u32 offset)
{
    T value{};
    if (offset + sizeof(T) <= record.payload.size())
        memcpy(&value, record.payload.data() + offset, sizeof(T));
    return value;
}

// The Windows stand-in installed and, unless a test says otherwise, the
// layer started on it; every record goes through the recording port.
class WinntTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        host = zkt::sim::InstallWindows(&error);
        ASSERT_NE(host, nullptr) << error;
        port = std::make_unique<RecordingPort>(*host);
        zel::winnt::SetDriverPort(port.get());
        if (StartsLayer()) {
            ASSERT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
        }
    }
    void TearDown() override
    {
        ZelExitOs();
        zel::winnt::SetDriverPort(nullptr);
        zkt::sim::UninstallWindows();
    }
    virtual bool StartsLayer() const { return true; }

    zkt::sim::Simulation &sim() { return *zkt::sim::Current(); }
    // The simulated gigabit function (the first function with a memory BAR
    // of the maker's vendor).
    zkt::sim::SimFunction *Gigabit()
    {
        for (zkt::sim::SimFunction *function : sim().machine.Functions())
            if ((function->ConfigRead(0, 2) & 0xFFFF) == ZEL_MAKER_VENDOR_ID_DEFAULT && function->BarAddress(0))
                return function;
        return nullptr;
    }
    static DEVICE_LOCATION LocationOf(const zkt::sim::SimFunction &function)
    {
        DEVICE_LOCATION location = {};
        location.Bus = function.address().bus;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(function.address().device, function.address().function);
        location.Segment = (u8)function.address().segment;
        return location;
    }

    zkt::sim::WindowsStandIn *host = nullptr;
    std::unique_ptr<RecordingPort> port;
};

class WinntUnstartedTest : public WinntTest {
protected:
    bool StartsLayer() const override { return false; }
};

} // namespace zkt::test

#endif
