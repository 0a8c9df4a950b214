// One QApplication with the web engine for all widget tests of this binary.

#include "platform/qt/FlashPlayerHost.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class LauncherTestApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "unit_launcher_qt";
        static char* argv[] = {name, nullptr};
        platform::PrepareFlashPlayerHost();
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QApplication* m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new LauncherTestApplication);

} // namespace
