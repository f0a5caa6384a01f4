// The real back end of the root\wmi method seam, over the one COM/WMI
// wrapper: COM started apartment-threaded for the call and refused when the
// thread had started it already, each failing connection step printed with
// the thread's last error and its result.
#include <windows.h>

#include <atomic>
#include <map>
#include <memory>

#include "windevice_host.h"
#include "winnt_wmi.h"
#include "zel_debug.h"
#include "zel_status.h"

namespace zel::winnt {

namespace {

constexpr u32 kNet = 0x4000;

class RealWmiMethods final : public WmiMethods {
public:
    u32 Connect() override
    {
        objects_.clear();
        WmiConnectOptions options;
        options.model = kComApartmentThreaded;
        options.refuse_started = true;
        const long result = connection_.Connect(L"root\\wmi", options);
        if (result == kComOk)
            return ZEL_SUCCESS;
        const int error = (int)GetLastError();
        const unsigned code = (unsigned)connection_.LastResult();
        switch (connection_.FailedStep()) {
        case WmiStep::Initialize:
            if (result == kComFalse)
                ZelMaskedDebugPrint(kNet,
                                    "_ZelWmiConnectNamespace: CoInitializeEx error, last error: %d , result = 0x%x "
                                    "(It is already initialized on this thread)\n",
                                    error, code);
            else
                ZelMaskedDebugPrint(kNet, "_ZelWmiConnectNamespace: CoInitializeEx error, last error: %d , result = 0x%x\n",
                                    error, code);
            break;
        case WmiStep::Security:
            ZelMaskedDebugPrint(kNet,
                                "_ZelWmiConnectNamespace: CoInitializeSecurity error, last error: %d , result = 0x%x\n",
                                error, code);
            break;
        case WmiStep::Locator:
            ZelMaskedDebugPrint(kNet, "_ZelWmiConnectNamespace: CoCreateInstance error, last error: %d , result = 0x%x\n",
                                error, code);
            break;
        case WmiStep::Connect:
            ZelMaskedDebugPrint(kNet, "_ZelWmiConnectNamespace: ConnectServer error, last error: %d , result = 0x%x\n",
                                error, code);
            break;
        default:
            ZelMaskedDebugPrint(kNet,
                                "_ZelWmiConnectNamespace: CoSetProxyBlanket error, last error: %d , result = 0x%x\n",
                                error, code);
            break;
        }
        return ZEL_OS_INIT_FAILED;
    }
    void Disconnect() override
    {
        objects_.clear();
        connection_.Disconnect();
    }
    long GetClass(const wchar_t *name, Handle *object) override
    {
        auto held = std::make_unique<WmiObject>();
        const long result = connection_.GetObjectAt(name, held.get());
        return Keep(result, std::move(held), object);
    }
    long GetMethod(Handle object, const wchar_t *method, Handle *input_class) override
    {
        WmiObject *held = Find(object);
        if (!held)
            return kWbemNotFound;
        auto input = std::make_unique<WmiObject>();
        const long result = held->GetMethod(method, input.get());
        return Keep(result, std::move(input), input_class);
    }
    long SpawnInstance(Handle input_class, Handle *instance) override
    {
        WmiObject *held = Find(input_class);
        if (!held)
            return kWbemNotFound;
        auto spawned = std::make_unique<WmiObject>();
        const long result = held->SpawnInstance(spawned.get());
        return Keep(result, std::move(spawned), instance);
    }
    bool ChangeToText(u32 value, wchar_t *text, u32 chars) override
    {
        WmiValue variant;
        WmiValue::Uint32(variant, value);
        if (variant.ChangeType(VT_BSTR) < 0 || !variant.Text())
            return false;
        lstrcpynW(text, variant.Text(), (int)chars);
        return true;
    }
    long Put(Handle instance, const wchar_t *name, const wchar_t *text, u32 value) override
    {
        WmiObject *held = Find(instance);
        if (!held)
            return kWbemNotFound;
        // The value as the call built it: the number, changed to its text
        // in place when that worked.
        WmiValue variant;
        WmiValue::Uint32(variant, value);
        if (text)
            variant.ChangeType(VT_BSTR);
        return held->Put(name, variant, kCimUint32);
    }
    long ExecMethod(const wchar_t *object_path, const wchar_t *method, Handle input) override
    {
        WmiObject *held = Find(input);
        if (!held)
            return kWbemNotFound;
        WmiObject output;
        return connection_.ExecMethod(object_path, method, *held, &output);
    }
    void Release(Handle object) override { objects_.erase(object); }

private:
    // The objects handed out are the wrapper's, kept under their handles
    // until released (or until the connection ends).
    long Keep(long result, std::unique_ptr<WmiObject> object, Handle *handle)
    {
        *handle = 0;
        if (result < 0 || !object->Present())
            return result < 0 ? result : kWbemNotFound;
        *handle = object->Get();
        objects_[*handle] = std::move(object);
        return result;
    }
    WmiObject *Find(Handle handle)
    {
        auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : it->second.get();
    }

    WmiConnection connection_;
    std::map<Handle, std::unique_ptr<WmiObject>> objects_;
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
