#pragma once
// Calls of the launcher into the game movie, in the player's invoke XML. The texts go in exactly
// as they are: the movie's own loader expects them unescaped.

#include <string>

namespace game {

// The invoke text of a host message.
// code 0: _InitGameParams with text as its only argument, verbatim.
// other codes: ClientCallJs with the code in decimal, then every non-empty comma-separated piece
// of text (at most eight); a null text sends the code alone.
std::string BuildHostMessage(int code, const char* text);

} // namespace game
