// A gigabit port whose EEPROM is an image file: a whole image written through
// the public calls ends up in the file byte for byte, and a port started from
// that file reads it back.
#include <fstream>
#include <iterator>
#include <vector>

#include "../module0/kzq6x_test_support.h"
#include "../zel_test_support.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace {

std::vector<char> Bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void Save(const std::string &path, const std::vector<u16> &words)
{
    std::ofstream out(path, std::ios::binary);
    for (u16 word : words) {
        const char bytes[2] = {(char)(word & 0xFF), (char)(word >> 8)};
        out.write(bytes, 2);
    }
}

class EepromImageFileTest : public GbeAdapterTest {
protected:
    ScratchDir scratch_;
};

TEST_F(EepromImageFileTest, WholeImageWrittenLandsInTheBackingFileByteForByte)
{
    // The port starts from a copy of its own EEPROM kept in a file.
    const std::string backing = scratch_.file("port.bin");
    Save(backing, model().eeprom().image());
    std::string error;
    ASSERT_TRUE(model().Configure("eeprom-image", backing, &error)) << error;
    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    u32 size = 0;
    ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    ASSERT_EQ(size, model().eeprom().word_count());

    // A new image with its own MAC address, its size word and checksum.
    std::vector<u16> image(size);
    ASSERT_EQ(ZelReadEepromBuffer16(handle_, 0, size, image.data()), ZEL_SUCCESS);
    for (u32 i = 0x40; i < size; i++)
        image[i] = (u16)(i * 0x0301 + 5);
    image[0] = 0x2211;
    image[2] = 0x6655;
    ASSERT_EQ(ZelUpdateEepromSizeWord(handle_, image.data(), size, nullptr), ZEL_SUCCESS);
    u16 sum = 0;
    for (u32 i = 0; i < 0x3F; i++)
        sum = (u16)(sum + image[i]);
    image[0x3F] = (u16)(0xBABA - sum);
    const std::string wanted = scratch_.file("image.bin");
    Save(wanted, image);

    ASSERT_EQ(ZelWriteEepromImage(handle_, image.data(), size, 1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Bytes(backing), Bytes(wanted));
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    u8 mac[6] = {};
    ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, mac), ZEL_SUCCESS);
    EXPECT_EQ(mac[0], 0x11);
    EXPECT_EQ(mac[5], 0x66);
}

} // namespace
} // namespace zkt::test
