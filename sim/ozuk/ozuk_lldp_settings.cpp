// Settings of the 100-gigabit model's LLDP agent: the DCBX mode, the local
// and remote MIB frames from files, the DCBX status register's value.
#include <fstream>
#include <iterator>

#include "sim/core/model_settings.h"
#include "sim/ozuk/ozuk_model.h"

namespace zkt::sim {

bool OzukModel::ConfigureLldp(const std::string &key, const std::string &value, std::string *error)
{
    if (key == "lldp-mode") {
        if (value != "ieee" && value != "cee")
            return RefuseSetting(error, "lldp-mode is ieee or cee");
        firmware_.lldp.ieee_mode = value == "ieee";
        return true;
    }
    if (key == "lldp-local-mib" || key == "lldp-remote-mib") {
        std::ifstream file(value, std::ios::binary);
        const std::vector<u8> mib((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file.is_open() || mib.size() < 16 || mib.size() > 1500)
            return RefuseSetting(error, key + " is a file of 16 to 1500 bytes");
        (key == "lldp-local-mib" ? firmware_.lldp.local_mib : firmware_.lldp.remote_mib) = mib;
        return true;
    }
    if (key == "dcbx-status") {
        unsigned long number = 0;
        if (!ParseSettingNumber(value, 7, &number))
            return RefuseSetting(error, "dcbx-status is 0 to 7");
        dcbx_status_ = (u32)number;
        return true;
    }
    return ConfigureLink(key, value, error);
}

} // namespace zkt::sim
