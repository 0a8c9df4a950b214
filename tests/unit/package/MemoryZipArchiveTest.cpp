#include "package/MemoryZipArchive.h"

#include "unit/package/PackageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace package_fixtures;
using package::MemoryZipArchive;

namespace {

const std::string kLarge(100000, 'x');

Bytes SampleZip() {
    return MakeZip(
        {{"config/cg.txt", "[global]\nlinkCount=1\n"}, {"config/big.dat", kLarge}, {"config/empty", ""}});
}

// Offset of the central directory record of the item called name.
std::size_t CentralRecordOf(const Bytes& zip, const std::string& name) {
    for (std::size_t i = 0; i + 46 < zip.size(); ++i)
        if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2 &&
            std::memcmp(&zip[i + 46], name.data(), name.size()) == 0)
            return i;
    throw std::runtime_error("no central record for " + name);
}

TEST(MemoryZipArchiveTest, ReadsItemsExactlyAndListsThem) {
    Bytes zip = SampleZip();
    MemoryZipArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    Bytes item;
    ASSERT_TRUE(archive.ReadItem("config/big.dat", item));
    EXPECT_EQ(std::string(item.begin(), item.end()), kLarge);
    ASSERT_TRUE(archive.ReadItem("config/empty", item));
    EXPECT_TRUE(item.empty());
    EXPECT_EQ(archive.ItemNames(),
              (std::vector<std::string>{"config/cg.txt", "config/big.dat", "config/empty"}));
}

TEST(MemoryZipArchiveTest, LookupIsCaseSensitiveUnlessAskedOtherwise) {
    Bytes zip = SampleZip();
    MemoryZipArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    Bytes item;
    EXPECT_FALSE(archive.HasItem("CONFIG/CG.TXT"));
    EXPECT_FALSE(archive.ReadItem("CONFIG/CG.TXT", item));
    EXPECT_TRUE(archive.HasItem("CONFIG/CG.TXT", true));
    ASSERT_TRUE(archive.ReadItem("Config/Cg.Txt", item, true));
    EXPECT_EQ(std::string(item.begin(), item.end()), "[global]\nlinkCount=1\n");
    EXPECT_FALSE(archive.ReadItem("config/missing", item, true));
}

TEST(MemoryZipArchiveTest, RefusesItemsWhoseDataDoesNotMatchTheirDirectoryEntry) {
    struct Case {
        const char* what;
        std::size_t field; // offset inside the central record
        std::uint32_t value;
    } cases[] = {
        {"declared size too small", 24, static_cast<std::uint32_t>(kLarge.size() - 1)},
        {"declared size too large", 24, static_cast<std::uint32_t>(kLarge.size() + 1)},
        {"declared size beyond the bound", 24, 0x10000001u},
        {"wrong checksum", 16, 0x12345678u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes zip = SampleZip();
        Put(zip, CentralRecordOf(zip, "config/big.dat") + c.field, c.value, 4);
        MemoryZipArchive archive;
        ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
        Bytes item{1, 2, 3};
        EXPECT_FALSE(archive.ReadItem("config/big.dat", item));
        EXPECT_TRUE(item.empty());
        EXPECT_TRUE(archive.ReadItem("config/cg.txt", item)); // the others stay readable
    }
}

TEST(MemoryZipArchiveTest, RefusesBytesThatAreNoArchive) {
    Bytes zip = SampleZip();
    const Bytes garbage = ToBytes(std::string(5000, 'g'));
    const Bytes truncated(zip.begin(), zip.end() - 10);
    for (const Bytes* bytes : {&garbage, &truncated}) {
        SCOPED_TRACE(bytes == &garbage ? "garbage" : "truncated");
        MemoryZipArchive archive;
        EXPECT_FALSE(archive.Open(bytes->data(), bytes->size()));
        EXPECT_FALSE(archive.IsOpen());
        Bytes item;
        EXPECT_FALSE(archive.ReadItem("config/cg.txt", item));
        EXPECT_TRUE(archive.ItemNames().empty());
    }
}

} // namespace
