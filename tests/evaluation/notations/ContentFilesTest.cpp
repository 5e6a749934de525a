/*
 * Exercises the bounded pools of open content files and notation files, the caches of message
 * headers and notations, the chain of files a site owns, and the rebuilding of the index from
 * stored notations. A reference object pins a cache entry while it lives and, when destroyed, puts
 * it among the entries that may be evicted, so the scopes and loop bodies below decide the
 * eviction order. The pools and caches outlive a single test, so tests empty them first or measure
 * against a starting count. Disk failures are produced by replacing the PWrite call, and results
 * are then checked by reading the notation file directly, past the cache.
 */
#include "evaluation/content/MessageFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sites/MessageFileError.h"
#include "evaluation/content/MessageReference.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageCache.h"
#include "evaluation/content/MessageFileLoop.h"
#include "evaluation/notations/CachedNotation.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationFile.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/notations/NotationReference.h"
#include "foundation/bytes/ByteOrder.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "support/ContentItems.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ContentItem;
using testsupport::ContentItems;
using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// Gives each test a temporary directory as its storage root, an empty client configuration and one
// site named S. Objects local to a test body are already destroyed when TearDown runs, while the
// members here still exist.
class ContentFiles : public testing::Test {
protected:
    // The body runs after the members are initialised, so the storage override is already in force
    // and these directories land inside m_dir. The "S" in the path has to match the name given to
    // m_site, or the notation files would have no directory to be created in.
    ContentFiles() {
        std::filesystem::create_directories(
            StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation("S")))
                .FullPathName());
    }
    void TearDown() override {
        // These three are shared by the whole process. Entries left behind would refer to files of
        // a finished test and would upset the exact entry counts of the next one.
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        MessageCache::TheMessageCache().ReleaseAll();
    }

    // count items with ids from 1, each with its notation stored.
    std::unique_ptr<ContentItems> Items(const char* name, uint32_t count) {
        std::vector<ContentItem> items;
        // Index i carries id i + 1 and that number as its subject, so (*items)[1] has id 2 and
        // subject "2". The string is kept in m_subjects because the item takes a bare c_str()
        // pointer.
        for (uint32_t i = 0; i < count; ++i) items.push_back({i + 1, m_subjects.emplace_back(std::to_string(i + 1)).c_str()});
        auto made = std::make_unique<ContentItems>(m_dir / name, &m_site, items);
        // Record i in the notation file belongs to item i. A later cache miss can therefore read a
        // record whose id matches the item.
        for (uint32_t i = 0; i < count; ++i)
            made->File().GetNotationFile().Write(Notation(i + 1, (*made)[i].PersistentData()), i);
        return made;
    }

    // Declared first because the initialisers below use it, and so destroyed last, after
    // everything that may still have files in it.
    testsupport::TempDir m_dir;
    testconfig::ClientFileOverride m_client{m_dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    Site m_site{"S", "http://relay.example/s"};
    // A deque, since emplace_back leaves existing elements where they are. A growing vector would
    // move the strings, and pointers already handed out by c_str() would dangle.
    std::deque<std::string> m_subjects;
};

// ---- open content files ------------------------------------------------------------

TEST_F(ContentFiles, ANinthOpenFileClosesTheLeastRecentlyReleasedIdleOne) {
    std::vector<std::unique_ptr<MessageFile>> files;
    for (int i = 0; i < 10; ++i) {
        const std::string path = m_dir / ("f" + std::to_string(i) + ".zkm");
        // The file must exist on disk, as Open is expected to succeed on every one of the ten.
        WriteWholeFile(path, "x");
        files.push_back(std::make_unique<MessageFile>(&m_site, FileLocation(path.c_str())));
    }
    // Counts are compared with this starting value, so files opened elsewhere in the process do
    // not disturb the expectations.
    const uint32_t base = OpenFileCache::OpenCount();
    for (int i = 0; i < 8; ++i) {
        files[i]->Open();
        // Close only releases the file: its descriptor stays open and it joins the idle list at
        // the head, which is why eight files still count as open afterwards and files[7] is the
        // head.
        files[i]->Close();
    }
    EXPECT_EQ(OpenFileCache::OpenCount(), base + 8);
    EXPECT_EQ(OpenFileCache::IdleHead(), files[7].get());

    // Reopening an idle file takes it off the list without a new descriptor.
    const int descriptor = files[0]->ReadingPath().Descriptor();
    files[0]->Open();
    EXPECT_EQ(files[0]->ReadingPath().Descriptor(), descriptor);
    EXPECT_EQ(OpenFileCache::OpenCount(), base + 8);
    EXPECT_FALSE(files[0]->CanClose());
    // The idle order from head to tail is now 0, 7, 6, 5, 4, 3, 2, 1, so the next file to need a
    // slot pushes out files[1] and not files[0].
    files[0]->Close();  // now the most recently released

    files[8]->Open();
    EXPECT_FALSE(files[1]->IsOpen());  // released longest ago
    EXPECT_TRUE(files[0]->IsOpen());
    EXPECT_EQ(OpenFileCache::OpenCount(), base + 8);

    // Every open file in use: the limit is passed, nothing fails.
    std::vector<MessageFile*> held;
    // files[1] was closed by the eviction and files[8] is still held from above, so these seven
    // bring the files in use to eight and leave nothing idle to close.
    for (int i : {0, 2, 3, 4, 5, 6, 7}) {
        files[i]->Open();
        held.push_back(files[i].get());
    }
    files[9]->Open();
    EXPECT_TRUE(files[9]->IsOpen());
    EXPECT_EQ(OpenFileCache::OpenCount(), base + 9);
    // Every Open needs its matching Close before the files are destroyed; after that, clear() must
    // bring the count back to the starting value.
    for (MessageFile* file : held) file->Close();
    files[9]->Close();
    files[8]->Close();
    files.clear();
    EXPECT_EQ(OpenFileCache::OpenCount(), base);
}

TEST_F(ContentFiles, NotationFilesStayOpenEightAtATime) {
    std::vector<std::unique_ptr<MessageFile>> files;
    const uint32_t base = OpenReadWriteFileCache::OpenCount();
    for (int i = 0; i < 9; ++i) {
        files.push_back(std::make_unique<MessageFile>(&m_site, FileLocation((m_dir / ("n" + std::to_string(i) + ".zkm")).c_str())));
        // Write opens the notation file and releases it again, so it becomes idle without an
        // explicit Close. The ninth write therefore finds eight idle files and closes the first.
        files.back()->GetNotationFile().Write(Notation(1, {Notation::cLeaf, 0, 1, 0}), 0);
    }
    EXPECT_EQ(OpenReadWriteFileCache::OpenCount(), base + 8);
    EXPECT_FALSE(files[0]->GetNotationFile().IsOpen());  // released longest ago
    EXPECT_TRUE(files[8]->GetNotationFile().IsOpen());
    // A notation file left read-only is still written.
    files[0]->GetNotationFile().RealClose();
    ASSERT_EQ(chmod(files[0]->GetNotationFileLocation().FullPathName(), 0444), 0);
    // Writing at index 1 appends after the record at index 0, giving the count of two.
    files[0]->GetNotationFile().Write(Notation(2, {Notation::cLeaf, 0, 1, 0}), 1);
    EXPECT_EQ(files[0]->GetNotationFile().RecordCount(), 2u);
    // Every open notation file in use: the limit is passed.
    for (auto& file : files) file->GetNotationFile().Open();
    EXPECT_EQ(OpenReadWriteFileCache::OpenCount(), base + 9);
    for (auto& file : files) file->GetNotationFile().Close();
    files.clear();
    EXPECT_EQ(OpenReadWriteFileCache::OpenCount(), base);
}

// ---- the message cache ---------------------------------------------------------------

TEST_F(ContentFiles, The1251stHeaderEvictsTheOneReleasedLongestAgo) {
    MessageCache& cache = MessageCache::TheMessageCache();
    cache.ReleaseAll();
    // Two more than the capacity of 1250, so that there are uncached items left to force
    // evictions.
    auto items = Items("m.zkm", 1252);
    for (uint32_t i = 0; i < 1250; ++i) {
        // The reference dies at the end of each pass, so headers are released in index order and
        // item 0 becomes the oldest.
        MessageReference header((*items)[i]);
        ASSERT_STREQ(header->Subject(), std::to_string(i + 1).c_str());
    }
    EXPECT_EQ(cache.EntryCount(), 1250u);
    { MessageReference again((*items)[0]); }  // 0 is now the most recently released
    { MessageReference next((*items)[1250]); }
    EXPECT_EQ(cache.EntryCount(), 1250u);
    // GetMessage reports what is cached without loading it, so a null result shows the eviction.
    // Item 0 survived because it was touched again, which left item 1 as the oldest.
    EXPECT_NE((*items)[0].GetMessage(), nullptr);
    EXPECT_EQ((*items)[1].GetMessage(), nullptr);
    EXPECT_NE((*items)[2].GetMessage(), nullptr);
    // Re-read when asked again.
    MessageReference reread((*items)[1]);
    EXPECT_STREQ(reread->Subject(), "2");
    EXPECT_EQ((*items)[2].GetMessage(), nullptr);
}

TEST_F(ContentFiles, WithEveryHeaderReferencedTheCacheGrowsInsteadOfFailing) {
    MessageCache& cache = MessageCache::TheMessageCache();
    cache.ReleaseAll();
    auto items = Items("m.zkm", 1251);
    std::vector<std::unique_ptr<MessageReference>> held;
    // Holding all 1251 references leaves no released header to evict, so the last one is added
    // beyond the capacity of 1250.
    for (uint32_t i = 0; i < 1251; ++i) held.push_back(std::make_unique<MessageReference>((*items)[i]));
    EXPECT_EQ(cache.EntryCount(), 1251u);
    EXPECT_STREQ((*held[1250])->Subject(), "1251");
    // The references are dropped before ReleaseAll so that no entry is still in use when the cache
    // is emptied.
    held.clear();
    // Back within the capacity at the next new entry.
    cache.ReleaseAll();
    EXPECT_EQ(cache.EntryCount(), 0u);
}

// ---- the notation cache ----------------------------------------------------------------

TEST_F(ContentFiles, The167thNotationEvictsTheOneReleasedLongestAgoWritingItFirst) {
    NotationCache& cache = NotationCache::TheNotationCache();
    cache.ReleaseAll();
    auto items = Items("n.zkm", 168);
    {
        NotationReference first((*items)[0]);
        // Set() gives write access and marks the notation as changed. It stays only in memory
        // until a flush or an eviction writes it.
        first.Set()->SetReportSequence(77);
    }
    // Items 1 to 165 join item 0 to make exactly 166 entries, the capacity. Item 0 was released
    // first, so it sits at the free tail, next in line for eviction.
    for (uint32_t i = 1; i < 166; ++i) {
        NotationReference notation((*items)[i]);
        ASSERT_EQ(notation->Id(), i + 1);
    }
    EXPECT_EQ(cache.EntryCount(), 166u);
    EXPECT_EQ(cache.FreeTail(), (*items)[0].GetNotation());
    { NotationReference next((*items)[166]); }
    EXPECT_EQ(cache.EntryCount(), 166u);
    EXPECT_EQ((*items)[0].GetNotation(), nullptr);
    Notation stored;
    // Reads record 0 straight from the file. Going through a NotationReference would load it into
    // the cache and evict another entry.
    items->File().GetNotationFile().Read(stored, 0);
    EXPECT_EQ(stored.ReportSequence(), 77u);  // the change was written on eviction

    std::vector<std::unique_ptr<NotationReference>> held;
    // With all 168 references alive nothing can be evicted, so the cache passes its capacity by
    // two. held is declared after items and is thus destroyed first, releasing the notations while
    // their file still exists.
    for (uint32_t i = 0; i < 168; ++i) held.push_back(std::make_unique<NotationReference>((*items)[i]));
    EXPECT_EQ(cache.EntryCount(), 168u);
}

// A notation file that cannot be written (a full disk) never stops the
// agent: the change stays cached, the file is taken out of the index, and
// the write succeeds once the disk has room.
TEST_F(ContentFiles, NotationWriteFailuresKeepTheChangeAndMakeTheFileProblematic) {
    NotationCache& cache = NotationCache::TheNotationCache();
    cache.ReleaseAll();
    auto items = Items("w.zkm", 167);
    {
        NotationReference notation((*items)[0]);
        notation.Set()->SetReportSequence(5);
    }
    FileSystemCallsOverride calls;
    // Each positioned write now fails as on a full disk. Reads are untouched, so notations can
    // still be loaded.
    calls.Calls().PWrite = [](int, const void*, size_t, off_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_THROW(cache.FlushDirty(m_site), MessageFileError);
    try {
        // The second flush meets the same change again, since a failed write leaves it dirty. The
        // error names the file, which lets a caller tell which one to take out of the index.
        cache.FlushDirty(m_site);
    } catch (const MessageFileError& error) {
        EXPECT_EQ(error.File(), &items->File());
    }
    // Eviction at capacity keeps the dirty tail and goes past the capacity.
    for (uint32_t i = 1; i < 166; ++i) NotationReference notation((*items)[i]);
    EXPECT_NO_THROW({ NotationReference notation((*items)[166]); });
    EXPECT_EQ(cache.EntryCount(), 167u);
    ASSERT_NE((*items)[0].GetNotation(), nullptr);
    EXPECT_TRUE((*items)[0].GetNotation()->Dirty());

    // Only the write call is restored. The flush that follows succeeds because the notation was
    // still cached and dirty.
    calls.Calls().PWrite = FileSystemCalls::Real().PWrite;
    cache.FlushDirty(m_site);
    Notation stored;
    items->File().GetNotationFile().Read(stored, 0);
    EXPECT_EQ(stored.ReportSequence(), 5u);
}

TEST_F(ContentFiles, AFailingFlushTakesTheFileOutOfTheIndex) {
    const std::string path = m_dir / "i.zkm";
    WriteWholeFile(path, "Subject: a\r\n\r\n");
    MessageFile file(&m_site, FileLocation(path.c_str()));
    // Starts from a file that is present, so that the expectation below can only be met by the
    // failed flush marking it missing.
    file.SetFileMissing(false);
    AdviceList& index = AdviceList::TheAdviceList();
    // One entry with id 9 covering bytes 0 to 14, which is the whole file: ten characters of
    // subject line and two line ends of two bytes each.
    index.AdviceStart(file, 0, {0, 14}, 0, false, true, false, cUnevaluatedFingerprint, false, false, 9, false,
                      false, true);
    file.GetNotationFile().Write(Notation(9, index[0].PersistentData()), 0);
    // Changes the index record after its notation was stored, which leaves something for the flush
    // to write.
    index.Record(0).SetUserNotify(true);
    {
        FileSystemCallsOverride calls;
        calls.Calls().PWrite = [](int, const void*, size_t, off_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        // Unlike the flush of the notation cache, this one handles the error itself: it marks the
        // file missing and removes its entries.
        EXPECT_NO_THROW(index.FlushDirty(m_site));
    }
    EXPECT_TRUE(file.FileMissing());
    EXPECT_EQ(index.GetLength(), 0u);
    // The file is a local object and is gone before TearDown, so the index is released while the
    // file still exists.
    AdviceList::ReleaseAll();
}

// ---- content files -----------------------------------------------------------------------

TEST_F(ContentFiles, SpreadFactorsAreDrawnOnceFromTheTable) {
    // The position in the table is shared by all files. Resetting it makes the ranges expected
    // below independent of tests that ran earlier.
    MessageFile::ResetSpreadFactorCursor();
    MessageFile quick(&m_site, "/none/q.zkm"), first(&m_site, "/none/a.zkm"), second(&m_site, "/none/b.zkm");
    // The first period set decides the factor. This very short one gives 0, and the later 100
    // seconds does not draw again.
    quick.SetEvaluationPeriod(TimeInterval(999999), TimeInterval(0), Instant());
    EXPECT_EQ(quick.SpreadFactor(), 0);
    quick.SetEvaluationPeriod(TimeInterval::Seconds(100), TimeInterval(0), Instant());
    EXPECT_EQ(quick.SpreadFactor(), 0);
    EXPECT_EQ(quick.SpreadOffset(), TimeInterval(0));

    first.SetEvaluationPeriod(TimeInterval::Seconds(1), TimeInterval(0), Instant(5));
    second.SetEvaluationPeriod(TimeInterval::Seconds(1000), TimeInterval::Seconds(3), Instant(6));
    EXPECT_GE(first.SpreadFactor(), 0);
    EXPECT_LE(first.SpreadFactor(), 4);
    // The second draw from the table falls in 320 to 324. It serves as an offset in whole seconds,
    // so a factor of 322 means 322 seconds.
    EXPECT_GE(second.SpreadFactor(), 320);
    EXPECT_LE(second.SpreadFactor(), 324);
    EXPECT_EQ(second.SpreadOffset(), TimeInterval::Seconds(second.SpreadFactor()));
    EXPECT_EQ(second.ChildEvaluationPeriod(), TimeInterval::Seconds(3));
    // Clears the period and the time of the last evaluation but keeps the factor, so the file
    // holds its place in the spread.
    second.ResetEvaluationPeriod();
    EXPECT_EQ(second.EvaluationPeriod(), TimeInterval(0));
    EXPECT_EQ(second.LastEvaluation(), Instant());
    EXPECT_GE(second.SpreadFactor(), 320);
}

TEST_F(ContentFiles, ChangesAreToldByLengthAndTime) {
    const std::string path = m_dir / "c.zkm";
    WriteWholeFile(path, "abc");
    MessageFile file(&m_site, FileLocation(path.c_str()));
    EXPECT_TRUE(file.UnparsedFile());
    file.FileInSync();
    EXPECT_FALSE(file.UnparsedFile());
    EXPECT_EQ(file.Length(), 3u);
    EXPECT_FALSE(file.FileChanged());
    // A file longer than 4 GiB always counts as changed.
    ASSERT_EQ(truncate(path.c_str(), (int64_t{1} << 32) + 3), 0);
    file.FileInSync();
    EXPECT_EQ(file.Length(), 3u);
    EXPECT_TRUE(file.FileChanged());
    ASSERT_EQ(truncate(path.c_str(), 3), 0);
    // With the file gone there is no length or time to compare. Both FileChanged and FileInSync
    // report this by throwing, with the file attached to the error.
    std::filesystem::remove(path);
    try {
        file.FileChanged();
        ADD_FAILURE() << "a missing file";
    } catch (const MessageFileError& error) {
        EXPECT_EQ(error.File(), &file);
    }
    EXPECT_THROW(file.FileInSync(), MessageFileError);
}

TEST_F(ContentFiles, FilesOfASiteChainNewestFirstAndOwnTheirNotationFiles) {
    MessageFile* a = MessageFile::AddMessageFile(m_site, FileLocation((m_dir / "a.zkm").c_str()));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->FileMissing());
    a->GetNotationFile().Write(Notation(1, {Notation::cLeaf, 0, 1, 0}), 0);
    // A location already in the site's chain is refused with null, and the existing object stays
    // the only one for that path.
    EXPECT_EQ(MessageFile::AddMessageFile(m_site, FileLocation((m_dir / "a.zkm").c_str())), nullptr);
    MessageFile* b = MessageFile::AddMessageFile(m_site, FileLocation((m_dir / "b.zkm").c_str()));
    std::vector<MessageFile*> chain;
    for (MessageFileLoop loop(&m_site); loop.Unfinished(); ++loop) chain.push_back(&loop.Current());
    EXPECT_EQ(chain, (std::vector<MessageFile*>{b, a}));

    // The path is copied into a string because it is needed after a has been deleted.
    const std::string notations = a->GetNotationFileLocation().FullPathName();
    EXPECT_TRUE(PathExists(notations));
    // Deleting the object unlinks it from the site's chain and removes its notation file from
    // disk, leaving b as the first file.
    delete a;
    EXPECT_FALSE(PathExists(notations));
    EXPECT_EQ(MessageFile::First(&m_site), b);
    delete b;
    EXPECT_EQ(MessageFile::First(&m_site), nullptr);
}

TEST_F(ContentFiles, AHolderDeletesThePreparedFilesOnlyAfterACommit) {
    // The uncommitted pass runs first and deletes its file at the end, so the same path can be
    // added again in the second pass.
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        MessageFile* file = MessageFile::AddMessageFile(m_site, FileLocation((m_dir / "d.zkm").c_str()));
        ASSERT_NE(file, nullptr);
        file->GetNotationFile().Write(Notation(4, {Notation::cLeaf, 0, 1, 0}), 0);
        const std::string notations = file->GetNotationFileLocation().FullPathName();
        {
            // The outcome is settled by the time the holder leaves this scope. Without a commit
            // the notation file is usable again with its one record; after a commit the
            // MessageFile itself is gone.
            NotationHolder holder;
            holder.PrepareToDelete(*file);
            EXPECT_TRUE(PathExists(file->GetTempNotationFileLocation().FullPathName()));
            if (commit) holder.Commit();
        }
        if (commit) {
            EXPECT_EQ(MessageFile::First(&m_site), nullptr);
            EXPECT_FALSE(PathExists(notations));
        } else {
            EXPECT_EQ(MessageFile::First(&m_site), file);
            EXPECT_EQ(file->GetNotationFile().RecordCount(), 1u);
            // Only the uncommitted pass may delete the file here. After a commit the pointer is
            // dangling.
            delete file;
        }
    }
}

// ---- restoring the index from stored notations ----------------------------------------------

TEST_F(ContentFiles, RestoreNotationsRebuildsTheRunOrReadsTheFileAgain) {
    const std::string path = m_dir / "r.zkm";
    WriteWholeFile(path, "Subject: a\r\n\r\nSubject: b\r\n\r\n");
    MessageFile file(&m_site, FileLocation(path.c_str()));
    // Marks the content as already parsed, so the restore can trust the stored ranges instead of
    // reading the file again.
    file.FileInSync();
    file.SetFileMissing(false);
    // A block of two current records: 0 a leaf, 1 an offer whose analysed
    // date is cleared (action flag 0x10 without 0x100).
    std::string block(4, '\0');
    // The block opens with a four-byte record count, most significant byte first, so the bytes 0,
    // 0, 0, 2 mean two records.
    block[3] = 2;
    // The ranges 0 to 14 and 14 to 28 are the two messages written above, each 14 bytes long, and
    // match the file without a gap.
    std::vector<Notation> records{Notation(31, {Notation::cLeaf | Notation::cRelevant, 0, 14, 0}),
                                  Notation(32, {Notation::cLeaf | Notation::cOffer, 14, 28, 0})};
    records[1].ActionState().flagWord = 0x11;
    records[1].SetDateAnalyzed(Instant(5000000));
    for (const Notation& n : records) {
        NotationBuffer buffer;
        n.Pack(buffer);
        block.append(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    }
    WriteWholeFile(m_dir / "SiteData", block);

    AdviceList& index = AdviceList::TheAdviceList();
    {
        FileReadingPath site(FileLocation((m_dir / "SiteData").c_str()));
        FileReader reader(site, 0);
        NotationFile::RestoreNotations(file, reader, index, Notation::cCurrent);
        // The reader must end exactly behind the last record, so that whatever follows in the same
        // stream can be read next.
        EXPECT_EQ(reader.Position(), block.size());
    }
    ASSERT_EQ(index.GetLength(), 2u);
    EXPECT_EQ(index[1].Id(), 32u);
    EXPECT_EQ(index[1].IndexInFile(), 1u);
    EXPECT_TRUE(index[0].Has(Notation::cRelevant | MessageLocation::cComplete));
    EXPECT_EQ(index[0].Fingerprint(), cUnevaluatedFingerprint);
    EXPECT_EQ(NotationReference(index[1])->DateAnalyzed(), Instant());
    // The title comes from the content file through the restored range, as the records themselves
    // were given no subject.
    EXPECT_EQ(index.GetWindowTitle(1), Stringy("b"));
    AdviceList::ReleaseAll();

    // Changed since parsed: read again through the merge receiver, the
    // stored notations carried over by id; a block that cannot be imported:
    // read again with fresh notations.
    const std::string digest =
        "Content-Type: multipart/digest; boundary=A\r\n\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 32\r\nSubject: b\r\n\r\nbody\r\n"
        "--A\r\nContent-Type: text/plain\r\nX-Kestle-Id: 31\r\nSubject: a\r\n\r\nbody\r\n--A--\r\n";
    WriteWholeFile(path, digest);
    // A block that validates but holds a record with an empty range.
    std::string emptyRange = block;
    // Skips the four-byte count and the first eight bytes of record 0, then takes the lowest byte
    // of the range end, turning 14 into 0.
    emptyRange[4 + 8 + 3] = 0;  // range end 0 = range start
    struct Case {
        const char* name;
        std::string block;
        bool inSync;
        bool carried;
    };
    // The relevant flag was stored only with id 31, so finding it on that item shows whether the
    // old notations were used. The first case carries it over, the other two must not.
    const Case cases[] = {{"changed", block, false, true},
                          {"not importable", block.substr(0, 50), false, false},
                          {"a record with an empty range", emptyRange, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(m_dir / "SiteData", c.block);
        // For the empty range the file has to look unchanged, otherwise it would be read again for
        // that reason and the bad record would not be what is tested.
        if (c.inSync) file.FileInSync();
        FileReadingPath site(FileLocation((m_dir / "SiteData").c_str()));
        FileReader reader(site, 0);
        AdviceList& again = AdviceList::TheAdviceList();
        NotationFile::RestoreNotations(file, reader, again, Notation::cCurrent);
        ASSERT_EQ(again.GetLength(), 3u);  // the digest and its two items
        // Entry 0 is the digest, entry 1 the item with id 32 and entry 2 the item with id 31.
        EXPECT_EQ(again[2].Id(), 31u);
        EXPECT_EQ(again[2].IndexInFile(), 2u);
        EXPECT_EQ(again[2].Has(Notation::cRelevant), c.carried);
        EXPECT_EQ(again.GetWindowTitle(2), Stringy("a"));
        EXPECT_FALSE(file.FileChanged());  // recorded in sync by the reading
        AdviceList::ReleaseAll();
        // Empties the cache so that the next case cannot find notations left by this one.
        NotationCache::TheNotationCache().ReleaseAll();
        // The next case starts from a file whose change is not yet seen.
        WriteWholeFile(path, digest + " ");
    }
}

}  // namespace
