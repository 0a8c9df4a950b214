#pragma once
// A program started by a test, such as launcher-tool serve-demo: its first output line is read
// (servers print "port N" there) and it is stopped with SIGTERM at the end of the test.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

class ChildProcess {
public:
    // `environment`: extra NAME=VALUE entries for the program. `outputFile` and `errorFile`,
    // when given, receive its standard output (then not readable with ReadLine) and error.
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment = {},
                          const std::string& outputFile = {}, const std::string& errorFile = {}) {
        // Everything the child needs is built before fork: between fork and exec a child of a
        // process with threads may only make async-signal-safe calls (an allocation could meet a
        // lock another thread held at the fork, and hang for ever).
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        std::vector<char*> env;
        for (const auto& entry : environment)
            env.push_back(const_cast<char*>(entry.c_str()));
        for (char** entry = environ; *entry; ++entry)
            env.push_back(*entry);
        env.push_back(nullptr);
        // Unlike the pipe, a file can be read to its end once the program ended, even while
        // children it started (and that inherited it) still run.
        const auto create = [](const std::string& path) {
            return path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        };
        const int outFile = create(outputFile);
        const int errFile = create(errorFile);
        int out[2];
        if (pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(outFile >= 0 ? outFile : out[1], STDOUT_FILENO);
            if (errFile >= 0)
                dup2(errFile, STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            execve(args[0], args.data(), env.data());
            _exit(127);
        }
        close(out[1]);
        for (int fd : {outFile, errFile})
            if (fd >= 0)
                close(fd);
        output_ = fdopen(out[0], "r");
    }
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line the program printed, without its line end; empty at its end.
    std::string ReadLine() {
        std::string line;
        int c;
        while (output_ && (c = std::fgetc(output_)) != EOF && c != '\n')
            line += static_cast<char>(c);
        return line;
    }

    // For servers that announce "port N" first: N, or -1.
    int ReadPort() {
        std::string line = ReadLine();
        return line.rfind("port ", 0) == 0 ? std::atoi(line.c_str() + 5) : -1;
    }

    // Waits up to timeoutMs for the program to end by itself; its exit status, or -1 when it
    // is still running (or was killed by a signal).
    int Wait(int timeoutMs) {
        for (int waited = 0; pid_ > 0 && waited <= timeoutMs; waited += 20) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(20000);
        }
        return -1;
    }
    bool Running() const { return pid_ > 0; }

    // SIGTERM and wait; returns the exit status (-1 when not started or killed by a signal).
    int Stop() {
        int result = -1;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
            result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (output_)
            std::fclose(output_);
        output_ = nullptr;
        return result;
    }

private:
    pid_t pid_ = -1;
    std::FILE* output_ = nullptr;
};

// A program of the build (build/bin).
inline std::string BuiltProgram(const std::string& name) {
    const char* dir = std::getenv("LAUNCHER_BIN_DIR");
    return std::string(dir ? dir : "bin") + "/" + name;
}

} // namespace testing_support
