#pragma once
// This process and all its descendants (the web engine's helper processes): their memory and the
// processor time they have used.

#include <unistd.h>

#include <QDir>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace flash_bench {

// The fields of /proc/PID/stat after the command name: state, parent, ... (field 3 onwards).
inline std::istringstream StatFields(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return std::istringstream(close == std::string::npos ? std::string() : line.substr(close + 2));
}

inline std::set<int> ProcessTree() {
    std::set<int> tree{int(getpid())};
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs);
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString& name : pids) {
            bool numeric = false;
            const int pid = name.toInt(&numeric);
            if (!numeric || tree.count(pid))
                continue;
            std::istringstream fields = StatFields(pid);
            std::string state;
            int parent = 0;
            if (fields >> state >> parent && tree.count(parent)) {
                tree.insert(pid);
                grew = true;
            }
        }
    }
    return tree;
}

// PSS of the tree, in MiB.
inline double ProcessTreePssMiB() {
    double kib = 0;
    for (int pid : ProcessTree()) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string key;
        double value = 0;
        while (rollup >> key) {
            if (key == "Pss:" && rollup >> value) {
                kib += value;
                break;
            }
        }
    }
    return kib / 1024;
}

// PSS of the tree by kind of process, in MiB: "browser" (this process), the engine's helpers by
// their --type ("zygote", "utility", ...), and "renderer" for a zygote's children, which keep the
// zygote's command line.
inline std::map<std::string, double> ProcessTreePssByKindMiB() {
    std::map<std::string, double> kinds;
    const std::set<int> tree = ProcessTree();
    const auto kindOf = [](int pid) {
        std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
        std::string argument;
        while (std::getline(file, argument, '\0')) {
            if (argument.rfind("--type=", 0) == 0)
                return argument.substr(7);
        }
        return std::string("browser");
    };
    for (int pid : tree) {
        std::istringstream fields = StatFields(pid);
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        std::string kind = kindOf(pid);
        if (kind == "zygote" && tree.count(parent) && kindOf(parent) == "zygote")
            kind = "renderer";
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string key;
        double value = 0;
        while (rollup >> key) {
            if (key == "Pss:" && rollup >> value) {
                kinds[kind] += value / 1024;
                break;
            }
        }
    }
    return kinds;
}

// User and system time of the tree's live processes, in seconds.
inline double ProcessTreeCpuSeconds() {
    double ticks = 0;
    for (int pid : ProcessTree()) {
        std::istringstream fields = StatFields(pid);
        std::string skip;
        for (int field = 3; field < 14 && fields >> skip; ++field) {
        }
        double user = 0;
        double system = 0;
        if (fields >> user >> system)
            ticks += user + system;
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

} // namespace flash_bench
