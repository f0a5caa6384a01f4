// The PEP's PCI Vital Product Data (model `pn40r`): a VPD capability in
// configuration space over a VPD image. Writing an address into the
// capability's address register (bits 16-30 of its first dword, the flag bit
// 31 clear) fetches the dword at that address; the flag reads set once the
// data register (the next dword, byte at the address lowest) holds it.
//
// The image is built from the settings: the identifier string, a read-only
// section with the keywords of `vpd-keywords` and then the "VP" keyword
// holding `vpd-pep`, and the end tag. Settings:
//   vpd on|off                    the capability is in the list (on)
//   vpd-pep <1-2 characters>|none the "VP" data: "7" is 0x37 0x00, "12" is
//                                 0x31 0x32; none leaves the keyword out (0)
//   vpd-keywords <KW=text,...>    keywords before "VP" (PN=PN40R-0,SN=0001)
//   vpd-form normal|vp-length-3|overrun|bad-tag
//                                 corrupted forms: the "VP" length is 3; the
//                                 first keyword runs past its section; the
//                                 first tag is not a VPD resource tag
//   vpd-completes yes|no          the flag never sets with no (yes)
#ifndef ZKT_SIM_PN40R_PN40R_VPD_H
#define ZKT_SIM_PN40R_PN40R_VPD_H

#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class ConfigSpace;

class Pn40rVpd {
public:
    static constexpr u8 kCapabilityId = 3;
    static constexpr u32 kSpace = 0x8000;

    static bool Owns(const std::string &key);
    static void AppendSettingNames(std::vector<std::string> *names);
    // The capability's line for the model's default shape.
    static const char *ShapeLine() { return "capability raw 3 0 0 0 0 0 0\n"; }

    bool Configure(const std::string &key, const std::string &value, std::string *error);
    // Finds the capability in the function's configuration space (and takes
    // it out of the list when the VPD is off).
    void Attach(ConfigSpace *config);
    bool ConfigRead(u32 offset, unsigned width, u32 *value);
    bool ConfigWrite(u32 offset, unsigned width, u32 value);

    const std::vector<u8> &image() const { return image_; }
    // The VPD addresses fetched, in order.
    const std::vector<u32> &fetched() const { return fetched_; }
    u32 capability() const { return capability_; }

private:
    void Build();
    u32 Dword(u32 address) const;

    bool on_ = true;
    std::string pep_ = "0";
    std::string keywords_ = "PN=PN40R-0,SN=0001";
    std::string form_ = "normal";
    bool completes_ = true;
    std::vector<u8> image_;
    ConfigSpace *config_ = nullptr;
    u32 capability_ = 0;
    u32 address_ = 0;
    bool flag_ = false;
    u32 data_ = 0;
    std::vector<u32> fetched_;
};

} // namespace zkt::sim

#endif
