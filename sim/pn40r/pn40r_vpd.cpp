// The PEP's Vital Product Data.
#include "sim/pn40r/pn40r_vpd.h"

#include "sim/blocks/model_log.h"
#include "sim/core/config_space.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

// Builds a Vital Product Data image from the settings and serves it through the eight bytes of the
// PCI VPD capability. Configure checks and stores a setting and rebuilds the image; Attach
// rebuilds it too and finds the capability, without which config accesses are declined. A write to
// the address register makes ConfigWrite fetch four image bytes into the data register, and
// ConfigRead returns them along with the completion flag.
constexpr const char *kVpdSettings[] = {"vpd", "vpd-pep", "vpd-keywords", "vpd-form", "vpd-completes"};
constexpr const char *kIdentifier = "PN40R Switch Host Interface";
constexpr u32 kFlag = 0x80000000u;

void Put16(std::vector<u8> *bytes, u32 value)
{
    bytes->push_back((u8)value);
    bytes->push_back((u8)(value >> 8));
}

// Writes two name characters, one length byte and the data, cut or filled with zeros to `length`:
// "VP" with "1" and length 2 gives V, P, 2, 1, 0. The name needs two characters and the length has
// to fit a byte.
void PutKeyword(std::vector<u8> *bytes, const std::string &name, const std::string &data, u32 length)
{
    bytes->push_back((u8)name[0]);
    bytes->push_back((u8)name[1]);
    bytes->push_back((u8)length);
    for (u32 i = 0; i < length; i++)
        bytes->push_back(i < data.size() ? (u8)data[i] : 0);
}

// "KW=text,KW=text": false for a keyword name that is not two characters.
bool SplitKeywords(const std::string &text, std::vector<std::pair<std::string, std::string>> *keywords)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string item = text.substr(at, comma - at);
        const size_t equals = item.find('=');
        // The first test also rejects an item without an equals sign, and it has to come first:
        // once it passes, the item has at least 3 characters and the subtraction cannot wrap. The
        // limit of 255 is what the length byte can hold.
        if (equals != 2 || item.size() - 3 > 0xFF)
            return false;
        keywords->emplace_back(item.substr(0, 2), item.substr(3));
        // Steps over the comma, so one trailing comma is accepted while an empty item between two
        // commas is refused. The text itself cannot contain a comma.
        at = comma + 1;
    }
    return true;
}

} // namespace

bool Pn40rVpd::Owns(const std::string &key)
{
    for (const char *name : kVpdSettings)
        if (key == name)
            return true;
    return false;
}

void Pn40rVpd::AppendSettingNames(std::vector<std::string> *names) { AppendSettings(names, kVpdSettings); }

// A refused value returns before anything is stored, leaving settings and image as they were. The
// `vpd` switch is looked at in Attach alone, so it has to be set before that.
bool Pn40rVpd::Configure(const std::string &key, const std::string &value, std::string *error)
{
    if (key == "vpd" || key == "vpd-completes") {
        bool *flag = key == "vpd" ? &on_ : &completes_;
        if (value == "on" || value == "yes")
            *flag = true;
        else if (value == "off" || value == "no")
            *flag = false;
        else
            return RefuseSetting(error, key + " takes on or off");
    } else if (key == "vpd-pep") {
        if (value != "none" && (value.empty() || value.size() > 2))
            return RefuseSetting(error, "vpd-pep takes one or two characters, or none");
        pep_ = value;
    } else if (key == "vpd-keywords") {
        // Parsed here just to check the text; the raw string is kept and Build splits it again.
        std::vector<std::pair<std::string, std::string>> keywords;
        if (!SplitKeywords(value, &keywords))
            return RefuseSetting(error, "vpd-keywords takes KW=text,KW=text with two-character names");
        keywords_ = value;
    } else if (key == "vpd-form") {
        if (value != "normal" && value != "vp-length-3" && value != "overrun" && value != "bad-tag" &&
            value != "endless")
            return RefuseSetting(error, "vpd-form takes normal, vp-length-3, overrun, bad-tag or endless");
        form_ = value;
    } else {
        return RefuseSetting(error, "no such VPD setting");
    }
    Build();
    return true;
}

void Pn40rVpd::Build()
{
    image_.clear();
    // Each string takes 35 bytes, a tag, two length bytes and 32 characters. The rest of the space
    // is filled with the same tag byte, so a parser meets no end tag.
    if (form_ == "endless") {
        // Identifier strings over the whole VPD space, no end tag.
        while (image_.size() + 35 <= kSpace) {
            image_.push_back(0x82);
            Put16(&image_, 32);
            image_.insert(image_.end(), 32, (u8)'x');
        }
        image_.resize(kSpace, 0x82);
        return;
    }
    image_.push_back(form_ == "bad-tag" ? 0x55 : 0x82);
    const std::string identifier = kIdentifier;
    Put16(&image_, (u32)identifier.size());
    image_.insert(image_.end(), identifier.begin(), identifier.end());

    std::vector<u8> section;
    std::vector<std::pair<std::string, std::string>> keywords;
    SplitKeywords(keywords_, &keywords);
    // The cast and the length byte rely on SplitKeywords having limited the data to 255 bytes.
    for (const auto &[name, data] : keywords)
        PutKeyword(&section, name, data, (u32)data.size());
    // VP is written with two data bytes even for a one-character PEP, the second being 0; the
    // vp-length-3 form adds one more zero to a two-character value.
    if (pep_ != "none")
        PutKeyword(&section, "VP", pep_, form_ == "vp-length-3" ? 3 : 2);
    u32 length = (u32)section.size();
    // Byte 2 of the section is the first keyword's data length. For SN=1234 it is 4, so the
    // section claims 5 bytes while that keyword alone takes 7. An empty section has no such byte
    // and keeps its length.
    if (form_ == "overrun" && !section.empty())
        length = 1 + section[2]; // shorter than the first keyword
    image_.push_back(0x90);
    Put16(&image_, length);
    image_.insert(image_.end(), section.begin(), section.end());
    image_.push_back(0x78);
}

void Pn40rVpd::Attach(ConfigSpace *config)
{
    config_ = config;
    Build();
    capability_ = config ? config->FindCapability(kCapabilityId) : 0;
    // A non-zero capability_ implies a config space, so the pointer needs no test of its own.
    // Clearing the offset after the unlinking makes ConfigRead and ConfigWrite decline these
    // bytes.
    if (!on_ && capability_) {
        config->UnlinkCapability(kCapabilityId);
        capability_ = 0;
    }
}

u32 Pn40rVpd::Dword(u32 address) const
{
    u32 value = 0;
    for (u32 i = 0; i < 4; i++) {
        const u32 at = address + i;
        // Bytes past the image read as 0xFF: with 10 bytes in the image, address 8 gives the last
        // two in the low half and 0xFFFF above them.
        const u8 byte = at < image_.size() ? image_[at] : 0xFF;
        value |= (u32)byte << (8 * i);
    }
    return value;
}

bool Pn40rVpd::ConfigRead(u32 offset, unsigned width, u32 *value)
{
    if (!capability_ || offset < capability_ || offset >= capability_ + 8)
        return false;
    // The ID and next pointer come from the config space on each read, so a change in the
    // capability chain shows up. Address and flag are added from this object's state.
    const u32 head = (u32)config_->Get(capability_, 2);
    const u32 words[2] = {head | (address_ & 0x7FFF) << 16 | (flag_ ? kFlag : 0), data_};
    u32 result = 0;
    for (unsigned i = 0; i < width; i++) {
        const u32 at = offset + i - capability_;
        // An access that runs past the eight bytes leaves its remaining bytes 0.
        if (at >= 8)
            break;
        result |= ((words[at / 4] >> (8 * (at % 4))) & 0xFF) << (8 * i);
    }
    *value = result;
    return true;
}

bool Pn40rVpd::ConfigWrite(u32 offset, unsigned width, u32 value)
{
    // False leaves the access to the caller; true also covers writes that change nothing, such as
    // those to the data register.
    if (!capability_ || offset < capability_ || offset >= capability_ + 8)
        return false;
    // Only the address register (bytes 2-3) takes writes; the data register
    // of a read-only VPD ignores them.
    const u32 start = offset - capability_;
    bool address_written = false;
    for (unsigned i = 0; i < width; i++) {
        const u32 at = start + i;
        const u8 byte = (u8)(value >> (8 * i));
        if (at == 2) {
            address_ = (address_ & 0xFF00) | byte;
            address_written = true;
        } else if (at == 3) {
            // Bit 15 of the written address is dropped, so writing 0x8010 selects address 0x10 and
            // fetches data like any other address.
            address_ = (address_ & 0x00FF) | (u32)(byte & 0x7F) << 8;
            address_written = true;
        }
    }
    // Done after the loop, so a write of both address bytes fetches once, from the complete
    // address.
    if (address_written) {
        AppendToLog(fetched_, address_);
        data_ = Dword(address_);
        // With vpd-completes off the data is fetched all the same but the flag stays 0, so a
        // driver polling it sees no completion.
        flag_ = completes_;
    }
    return true;
}

} // namespace zkt::sim
