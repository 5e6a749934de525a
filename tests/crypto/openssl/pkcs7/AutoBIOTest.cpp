/*
 * Checks the BIOs that let OpenSSL read from a DataReader and write to a DataWriter, the file
 * BIOs, and the order in which a chain frees its BIOs. Small in-memory readers and writers stand
 * at the far end and can be told to throw. Such an exception has to come back through OpenSSL's C
 * calls as a return value of -1, which the stream operators turn into exceptions again.
 */
#include "crypto/openssl/pkcs7/AutoBIO.h"

#include <gtest/gtest.h>

#include <openssl/err.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/openssl/OpenSSLError.h"
#include "foundation/streams/DataReader.h"
#include "foundation/streams/DataWriter.h"
#include "foundation/strings/FileLocation.h"
#include "support/TestSupport.h"

namespace {

// Gives its text at most cPiece bytes a read; throws from the read once
// m_throwAt bytes are given.
class PieceReader : public DataReader {
public:
    explicit PieceReader(std::string text, size_t throwAt = std::string::npos)
        : m_text(std::move(text)), m_throwAt(throwAt) {}
    bool Finished() const override { return m_at == m_text.size(); }
    using DataReader::operator>>;
    void operator>>(Buffer& buffer) override {
        // Checked only when a read begins, so a limit inside a piece takes effect at the next
        // read. With a limit of 5 the first read gives five bytes and the second throws.
        if (m_at >= m_throwAt) throw std::runtime_error("the source failed");
        // The smallest of the piece size, the room in the buffer and the text left, so neither end
        // is overrun.
        size_t n = std::min<size_t>({cPiece, buffer.UnusedLength(), m_text.size() - m_at});
        buffer << ConstData(m_text.data() + m_at, static_cast<uint32_t>(n));
        m_at += n;
    }

private:
    static constexpr size_t cPiece = 5;
    std::string m_text;
    size_t m_throwAt;
    size_t m_at = 0;
};

class StringWriter : public DataWriter {
public:
    DataWriter& operator<<(ConstData bytes) override {
        // Throws before anything is appended, so m_text holds only the bytes that were accepted.
        if (m_fail) throw std::runtime_error("the sink failed");
        m_text.append(bytes.Chars(), bytes.Length());
        return *this;
    }
    std::string m_text;
    bool m_fail = false;
};

TEST(ReadingBIO, ReadsTheReaderToItsEnd) {
    // Declared before the BIO and so destroyed after it, as the BIO reads from it.
    PieceReader reader("twelve bytes");
    AutoBIO bio = NewReadingBIO(reader);
    EXPECT_NE(BIO_method_type(bio) & BIO_TYPE_SOURCE_SINK, 0);
    EXPECT_STREQ(BIO_method_name(bio), "data reader");
    EXPECT_EQ(BIO_eof(bio), 0);
    // The answer is 1 and not a number of bytes: twelve are still to come.
    EXPECT_EQ(BIO_pending(bio), 1);
    std::string text;
    char area[64];
    int n;
    while ((n = BIO_read(bio, area, sizeof area)) > 0) text.append(area, static_cast<size_t>(n));
    // The end of the data gives 0, unlike the -1 of a failed read.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(text, "twelve bytes");
    EXPECT_EQ(BIO_eof(bio), 1);
    EXPECT_EQ(BIO_pending(bio), 0);
    EXPECT_EQ(BIO_flush(bio), 0);  // every other control is refused

    byte room[4];
    Buffer buffer(Data(room, 4u));
    EXPECT_THROW(bio.Get() >> buffer, BIOReadFailed);  // the end is a failure here
    ERR_clear_error();
}

TEST(ReadingBIO, AThrowingReaderIsAFailedRead) {
    PieceReader reader("0123456789", 5);
    AutoBIO bio = NewReadingBIO(reader);
    byte area[16];
    Buffer buffer(Data(area, sizeof area));
    bio.Get() >> buffer;
    EXPECT_EQ(MakeString(buffer.Used()), "01234");
    EXPECT_EQ(BIO_read(bio, area, sizeof area), -1);
    Buffer full(Data(area, 0u));
    bio.Get() >> full;  // no room: no read
    // This buffer still has 11 of its 16 bytes free, so the read is really tried, and it fails.
    EXPECT_THROW(bio.Get() >> buffer, BIOReadFailed);
    ERR_clear_error();
}

TEST(WritingBIO, WritesPutsAndFlushes) {
    StringWriter writer;
    AutoBIO bio = NewWritingBIO(writer);
    EXPECT_STREQ(BIO_method_name(bio), "data writer");
    bio.Get() << ConstData("abc");
    EXPECT_EQ(BIO_puts(bio, "def"), 3);
    EXPECT_EQ(BIO_printf(bio, "%d", 42), 2);
    FlushBIO(bio);
    EXPECT_EQ(BIO_ctrl(bio, BIO_CTRL_EOF, 0, nullptr), 0);
    EXPECT_EQ(writer.m_text, "abcdef42");

    writer.m_fail = true;
    // The writer's exception becomes -1 for callers of the C functions and BIOWriteFailed for
    // users of the operator.
    EXPECT_EQ(BIO_write(bio, "x", 1), -1);
    EXPECT_EQ(BIO_puts(bio, "x"), -1);
    EXPECT_THROW(bio.Get() << ConstData("x"), BIOWriteFailed);
    bio.Get() << ConstData();  // nothing to write: no call, no failure
    ERR_clear_error();
}

TEST(FileBIO, MissingFilesAndTruncation) {
    testsupport::TempDir dir;
    EXPECT_THROW(NewFileReadBIO(FileLocation((dir / "missing").c_str())), BIO_read_filenameFailed);
    ERR_clear_error();
    EXPECT_THROW(NewFileWriteBIO(FileLocation((dir / "no/such/dir").c_str())), BIO_write_filenameFailed);
    ERR_clear_error();

    const std::string path = dir / "file";
    // The old content is longer than the new, so any of it left behind would show after "new".
    testsupport::WriteWholeFile(path, "a longer old content");
    {
        // The inner scope closes the file, which writes out buffered bytes before the file is read
        // back.
        AutoBIO out = NewFileWriteBIO(FileLocation(path.c_str()));
        out.Get() << ConstData("new");
    }
    EXPECT_EQ(testsupport::ReadWholeFile(path), "new");
    AutoBIO in = NewFileReadBIO(FileLocation(path.c_str()));
    byte area[16];
    Buffer buffer(Data(area, sizeof area));
    in.Get() >> buffer;
    EXPECT_EQ(MakeString(buffer.Used()), "new");
}

// Names of the freed BIOs in order; global because the callback is a plain function. Each check
// clears it first.
std::vector<std::string> gFreed;

// OpenSSL calls this for other operations too, so the kind is checked. The return value of 1 lets
// the operation go on; 0 at a free would stop the BIO from being freed.
long RecordFree(BIO* bio, int operation, const char*, size_t, int, long, int, size_t*) {
    if (operation == BIO_CB_FREE) gFreed.push_back(static_cast<const char*>(BIO_get_callback_arg(bio)));
    return 1;
}

AutoBIO NamedBIO(const char* name) {
    AutoBIO bio = NewBIO(BIO_s_null());
    BIO_set_callback_ex(bio, &RecordFree);
    // The BIO keeps only the pointer, so the name must outlive it, as the string literals used
    // here do.
    BIO_set_callback_arg(bio, const_cast<char*>(name));
    return bio;
}

TEST(AutoBIODeque, FreesTheWholeChainFrontToBack) {
    gFreed.clear();
    {
        AutoBIODeque chain(NamedBIO("first"));
        chain.PushBack(NamedBIO("second"));
        chain.PushBack(NamedBIO("third"));
    }
    EXPECT_EQ(gFreed, (std::vector<std::string>{"first", "second", "third"}));
    gFreed.clear();
    // Declared outside the inner scope, so it still owns the BIO when chain is destroyed. An empty
    // list afterwards shows that the move left chain nothing to free.
    AutoBIODeque moved;
    {
        AutoBIODeque chain(NamedBIO("only"));
        moved = std::move(chain);
        EXPECT_TRUE(chain.IsEmpty());
    }
    EXPECT_TRUE(gFreed.empty());
}

}  // namespace
