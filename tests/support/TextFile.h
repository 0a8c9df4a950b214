#pragma once
// Whole files as text, for tests that write fixtures and read what programs left behind.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

// The file's bytes; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace testing_support
