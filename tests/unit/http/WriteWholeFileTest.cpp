#include "service/WriteWholeFile.h"
#include "service/CacheMask.h"
#include "service/WriteCacheFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(WriteWholeFile, ReplacesContentAndLeavesNoTemporaryFile) {
    testing_support::TempDir dir;
    std::string path = dir / "hashdict.txt";
    std::ofstream(path) << std::string(1000, 'o');
    ASSERT_TRUE(WriteWholeFile(path, "new", 3));
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WriteWholeFile, FailsWhenTheFolderIsMissing) {
    testing_support::TempDir dir;
    EXPECT_FALSE(WriteWholeFile(dir / "no/such/folder/file", "x", 1));
}

TEST(WriteCacheFile, CreatesMissingFolders) {
    testing_support::TempDir dir;
    std::vector<char> body = {'a', 'b', 'c'};
    ASSERT_TRUE(WriteCacheFile(dir.path(), "ui/skin/a.txt", body));
    EXPECT_EQ(ReadFile(dir / "ui/skin/a.txt"), "abc");
}

TEST(WriteCacheFile, MasksTheFileButNotTheBodyItWasGiven) {
    testing_support::TempDir dir;
    std::vector<char> body(300);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    const std::vector<char> original = body;
    ASSERT_TRUE(WriteCacheFile(dir.path(), "a.swf", body));
    EXPECT_EQ(body, original); // a reply may be sending these bytes at the same time
    std::vector<char> expected = original;
    ApplyCacheMask(expected.data(), kCacheMaskSpan);
    EXPECT_EQ(ReadFile(dir / "a.swf"), std::string(expected.begin(), expected.end()));
}

} // namespace
