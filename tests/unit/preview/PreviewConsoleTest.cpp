/*
 * Checks how PreviewConsole reports player events. Traces, external calls and fscommands go to the
 * out stream one line each, and player errors go to the err stream. The end callback receives 0
 * for the quit command and 1 for a player error. Each test writes into two temporary files that
 * Contents reads back.
 */
#include "preview/PreviewConsole.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// What a stream received, read back from its temporary file.
std::string Contents(std::FILE* file) {
    std::fflush(file);
    // Flushed and rewound so that reading starts from the first byte written; a stream switching
    // from writing to reading needs this.
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    return text;
}

class PreviewConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        out = std::tmpfile();
        err = std::tmpfile();
        ASSERT_TRUE(out && err);
    }
    void TearDown() override {
        std::fclose(out);
        std::fclose(err);
    }
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    std::vector<int> ends;
    // Records each status the console ends with, in order.
    std::function<void(int)> onEnd = [this](int status) { ends.push_back(status); };
};

TEST_F(PreviewConsoleTest, TraceGivesOneLinePerLine) {
    preview::PreviewConsole console(out, err, onEnd);
    console.OnTrace("one");
    // \n, \r\n and a lone \r each end a line. An empty trace, and the text after a final newline,
    // still give a "trace: " line.
    console.OnTrace("two\nthree\r\nfour\rfive");
    console.OnTrace("");
    console.OnTrace("end\n");
    EXPECT_EQ(Contents(out), "trace: one\ntrace: two\ntrace: three\ntrace: four\ntrace: five\ntrace: \n"
                             "trace: end\ntrace: \n");
    EXPECT_EQ(Contents(err), "");
    EXPECT_TRUE(ends.empty());
}

TEST_F(PreviewConsoleTest, CallsAndFSCommandsStayOnOneLine) {
    preview::PreviewConsole console(out, err, onEnd);
    console.OnFlashCall(
        "<invoke name=\"f\" returntype=\"xml\"><arguments><string>a\nb\r</string></arguments></invoke>");
    console.OnFSCommand("status", "x y\nz");
    EXPECT_EQ(
        Contents(out),
        "call: <invoke name=\"f\" returntype=\"xml\"><arguments><string>a&#10;b&#13;</string></arguments>"
        "</invoke>\nfscommand: status x y&#10;z\n");
    EXPECT_TRUE(ends.empty());
}

TEST_F(PreviewConsoleTest, QuitEndsWithZeroAndPlayerErrorsWithOne) {
    preview::PreviewConsole console(out, err, onEnd);
    console.OnFSCommand("Quit", "");
    EXPECT_TRUE(ends.empty()) << "fscommand names are case-sensitive";
    console.OnFSCommand("quit", "");
    console.OnPlayerError("not a valid SWF file");
    EXPECT_EQ(Contents(out), "fscommand: Quit \nfscommand: quit \n");
    EXPECT_EQ(Contents(err), "launcher-preview: not a valid SWF file\n");
    EXPECT_EQ(ends, (std::vector<int>{0, 1}));
}

} // namespace
