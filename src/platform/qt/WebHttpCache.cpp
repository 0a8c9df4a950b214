#include "platform/qt/WebHttpCache.h"

#include <QPointer>
#include <QWebEngineProfile>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

std::vector<QPointer<QWebEngineProfile>>& Profiles() {
    static std::vector<QPointer<QWebEngineProfile>> profiles;
    return profiles;
}

} // namespace

void RegisterWebHttpCache(QWebEngineProfile* profile) {
    auto& profiles = Profiles();
    profiles.erase(std::remove(profiles.begin(), profiles.end(), nullptr), profiles.end());
    if (profile && std::find(profiles.begin(), profiles.end(), profile) == profiles.end())
        profiles.emplace_back(profile);
}

void ClearWebHttpCache() {
    for (const QPointer<QWebEngineProfile>& profile : Profiles()) {
        if (profile)
            profile->clearHttpCache();
    }
}

} // namespace platform
