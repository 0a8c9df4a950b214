#include "platform/Process.h"

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

std::mutex g_mutex;
ProcessStarter g_starter;
std::function<void()> g_quitHandler;
std::atomic<bool> g_quitRequested{false};

bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // Nothing of ours (sockets, the mapped package) is handed on to the new process.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

} // namespace

bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments) {
    ProcessStarter starter;
    {
        std::lock_guard lock(g_mutex);
        starter = g_starter;
    }
    return starter ? starter(program, arguments) : SpawnDetached(program, arguments);
}

void SetProcessStarter(ProcessStarter starter) {
    std::lock_guard lock(g_mutex);
    g_starter = std::move(starter);
}

void TerminateProcess(int exitCode) { _exit(exitCode); }

void SetQuitHandler(std::function<void()> handler) {
    std::lock_guard lock(g_mutex);
    g_quitHandler = std::move(handler);
}

void RequestQuit() {
    g_quitRequested = true;
    std::function<void()> handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_quitHandler;
    }
    if (handler)
        handler();
}

bool QuitRequested() { return g_quitRequested; }

} // namespace platform
