#pragma once
// Log sinks for the service's log hook. The launcher installs none by default; a player or a
// publisher who wants to see what the service did sets LAUNCHER_LOG to a file name.

#include <cstdio>

// Installs a sink appending to the file named by LAUNCHER_LOG, when that variable is set and the
// file can be opened. True when a sink was installed.
bool InstallLogSinkFromEnvironment();

// Installs a sink writing to the given stream (not owned; it must outlive the sink).
void InstallLogSink(FILE* stream);
