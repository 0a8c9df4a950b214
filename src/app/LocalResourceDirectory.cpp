#include "app/LocalResourceDirectory.h"

#include <strings.h>

namespace app {

namespace {

std::string NormalizedSpid(const std::string& spid) {
    std::string out = spid;
    for (char& c : out) {
        if (c == '\\')
            c = '/';
    }
    return out;
}

} // namespace

bool IsValidSpid(const std::string& spid) {
    std::string path = NormalizedSpid(spid);
    if (path.empty())
        return true;
    if (path[0] == '/')
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(start, end - start);
        // A final separator is harmless ("games/"); any other empty component is not.
        bool last = end == path.size();
        if ((component.empty() && !last) || component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

SpidProblem FindSpidProblem(const std::string& spid, const std::string& executableName) {
    if (!IsValidSpid(spid))
        return SpidProblem::LeavesFolder;
    const std::string path = NormalizedSpid(spid);
    if (!path.empty() && path.substr(0, path.find('/')) == executableName)
        return SpidProblem::NamesExecutable;
    return SpidProblem::None;
}

std::string ChooseLocalResourceDirectory(const LocalResourceFolders& folders, const std::string& spid) {
    bool onDesktop = strcasecmp(folders.executableFolder.c_str(), folders.desktopFolder.c_str()) == 0;
    std::string base =
        onDesktop || !folders.executableFolderWritable ? folders.dataHome : folders.executableFolder;
    std::string directory = base + "/" + NormalizedSpid(spid);
    if (directory.back() != '/')
        directory += '/';
    return directory;
}

} // namespace app
