// The 100-gigabit firmware peer's modules in the port cages: the
// module-EEPROM command (0x06EE) by logical port, with the page in byte 22
// (flag 0x10 of byte 19) or byte 23 (flag 0x08) and the write flag 0x80; the
// I2C commands (0x06E2/0x06E3) on a cage's node handle; DNL P-Store reads
// (0x0683); and the model's settings for them.
#include <fstream>
#include <iterator>

#include "sim/core/model_settings.h"
#include "sim/ozuk/ozuk_model.h"

namespace zkt::sim {

namespace {

// Answers the module, I2C and DNL commands from maps held in OzukFirmware, which
// ConfigurePortModules fills from text settings. The two ways to a module end in the same two
// steps: PortModuleReachable judges the whole range, then PortModuleMove copies it, so a refused
// transfer changes no byte of the image. PortModuleCommand keeps "no such module" apart from
// "module answered with an error": the first is a false return with rc left alone, the second a
// true return with the code in rc. Failures are attached to a module that already exists, so
// port-module has to come before port-module-fail.
constexpr u16 kPortSfpPage = 0x1000, kPortQsfpPage = 0x0800, kPortEepromWrite = 0x8000;
// The first 128 bytes of a QSFP image read the same whichever page is selected; the page matters
// from offset 128 up.
constexpr unsigned kPortLowerPage = 128;

bool IsQsfpPortCage(u16 type) { return type == 19 || type == 20; }

// The bytes [offset, offset + count) of the module, if they can be reached.
bool PortModuleReachable(const OzukFirmware::PortModule &module, u32 offset, size_t count, u32 page)
{
    // An absent module and a range past the image's end are refused alike. This test has to pass
    // before PortModuleMove runs, since that indexes the image without a check of its own.
    if (!module.present || offset + count > module.image.size())
        return false;
    // One failing byte refuses the whole range: with offset 5 marked, a read of 4 bytes at 2
    // (bytes 2 to 5) fails, while one at 6 succeeds.
    for (size_t i = 0; i < count; i++) {
        if (module.failing.count(offset + (u32)i))
            return false;
    }
    // Only page 0 is held: the upper half of a QSFP module, all of an SFP one.
    return page == 0 || (IsQsfpPortCage(module.cage_type) && offset + count <= kPortLowerPage);
}

// The caller must have had the range accepted by PortModuleReachable. The flag picks the
// direction: into the image for a write, into data for a read.
void PortModuleMove(OzukFirmware::PortModule &module, u32 offset, u8 *data, size_t count, bool write)
{
    for (size_t i = 0; i < count; i++) {
        if (write)
            module.image[offset + i] = data[i];
        else
            data[i] = module.image[offset + i];
    }
}

// Cuts at colons into at most the given number of parts, and the last part keeps whatever colons
// remain. With 4 parts, "1:19:7:a:b" gives "1", "19", "7" and "a:b", so a file name may hold a
// colon. Too few colons give fewer words, so callers check the size before they index.
std::vector<std::string> SplitPortSetting(const std::string &value, size_t parts)
{
    std::vector<std::string> words;
    size_t start = 0;
    while (words.size() + 1 < parts) {
        const size_t colon = value.find(':', start);
        if (colon == std::string::npos)
            break;
        words.push_back(value.substr(start, colon - start));
        start = colon + 1;
    }
    words.push_back(value.substr(start));
    return words;
}

} // namespace

bool OzukFirmware::PortModuleCommand(QueueDescriptor &desc, std::vector<u8> &buffer, u8 *rc)
{
    const u16 opcode = DescGet16(desc, 2);
    if (opcode == 0x06EE) {
        auto found = port_modules.find(desc[16]);
        if (found == port_modules.end())
            return false;
        const u16 word = DescGet16(desc, 18);
        // The flags of byte 19 are the upper half of this word, hence 0x1000 for 0x10. If both
        // page flags are set, the SFP one wins and byte 22 is used; with neither, the page is 0.
        const u32 page = word & kPortSfpPage ? desc[22] : word & kPortQsfpPage ? desc[23] : 0;
        const u32 offset = DescGet16(desc, 20);
        // The length of the transfer is the size of the buffer; no length is read from the
        // descriptor here.
        if (!PortModuleReachable(found->second, offset, buffer.size(), page))
            *rc = ozuk_rc::kNoEntry;
        else
            PortModuleMove(found->second, offset, buffer.data(), buffer.size(), word & kPortEepromWrite), *rc = ozuk_rc::kOk;
        return true;
    }
    // The I2C commands name a node handle, not a port, so the modules are searched in port order
    // and the first with that handle answers.
    const u16 handle = DescGet16(desc, 20);
    for (auto &[port, module] : port_modules) {
        if (module.node_handle != handle)
            continue;
        const u32 offset = DescGet16(desc, 22);
        // The count is the low four bits of byte 24 and may be 0 to 4, because the data travels in
        // a four-byte field of the descriptor itself. A larger count is an invalid command,
        // whereas an unreachable range is reported as no entry.
        const u8 count = desc[24] & 0xF;
        if (count > 4 || !PortModuleReachable(module, offset, count, 0)) {
            *rc = count > 4 ? ozuk_rc::kInvalid : ozuk_rc::kNoEntry;
            return true;
        }
        if (opcode == 0x06E3) {
            PortModuleMove(module, offset, &desc[28], count, true);
        } else {
            // The four answer bytes are cleared first, so a read of 2 bytes returns zeros in bytes
            // 18 and 19 and not what the request had there.
            std::fill(desc.begin() + 16, desc.begin() + 20, 0);
            PortModuleMove(module, offset, &desc[16], count, false);
        }
        *rc = ozuk_rc::kOk;
        return true;
    }
    return false;
}

// Fills the buffer with little-endian 32-bit words from consecutive indexes of one store. A
// 12-byte buffer with start index 16 gets the values of 16, 17 and 18; one to three bytes left
// over at the end are not written.
u8 OzukFirmware::DnlRead(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    if (buffer.size() < 4)
        return ozuk_rc::kInvalid;
    // A longer read covers the words of the following addresses.
    for (size_t word = 0; word + 4 <= buffer.size(); word += 4) {
        // The cast keeps the index to 16 bits, so a read that runs past 0xFFFF goes on at index 0.
        const auto key = std::make_pair(desc[16], (u16)(DescGet16(desc, 18) + word / 4));
        // A value that was never set reads as 0. The count test comes first because the map's []
        // would otherwise add an entry.
        const u32 value = dnl_pstores.count(key) ? dnl_pstores[key] : 0;
        for (unsigned i = 0; i < 4; i++)
            buffer[word + i] = (u8)(value >> (8 * i));
    }
    return ozuk_rc::kOk;
}

// The answer is split: the state goes into the descriptor, the error code and version into the
// buffer. Ten bytes are needed because the major version stands in byte 9.
u8 OzukFirmware::DnlStatus(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    if (buffer.size() < 10)
        return ozuk_rc::kInvalid;
    std::fill(buffer.begin(), buffer.end(), 0);
    desc[17] = (u8)(dnl_state & 0x7);
    buffer[2] = (u8)dnl_error;
    buffer[3] = (u8)(dnl_error >> 8);
    buffer[8] = dnl_version_minor;
    buffer[9] = dnl_version_major;
    return ozuk_rc::kOk;
}

// This list and the branches of ConfigurePortModules must agree: a key added here without a branch
// there would be parsed as a neighbour-register.
bool OzukModel::IsPortModuleSetting(const std::string &key)
{
    return key == "port-module" || key == "port-module-fail" || key == "dnl-pstore" || key == "neighbour-register" ||
           key == "topology-ports" || key == "dnl-status" || key == "gpio-expander-part";
}

bool OzukModel::ConfigurePortModules(const std::string &key, const std::string &value, std::string *error)
{
    unsigned long port = 0, first = 0, second = 0;
    if (key == "port-module") {
        const std::vector<std::string> words = SplitPortSetting(value, 4);
        // The word count is tested first, so the later terms can index words. The parser is given
        // just an upper limit, hence the separate test for the lower bound of 17.
        if (words.size() < 3 || !ParseSettingNumber(words[0], 255, &port) ||
            !ParseSettingNumber(words[1], 20, &first) || first < 17 || !ParseSettingNumber(words[2], 0xFFFF, &second))
            return RefuseSetting(error, "port-module is port:cage type 17-20:node handle[:file]");
        OzukFirmware::PortModule module;
        module.cage_type = (u16)first;
        module.node_handle = (u16)second;
        // The default first byte depends on the cage type; an image file, if given, replaces it
        // along with the rest.
        module.image[0] = IsQsfpPortCage(module.cage_type) ? 0x11 : 0x03;
        if (words.size() == 4) {
            std::ifstream file(words[3], std::ios::binary);
            const std::vector<u8> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            // A file of another size is refused, never padded or cut, and the port keeps the
            // module it had.
            if (!file.is_open() || image.size() != module.image.size())
                return RefuseSetting(error, "port-module needs an image of 256 bytes: " + words[3]);
            std::copy(image.begin(), image.end(), module.image.begin());
        }
        // The whole entry is replaced, so setting a port again also drops its failing offsets and
        // its absent state.
        firmware_.port_modules[(u8)port] = module;
        return true;
    }
    if (key == "port-module-fail") {
        const std::vector<std::string> words = SplitPortSetting(value, 2);
        const bool all = words.size() == 2 && words[1] == "all";
        // The port must already have a module; without this test the [] below would create an
        // empty one.
        if (words.size() != 2 || !ParseSettingNumber(words[0], 255, &port) ||
            (!all && !ParseSettingNumber(words[1], 255, &first)) || !firmware_.port_modules.count((u8)port))
            return RefuseSetting(error, "port-module-fail is port:offset or port:all, after the port's port-module");
        OzukFirmware::PortModule &module = firmware_.port_modules[(u8)port];
        if (all)
            module.present = false;
        else
            module.failing.insert((u32)first);
        return true;
    }
    if (key == "gpio-expander-part") {
        if (!ParseSettingNumber(value, 255, &first))
            return RefuseSetting(error, "gpio-expander-part is a part number 0 to 255");
        firmware_.gpio_controllers[1].part = (u8)first;
        return true;
    }
    if (key == "topology-ports") {
        if (!ParseSettingNumber(value, 8, &port) || port == 0)
            return RefuseSetting(error, "topology-ports is 1 to 8");
        firmware_.topology_ports = (u32)port;
        return true;
    }
    // The remaining three keys share this split into three parts.
    const std::vector<std::string> words = SplitPortSetting(value, 3);
    u64 word = 0;
    if (key == "dnl-status") {
        unsigned long state = 0, code = 0, major = 0, minor = 0;
        const size_t dot = words.size() == 3 ? words[2].find('.') : std::string::npos;
        // For "2:18:1.5" the state is 2, the error 18, the major version 1 and the minor 5. All
        // four numbers are parsed before the first is stored, so a refused setting leaves the old
        // status whole.
        if (dot == std::string::npos || !ParseSettingNumber(words[0], 7, &state) ||
            !ParseSettingNumber(words[1], 0xFFFF, &code) || !ParseSettingNumber(words[2].substr(0, dot), 255, &major) ||
            !ParseSettingNumber(words[2].substr(dot + 1), 255, &minor))
            return RefuseSetting(error, "dnl-status is state:error:major.minor");
        firmware_.dnl_state = (u8)state;
        firmware_.dnl_error = (u16)code;
        firmware_.dnl_version_major = (u8)major;
        firmware_.dnl_version_minor = (u8)minor;
        return true;
    }
    if (key == "dnl-pstore") {
        // ParseSettingU64 is given no limit, so the 32-bit range is tested here.
        if (words.size() != 3 || !ParseSettingNumber(words[0], 255, &first) ||
            !ParseSettingNumber(words[1], 0xFFFF, &second) || !ParseSettingU64(words[2], &word) || word > 0xFFFFFFFF)
            return RefuseSetting(error, "dnl-pstore is store:index:32-bit value");
        firmware_.dnl_pstores[{(u8)first, (u16)second}] = (u32)word;
        return true;
    }
    // Reached by whatever key matched no branch above. The destination goes into the bits from 48
    // up and the address into the low 32: destination 2 with address 0x1000 makes the key
    // 0x0002000000001000.
    if (words.size() != 3 || !ParseSettingNumber(words[0], 255, &first) ||
        !ParseSettingNumber(words[1], 0xFFFFFFFF, &second) || !ParseSettingU64(words[2], &word) || word > 0xFFFFFFFF)
        return RefuseSetting(error, "neighbour-register is destination:address:32-bit value");
    // Keyed as the side-band answer looks registers up.
    firmware_.sideband_registers[(u64)first << 48 | second] = (u32)word;
    return true;
}

} // namespace zkt::sim
