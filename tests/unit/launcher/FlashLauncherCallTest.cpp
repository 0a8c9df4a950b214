#include "launcher/FlashLauncherCall.h"

#include <gtest/gtest.h>

namespace {

using launcher::FlashLauncherAction;

std::string Invoke(const std::string& name) {
    return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments></arguments></invoke>";
}

TEST(FlashLauncherCall, CallNames) {
    const int linkCount = 7;
    struct Case {
        std::string request;
        FlashLauncherAction action;
        int link;
    } cases[] = {
        {Invoke("!2"), FlashLauncherAction::OpenLink, 2},
        {Invoke("!2a"), FlashLauncherAction::OpenLink, 2},
        {Invoke("! 7"), FlashLauncherAction::OpenLink, 7},
        {Invoke("!0"), FlashLauncherAction::None, 0},
        {Invoke("!"), FlashLauncherAction::None, 0},
        {Invoke("!8"), FlashLauncherAction::None, 0},
        {Invoke("!-1"), FlashLauncherAction::None, 0},
        {Invoke("!99999999999999999999"), FlashLauncherAction::None, 0},
        {Invoke("quit"), FlashLauncherAction::Quit, 0},
        {Invoke("Quit"), FlashLauncherAction::None, 0},
        {Invoke("minimal"), FlashLauncherAction::Minimise, 0},
        {Invoke("end"), FlashLauncherAction::End, 0},
        {Invoke("ending"), FlashLauncherAction::None, 0},
        {"<invoke name=quit>", FlashLauncherAction::None, 0},
        {"\"quit", FlashLauncherAction::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        launcher::tagFlashLauncherCall call = launcher::DecodeFlashLauncherCall(c.request, linkCount);
        EXPECT_EQ(call.action, c.action);
        EXPECT_EQ(call.link, c.link);
    }
}

TEST(FlashLauncherCall, NameIsCutTo63Characters) {
    std::string longName(70, 'x');
    EXPECT_EQ(launcher::FlashCallName(Invoke(longName)), std::string(63, 'x'));
    // A number that ends beyond the limit is cut off: only the zeros before it stay.
    EXPECT_EQ(launcher::DecodeFlashLauncherCall(Invoke("!" + std::string(62, '0') + "5"), 7).action,
              FlashLauncherAction::None);
    // Exactly 63 characters are kept whole: "!" and 62 characters that read as 3.
    std::string exact = "!" + std::string(61, '0') + "3";
    launcher::tagFlashLauncherCall call = launcher::DecodeFlashLauncherCall(Invoke(exact), 7);
    EXPECT_EQ(call.action, FlashLauncherAction::OpenLink);
    EXPECT_EQ(call.link, 3);
}

TEST(FlashLauncherCall, OnlyTheExactFsCommandQuitEnds) {
    EXPECT_TRUE(launcher::IsFlashQuitCommand("quit"));
    EXPECT_FALSE(launcher::IsFlashQuitCommand("Quit"));
    EXPECT_FALSE(launcher::IsFlashQuitCommand("quit "));
}

} // namespace
