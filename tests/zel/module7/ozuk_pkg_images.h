// DDP package images for the tests: buffers of sections, a package of a
// metadata segment and an ozuk segment holding the buffers, label sections.
#ifndef ZKT_TESTS_ZEL_MODULE7_OZUK_PKG_IMAGES_H
#define ZKT_TESTS_ZEL_MODULE7_OZUK_PKG_IMAGES_H

#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "zel/adapters/module7/ozuk_ddp_pkg.h"

namespace zkt::test::pkg {


inline void Put32(std::vector<u8> &b, size_t at, u32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (u8)(v >> (8 * i));
}
inline void Put16(std::vector<u8> &b, size_t at, u16 v)
{
    b[at] = (u8)v;
    b[at + 1] = (u8)(v >> 8);
}

inline u32 Get32At(const std::vector<u8> &b, size_t at)
{
    return (u32)b[at] | (u32)b[at + 1] << 8 | (u32)b[at + 2] << 16 | (u32)b[at + 3] << 24;
}

struct Section {
    u32 type;
    std::vector<u8> data;
};

// One 4096-byte buffer holding the sections in order, 4-byte aligned.
inline std::vector<u8> Buffer(const std::vector<Section> &sections)
{
    std::vector<u8> buf(OZUK_PKG_BUF_SIZE, 0);
    Put16(buf, 0, (u16)sections.size());
    size_t at = 4 + 8 * sections.size();
    for (size_t i = 0; i < sections.size(); i++) {
        at = (at + 3) & ~(size_t)3;
        Put32(buf, 4 + 8 * i, sections[i].type);
        Put16(buf, 8 + 8 * i, (u16)at);
        Put16(buf, 10 + 8 * i, (u16)sections[i].data.size());
        memcpy(buf.data() + at, sections[i].data.data(), sections[i].data.size());
        at += sections[i].data.size();
    }
    Put16(buf, 2, (u16)at);
    return buf;
}

// A package: a metadata segment, then an ozuk segment with the buffers.
inline std::vector<u8> Package(const std::vector<std::vector<u8>> &buffers)
{
    std::vector<u8> image(16, 0);
    image[0] = 1;
    Put32(image, 4, 2);
    std::vector<u8> meta(84, 0);
    Put32(meta, 0, OZUK_SEG_TYPE_METADATA);
    Put32(meta, 8, (u32)meta.size());
    memcpy(meta.data() + 52, "test package", 12);
    std::vector<u8> ozuk(56, 0);
    Put32(ozuk, 0, OZUK_SEG_TYPE_OZUK);
    Put32(ozuk, 44, 0);            // devices
    Put32(ozuk, 48, 0);            // NVM entries
    Put32(ozuk, 52, (u32)buffers.size());
    for (const std::vector<u8> &b : buffers)
        ozuk.insert(ozuk.end(), b.begin(), b.end());
    Put32(ozuk, 8, (u32)ozuk.size());
    Put32(image, 8, (u32)image.size());
    image.insert(image.end(), meta.begin(), meta.end());
    Put32(image, 12, (u32)image.size());
    image.insert(image.end(), ozuk.begin(), ozuk.end());
    return image;
}

inline std::vector<u8> Labels(u32 count, const char *prefix)
{
    std::vector<u8> data(2 + OZUK_LABEL_SIZE * count, 0);
    Put16(data, 0, (u16)count);
    for (u32 i = 0; i < count; i++) {
        Put16(data, 2 + OZUK_LABEL_SIZE * i, (u16)(100 + i));
        const std::string name = prefix + std::to_string(i);
        memcpy(data.data() + 4 + OZUK_LABEL_SIZE * i, name.c_str(), name.size());
    }
    return data;
}

// A label section of the given values and names.
inline std::vector<u8> NamedLabels(const std::vector<std::pair<u16, std::string>> &labels)
{
    std::vector<u8> data(2 + OZUK_LABEL_SIZE * labels.size(), 0);
    Put16(data, 0, (u16)labels.size());
    for (size_t i = 0; i < labels.size(); i++) {
        Put16(data, 2 + OZUK_LABEL_SIZE * i, labels[i].first);
        memcpy(data.data() + 4 + OZUK_LABEL_SIZE * i, labels[i].second.c_str(), labels[i].second.size());
    }
    return data;
}

// A boost TCAM section with one entry per address; the other bytes of an
// entry are a pattern of its address.
inline std::vector<u8> BoostTcam(const std::vector<u16> &addresses)
{
    std::vector<u8> data(4 + OZUK_BOOST_TCAM_ENTRY_SIZE * addresses.size(), 0);
    Put16(data, 0, (u16)addresses.size());
    for (size_t i = 0; i < addresses.size(); i++) {
        const size_t at = 4 + OZUK_BOOST_TCAM_ENTRY_SIZE * i;
        for (size_t b = 2; b < OZUK_BOOST_TCAM_ENTRY_SIZE; b++)
            data[at + b] = (u8)(addresses[i] + b);
        Put16(data, at, addresses[i]);
    }
    return data;
}

} // namespace zkt::test::pkg

#endif
