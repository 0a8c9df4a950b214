#pragma once
// The first lines of every log: what a player's report needs to place it (launcher build,
// system, display server, whether the web engine runs sandboxed).

namespace app {

void LogStartupFacts();

} // namespace app
