// The link calls' own logic: the two-call protocol of the supported link
// modes, a link mode set only when the family lists it, the media-type
// fall-back of the link mode, and the reset delay of a link reset.
#include <vector>

#include "call_test_support.h"

namespace zkt::test {
namespace {

class LinkCalls : public OpenAdapterTest {
protected:
    // A family that supports the listed modes and remembers the one set.
    static inline std::vector<LINK_MODE> supported;
    static inline LINK_MODE current = 0;
    static inline std::vector<LINK_MODE> set_calls;
    void UseLinkModes(std::vector<LINK_MODE> modes, LINK_MODE now)
    {
        supported = std::move(modes);
        current = now;
        set_calls.clear();
        ZEL_SET_SLOT(table(), GetSupportedLinkModes, [](ADAPTER_HANDLE, LINK_MODE *modes, u32 *count) {
            for (size_t i = 0; i < supported.size(); i++)
                modes[i] = supported[i];
            *count = (u32)supported.size();
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table(), GetLinkMode, [](ADAPTER_HANDLE) { return current; });
        ZEL_SET_SLOT(table(), SetLinkMode, [](ADAPTER_HANDLE, LINK_MODE mode) {
            set_calls.push_back(mode);
            current = mode;
            return ZEL_SUCCESS;
        });
    }
};

TEST_F(LinkCalls, SupportedModesComeInTwoCalls)
{
    UseLinkModes({LINK_MODE_COPPER, LINK_MODE_SGMII, LINK_MODE_SERDES}, LINK_MODE_COPPER);
    u32 count = 0;
    EXPECT_EQ(ZelGetSupportedLinkModes(handle_, nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(count, 3u);

    u32 modes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(ZelGetSupportedLinkModes(handle_, modes, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::vector<u32>(modes, modes + 4),
              (std::vector<u32>{LINK_MODE_COPPER, LINK_MODE_SGMII, LINK_MODE_SERDES, 0xEE}));

    // A capacity other than the number copies nothing, whichever way it differs.
    for (u32 capacity : {2u, 4u}) {
        u32 untouched[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        count = capacity;
        EXPECT_EQ(ZelGetSupportedLinkModes(handle_, untouched, &count), ZEL_NOT_ENOUGH_SPACE);
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(untouched[0], 0xEEu);
    }
    EXPECT_EQ(ZelGetSupportedLinkModes(handle_, modes, nullptr), ZEL_NOT_ENOUGH_SPACE);

    // A family without modes: a count query answers 0 modes.
    UseLinkModes({}, 0);
    count = 0;
    EXPECT_EQ(ZelGetSupportedLinkModes(handle_, nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ZelGetSupportedLinkModes(handle_, modes, &count), ZEL_SUCCESS);
}

TEST_F(LinkCalls, SetLinkModeOnlyToAListedModeThatIsNotCurrent)
{
    UseLinkModes({LINK_MODE_COPPER, LINK_MODE_SGMII, LINK_MODE_SERDES}, LINK_MODE_COPPER);
    EXPECT_EQ(ZelSetLinkMode(handle_, LINK_MODE_COPPER), ZEL_SUCCESS);
    EXPECT_TRUE(set_calls.empty()) << "the current mode is not set again";
    EXPECT_EQ(ZelSetLinkMode(handle_, LINK_MODE_1000BASE_KX), ZEL_SUCCESS);
    EXPECT_TRUE(set_calls.empty()) << "an unlisted mode is left alone";
    EXPECT_EQ(ZelSetLinkMode(handle_, LINK_MODE_SERDES), ZEL_SUCCESS);
    EXPECT_EQ(set_calls, std::vector<LINK_MODE>{LINK_MODE_SERDES});
    EXPECT_EQ(ZelGetLinkMode(handle_), (LINK_MODE)LINK_MODE_SERDES);

    // The family's answer to the set goes back to the caller.
    ZEL_SET_SLOT(table(), SetLinkMode, [](ADAPTER_HANDLE, LINK_MODE) { return ZEL_HARDWARE_FAILURE; });
    EXPECT_EQ(ZelSetLinkMode(handle_, LINK_MODE_SGMII), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(ZelSetLinkMode(nullptr, LINK_MODE_SGMII), ZEL_INVALID_ADAPTER_HANDLE);
}

TEST_F(LinkCalls, LinkModeFromTheMediaTypeWhenTheFamilyDoesNotKnowIt)
{
    static u32 media = 0;
    ZEL_SET_SLOT(table(), GetMediaType, [](ADAPTER_HANDLE) { return media; });
    const std::vector<std::pair<u32, LINK_MODE>> expected = {
        {ZEL_MEDIA_COPPER, LINK_MODE_COPPER}, {ZEL_MEDIA_FIBER, LINK_MODE_FIBER}, {2, LINK_MODE_UNKNOWN},
        {ZEL_MEDIA_SERDES, LINK_MODE_SERDES}, {ZEL_MEDIA_UNKNOWN, LINK_MODE_UNKNOWN}};
    for (const auto &[type, mode] : expected) {
        media = type;
        EXPECT_EQ(ZelGetLinkMode(handle_), mode) << type;
    }
    EXPECT_STREQ(ZelGetLinkModeString(LINK_MODE_SERDES), "SerDes") << "the derived mode is registered";

    // A family's Unknown still falls back; any other answer stands.
    ZEL_SET_SLOT(table(), GetLinkMode, [](ADAPTER_HANDLE) { return (LINK_MODE)LINK_MODE_UNKNOWN; });
    media = ZEL_MEDIA_FIBER;
    EXPECT_EQ(ZelGetLinkMode(handle_), (LINK_MODE)LINK_MODE_FIBER);
    ZEL_SET_SLOT(table(), GetLinkMode, [](ADAPTER_HANDLE) { return (LINK_MODE)LINK_MODE_SGMII; });
    EXPECT_EQ(ZelGetLinkMode(handle_), (LINK_MODE)LINK_MODE_SGMII);
}

TEST_F(LinkCalls, ResetLinkWaitsTheResetDelayWhateverTheFamilyAnswered)
{
    const auto elapsed_ms = [this](auto action) {
        const u64 before = host_.clock().Peek();
        action();
        return (host_.clock().Peek() - before) / 1000000;
    };
    LINK_SETTINGS settings = {};
    LINK_STATE state = {};
    std::string log = Logged(ZEL_DEBUG_LINK_RESET, [&] {
        EXPECT_EQ(elapsed_ms([&] { EXPECT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_NOT_IMPLEMENTED); }), 0u);
    });
    EXPECT_NE(log.find("Entering ZelResetLink\n"), std::string::npos);
    EXPECT_EQ(log.find("Delaying"), std::string::npos) << "no delay, no message";

    ASSERT_EQ(ZelSetResetDelay(handle_, 100), ZEL_SUCCESS);
    log = Logged(ZEL_DEBUG_LINK_RESET, [&] {
        EXPECT_EQ(elapsed_ms([&] { EXPECT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_NOT_IMPLEMENTED); }),
                  100u);
    });
    EXPECT_NE(log.find("Delaying 100 milliseconds requested by ZelSetResetDelay\n"), std::string::npos);

    static LINK_SETTINGS *seen_settings;
    static LINK_STATE *seen_state;
    ZEL_SET_SLOT(table(), ResetLink, [](ADAPTER_HANDLE, LINK_SETTINGS *s, LINK_STATE *t) {
        seen_settings = s;
        seen_state = t;
        return ZEL_SUCCESS;
    });
    EXPECT_EQ(elapsed_ms([&] { EXPECT_EQ(ZelResetLink(handle_, nullptr, &state), ZEL_SUCCESS); }), 100u);
    EXPECT_EQ(seen_settings, nullptr) << "no settings: the family keeps its own";
    EXPECT_EQ(seen_state, &state);
    EXPECT_EQ(elapsed_ms([&] { EXPECT_EQ(ZelResetLink(nullptr, &settings, &state), ZEL_INVALID_ADAPTER_HANDLE); }),
              0u);
}

} // namespace
} // namespace zkt::test
