// Flash verification of a 10-gigabit function driven through its OS network
// driver, on the built-in host's WQ70 function: the verification slot takes
// the public call's arguments (start offset first), so a matching image
// passes and a changed byte reports its offset. Handed the OS driver's own
// routine, whose arguments start with the image, the call would see the
// start offset as the image and the image as its length.
#include <vector>

#include "../topology_test_support.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module3/dulme_adapter.h"
#include "zel_adapter.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

class DulmeBaseDriverVerify : public TopologyHostTest {
protected:
    void SetUp() override
    {
        StartHostWith([](std::string *) { return &zkt::sim::Install(); });
        if (!sim_->netdrivers.Driver("dulme"))
            sim_->netdrivers.AddDriver("dulme");
        ASSERT_TRUE(sim_->netdrivers.Attach("0002:00:01.0", "dulme"));
        // The OS driver's NVM space: the registers below the flash, which
        // starts where the module says the flash begins.
        nvm().nvm_base = kFlashOffset;
        DEVICE_LOCATION location = {};
        location.Segment = 2;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(1, 0);
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle_, DULME_FLAG_FULL | DULME_FLAG_BASE_DRIVER), ZEL_SUCCESS);
    }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }

    zkt::sim::SimNvm &nvm() { return sim_->netdrivers.Nvm(sim_->Function("0002:00:01.0")->address()); }

    static constexpr u32 kFlashOffset = 0x20000;
    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(DulmeBaseDriverVerify, MatchingImagePassesAndAChangedByteReportsItsOffset)
{
    u32 window = 0, offset = 0;
    ASSERT_EQ(ZelGetFlashSize(handle_, &window), ZEL_SUCCESS);
    ASSERT_GT(window, 0x2000u);
    ASSERT_EQ(ZelGetFlashOffset(handle_, &offset), ZEL_SUCCESS);
    ASSERT_EQ(offset, kFlashOffset);
    nvm().image.resize(window);
    for (u32 i = 0; i < window; i++)
        nvm().image[i] = (u8)(i * 13 + (i >> 9));
    const std::vector<u8> image = nvm().image;

    struct Case {
        const char *name;
        u32 changed; // the byte changed in the image, or the window for none
        STATUS_CODE status;
    };
    const Case cases[] = {
        {"matching image", window, ZEL_SUCCESS},
        {"first byte", 0, ZEL_FLASH_IMAGE_BAD},
        {"byte past the first ownership pause", 0x1234, ZEL_FLASH_IMAGE_BAD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> compared = image;
        if (c.changed < window)
            compared[c.changed] ^= 0x5A;
        u32 mismatch = 0xFFFFFFFFu;
        EXPECT_EQ(ZelVerifyFlash(handle_, 0, compared.data(), window, &mismatch, nullptr), c.status);
        if (c.status != ZEL_SUCCESS) {
            EXPECT_EQ(mismatch, c.changed);
        }
    }
    // The OS driver compares the whole window from its first byte: another
    // length, or a start past it, is refused before anything is read.
    const size_t requests = nvm().log.size();
    u32 mismatch = 0;
    EXPECT_EQ(ZelVerifyFlash(handle_, 0, image.data(), window - 1, &mismatch, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelVerifyFlash(handle_, 0x100, image.data(), window, &mismatch, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(nvm().log.size(), requests);
}

} // namespace
} // namespace zkt::test
