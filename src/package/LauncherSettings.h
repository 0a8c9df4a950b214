#pragma once
// The settings record read from "config/cg.txt". Texts are UTF-8 and already cut to their
// field's limit (the field size in bytes minus one, never inside a character); the limits are
// given beside each field. The record is filled once at start-up and read-only afterwards.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace package {

struct LinkEntry {
    std::string url = "_blank"; // 255 bytes
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t type = 0; // 1 link button, 2 minimise, 3 close, 4 page area
};

struct MenuEntry {
    std::string title; // 31 bytes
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
    std::string title; // 31 bytes
    std::string url;   // 255 bytes
    std::string tips;  // 31 bytes
};

// The file types whose check value is their CRC-32 (the others: their length) when the settings
// name none.
inline constexpr char kDefaultSuffixList[] = "cbp,swf,zip,txt,dat";

struct LauncherSettings {
    std::string gameheader; // 63 bytes
    std::string startPage;  // 255 characters, from the command line
    std::vector<LinkEntry> links;
    std::vector<GamePicEntry> gamePics;
    std::vector<GameButtonEntry> gameButtons;
    std::int32_t logx = 0;
    std::int32_t logy = 0;
    std::int32_t titlex = 0;
    std::int32_t titley = 0;
    std::string title;    // 127 bytes
    std::string from;     // 63 bytes
    std::string initname; // 63 bytes
    std::string firstUrl; // 127 bytes
    bool BoLihk = false;
    bool BoRegedit = false;
    std::string notityTitle;      // 63 bytes
    std::string notifyCloseTitle; // 63 bytes
    std::string clearFlashTitle;  // 63 bytes
    std::string clearFlashMsg;    // 127 bytes
    std::string versionUrl;       // 127 bytes
    std::string exeUrl;           // 127 bytes
    std::int32_t port = 80;
    std::string server;                       // 63 bytes
    std::string version;                      // 63 bytes
    std::string closeMsg;                     // 63 bytes
    std::string spid = "tovb_qel";            // 19 bytes
    std::string hashkey = "hashkey.txt";      // 31 bytes
    std::string hashdicttxt = "hashdict.txt"; // 31 bytes
    std::string hashdictzip = "hashdict.zip"; // 31 bytes
    std::string aesKey = "QzvTlemWbroPk.fu";  // 31 bytes kept; valid only with exactly 16
    std::string swf = "GameLoader.dat";       // 31 bytes
    std::string updateKey; // 63 bytes: the publisher's Ed25519 public key (base64) for updates
    std::string ipEchoUrl; // 255 bytes: page that echoes the player's public address; empty: none
    std::string suffix = kDefaultSuffixList;    // 47 bytes
    std::uint32_t titleColor = 0xFFFFFF;        // 0x00BBGGRR
    std::int32_t minGameWidth = 800;
    std::int32_t minGameHeight = 600;
    std::int32_t loginWidth = 800;
    std::int32_t loginHeight = 600;
    bool BoPlaySwf = false;
    std::int32_t connectPort = 0;
    std::string logintexts; // 63 bytes
    std::int32_t loginTextX = 0;
    std::int32_t loginTextY = 0;
    std::vector<MenuEntry> menus;
    std::array<std::string, 5> tipMessages;                         // tipmsg1 ... tipmsg5, unbounded
    std::array<std::int32_t, 8> edgeImages{9, 9, 9, 9, 9, 9, 9, 9}; // 1-based gamePics numbers
};

} // namespace package
