// Scope guard that changes the process's working directory and changes back
// when it goes. The working directory is the whole process's, so only one
// thread should use such guards at a time. Never throws.
#pragma once

#include <string>

class SetDirectory {
public:
    // Remembers the working directory (nothing when it cannot be read) and
    // changes to path; a failure to change is ignored.
    explicit SetDirectory(const char* path);
    ~SetDirectory();
    SetDirectory(const SetDirectory&) = delete;
    SetDirectory& operator=(const SetDirectory&) = delete;

    // Changes back now and forgets the remembered directory.
    void Reset();

private:
    std::string m_previous;
    bool m_remembered = false;
};
