#pragma once
// The machine's public address as an address-echo page reports it: the first line of the page
// that holds both a "[" and a "]" gives the text between them.

#include <string>
#include <string_view>

namespace game {

// 0 with the text after the line's first "[" up to its first "]" (empty when the "]" comes first);
// -2 when no line holds both.
int FindBracketedAddress(std::string_view page, std::string& address);

// Fetches the page with a short time limit and looks the address up in it: 0 on success, -1 when
// the page cannot be opened or read (an empty url included), -2 when it holds no bracketed text.
int LookUpPublicAddress(const std::string& url, std::string& address);

} // namespace game
