// ChildRecorder: the program the process-command tests start. It writes what
// it was given into the file named by its first argument: one line per
// argument ("arg\t<text>"), per environment entry ("env\t<entry>"), per
// descriptor open when it started ("fd\t<number>"), and the signal lines of
// /proc/self/status ("SigBlk", "SigIgn"). Everything is read before the file
// is opened, and the file is written under another name and renamed, so a
// test that sees it sees all of it.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string record;
    DIR* listing = opendir("/proc/self/fd");
    if (!listing) return 3;
    const int own = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own) record += "fd\t" + std::to_string(fd) + "\n";
    }
    closedir(listing);
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0) record += line + "\n";
        }
    }
    for (int i = 0; i < argc; ++i) record += std::string("arg\t") + argv[i] + "\n";
    for (char** entry = environ; *entry; ++entry) record += std::string("env\t") + *entry + "\n";

    const std::string target = argv[1];
    const std::string part = target + ".part";
    {
        std::ofstream out(part);
        out << record;
        if (!out) return 4;
    }
    return std::rename(part.c_str(), target.c_str()) == 0 ? 0 : 5;
}
