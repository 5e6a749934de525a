#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileWriteLock.h"
#include "runtime/files/InterProcessLock.h"
#include "runtime/files/LockingDataLocation.h"
#include "runtime/storage/StoragePath.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

using testsupport::PathExists;
using testsupport::RunInChild;
using testsupport::TempDir;

namespace {

// A second process that sets something up (takes a lock), reports whether
// that worked, and keeps it until Finish, when it ends.
class OtherProcess {
public:
    explicit OtherProcess(const std::function<bool()>& setUp) {
        int ready[2];
        int go[2];
        if (pipe(ready) != 0 || pipe(go) != 0) throw std::runtime_error("pipe");
        fflush(nullptr);
        m_pid = fork();
        if (m_pid < 0) throw std::runtime_error("fork");
        if (m_pid == 0) {
            close(ready[0]);
            close(go[1]);
            char answer = 'n';
            try {
                answer = setUp() ? 'y' : 'n';
            } catch (...) {
                // A set-up that throws answers 'n', which the parent reports.
            }
            if (write(ready[1], &answer, 1) != 1) _exit(2);
            char ignored;
            while (read(go[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        m_go = go[1];
        char answer = 0;
        while (read(ready[0], &answer, 1) < 0 && errno == EINTR) {
        }
        close(ready[0]);
        m_setUpWorked = answer == 'y';
    }
    ~OtherProcess() { Finish(); }

    bool SetUpWorked() const { return m_setUpWorked; }

    // In a process forked from the owner: lets go of the owner's end of the
    // pipe, which would otherwise keep the other process alive.
    void ForgetInForkedChild() {
        close(m_go);
        m_pid = -1;
    }

    // Lets the process end and waits for it: its locks are gone afterwards.
    void Finish() {
        if (m_pid <= 0) return;
        close(m_go);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    bool m_setUpWorked = false;
};

class LockFilesTest : public ::testing::Test {
protected:
    LockingDataLocation Data(const char* name = "data") const { return LockingDataLocation((m_dir / name).c_str()); }

    TempDir m_dir;
    testsupport::ReaderWaitOverride m_readerWait{5, 2000};
    // No storage location, for the tests that set one.
    testsupport::StoragePathOverride m_storage;
};

// A record lock held on a file by raw calls, as another program would.
bool HoldRawLock(const std::string& path, short type) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0) return false;
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_SETLK, &lock) == 0;  // the descriptor stays open until the process ends
}

ino_t InodeOf(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST_F(LockFilesTest, AnotherProcessSeesTheWriteLockAndTheHolderDoesNot) {
    LockingDataLocation data = Data();
    FileWriteLock lock(data);
    ASSERT_TRUE(lock.IsHeld());

    EXPECT_EQ(RunInChild([&] { return data.IsDataWriteLocked() ? 1 : 0; }), 1);
    EXPECT_FALSE(data.IsDataWriteLocked());
    // Asking in the holder must not have dropped the lock.
    EXPECT_EQ(RunInChild([&] { return data.IsDataWriteLocked() ? 1 : 0; }), 1);

    lock.Unlock();
    EXPECT_EQ(RunInChild([&] { return data.IsDataWriteLocked() ? 1 : 0; }), 0);
}

// A second agent must fail at once, not spin until the first one ends.
TEST_F(LockFilesTest, TakingAHeldLockFailsAtOnce) {
    LockingDataLocation data = Data();
    OtherProcess holder([&] {
        static FileWriteLock* lock = new FileWriteLock(data);  // held until the process ends
        return lock->IsHeld();
    });
    ASSERT_TRUE(holder.SetUpWorked());
    EXPECT_TRUE(data.IsDataWriteLocked());

    FileWriteLock lock;
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(lock.Lock(data), FileLockError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(lock.IsHeld());

    holder.Finish();
    EXPECT_FALSE(data.IsDataWriteLocked());
    lock.Lock();
    EXPECT_TRUE(lock.IsWriteLocked(data));
}

// The write end of the pipe on which a waiting writer says it has seen a
// reader's lock; -1 once it said so.
int gReaderSeenSignal = -1;

// The record-lock call of a writer that tells its parent when a question
// about the readers first finds one holding a lock.
int FcntlLockTellingOfAReader(int fd, int command, struct flock* lock) {
    int result = FileSystemCalls::Real().FcntlLock(fd, command, lock);
    if (command == F_GETLK && result == 0 && lock->l_type != F_UNLCK && gReaderSeenSignal >= 0) {
        if (write(gReaderSeenSignal, "w", 1) != 1) _exit(3);
        close(gReaderSeenSignal);
        gReaderSeenSignal = -1;
    }
    return result;
}

TEST_F(LockFilesTest, AWriterWaitsUntilTheReadersHaveGone) {
    LockingDataLocation data = Data();
    OtherProcess reader([&] { return HoldRawLock(m_dir / "data.read", F_RDLCK); });
    ASSERT_TRUE(reader.SetUpWorked());
    EXPECT_TRUE(data.IsDataReadLocked());

    // The reader ends once the writer has found it and waits.
    int waiting[2];
    ASSERT_EQ(pipe(waiting), 0);
    int writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        reader.ForgetInForkedChild();
        close(waiting[0]);
        gReaderSeenSignal = waiting[1];
        FileSystemCallsOverride calls;
        calls.Calls().FcntlLock = &FcntlLockTellingOfAReader;
        try {
            FileWriteLock lock(data);
            _exit(lock.IsHeld() ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    close(waiting[1]);
    char signal = 0;
    ssize_t got = 0;
    while ((got = read(waiting[0], &signal, 1)) < 0 && errno == EINTR) {
    }
    close(waiting[0]);
    EXPECT_EQ(got, 1) << "the writer never saw the reader";
    reader.Finish();
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A reader that stays: the wait ends at its limit, and the writer lets go.
TEST_F(LockFilesTest, TheWaitForReadersHasALimit) {
    FileWriteLock::SetReaderWait(5, 100);
    LockingDataLocation data = Data();
    OtherProcess reader([&] { return HoldRawLock(m_dir / "data.read", F_RDLCK); });
    ASSERT_TRUE(reader.SetUpWorked());

    FileWriteLock lock;
    EXPECT_THROW(lock.Lock(data), FileLockError);
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_EQ(RunInChild([&] { return data.IsDataWriteLocked() ? 1 : 0; }), 0);
}

TEST_F(LockFilesTest, AReadLockOfAnyKindCounts) {
    LockingDataLocation data = Data();
    EXPECT_FALSE(data.IsDataReadLocked());
    OtherProcess writer([&] { return HoldRawLock(m_dir / "data.read", F_WRLCK); });
    ASSERT_TRUE(writer.SetUpWorked());
    EXPECT_TRUE(data.IsDataReadLocked());
}

TEST_F(LockFilesTest, RelockingTheSameDataKeepsTheLock) {
    LockingDataLocation data = Data("Data");
    FileWriteLock lock(data);
    ino_t before = InodeOf(m_dir / "Data.write");
    lock.Lock(LockingDataLocation((m_dir / "DATA").c_str()));  // equal but for case
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_TRUE(lock.IsWriteLocked(data));
    EXPECT_TRUE(lock.IsLocked(LockingDataLocation((m_dir / "data").c_str())));
    EXPECT_FALSE(PathExists(m_dir / "DATA.write"));
    EXPECT_EQ(RunInChild([&] { return data.IsDataWriteLocked() ? 1 : 0; }), 1);
    EXPECT_EQ(InodeOf(m_dir / "Data.write"), before);

    // Another location moves the lock.
    LockingDataLocation other = Data("other");
    lock.Lock(other);
    EXPECT_TRUE(lock.IsWriteLocked(other));
    EXPECT_FALSE(lock.IsWriteLocked(data));
    EXPECT_EQ(RunInChild([&] { return data.IsDataWriteLocked() ? 1 : 0; }), 0);
    EXPECT_EQ(RunInChild([&] { return other.IsDataWriteLocked() ? 1 : 0; }), 1);
}

// Two lock objects of one process on one file would release each other.
TEST_F(LockFilesTest, ASecondLockInTheSameProcessFails) {
    LockingDataLocation data = Data();
    FileWriteLock first(data);
    FileWriteLock second;
    EXPECT_THROW(second.Lock(data), FileLockError);
    EXPECT_EQ(RunInChild([&] { return data.IsDataWriteLocked() ? 1 : 0; }), 1);
    first.Unlock();
    second.Lock();
    EXPECT_TRUE(second.IsHeld());
}

TEST_F(LockFilesTest, SideFilesStayAndAreReused) {
    LockingDataLocation data = Data();
    {
        FileWriteLock lock(data);
        lock.Unlock();
        lock.Unlock();  // a second unlock does nothing
        EXPECT_FALSE(lock.IsHeld());
    }
    EXPECT_TRUE(PathExists(m_dir / "data.write"));
    EXPECT_TRUE(PathExists(m_dir / "data.read"));
    EXPECT_FALSE(PathExists(m_dir / "data"));
    EXPECT_FALSE(data.Exists());
    ino_t write = InodeOf(m_dir / "data.write");
    ino_t read = InodeOf(m_dir / "data.read");

    FileWriteLock again(data);
    EXPECT_EQ(InodeOf(m_dir / "data.write"), write);
    EXPECT_EQ(InodeOf(m_dir / "data.read"), read);
}

// Side files and lock files are made with 0666 less the creation mask, as
// any other file the agent creates, and stay empty.
TEST_F(LockFilesTest, LockFilesTakeTheCreationMaskAndStayEmpty) {
    struct Row {
        mode_t mask;
        mode_t expected;
    };
    const Row rows[] = {{022, 0644}, {0, 0666}, {077, 0600}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mask);
        const std::string dir = m_dir / ("mask" + std::to_string(row.mask));
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(RunInChild([&] {
                      umask(row.mask);
                      LockingDataLocation data((dir + "/data").c_str());
                      { FileWriteLock lock(data); }
                      LockingDataLocation asked((dir + "/asked").c_str());
                      asked.IsDataWriteLocked();
                      asked.IsDataReadLocked();
                      InterProcessLock plain((dir + "/plain.lock").c_str());
                      return plain.Lock() ? 0 : 1;
                  }),
                  0);
        for (const char* name : {"data.write", "data.read", "asked.write", "asked.read", "plain.lock"}) {
            SCOPED_TRACE(name);
            struct stat status;
            ASSERT_EQ(lstat((dir + "/" + name).c_str(), &status), 0);
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(status.st_mode & 07777, row.expected);
            EXPECT_EQ(status.st_size, 0);
        }
    }
}

// A lock object that was never given a location has no side files: it must
// not make and lock ".write" and ".read" in whatever the working directory is.
TEST_F(LockFilesTest, NoLocationNoLock) {
    const std::string cwd = m_dir / "cwd";
    ASSERT_EQ(mkdir(cwd.c_str(), 0700), 0);
    EXPECT_EQ(RunInChild([&] {
                  if (chdir(cwd.c_str()) != 0) return 9;
                  int result = 0;
                  FileWriteLock lock;
                  try {
                      lock.Lock();
                      result |= 1;
                  } catch (const FileNotFoundError&) {
                      // The refusal expected of a lock without a location.
                  }
                  if (lock.IsHeld()) result |= 2;
                  try {
                      LockingDataLocation().IsDataWriteLocked();
                      result |= 4;
                  } catch (const FileNotFoundError&) {
                      // The refusal expected of a lock without a location.
                  }
                  try {
                      LockingDataLocation().IsDataReadLocked();
                      result |= 8;
                  } catch (const FileNotFoundError&) {
                      // The refusal expected of a lock without a location.
                  }
                  return result;
              }),
              0);
    EXPECT_FALSE(PathExists(cwd + "/.write"));
    EXPECT_FALSE(PathExists(cwd + "/.read"));
}

TEST_F(LockFilesTest, TheDestructorReleases) {
    LockingDataLocation data = Data();
    { FileWriteLock lock(data); }
    EXPECT_EQ(RunInChild([&] { return data.IsDataWriteLocked() ? 1 : 0; }), 0);
}

// A link planted where a side file goes must not make the agent create or
// lock the file it points to.
TEST_F(LockFilesTest, SideFilesAreNeverOpenedThroughALink) {
    const std::string target = m_dir / "elsewhere";
    ASSERT_EQ(symlink(target.c_str(), (m_dir / "data.write").c_str()), 0);
    LockingDataLocation data = Data();
    FileWriteLock lock;
    EXPECT_THROW(lock.Lock(data), FileIOError);
    EXPECT_THROW(data.IsDataWriteLocked(), FileIOError);
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_FALSE(PathExists(target));

    ASSERT_EQ(symlink(target.c_str(), (m_dir / "other.read").c_str()), 0);
    EXPECT_THROW(Data("other").IsDataReadLocked(), FileIOError);
    EXPECT_THROW(lock.Lock(Data("other")), FileIOError);
    EXPECT_FALSE(PathExists(target));
    // The ".write" file opened first must not stay locked behind the failure.
    EXPECT_EQ(RunInChild([&] { return Data("other").IsDataWriteLocked() ? 1 : 0; }), 0);

    ASSERT_EQ(symlink(target.c_str(), (m_dir / "plain.lock").c_str()), 0);
    EXPECT_THROW(InterProcessLock((m_dir / "plain.lock").c_str()), InterProcessLockCreateError);
    EXPECT_FALSE(PathExists(target));
}

TEST_F(LockFilesTest, OpenAndLockFailuresMapToFileErrors) {
    LockingDataLocation data = Data();
    {
        FileSystemCallsOverride override;
        override.Calls().Open = [](const char*, int, mode_t) -> int {
            errno = EACCES;
            return -1;
        };
        FileWriteLock lock;
        EXPECT_THROW(lock.Lock(data), FilePermissionError);
        EXPECT_THROW(data.IsDataWriteLocked(), FilePermissionError);
    }
    {
        FileSystemCallsOverride override;
        override.Calls().FcntlLock = [](int, int, struct flock*) -> int {
            errno = EIO;
            return -1;
        };
        FileWriteLock lock;
        try {
            lock.Lock(data);
            ADD_FAILURE() << "no exception";
        } catch (const FileIOError& error) {
            EXPECT_STREQ(error.what(), "FileIOError");
            EXPECT_EQ(error.ErrorNumber(), EIO);
        }
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_THROW(data.IsDataWriteLocked(), FileIOError);
    }
    // An interrupted call is asked again.
    {
        FileSystemCallsOverride override;
        static int interruptions;
        interruptions = 2;
        override.Calls().FcntlLock = [](int fd, int command, struct flock* lock) -> int {
            if (interruptions-- > 0) {
                errno = EINTR;
                return -1;
            }
            return FileSystemCalls::Real().FcntlLock(fd, command, lock);
        };
        FileWriteLock lock(data);
        EXPECT_TRUE(lock.IsHeld());
    }
}

TEST_F(LockFilesTest, InterProcessLockFailsAtOnceWhileHeldElsewhere) {
    const std::string path = m_dir / "request.lock";
    OtherProcess holder([&] {
        static InterProcessLock* lock = new InterProcessLock(path.c_str());
        return lock->Lock();
    });
    ASSERT_TRUE(holder.SetUpWorked());

    InterProcessLock lock(path.c_str());
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(lock.Lock());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(lock.IsHeld());

    holder.Finish();
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_EQ(RunInChild([&] { return InterProcessLock(path.c_str()).Lock() ? 1 : 0; }), 0);

    lock.Unlock();
    lock.Unlock();
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_EQ(RunInChild([&] { return InterProcessLock(path.c_str()).Lock() ? 1 : 0; }), 1);
    EXPECT_TRUE(PathExists(path));
}

TEST_F(LockFilesTest, InterProcessLockFileThatCannotBeOpened) {
    EXPECT_THROW(InterProcessLock((m_dir / "missing/x.lock").c_str()), InterProcessLockCreateError);
    EXPECT_THROW(InterProcessLock(nullptr), InterProcessLockCreateError);
}

TEST_F(LockFilesTest, DirectoryAndRootLocations) {
    EXPECT_THROW(LockingDataLocation::MakeRoot(), UnsetStorageLocation);
    StoragePath::SetStorageLocation(FileLocation(m_dir.Path().c_str()));
    EXPECT_EQ(std::string(LockingDataLocation::MakeRoot().FullPathName()), m_dir.Path());

    testsupport::WriteWholeFile(m_dir / "file", "x");
    struct Row {
        std::string location;
        std::string expected;
    };
    const Row rows[] = {
        {m_dir.Path(), m_dir / "__DirectoryLock"},
        {m_dir / "file", m_dir / "__DirectoryLock"},
        {m_dir / "missing", m_dir / "__DirectoryLock"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.location);
        LockingDataLocation lock =
            LockingDataLocation::MakeDirectoryLockLocation(LockingDataLocation(row.location.c_str()));
        EXPECT_EQ(std::string(lock.FullPathName()), row.expected);
    }
    EXPECT_TRUE(LockingDataLocation((m_dir / "file").c_str()).Exists());
}

}  // namespace
