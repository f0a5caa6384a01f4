// The 100-gigabit shared code's I2C and module-EEPROM commands on the
// simulated plug-in module, the TLV search and part-number string of the
// NVM's preserved-field area, and the LLDP persistence words.
#include <cstring>
#include <string>
#include <vector>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_i2c_tlv.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukNvm;
using zkt::sim::SfpModule;

class OzukI2cTlv : public zkt::test::OzukOpenedTest {
protected:
    SfpModule &module() { return firmware().module; }
    OzukNvm &nvm() { return firmware().nvm; }
    void PutBytes(u32 at, const std::vector<u8> &bytes)
    {
        std::copy(bytes.begin(), bytes.end(), nvm().image().begin() + at);
    }
    ozuk_link_topo_addr topo_ = {};
};

TEST_F(OzukI2cTlv, DevicesAndModuleEepromThroughTheFirmware)
{
    u8 data[16] = {};
    ASSERT_EQ(ozuk_aq_read_i2c(hw(), topo_, 0xA0, SfpModule::kVendorName, 0x12, data, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(data[0], module().Peek(SfpModule::kVendorName));
    EXPECT_EQ(data[1], module().Peek(SfpModule::kVendorName + 1));
    EXPECT_EQ(data[2], 0) << "two bytes for parameter 0x12";
    EXPECT_EQ(ozuk_aq_read_i2c(hw(), topo_, 0xA0, 0, 1, nullptr, nullptr), OZUK_ERR_PARAM);
    const u8 values[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_EQ(ozuk_aq_write_i2c(hw(), topo_, 0xA2, 0x80, 3, values, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(module().Peek(256 + 0x82), 0x33);
    EXPECT_EQ(module().Peek(256 + 0x83), 0) << "three bytes written";
    firmware().ClearCommands();
    EXPECT_EQ(ozuk_aq_write_i2c(hw(), topo_, 0xA2, 0x80, 5, values, nullptr), OZUK_ERR_PARAM);
    EXPECT_TRUE(firmware().commands().empty());

    // A paged module: the page select, then a byte of upper page 03h.
    std::vector<u8> image(384);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = (u8)(i * 7 + 1);
    std::string why;
    ASSERT_TRUE(module().LoadImage(image, &why)) << why;
    u8 byte = 0;
    ASSERT_EQ(ozuk_aq_sff_eeprom(hw(), hw()->port_info->lport | 0x100, 0xA0, 130, 3, 1, &byte, 1, false, nullptr),
              OZUK_SUCCESS);
    EXPECT_EQ(module().page_select(), 3);
    EXPECT_EQ(byte, image[256 + 2]);
    const auto sent = SentTo(0, OZUK_AQC_SFF_EEPROM);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][17], 1) << "the port is given";
    EXPECT_EQ(zkt::sim::DescGet16(sent[0], 18), 0x50 | 1 << 11);
    EXPECT_EQ(zkt::sim::DescGet16(sent[0], 0) & 0x1400, 0x1400) << "a buffer the firmware reads";
    EXPECT_EQ(ozuk_aq_sff_eeprom(hw(), 0, 0xA0, 256, 0, 0, &byte, 1, false, nullptr), OZUK_ERR_PARAM);
}

TEST_F(OzukI2cTlv, PreservedFieldTlvsAndThePartNumber)
{
    u16 offset = 0, length = 0;
    ASSERT_EQ(ozuk_get_pfa_module_tlv(hw(), &offset, &length, OZUK_SR_PBA_BLOCK_TLV), OZUK_SUCCESS);
    EXPECT_EQ(nvm().Word(offset), 0x16);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(ozuk_get_pfa_module_tlv(hw(), &offset, &length, 0x999), OZUK_ERR_DOES_NOT_EXIST);
    // A block of size 6: ten characters, eleven bytes with the end.
    char text[12];
    memset(text, 'x', sizeof(text));
    ASSERT_EQ(ozuk_read_pba_string(hw(), (u8 *)text, 11), OZUK_SUCCESS);
    EXPECT_STREQ(text, "G12345-000");
    EXPECT_EQ(ozuk_read_pba_string(hw(), (u8 *)text, 10), OZUK_ERR_PARAM);
    nvm().SetWord(offset + 2u, 7); // larger than its TLV
    EXPECT_EQ(ozuk_read_pba_string(hw(), (u8 *)text, 12), OZUK_ERR_INVAL_SIZE);
    // The first TLV has the wanted type and length 0.
    const u32 first = OzukNvm::kPfaWord + 1;
    nvm().SetWord(first + 1, 0);
    EXPECT_EQ(ozuk_get_pfa_module_tlv(hw(), &offset, &length, nvm().Word(first)), OZUK_ERR_INVAL_SIZE);
    // An array whose walk runs past word 0xFFFF: the next TLV would sit
    // beyond the shadow RAM and is not found, where cut to 16 bits it was
    // read from word 5 and answered there.
    nvm().SetWord(OzukNvm::kPfaWord, 0xFFFF);
    nvm().SetWord(first, 0x777);
    nvm().SetWord(first + 1, (u16)(0x10005 - first - 2));
    nvm().SetWord(5, 0x555);
    nvm().SetWord(6, 3);
    offset = length = 0;
    EXPECT_EQ(ozuk_get_pfa_module_tlv(hw(), &offset, &length, 0x555), OZUK_ERR_DOES_NOT_EXIST);
    EXPECT_EQ(offset, 0u);
}

TEST_F(OzukI2cTlv, LldpPersistenceWords)
{
    // Pointer word 0x8003: the default record starts at byte 12288.
    nvm().SetWord(0x48, 0x8003);
    PutBytes(12288 + 0x46, {5, 0});
    PutBytes(12288 + 2 * 5 + 0x48, {0x21, 0x43, 0x65, 0x87});
    u32 word = 0;
    ASSERT_EQ(ozuk_get_dflt_lldp_persist_status(hw(), &word), OZUK_SUCCESS);
    EXPECT_EQ(word, 0x87654321u);
    // The current word: bytes 2-5 of module 0x129.
    nvm().SetWord(0x129, 0x8020);
    nvm().SetWord(0x12A, 1);
    PutBytes(0x20000 + 2, {0xEF, 0xCD, 0xAB, 0x89});
    ASSERT_EQ(ozuk_get_cur_lldp_persist_status(hw(), &word), OZUK_SUCCESS);
    EXPECT_EQ(word, 0x89ABCDEFu);
    EXPECT_EQ(ozuk_get_cur_lldp_persist_status(hw(), nullptr), OZUK_ERR_BAD_PTR);
    EXPECT_EQ(firmware().ResourceOwner(OZUK_RES_NVM), -1) << "ownership given back";
}

} // namespace
