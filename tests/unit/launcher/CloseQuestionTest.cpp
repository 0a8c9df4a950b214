// The close button's question: its text, caption and buttons, and which answer ends the launcher.
#include "launcher/CloseQuestion.h"
#include "support/RecordingMessageBox.h"

#include <gtest/gtest.h>

namespace {

TEST(CloseQuestion, CaptionIsTheInitNameElseTheProgramName) {
    package::LauncherSettings settings;
    EXPECT_EQ(launcher::CloseCaption(settings, "/opt/games/MyLauncher.bin"), "MyLauncher");
    settings.initname = "示例";
    EXPECT_EQ(launcher::CloseCaption(settings, "/opt/games/MyLauncher.bin"), "示例");
}

TEST(CloseQuestion, AsksOkOrCancelWithCancelTheDefaultAndOnlyOkCloses) {
    package::LauncherSettings settings;
    settings.closeMsg = "确定退出吗?";
    const struct {
        platform::MessageResult answer;
        bool closes;
    } cases[] = {{platform::MessageResult::Ok, true},
                 {platform::MessageResult::Cancel, false},
                 {platform::MessageResult::No, false}};
    for (const auto& c : cases) {
        testing_support::RecordingMessageBox box;
        box.answer = c.answer;
        EXPECT_EQ(launcher::PlayerConfirmsClose(settings, "/opt/games/MyLauncher.bin"), c.closes);
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].text, "确定退出吗?");
        EXPECT_EQ(box.shown[0].caption, "MyLauncher");
        EXPECT_EQ(box.shown[0].buttons, platform::MessageButtons::OkCancel);
        EXPECT_TRUE(box.shown[0].defaultIsSecond);
    }
}

} // namespace
