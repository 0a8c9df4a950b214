#pragma once
// The settings record read from "config/cg.txt". Texts are UTF-8 and already cut to their
// field's limit (the field size in bytes minus one, never inside a character); keys and limits
// are in SettingsKeys.h, and each field's initial value is its key's default. The record is
// filled once at start-up and read-only afterwards.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace package {

struct LinkEntry {
    std::string url = "_blank";
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t type = 0; // 1 link button, 2 minimise, 3 close, 4 page area
};

struct MenuEntry {
    std::string title;
    std::int32_t type = 0;
};

struct GamePicEntry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t interval = 0;
    std::int32_t count = 0;
};

struct GameButtonEntry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t type = 0;
    std::int32_t image = 0; // 1-based number of a gamePics entry
    std::int32_t color = 0xFFFFFF;
    std::string title;
    std::string url;
    std::string tips;
};

// The file types whose check value is their CRC-32 (the others: their length) when the settings
// name none.
inline constexpr char kDefaultSuffixList[] = "cbp,swf,zip,txt,dat";

struct LauncherSettings {
    std::string gameheader;
    std::string startPage; // 255 characters, from the command line
    std::vector<LinkEntry> links;
    std::vector<GamePicEntry> gamePics;
    std::vector<GameButtonEntry> gameButtons;
    std::int32_t logx = 0;
    std::int32_t logy = 0;
    std::int32_t titlex = 0;
    std::int32_t titley = 0;
    std::string title;
    std::string from;
    std::string initname;
    std::string firstUrl;
    bool BoLihk = false;
    bool BoRegedit = false;
    std::string notityTitle;
    std::string notifyCloseTitle;
    std::string clearFlashTitle;
    std::string clearFlashMsg;
    std::string versionUrl;
    std::string exeUrl;
    std::int32_t port = 80;
    std::string server;
    std::string version;
    std::string closeMsg;
    std::string spid = "tovb_qel";
    std::string hashkey = "hashkey.txt";
    std::string hashdicttxt = "hashdict.txt";
    std::string hashdictzip = "hashdict.zip";
    std::string aesKey = "QzvTlemWbroPk.fu"; // valid only with exactly 16 bytes
    std::string swf = "GameLoader.dat";
    std::string updateKey;    // the publisher's Ed25519 public key (base64) for updates
    std::string ipEchoUrl;    // page that echoes the player's public address; empty: none
    std::string prefetchList; // the prefetch list's name below the content server base; empty: none
    std::string suffix = kDefaultSuffixList;
    std::uint32_t titleColor = 0xFFFFFF; // 0x00BBGGRR
    std::int32_t minGameWidth = 800;
    std::int32_t minGameHeight = 600;
    std::int32_t loginWidth = 800;
    std::int32_t loginHeight = 600;
    bool BoPlaySwf = false;
    std::int32_t connectPort = 0;
    std::int32_t cacheLimitMB = 0; // size bound of the local resource directory; 0 or less: none
    std::string logintexts;
    std::int32_t loginTextX = 0;
    std::int32_t loginTextY = 0;
    std::vector<MenuEntry> menus;
    std::array<std::string, 5> tipMessages;                         // tipmsg1 ... tipmsg5, unbounded
    std::array<std::int32_t, 8> edgeImages{9, 9, 9, 9, 9, 9, 9, 9}; // 1-based gamePics numbers
};

} // namespace package
