#pragma once
// Stores a fetched resource in the cache: missing folders are created, the head of the body is
// masked on its way to the file (the body itself stays as it is: a reply may be sending it), and
// the file is replaced whole.

#include <string>
#include <vector>

// False when the file could not be stored.
bool WriteCacheFile(const std::string& path, const std::vector<char>& body);
