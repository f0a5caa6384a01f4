// The registry of the private prefix, written for real: the keys and values
// the Windows layer's discovery reads.
#include <windows.h>

#include "sim/windows/windows_standin.h"

namespace zkt::sim {

bool WriteRegistryValue(const std::string &key, const std::string &name, const std::vector<u8> &data, u32 type)
{
    HKEY opened = nullptr;
    // The hardware tree lives only while the system runs, and so do its keys.
    const DWORD options = _strnicmp(key.c_str(), "Hardware\\", 9) == 0 ? REG_OPTION_VOLATILE : 0;
    const LONG created =
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, options, KEY_WRITE, nullptr, &opened, nullptr);
    if (created != ERROR_SUCCESS)
        return false;
    const LONG error = RegSetValueExA(opened, name.c_str(), 0, type, data.data(), (DWORD)data.size());
    RegCloseKey(opened);
    return error == ERROR_SUCCESS;
}

void DeleteRegistryTree(const std::string &key)
{
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

void DeleteRegistryValue(const std::string &key, const std::string &name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_WRITE, &opened) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(opened, name.c_str());
    RegCloseKey(opened);
}

} // namespace zkt::sim
