#pragma once
// The publisher's reference of "config/cg.txt", written from the key tables themselves, so that
// it names every key the launcher reads with its type, default, limits and effect, and cannot
// drift from them.

#include <string>

namespace package {

// Markdown: one table for [global], one per record section.
std::string SettingsReference();

} // namespace package
