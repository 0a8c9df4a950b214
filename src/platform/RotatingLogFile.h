#pragma once
// The launcher's log as a stream that stays bounded: "name" grows to maxBytes, then becomes
// "name.1" (the older ones move up by one, the oldest of `files` goes) and a new "name" starts.
// Whatever is written passes RedactSecrets first, so no password, key or token reaches the disk.

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

struct LogFilePlace {
    std::string folder; // created (only this user may enter it) when missing
    std::string name;
};

// Where the log goes: the file LAUNCHER_LOG names when it is set (logFileVariable), else
// "launcher.log" in the launcher's folder of the user's state folder ($XDG_STATE_HOME, else
// ~/.local/state).
LogFilePlace ChooseLogFilePlace(const char* logFileVariable, const std::string& stateHome);
// The place of this launcher's log: ChooseLogFilePlace of its environment.
LogFilePlace LauncherLogFilePlace();

// A stream appending to the place; null when the folder or the file cannot be made. Closing the
// stream closes the file.
FILE* OpenRotatingLogFile(const LogFilePlace& place, int files, std::size_t maxBytes);

// text with the value of every "name=value" whose name speaks of a secret (password, pwd, pass,
// token, key, secret, session, sid, ticket, sign, auth, in any case, as a whole name or its end)
// replaced by "***". A value ends at '&', a blank, a quote, '<', ',' or ';'.
std::string RedactSecrets(const std::string& text);

} // namespace platform
