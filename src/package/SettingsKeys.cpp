/*
 * Holds the key tables for [global] and for each record section, hands them out as spans, and
 * checks a read settings record against the number limits in those tables. Each entry binds a key
 * name to a member pointer of its record. Readers and reports walk the same table and pick the
 * handling per field type through std::visit, instead of naming fields. The tables are static
 * arrays, so the spans returned point into storage that lives as long as the program.
 * FindSettingsOutOfLimits looks only at int32 fields of [global], the only entries whose limits
 * are set.
 */
#include "package/SettingsKeys.h"

namespace package {

namespace {

using S = LauncherSettings;

// Larger windows than any screen shows; the window system would cut them anyway.
constexpr std::int32_t kLargestWindowSide = 16384;
// The resource service tries 200 ports from connectPort on; all of them must be ports.
constexpr std::int32_t kLastFirstServicePort = 65535 - 199;

// In the order the launcher reads them.
const SettingsKey<S> kGlobalKeys[] = {
    {.name = "gameheader",
     .field = &S::gameheader,
     .fieldSize = 64,
     .effect =
         "prefix of the address by which the login page starts the game; the address less the prefix (when "
         "it begins with it) becomes the start address. Must not match the login page's own address"},
    {.name = "minGameWidth",
     .field = &S::minGameWidth,
     .minimum = 0,
     .maximum = kLargestWindowSide,
     .effect = "smallest width of the game window, in pixels"},
    {.name = "minGameHeight",
     .field = &S::minGameHeight,
     .minimum = 0,
     .maximum = kLargestWindowSide,
     .effect = "smallest height of the game window, in pixels"},
    {.name = "loginWidth",
     .field = &S::loginWidth,
     .minimum = 0,
     .maximum = kLargestWindowSide,
     .effect = "width of the Flash launcher window, in pixels"},
    {.name = "loginHeight",
     .field = &S::loginHeight,
     .minimum = 0,
     .maximum = kLargestWindowSide,
     .effect = "height of the Flash launcher window, in pixels"},
    {.name = "titleColor",
     .field = &S::titleColor,
     .effect = "colour of the game window's title text, 0x00BBGGRR"},
    {.name = "title",
     .field = &S::title,
     .fieldSize = 128,
     .effect = "window title of the launcher and game windows"},
    {.name = "firstUrl",
     .field = &S::firstUrl,
     .fieldSize = 128,
     .effect = "start mode: empty shows the login page; one character takes the start address from the "
               "command line; longer is the start address itself"},
    {.name = "BoRegedit", .field = &S::BoRegedit, .effect = "write the browser emulation setting at start"},
    {.name = "BoLihk", .field = &S::BoLihk, .effect = "create the desktop shortcut at start"},
    {.name = "notityTitle", .field = &S::notityTitle, .fieldSize = 64, .effect = "tooltip of the tray icon"},
    {.name = "notifyCloseTitle",
     .field = &S::notifyCloseTitle,
     .fieldSize = 64,
     .effect = "text of the tray menu's close item"},
    {.name = "initname",
     .field = &S::initname,
     .fieldSize = 64,
     .effect = "name of the desktop shortcut and caption of confirmation boxes"},
    {.name = "suffix",
     .field = &S::suffix,
     .fieldSize = 48,
     .effect =
         "comma-separated file extensions whose check value is a CRC-32 of the content (others: the length)"},
    {.name = "from", .field = &S::from, .fieldSize = 64, .effect = "source tag handed to the game"},
    {.name = "clearFlashTitle",
     .field = &S::clearFlashTitle,
     .fieldSize = 64,
     .effect = "caption of the cache-clearing question"},
    {.name = "clearFlashMsg",
     .field = &S::clearFlashMsg,
     .fieldSize = 128,
     .effect = "text of the cache-clearing question"},
    {.name = "closeMsg", .field = &S::closeMsg, .fieldSize = 64, .effect = "text of the close confirmation"},
    {.name = "versionUrl",
     .field = &S::versionUrl,
     .fieldSize = 128,
     .effect = "path of the version file on the update server"},
    {.name = "exeUrl",
     .field = &S::exeUrl,
     .fieldSize = 128,
     .effect = "path of the new launcher executable on the update server (its signature: the same path with "
               "\".sig\")"},
    {.name = "server",
     .field = &S::server,
     .fieldSize = 64,
     .effect = "update server host, optionally with \"http://\" (the version file and the update are fetched "
               "over HTTP)"},
    {.name = "version",
     .field = &S::version,
     .fieldSize = 64,
     .effect = "the launcher's own version, two numbers joined by a dot; shown in window titles and compared "
               "with the version file"},
    {.name = "spid",
     .field = &S::spid,
     .fieldSize = 20,
     .effect = "folder of the downloaded game files below the launcher's folder (\"/\" nests); no \"..\", "
               "not absolute, and its first folder must not have the launcher's file name"},
    {.name = "hashkey",
     .field = &S::hashkey,
     .fieldSize = 32,
     .effect = "name of the check file on the content server"},
    {.name = "hashdicttxt",
     .field = &S::hashdicttxt,
     .fieldSize = 32,
     .effect = "name of the local resource dictionary and of its item in the archive"},
    {.name = "hashdictzip",
     .field = &S::hashdictzip,
     .fieldSize = 32,
     .effect = "name of the resource dictionary archive on the content server"},
    {.name = "BoPlaySwf",
     .field = &S::BoPlaySwf,
     .effect = "show the Flash launcher window (config/launcher.swf) instead of the login page window"},
    {.name = "swf",
     .field = &S::swf,
     .fieldSize = 32,
     .effect = "name of the game loader, local and on the content server"},
    {.name = "aesKey",
     .field = &S::aesKey,
     .fieldSize = 32,
     .secret = true,
     .effect = "key of the game loader's encryption; exactly 16 bytes"},
    {.name = "updateKey",
     .field = &S::updateKey,
     .fieldSize = 64,
     .effect = "public key (from keygen) that updates must be signed with; empty: no updates are installed"},
    {.name = "ipEchoUrl",
     .field = &S::ipEchoUrl,
     .fieldSize = 256,
     .effect = "page that answers the player's public address; empty: none"},
    {.name = "prefetchList",
     .field = &S::prefetchList,
     .fieldSize = 128,
     .effect = "name of the prefetch list below the content server base; empty: no prefetch"},
    {.name = "port", .field = &S::port, .minimum = 0, .maximum = 65535, .effect = "update server port"},
    {.name = "logintexts",
     .field = &S::logintexts,
     .fieldSize = 64,
     .effect = "waiting text of the launcher window"},
    {.name = "loginTextX", .field = &S::loginTextX, .effect = "position of the waiting text"},
    {.name = "loginTextY", .field = &S::loginTextY, .effect = "position of the waiting text"},
    {.name = "logx", .field = &S::logx, .effect = "logo position in the game window"},
    {.name = "logy", .field = &S::logy, .effect = "logo position in the game window"},
    {.name = "titlex", .field = &S::titlex, .effect = "position of the title in the game window"},
    {.name = "titley", .field = &S::titley, .effect = "position of the title in the game window"},
    {.name = "connectPort",
     .field = &S::connectPort,
     .minimum = 0,
     .maximum = kLastFirstServicePort,
     .effect = "first port tried for the local resource service (it tries 200 from here); 0 finds no port"},
    {.name = "cacheLimitMB",
     .field = &S::cacheLimitMB,
     .effect = "upper bound of the local resource folder in MiB; 0 or less: none"},
};

// Positional initialisers fill name, field and then fieldSize. Entries without a third value get
// fieldSize 0, which the reader treats as unbounded. Every entry here keeps the full INT32_MIN to
// INT32_MAX range, and FindSettingsOutOfLimits walks only GlobalKeys, so no link value is ever
// reported as out of limits.
const SettingsKey<LinkEntry> kLinkKeys[] = {
    {"x", &LinkEntry::x},           {"y", &LinkEntry::y},       {"width", &LinkEntry::width},
    {"height", &LinkEntry::height}, {"type", &LinkEntry::type}, {"url", &LinkEntry::url, 256},
};

// title is cut by the reader to 31 bytes (32 less the terminator). type sets no size or limits, so
// only its field's initial value matters when the key is absent.
const SettingsKey<MenuEntry> kMenuKeys[] = {
    {"title", &MenuEntry::title, 32},
    {"type", &MenuEntry::type},
};

// No entry sets a size or limits. The order here is the order in which the reader reads the keys
// of a [gamePicN] section and the reference lists its rows.
const SettingsKey<GamePicEntry> kGamePicKeys[] = {
    {"x", &GamePicEntry::x},
    {"y", &GamePicEntry::y},
    {"width", &GamePicEntry::width},
    {"height", &GamePicEntry::height},
    {"interval", &GamePicEntry::interval},
    {"count", &GamePicEntry::count},
};

// Text fields are cut to fieldSize minus one bytes: url to 255, title and tips to 31. The others
// keep their field's initial value as default, with no limits.
const SettingsKey<GameButtonEntry> kGameButtonKeys[] = {
    {"x", &GameButtonEntry::x},
    {"y", &GameButtonEntry::y},
    {"type", &GameButtonEntry::type},
    {"image", &GameButtonEntry::image},
    {"title", &GameButtonEntry::title, 32},
    {"url", &GameButtonEntry::url, 256},
    {"tips", &GameButtonEntry::tips, 32},
    {"color", &GameButtonEntry::color},
};

} // namespace

// The static array converts to a span of its full extent. The span refers to the table itself, so
// callers may keep it; the other accessors below work the same way for their record type.
std::span<const SettingsKey<LauncherSettings>> GlobalKeys() {
    return kGlobalKeys;
}
std::span<const SettingsKey<LinkEntry>> LinkKeys() {
    return kLinkKeys;
}
std::span<const SettingsKey<MenuEntry>> MenuKeys() {
    return kMenuKeys;
}
std::span<const SettingsKey<GamePicEntry>> GamePicKeys() {
    return kGamePicKeys;
}
std::span<const SettingsKey<GameButtonEntry>> GameButtonKeys() {
    return kGameButtonKeys;
}

// Collects every [global] number lying outside its key's limits, in table order; an empty result
// means all are within range. Example: loginWidth read as 20000 exceeds 16384 and yields the entry
// {"loginWidth", 20000, 0, 16384}.
std::vector<SettingOutOfLimits> FindSettingsOutOfLimits(const LauncherSettings& settings) {
    std::vector<SettingOutOfLimits> found;
    for (const auto& key : GlobalKeys()) {
        // get_if yields a pointer only for int32 members. Texts, flags and the uint32 colour are
        // skipped, since their entries keep the default full range. The member pointer is then
        // applied to the record with .* to fetch the read value.
        if (const auto* member = std::get_if<std::int32_t S::*>(&key.field)) {
            const std::int32_t value = settings.*(*member);
            // Both ends are inclusive. connectPort 65336 passes, because ports 65336 through 65535
            // are exactly the 200 the service tries, while 65337 is reported.
            if (value < key.minimum || value > key.maximum)
                found.push_back({key.name, value, key.minimum, key.maximum});
        }
    }
    // Each entry's key points at a string literal in the table, which outlives the returned
    // vector.
    return found;
}

} // namespace package
