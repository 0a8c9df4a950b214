#pragma once
// Stores a fetched resource in the cache: missing folders are created, the head of the body is
// masked in place, and the file is replaced whole.

#include <string>
#include <vector>

// False when the file could not be stored (the body's head is masked either way).
bool WriteCacheFile(const std::string& path, std::vector<char>& body);
