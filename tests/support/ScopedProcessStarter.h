#pragma once
// Installs a process starter for the life of the object and restores the real one at its end, so
// a test that fails halfway (an ASSERT returns early) leaves no recording starter to the next.

#include "platform/Process.h"

#include <utility>

namespace testing_support {

class ScopedProcessStarter {
public:
    explicit ScopedProcessStarter(platform::ProcessStarter starter) {
        platform::SetProcessStarter(std::move(starter));
    }
    ~ScopedProcessStarter() { platform::SetProcessStarter(nullptr); }
    ScopedProcessStarter(const ScopedProcessStarter&) = delete;
    ScopedProcessStarter& operator=(const ScopedProcessStarter&) = delete;
};

} // namespace testing_support
