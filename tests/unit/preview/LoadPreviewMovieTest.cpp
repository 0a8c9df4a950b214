/*
 * Checks LoadPreviewMovie against a recording control. A file's bytes reach the control as they
 * are and start playing. A missing or empty file is refused with its name in the error, and no
 * call reaches the control.
 */
#include "preview/LoadPreviewMovie.h"

#include "support/RecordingFlashControl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using testing_support::RecordingFlashControl;

TEST(LoadPreviewMovie, SwfFileReachesTheControlUnchangedAndStarts) {
    testing_support::TempDir dir;
    // The length 20 keeps the bytes after the embedded zero bytes, which a C string would cut off.
    const std::string movie("FWS\x0a\x20\x00\x00\x00 movie bytes", 20);
    std::ofstream(dir / "a.swf", std::ios::binary) << movie;
    RecordingFlashControl control;
    std::string error;
    ASSERT_TRUE(preview::LoadPreviewMovie(&control, (dir / "a.swf").string(), "", error)) << error;
    EXPECT_EQ(std::string(control.movie.begin(), control.movie.end()), movie);
    // Played under the game frame's rules: its loads reach any http(s) server.
    EXPECT_EQ(control.calls, (std::vector<std::string>{"InitNew", "Load", "Play", "DisableLocalSecurity"}));
}

TEST(LoadPreviewMovie, UnreadableFilesAreRefusedWithTheReason) {
    testing_support::TempDir dir;
    // Created with no content, for the second refused case.
    std::ofstream(dir / "empty.swf");
    for (const std::string name : {"missing.swf", "empty.swf"}) {
        RecordingFlashControl control;
        std::string error;
        EXPECT_FALSE(preview::LoadPreviewMovie(&control, (dir / name).string(), "", error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_TRUE(control.calls.empty());
    }
}

} // namespace
