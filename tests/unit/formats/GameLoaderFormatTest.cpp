// The encrypted game loader as publishers' tools write it and every shipped launcher reads it:
// the movie masked word by word with a fixed mask, then each whole 16-byte block AES-encrypted
// on its own (ECB, no padding), the tail left masked. The expected files are made by a script of
// this test with OpenSSL's command line and the mask written out below, so a changed constant,
// word order or block mode in the launcher fails here.
#include "game/GameFrameCipher.h"

#include "support/LauncherTool.h"
#include "support/TempDir.h"
#include "support/TextFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::ReadText;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteText;

// argv: plain file, key, cipher file. Masks whole 4-byte groups with the word (i % 16) / 4 of the
// shipped mask, then encrypts the whole blocks with `openssl enc -aes-<bits>-ecb -nopad`.
const char kMakeLoader[] = R"(
import struct, subprocess, sys
MASK = [0x6B2D9F41, 0xC58E03A7, 0x1F74B2D9, 0x8A3E65C0]
plain = open(sys.argv[1], 'rb').read()
key = sys.argv[2].encode()
masked = bytearray(plain)
for i in range(0, len(masked) - len(masked) % 4, 4):
    word = struct.unpack_from('<I', masked, i)[0] ^ MASK[(i % 16) // 4]
    struct.pack_into('<I', masked, i, word)
head = len(masked) - len(masked) % 16
cipher = b''
if head:
    cipher = subprocess.run(['openssl', 'enc', '-aes-%d-ecb' % (len(key) * 8), '-nopad', '-nosalt',
                             '-K', key.hex(), '-e'], input=bytes(masked[:head]),
                            stdout=subprocess.PIPE, check=True).stdout
open(sys.argv[3], 'wb').write(cipher + bytes(masked[head:]))
)";

std::string Movie(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 151 + 7) & 0xFF);
    if (length >= 3)
        bytes.replace(0, 3, "FWS");
    return bytes;
}

const uint8_t* Data(const std::string& bytes) {
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

TEST(GameLoaderFormat, LauncherAndPublisherToolMatchOpensslOnEveryShapeOfFile) {
    TempDir dir;
    const std::string keys[] = {"DemoFrameKey2026", "Publisher-Key-16-bytes-and-more!"}; // AES-128, AES-256
    for (const std::string& key : keys) {
        for (size_t length : {0u, 3u, 15u, 16u, 35u, 64u, 1000u}) {
            SCOPED_TRACE(key + ", " + std::to_string(length) + " bytes");
            const std::string plain = Movie(length);
            WriteText(dir / "movie.swf", plain);
            const auto made = RunProgram({"/usr/bin/python3", "-c", kMakeLoader, (dir / "movie.swf").string(),
                                          key, (dir / "expected.dat").string()});
            ASSERT_EQ(made.exitCode, 0) << made.output;
            const std::string expected = ReadText(dir / "expected.dat");
            ASSERT_EQ(expected.size(), length);

            std::string encrypted(length, '\0');
            ASSERT_EQ(game::EncryptGameFrame(Data(plain), int(length), key.c_str(),
                                             reinterpret_cast<uint8_t*>(encrypted.data())),
                      int(length));
            EXPECT_EQ(encrypted, expected);

            std::string decrypted(length, '\0');
            ASSERT_EQ(game::DecryptGameFrame(Data(expected), int(length), key.c_str(),
                                             reinterpret_cast<uint8_t*>(decrypted.data())),
                      int(length));
            EXPECT_EQ(decrypted, plain);

            if (length == 0 || key.size() != 16)
                continue; // encrypt-frame takes only the package's 16-character keys and a movie
            const auto tool = testing_support::RunLauncherTool({"encrypt-frame", "--key", key, "--in",
                                                                (dir / "movie.swf").string(), "--out",
                                                                (dir / "tool.dat").string()});
            ASSERT_EQ(tool.exitCode, 0) << tool.output;
            EXPECT_EQ(ReadText(dir / "tool.dat"), expected);
        }
    }
}

} // namespace
