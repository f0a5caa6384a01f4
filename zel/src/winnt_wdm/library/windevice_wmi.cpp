// The real back end of the root\wmi method seam.
#include <atomic>

#include "windevice_host.h"
#include "zel_debug.h"
#include "zel_status.h"

namespace zel::winnt {

namespace {

// Until the COM connection is in place, no method of root\wmi can be called.
class RealWmiMethods final : public WmiMethods {
public:
    u32 Connect() override
    {
        ZelMaskedDebugPrint(0x4000, "_ZelWmiConnectNamespace: no connection to root\\wmi\n");
        return ZEL_OS_INIT_FAILED;
    }
    void Disconnect() override {}
    long GetClass(const wchar_t *, Handle *) override { return -1; }
    long GetMethod(Handle, const wchar_t *, Handle *) override { return -1; }
    long SpawnInstance(Handle, Handle *) override { return -1; }
    bool ChangeToText(u32, wchar_t *, u32) override { return false; }
    long Put(Handle, const wchar_t *, const wchar_t *, u32) override { return -1; }
    long ExecMethod(const wchar_t *, const wchar_t *, Handle) override { return -1; }
    void Release(Handle) override {}
};

RealWmiMethods g_real;
std::atomic<WmiMethods *> g_stand_in{nullptr};

} // namespace

WmiMethods &CurrentWmiMethods()
{
    WmiMethods *installed = g_stand_in.load();
    return installed ? *installed : g_real;
}

void SetWmiMethods(WmiMethods *methods)
{
    g_stand_in = methods;
}

} // namespace zel::winnt
