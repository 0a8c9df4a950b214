/*
 * Builds a LauncherSettings record from a parsed settings document. It first reads the [global]
 * keys from the key table, then the numbered edge images and tip messages, then each record list
 * from its numbered sections, and last the start page from the command line. Everything goes into
 * a local record that replaces the caller's only at the end, so a key the document lacks takes its
 * field's initial value, not whatever the caller held. ValidateSettings is a separate step run on
 * the result.
 */
#include "package/SettingsReader.h"

#include "package/Utf8Text.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <string>
#include <type_traits>

namespace package {

namespace {

constexpr const char* kGlobal = "global";
constexpr std::size_t kStartPageChars = 255;

// Reads keys of one section, cutting texts to their field size (one byte for the terminator).
class SectionReader {
public:
    SectionReader(const IniDocument& document, std::string section)
        : document_(document), section_(std::move(section)) {}

    // fieldSize 0: unbounded.
    std::string Text(const std::string& key, const char* defaultText, std::size_t fieldSize) const {
        // Whatever GetText returns, read value or default, passes through the same cut. A 64-byte
        // field keeps at most 63 bytes, ending on a whole UTF-8 character.
        std::string text = document_.GetText(section_.c_str(), key.c_str(), defaultText);
        return fieldSize == 0 ? text : CutUtf8Bytes(text, fieldSize - 1);
    }
    std::int32_t Int(const std::string& key, std::int32_t defaultValue) const {
        return document_.GetInt(section_.c_str(), key.c_str(), defaultValue);
    }

private:
    const IniDocument& document_;
    std::string section_;
};

std::string Numbered(const char* pattern, int n) {
    return pattern + std::to_string(n);
}

int ListLength(std::int32_t count) {
    // Negative counts read as no entries and large ones as kMaxListEntries: -3 gives 0 and 5000
    // gives 1024.
    return std::clamp<std::int32_t>(count, 0, kMaxListEntries);
}

// Fills every field of `keys` from the section; absent keys keep the field's initial value.
template <typename Record>
void ReadKeys(const SectionReader& section, std::span<const SettingsKey<Record>> keys, Record& record) {
    // A value-initialised record supplies each key's default, so an absent key leaves the field at
    // its declared initial value.
    const Record defaults{};
    for (const auto& key : keys) {
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<Value, std::string>)
                    record.*member = section.Text(key.name, (defaults.*member).c_str(), key.fieldSize);
                else if constexpr (std::is_same_v<Value, bool>)
                    record.*member = section.Int(key.name, defaults.*member ? 1 : 0) >= 1;
                else
                    record.*member = static_cast<Value>(
                        section.Int(key.name, static_cast<std::int32_t>(defaults.*member)));
            },
            key.field);
    }
}

} // namespace

void ReadSettings(const IniDocument& document, const std::vector<std::string>& arguments,
                  LauncherSettings& settings, SettingsCounts* counts) {
    SectionReader global(document, kGlobal);
    LauncherSettings s;
    SettingsCounts c;
    ReadKeys(global, GlobalKeys(), s);
    for (std::size_t i = 0; i < s.edgeImages.size(); ++i)
        s.edgeImages[i] = global.Int(Numbered(kEdgeImageKey, static_cast<int>(i) + 1), s.edgeImages[i]);
    for (std::size_t i = 0; i < s.tipMessages.size(); ++i)
        s.tipMessages[i] = global.Text(Numbered(kTipMessageKey, static_cast<int>(i) + 1), "", 0);
    ForEachListSection([&](const auto& list) {
        // The raw count goes into SettingsCounts before clamping, so the publisher can still see a
        // count that was cut or negative.
        std::int32_t count = global.Int(list.countKey, 0);
        c.*list.count = count;
        // Sections are numbered from 1. With linkCount 3 the reader fills entries from [link1],
        // [link2] and [link3], and a missing section still adds an entry holding the defaults.
        for (int n = 1; n <= ListLength(count); ++n) {
            auto& entry = (s.*list.list).emplace_back();
            ReadKeys(SectionReader(document, Numbered(list.section, n)), list.keys, entry);
        }
    });

    // Only a lone argument counts: "/autorun" alone, no arguments, or two or more leave startPage
    // at its initial value.
    if (arguments.size() == 1 && arguments[0] != "/autorun")
        s.startPage = CutUtf8Chars(arguments[0], kStartPageChars);

    // Counts are copied out only when the caller passed somewhere to put them.
    settings = std::move(s);
    if (counts)
        *counts = c;
}

bool ValidateSettings(const LauncherSettings& settings) {
    // The size is checked in bytes after ReadKeys has cut the text to 31 bytes. A key shorter or
    // longer than 16 bytes fails.
    if (settings.aesKey.size() != 16) {
        platform::ShowMessage("len error", "load fail");
        return false;
    }
    return !settings.links.empty();
}

} // namespace package
