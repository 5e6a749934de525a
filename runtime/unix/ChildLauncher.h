// ChildLauncher: starts a program in a child process of the threaded agent.
// Everything the child needs is made in the parent before the fork: the
// argument vector, the environment and the program's path (searched in PATH
// the way execvp searches it), so that the child calls only
// async-signal-safe functions: another thread may have held the allocator's
// or the C library's locks at the fork, and they stay held in the child for
// ever. The child puts every signal back to its default disposition, empties
// its signal mask, closes every descriptor from 3 up and calls execve; an
// exec failure travels back to the parent as its errno value through a
// close-on-exec pipe, so the parent knows before Launch returns whether the
// program runs. The parent is not made to wait for the program itself.
//
// Owned by its caller; one thread at a time (the one that calls Launch; it
// may be another than the one that built the object). Throws nothing but
// std::bad_alloc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ChildLauncher {
public:
    enum class Outcome {
        // The program runs (its exec succeeded) as ChildId.
        Started,
        // No child was made: the pipe or the fork failed with Error.
        ForkFailed,
        // The program could not be run (Error from the PATH search or from
        // execve in the child); the child has ended and has been reaped.
        ExecFailed,
    };

    // arguments[0] names the program: a name holding '/' is taken as it is,
    // any other is looked for in the directories of PATH (the calling
    // process's, at construction; "/bin:/usr/bin" without one, an empty
    // entry meaning the working directory). environment is the program's
    // whole environment, "NAME=value" entries. An empty argument list makes
    // every launch fail with ENOENT.
    ChildLauncher(std::vector<std::string> arguments, std::vector<std::string> environment);

    // The calling process's environment, with entry ("NAME=value") in place
    // of any entry of that name, or added behind the others when none has
    // it; an empty entry changes nothing.
    static std::vector<std::string> CurrentEnvironmentWith(const std::string& entry);

    // Starts the program. A name found nowhere in PATH fails with ENOENT, or
    // EACCES when a file of that name exists but cannot be executed, without
    // a fork. A program the kernel does not take (no "#!" line, ENOEXEC) is
    // not handed to a shell: exec fails.
    Outcome Launch();

    // The child's process id after Started; -1 otherwise.
    pid_t ChildId() const { return m_child; }
    // The errno value of the failure after ForkFailed or ExecFailed; 0 after Started.
    int Error() const { return m_error; }

    const std::vector<std::string>& Arguments() const { return m_arguments; }

private:
    // The path execve is to run, or empty with m_error set.
    std::string ProgramPath();

    std::vector<std::string> m_arguments;
    std::vector<std::string> m_environment;
    std::string m_searchPath;
    pid_t m_child = -1;
    int m_error = 0;
};
