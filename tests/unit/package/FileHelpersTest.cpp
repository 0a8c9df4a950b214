#include "package/FileHelpers.h"

#include "unit/package/PackageFixtures.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using package_fixtures::TempDir;

namespace {

TEST(FileHelpersTest, DirectoryOfCutsAtTheLastSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/game/launcher", "/opt/game"},
        {"a\\b/c\\d.exe", "a\\b/c"},
        {"launcher", ""},
        {"/launcher", ""},
        {"dir/", "dir"},
        {"", ""},
    };
    for (const auto& [path, directory] : cases)
        EXPECT_EQ(package::DirectoryOf(path), directory) << path;
}

TEST(FileHelpersTest, FolderOfCutsAtTheLastSlashOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/game/launcher", "/opt/game"},
        {"/opt/my\\game/La\\uncher", "/opt/my\\game"},
        {"/home/u/res/", "/home/u/res"},
        {"launcher", ""},
        {"/launcher", ""},
        {"", ""},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(package::FolderOf(path), folder) << path;
}

TEST(FileHelpersTest, CreateDirectoryPathCreatesEveryMissingFolder) {
    TempDir dir;
    std::string base = dir.path().string();
    EXPECT_TRUE(package::CreateDirectoryPath(base + "/one\\two/three"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "one" / "two" / "three"));
    EXPECT_TRUE(package::CreateDirectoryPath(base + "/one/two/three/")); // all there already
    EXPECT_TRUE(package::CreateDirectoryPath(base + "//double//separators\\\\here"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "double" / "separators" / "here"));
}

TEST(FileHelpersTest, CreateDirectoryPathFailsOnAFileInTheWay) {
    TempDir dir;
    package_fixtures::WriteBytes(dir / "file", {1});
    EXPECT_FALSE(package::CreateDirectoryPath((dir / "file").string() + "/two/three"));
    EXPECT_FALSE(fs::exists(dir / "file" / "two"));
    EXPECT_FALSE(package::CreateDirectoryPath(dir.path().string() + "/" + std::string(5000, 'n')));
}

TEST(FileHelpersTest, FileExistsForFilesAndFolders) {
    TempDir dir;
    package_fixtures::WriteBytes(dir / "file", {1});
    EXPECT_TRUE(package::FileExists((dir / "file").string()));
    EXPECT_TRUE(package::FileExists(dir.path().string()));
    EXPECT_FALSE(package::FileExists((dir / "missing").string()));
}

} // namespace
