// CachedOpenFile: what both open-file caches share (content files for
// reading, notation files for reading and writing): a file object that keeps
// its descriptor open between uses, at most maxOpenCount descriptors for all
// files of its kind (File, which derives from it). Open counts a user and
// opens the descriptor when it is not open; Close drops a user, and at none
// the file stays open, idle, as the most recently released. Opening another
// file at the limit first closes the idle file released longest ago; with
// every open file in use the limit is passed: it is a soft one. The open
// files of a kind are a BoundedCache of the file objects, which their owners
// keep; each file owns its descriptor. Process-wide unsynchronised state:
// main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/BoundedCache.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/FileLocation.h"

template <typename File, typename Path, uint32_t maxOpenCount>
class CachedOpenFile : private BoundedCacheEntry<CachedOpenFile<File, Path, maxOpenCount>> {
public:
    static constexpr uint32_t cMaxOpenCount = maxOpenCount;

    // Holds a file open for one scope: Open at construction (what opening
    // throws passes on), Close at the end.
    class Scope {
    public:
        explicit Scope(CachedOpenFile& file) : m_file(file) { m_file.Open(); }
        ~Scope() { m_file.Close(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CachedOpenFile& m_file;
    };

    CachedOpenFile(const CachedOpenFile&) = delete;
    CachedOpenFile& operator=(const CachedOpenFile&) = delete;

    // Opens the descriptor when it is not open (closing the idle file
    // released longest ago first at the limit) and counts one more user, so
    // the file is no longer idle. What opening throws passes on, nothing
    // counted.
    void Open() {
        if (!IsOpen()) OpenFiles().Admit([this]() -> CachedOpenFile& {
            OpenPath();
            return *this;
        });
        OpenFiles().Pin(*this);
    }
    // One user fewer; at none the file stays open and idle. Never throws.
    void Close() { OpenFiles().Unpin(*this); }
    // Closes the descriptor (nothing when not open); a failing close is not
    // reported, the descriptor is gone either way and every write was made
    // with its own call. The use count is kept.
    void RealClose() {
        if (!IsOpen()) return;
        OpenFiles().Remove(*this);
        try {
            m_path.Close();
        } catch (const DebuggableException&) {
            // Nothing is lost: see above.
        }
    }

    bool IsOpen() const { return m_path.IsOpen(); }
    uint32_t UseCount() const { return this->Pins(); }
    const FileLocation& Location() const { return m_location; }

    // Descriptors of this kind open now, and the limit.
    static uint32_t OpenCount() { return OpenFiles().Count(); }
    static uint32_t MaxOpenCount() { return OpenFiles().Capacity(); }
    // For tests: the idle file released most recently, or null.
    static File* IdleHead() { return static_cast<File*>(OpenFiles().IdleHead()); }

protected:
    explicit CachedOpenFile(const FileLocation& location) : m_location(location) {}
    // Closes the descriptor when open.
    virtual ~CachedOpenFile() { RealClose(); }

    // Opens m_path on m_location, as this kind of file is opened.
    virtual void OpenPath() = 0;

    FileLocation m_location;
    Path m_path;

private:
    friend class BoundedCache<CachedOpenFile>;

    // Closing an idle file to make room never fails.
    struct Closer : BoundedCache<CachedOpenFile>::Evictor {
        bool Evict(CachedOpenFile& file) override {
            file.RealClose();
            return true;
        }
    };
    static BoundedCache<CachedOpenFile>& OpenFiles() {
        static Closer closer;
        static BoundedCache<CachedOpenFile> files(maxOpenCount, closer);
        return files;
    }
};
