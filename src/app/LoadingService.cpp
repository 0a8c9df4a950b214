#include "app/LoadingService.h"

#include "service/CFileService.h"

namespace app {

int LoadingService::StartService(int firstPort) {
    return CFileService::StartService(firstPort);
}

void LoadingService::StartServiceProcessing() {
    CFileService::StartServiceProcessing();
}

void LoadingService::LoadHashDict(const std::string& path) {
    CFileService::LoadHashDict(path);
}

void LoadingService::SetDefaultLocalDir(const std::string& folder) {
    CFileService::SetDefaultLocalDir(folder);
}

void LoadingService::SetDefaultRemoteBase(const std::string& base) {
    CFileService::SetDefaultRemoteBase(base);
}

void LoadingService::StartPrefetch(const std::string& listName, const std::string& folder,
                                   const std::string& remoteBase) {
    CFileService::StartPrefetch(listName, folder, remoteBase);
}

} // namespace app
