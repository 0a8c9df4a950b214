#include "launcher/GameStartAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(GameStartAddress, PrefixAtTheStartIsRemovedLaterOnTheWholeAddressIsKept) {
    const std::string prefix = "client://loadgame|";
    struct Case {
        std::string address;
        std::optional<std::string> expected;
    } cases[] = {
        {"client://loadgame|http://127.0.0.1:8080/game/start?user=a",
         std::string("http://127.0.0.1:8080/game/start?user=a")},
        {"client://loadgame|", std::string()},
        {"http://host/go?to=client://loadgame|x", std::string("http://host/go?to=client://loadgame|x")},
        {"http://host/login/index.html", std::nullopt},
        {"about:blank", std::nullopt},
        {"CLIENT://LOADGAME|x", std::nullopt}, // the match is case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(launcher::GameStartAddress(c.address, prefix), c.expected);
    }
}

TEST(GameStartAddress, EmptyPrefixMatchesEveryAddressAtItsStart) {
    EXPECT_EQ(launcher::GameStartAddress("about:blank", ""), std::string("about:blank"));
}

} // namespace
