#pragma once
// The process-wide resource service as the loading window drives it.

#include "loading/ILoadingHost.h"

namespace app {

class LoadingService : public loading::ILoadingService {
public:
    int StartService(int firstPort) override;
    void StartServiceProcessing() override;
    void LoadHashDict(const std::string& path) override;
    void SetDefaultLocalDir(const std::string& folder) override;
    void SetDefaultRemoteBase(const std::string& base) override;
    void StartPrefetch(const std::string& listName, const std::string& folder,
                       const std::string& remoteBase) override;
};

} // namespace app
