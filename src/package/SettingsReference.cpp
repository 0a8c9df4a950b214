/*
 * Renders the settings reference as Markdown by walking the same key tables the reader uses. The
 * [global] table is built from GlobalKeys, followed by one row each for the numbered edge image
 * and tip message keys and for each list's count key. Then comes one table per record section.
 * Defaults come from value-initialised records, so each shown default follows the field's initial
 * value. The section tables are collected separately and appended after the [global] table,
 * keeping all [global] rows together.
 */
#include "package/SettingsReference.h"

#include "package/SettingsKeys.h"

#include <cstdio>
#include <type_traits>
#include <variant>

namespace package {

namespace {

// What the record lists hold, by their section's name.
const char* ListEffect(const std::string& section) {
    // Compares against the section names ForEachListSection passes. Any other name, including
    // "menu", gets the menu text.
    if (section == "link")
        return "The launcher window's controls: type 1 a button opening `url`, 2 minimise, 3 close (buttons "
               "take the pictures config/N_n.png and config/N_d.png), 4 the login page area showing `url`";
    if (section == "gamePic")
        return "Rectangles in config/style.png: 17 the loading window's bar, 18 its fill, 19 its close "
               "button (`count`: the face's picture number); the others the game window's frame pieces and "
               "button faces (`interval`: the gap between stacked faces)";
    if (section == "gamebutton")
        return "Buttons of the game window: `image` names a gamePic section, `type` what it does, `url` "
               "where a link button goes, `tips` its tooltip, `color` its text colour (0x00BBGGRR)";
    return "Items of the game window's settings menu: `title` and what the item does (`type`)";
}

std::string Row(const std::string& key, const std::string& type, const std::string& fallback,
                const std::string& limits, const std::string& effect) {
    // Builds one table row of five cells ending in a newline. Only the key is wrapped in
    // backticks; the other cells are placed as given.
    return "| `" + key + "` | " + type + " | " + fallback + " | " + limits + " | " + effect + " |\n";
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Colour(std::uint32_t value) {
    char text[16];
    // Prints at least six hex digits, so 0xFF gives 0x0000FF. A full 32-bit value takes ten
    // characters plus the terminator and still fits the 16-byte buffer.
    std::snprintf(text, sizeof text, "0x%06X", value);
    return text;
}

template <typename Record> std::string KeyRows(std::span<const SettingsKey<Record>> keys) {
    const Record defaults{};
    std::string rows;
    for (const auto& key : keys) {
        std::visit(
            [&](auto member) {
                const auto& value = defaults.*member;
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, std::string>) {
                    // The limit shown is fieldSize less the terminator, so fieldSize 64 prints "at
                    // most 63 bytes". Unbounded texts leave the cell empty.
                    const std::string limit =
                        key.fieldSize ? "at most " + std::to_string(key.fieldSize - 1) + " bytes" : "";
                    // A secret key never shows its built-in value, only a request to set one.
                    rows += Row(key.name, "text", key.secret ? "(built in; set your own)" : Quoted(value),
                                limit, key.effect);
                } else if constexpr (std::is_same_v<Value, bool>) {
                    rows += Row(key.name, "flag (1: on)", value ? "1" : "0", "", key.effect);
                } else if constexpr (std::is_same_v<Value, std::uint32_t>) {
                    rows += Row(key.name, "colour", Colour(value), "", key.effect);
                } else {
                    // Limits are shown only when either end differs from the full int32 range.
                    // loginWidth prints "0 to 16384", while loginTextX gets an empty cell.
                    const bool bounded = key.minimum != INT32_MIN || key.maximum != INT32_MAX;
                    rows +=
                        Row(key.name, "number", std::to_string(value),
                            bounded ? std::to_string(key.minimum) + " to " + std::to_string(key.maximum) : "",
                            key.effect);
                }
            },
            key.field);
    }
    return rows;
}

const char kHeader[] = "| Key | Type | Default | Limits | Effect |\n|---|---|---|---|---|\n";

} // namespace

std::string SettingsReference() {
    std::string out = "### [global]\n\n";
    out += kHeader;
    out += KeyRows(GlobalKeys());
    const LauncherSettings defaults;
    // The numbered keys share one row spanning the first to the last index. The last index is the
    // size of the default record's array, and the default shown is its first element.
    out += Row(std::string(kEdgeImageKey) + "1` … `" + kEdgeImageKey +
                   std::to_string(defaults.edgeImages.size()),
               "number", std::to_string(defaults.edgeImages[0]) + " each", "",
               "the gamePic sections of the game window's frame pieces, in order");
    out += Row(std::string(kTipMessageKey) + "1` … `" + kTipMessageKey +
                   std::to_string(defaults.tipMessages.size()),
               "text", "\"\" each", "",
               "the loading window's status texts: 1 the first, 2 a step done (`%d`: the step), 3 a step "
               "failed (the address follows), 4 a retry (`%d`: the step)");
    std::string lists;
    // Each list adds its count row to the [global] table and its section table to lists, so both
    // follow the order of ForEachListSection.
    ForEachListSection([&](const auto& list) {
        // The limits cell states the read clamp: a larger count is accepted, but only
        // kMaxListEntries sections are read.
        out += Row(list.countKey, "number", "0", "0 to " + std::to_string(kMaxListEntries) + " read",
                   std::string("number of `[") + list.section + "N]` sections");
        lists += "\n### [" + std::string(list.section) + "1] … [" + list.section + "N]\n\n" +
                 ListEffect(list.section) + ".\n\n" + kHeader + KeyRows(list.keys);
    });
    return out + lists;
}

} // namespace package
