// launcher-tool keygen: the private key file it leaves and the updateKey line it prints are the two
// halves of one Ed25519 key pair, as OpenSSL derives them, and an existing key is never replaced.
#include "support/TempDir.h"
#include "support/TextFile.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

using testing_support::ReadText;
using testing_support::RunProgram;
using testing_support::RunTool;
using testing_support::TempDir;

// argv: key file, printed public key (base64). Wraps the raw private key in its PKCS#8 form,
// lets `openssl pkey` derive the public key, and prints "same" when it is the printed one.
const char kDerivePublicKey[] = R"(
import base64, subprocess, sys
seed = base64.b64decode(open(sys.argv[1]).read().strip(), validate=True)
assert len(seed) == 32
pkcs8 = bytes.fromhex('302e020100300506032b657004220420') + seed
spki = subprocess.run(['openssl', 'pkey', '-inform', 'DER', '-pubout', '-outform', 'DER'], input=pkcs8,
                      stdout=subprocess.PIPE, check=True).stdout
assert spki[:12] == bytes.fromhex('302a300506032b6570032100')
print('same' if spki[12:] == base64.b64decode(sys.argv[2], validate=True) else 'different')
)";

TEST(KeygenTest, WritesAnOwnerOnlyPrivateKeyAndPrintsItsPublicHalf) {
    TempDir dir;
    const std::filesystem::path key = dir / "publisher.key";
    const auto made = RunTool({"keygen", "--out", (dir / "publisher").string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::smatch printed;
    ASSERT_TRUE(std::regex_match(made.out, printed, std::regex("updateKey=([A-Za-z0-9+/]{43}=)\n")))
        << made.out;
    EXPECT_EQ(std::filesystem::status(key).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string privateKey = ReadText(key);
    EXPECT_TRUE(std::regex_match(privateKey, std::regex("[A-Za-z0-9+/]{43}=\n"))) << privateKey;

    const auto derived = RunProgram({"/usr/bin/python3", "-c", kDerivePublicKey, key.string(), printed[1]});
    ASSERT_EQ(derived.exitCode, 0) << derived.output;
    EXPECT_EQ(derived.output, "same\n");

    // A second key pair never overwrites the first; each run makes a new one.
    const auto again = RunTool({"keygen", "--out", (dir / "publisher").string()});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.err.find("it exists already; keygen never overwrites a key"), std::string::npos)
        << again.err;
    EXPECT_EQ(ReadText(key), privateKey);
    const auto other = RunTool({"keygen", "--out", (dir / "other").string()});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_NE(ReadText(dir / "other.key"), privateKey);
    EXPECT_NE(other.out, made.out);
}

// A folder that is missing is made, for its owner only, since it holds the private key.
TEST(KeygenTest, CreatesAMissingFolderForItsOwner) {
    TempDir dir;
    const auto made = RunTool({"keygen", "--out", (dir / "keys/update").string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "keys/update.key"));
    EXPECT_EQ(std::filesystem::status(dir / "keys").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

} // namespace
