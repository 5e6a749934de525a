// ZlibFilter: a DataFilter that compresses (deflate) or decompresses
// (inflate) a stream in the zlib format, with its header and Adler-32
// trailer. The owner feeds all input through the filter operation, then calls
// Flush with fresh output room until LastResult() is Z_STREAM_END. A
// decompressing filter may be given an output limit, so that unpacking data
// from outside cannot grow without bound before it is checked. Where the
// build found ISA-L, a decompressing filter inflates through ISA-L's
// streaming decoder, several times zlib's speed, with the same results,
// errors, limit and streaming; zlib's inflate remains the fallback (and may
// be asked for). A filter belongs to one thread at a time; it owns its
// stream and ends it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "foundation/streams/DataFilter.h"
#include "foundation/errors/DebuggableException.h"

// The zlib stream cannot be initialised.
ZIV_EXCEPTION_CLASS(ZlibInitError, DebuggableException);
// A zlib call failed (anything but Z_OK or Z_STREAM_END), a decompressed
// stream is followed by further bytes, or it is cut off at Flush.
ZIV_EXCEPTION_CLASS(ZlibError, DebuggableException);
// The filter would produce more than its output limit.
ZIV_EXCEPTION_CLASS(ZlibOutputLimitExceeded, ZlibError);

class ZlibFilter : public DataFilter {
public:
    enum ZlibAction { cCompress = 0, cDecompress = 1 };
    static constexpr uint64_t cNoOutputLimit = std::numeric_limits<uint64_t>::max();

    // Which decoder a decompressing filter uses: the fastest there is, or
    // zlib's own.
    enum Inflater { cFastestInflater = 0, cZlibInflater = 1 };

    // Deflate at the default level, or inflate; throws ZlibInitError.
    explicit ZlibFilter(ZlibAction action, Inflater inflater = cFastestInflater);
    ~ZlibFilter() override;
    ZlibFilter(const ZlibFilter&) = delete;
    ZlibFilter& operator=(const ZlibFilter&) = delete;

    using DataFilter::operator();
    // One zlib call over all of in and all of out's room; advances in by what
    // zlib consumed and out by what it produced. Throws ZlibError for a
    // failing call (Z_BUF_ERROR too: no progress was possible), and, when
    // decompressing, for input left over after the end of the stream;
    // ZlibOutputLimitExceeded past the output limit. Cursors do not move
    // when it throws.
    void operator()(ConstBuffer& in, Buffer& out) override;
    // One call without input that finishes the stream into out's room; the
    // same errors. Decompressing, a stream that is cut off (nothing more can
    // come out and its end was not seen) throws ZlibError, on either
    // inflater: an empty input (no header at all) too, and every cut.
    void Flush(Buffer& out);

    // The result code of the last zlib call: Z_STREAM_END until the first.
    int32_t LastResult() const { return m_lastResult; }
    ZlibAction Action() const { return m_action; }

    // The most bytes the filter may produce in all; cNoOutputLimit (the
    // default) for no limit.
    void SetOutputLimit(uint64_t limit) { m_outputLimit = limit; }
    uint64_t OutputLimit() const { return m_outputLimit; }
    // Bytes produced so far.
    uint64_t TotalOut() const { return m_fast ? m_fastTotalOut : m_stream.total_out; }

    // Whether this build has a decoder faster than zlib's (ISA-L), and
    // whether this filter inflates through it.
    static bool HasFastInflater();
    bool UsesFastInflater() const { return m_fast != nullptr; }

protected:
    int32_t m_lastResult = Z_STREAM_END;

private:
    struct FastInflater;  // ISA-L's state, where the build has it

    void Run(ConstBuffer& in, Buffer& out, int flush);
    void RunFast(ConstBuffer& in, Buffer& out);
    // The output room of one call: out's, cut to one byte past the limit.
    uint32_t RoomWithinLimit(const Buffer& out, uint64_t produced) const;

    z_stream m_stream{};  // unused while m_fast inflates
    std::unique_ptr<FastInflater> m_fast;
    uint64_t m_fastTotalOut = 0;
    ZlibAction m_action;
    uint64_t m_outputLimit = cNoOutputLimit;
};
