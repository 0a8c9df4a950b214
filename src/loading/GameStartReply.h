#pragma once
// What the game server answers to the start address: an XML document whose "root" element holds
// the game parameters ("flashVars"), the content server ("cdnUrl") and the notice address
// ("asynUrl"); and the check file on the content server, "<loader value> <dictionary value>".

#include <cstddef>
#include <cstdint>
#include <string>

namespace loading {

struct GameStartReply {
    std::string flashVars, cdnUrl, asynUrl; // each the text of the element's first child; empty when missing
};

// False when the body is no XML document with a "root" element.
bool ParseGameStartReply(const uint8_t* body, size_t length, GameStartReply& reply);

// Each value a 64-bit decimal compared by its low 32 bits. False when there is no blank or nothing
// after the blanks.
bool ParseCheckFile(const std::string& text, uint32_t& loader, uint32_t& dictionary);

} // namespace loading
