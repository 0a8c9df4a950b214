// Runtime images made by the ordinary tools (tar, zstd, sha256sum) unpacked into a cache folder:
// what comes out is what went in, a damaged cached copy is unpacked again, an image that does not
// match its key or reaches out of its folder is refused, and only runtimes nobody holds are removed.
#include "bundle/RuntimeCache.h"
#include "support/LauncherTool.h"
#include "support/TempDir.h"
#include "support/TextFile.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;
using testing_support::RunProgram;
using testing_support::WriteText;

std::string Shell(const std::string& script) {
    const auto result = RunProgram({"/bin/sh", "-c", script});
    EXPECT_EQ(result.exitCode, 0) << script;
    return result.output;
}

// An image of `tree` as the bundling step writes it, named `name`; `key` replaces the archive's own
// hash when set.
fs::path MakeImage(const fs::path& folder, const std::string& name, const std::string& tarOptions,
                   const std::string& key = "") {
    const std::string tar = (folder / (name + ".tar")).string(), image = (folder / name).string();
    Shell("cd '" + (folder / "tree").string() + "' && tar --format=ustar " + tarOptions + " -cf '" + tar +
          "'");
    const std::string hash = key.empty() ? Shell("sha256sum '" + tar + "' | cut -c1-64").substr(0, 64) : key;
    Shell("printf 'LAUNCHER-RUNTIME-1 %s\\n' " + hash + " > '" + image + "' && " + std::getenv("ZSTD") +
          " -q -c '" + tar + "' >> '" + image + "'");
    return image;
}

struct Image {
    int fd = -1;
    bundle::FileRange range;
    std::string key;
    explicit Image(const fs::path& path) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        range = {0, fs::file_size(path)};
        key = bundle::ReadRuntimeKey(fd, range);
    }
    ~Image() { ::close(fd); }
};

class RuntimeCache : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    fs::path root = dir / "cache/launcher-runtime";

    void SetUp() override {
        fs::create_directories(dir / "tree/bin");
        WriteText(dir / "tree/bin/launcher", "#!/bin/sh\necho launcher\n");
        fs::permissions(dir / "tree/bin/launcher", fs::perms::owner_all);
        WriteText(dir / "tree/bin/qt.conf", "[Paths]\nPrefix=..\n");
        WriteText(dir / "tree/empty", "");
    }

    bool Prepare(const Image& image, bundle::ReadyRuntime& ready, std::string& error) {
        return bundle::PrepareRuntime(root.string(), image.key, image.fd, image.range, ready, error);
    }
};

TEST_F(RuntimeCache, UnpacksOnceAndUnpacksADamagedCopyAgain) {
    const Image image(MakeImage(dir.path(), "image", "bin empty"));
    ASSERT_EQ(image.key.size(), 64u);
    bundle::ReadyRuntime ready;
    std::string error;
    ASSERT_TRUE(Prepare(image, ready, error)) << error;
    EXPECT_EQ(ready.folder, (root / image.key).string());
    EXPECT_EQ(ReadText(root / image.key / "bin/launcher"), ReadText(dir / "tree/bin/launcher"));
    EXPECT_EQ(ReadText(root / image.key / "bin/qt.conf"), "[Paths]\nPrefix=..\n");
    EXPECT_TRUE(fs::exists(root / image.key / "empty"));
    EXPECT_TRUE((fs::status(root / image.key / "bin/launcher").permissions() & fs::perms::owner_exec) !=
                fs::perms::none);
    ::close(ready.lockFd);

    // Cut short behind the stub's back: the next start unpacks the runtime again.
    fs::resize_file(root / image.key / "bin/launcher", 3);
    ASSERT_TRUE(Prepare(image, ready, error)) << error;
    EXPECT_EQ(ReadText(root / image.key / "bin/launcher"), ReadText(dir / "tree/bin/launcher"));
    ::close(ready.lockFd);
}

TEST_F(RuntimeCache, RefusesImagesThatDoNotMatchTheirKeyOrLeaveTheirFolder) {
    struct Case {
        const char* name;
        std::string tarOptions;
        std::string key;
    };
    const Case cases[] = {
        {"another key", "bin empty", std::string(64, 'a')},
        {"a path out of the folder", "-P --transform s,^empty,../escaped, bin empty", ""},
        {"a symbolic link", "bin link", ""},
    };
    fs::create_symlink("/etc/passwd", dir / "tree/link");
    for (const Case& test : cases) {
        const Image image(MakeImage(dir.path(), "image", test.tarOptions, test.key));
        bundle::ReadyRuntime ready;
        std::string error;
        EXPECT_FALSE(Prepare(image, ready, error)) << test.name;
        EXPECT_FALSE(error.empty()) << test.name;
        EXPECT_FALSE(fs::exists(root / image.key)) << test.name;
        EXPECT_FALSE(fs::exists(root / "escaped")) << test.name;
        EXPECT_EQ(ready.lockFd, -1) << test.name;
        for (const auto& entry : fs::directory_iterator(root))
            EXPECT_EQ(entry.path().extension(), ".lock") << test.name << ": left " << entry.path();
    }
}

TEST_F(RuntimeCache, RemovesOnlyRuntimesThatNobodyHolds) {
    const Image first(MakeImage(dir.path(), "first", "bin"));
    const Image second(MakeImage(dir.path(), "second", "bin empty"));
    const Image third(MakeImage(dir.path(), "third", "empty"));
    bundle::ReadyRuntime held, released, current;
    std::string error;
    ASSERT_TRUE(Prepare(first, held, error)) << error;
    ASSERT_TRUE(Prepare(second, released, error)) << error;
    ::close(released.lockFd);
    ASSERT_TRUE(Prepare(third, current, error)) << error;

    bundle::RemoveUnusedRuntimes(root.string(), third.key);
    EXPECT_TRUE(fs::exists(root / first.key / "bin/launcher")) << "held by a running launcher";
    EXPECT_FALSE(fs::exists(root / second.key));
    EXPECT_FALSE(fs::exists(root / (second.key + ".lock")));
    EXPECT_TRUE(fs::exists(root / third.key / "empty"));
    ::close(held.lockFd);
    ::close(current.lockFd);
}

} // namespace
