#pragma once
// Where the launcher keeps the downloaded game files: the executable's folder followed by the
// spid setting. When the executable sits directly on the desktop, or its folder cannot be
// written (installed under /opt or /usr, a read-only image), the user's data folder takes the
// executable folder's place.

#include <string>

namespace app {

struct LocalResourceFolders {
    std::string executableFolder; // no final '/'
    std::string desktopFolder;    // no final '/'
    std::string dataHome;         // $XDG_DATA_HOME or ~/.local/share
    bool executableFolderWritable = true;
};

// True when spid names the base itself (empty) or folders below it: not absolute, no "..", "."
// or empty component ("\" separates as "/" does).
bool IsValidSpid(const std::string& spid);

enum class SpidProblem { None, LeavesFolder, NamesExecutable };

// Why the launcher at executableName cannot keep its files below spid: the rule above, or a
// first folder with the executable's own name (that name is taken by the executable file).
SpidProblem FindSpidProblem(const std::string& spid, const std::string& executableName);

// The local resource directory, ending with '/'. spid must be valid.
std::string ChooseLocalResourceDirectory(const LocalResourceFolders& folders, const std::string& spid);

} // namespace app
