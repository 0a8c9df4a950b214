#pragma once
// Check values of resources: the CRC-32 of the content for file types in the suffix list, the
// length for the others. The resource dictionary holds the expected values.

#include <cstddef>
#include <cstdint>
#include <string>

// Replaces the process-wide suffix list ("cbp,swf,zip,txt,dat" in the default settings). Set at
// start-up before any check value is computed.
void SetCheckValueSuffixList(const std::string& suffixList);

// True when the extension of the path (the text after its last ".") occurs in the suffix list.
// A path without "." is not listed.
bool IsListedType(const std::string& path);

// The check value of the given bytes, or of the file at path when data is null or length 0; a
// path without "." has value 0. With removeMask the cache mask is taken off the file's head
// first. A file that cannot be read has value 0.
uint32_t ComputeCheckValue(const std::string& path, const void* data, size_t length, bool removeMask);
