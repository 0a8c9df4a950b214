#pragma once
// Stores a fetched resource in the cache: missing folders are created, the head of the body is
// masked on its way to the file (the body itself stays as it is: a reply may be sending it), and
// the file is replaced whole, durably, never through a symlink below the cache folder.

#include <string>
#include <vector>

class CCurlHttpRequest;

// Stores the body as relative ("/"-separated) below the cache folder. False when the file could
// not be stored.
bool WriteCacheFile(const std::string& cacheFolder, const std::string& relative,
                    const std::vector<char>& body);

// Stores a fetched body where its request asks: below its cacheRoot, or, without one, in the
// folder of its localPath (created when missing). A body whose CRC-32 differs from the one the
// request expects is not stored (one log line says so). False when nothing was stored.
bool StoreFetchedBody(const CCurlHttpRequest& request, const std::vector<char>& body);
