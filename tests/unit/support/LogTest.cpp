#include "service/support/Log.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

TEST(Log, WithoutASinkNothingIsLogged) {
    EXPECT_EQ(norlib::Log(2, "x %d", 1), 0);
    EXPECT_EQ(norlib::LogError(5, "y"), 0);
}

TEST(Log, SinkReceivesLevelTextAndLength) {
    testing_support::LogRecorder recorder;
    EXPECT_EQ(norlib::Log(2, "bind port %d", 9898), 14);
    const auto entries = recorder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, 2);
    EXPECT_EQ(entries[0].text, "bind port 9898");
}

TEST(Log, LogErrorAppendsTheCodeAndTheSystemText) {
    testing_support::LogRecorder recorder;
    norlib::LogError(ENOENT, "创建%s服务套接字失败", "FileSrv");
    const auto entries = recorder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, 3);
    EXPECT_EQ(entries[0].text, std::string("创建FileSrv服务套接字失败 2 ") + std::strerror(ENOENT));
}

TEST(Log, LongMessagesAreCutAtAWholeCharacter) {
    testing_support::LogRecorder recorder;
    const std::string wide(3000, 'a');
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "字";
    norlib::Log(2, "%s", text.c_str());
    const std::string logged = recorder.Entries().at(0).text;
    EXPECT_LT(logged.size(), 4096u);
    EXPECT_EQ(logged.size() % 3, 0u);
    EXPECT_EQ(logged, text.substr(0, logged.size()));
}
