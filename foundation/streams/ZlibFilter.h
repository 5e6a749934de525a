// ZlibFilter: a DataFilter that compresses (deflate) or decompresses
// (inflate) a stream in the zlib format, with its header and Adler-32
// trailer. The owner feeds all input through the filter operation, then calls
// Flush with fresh output room until LastResult() is Z_STREAM_END. A
// decompressing filter may be given an output limit, so that unpacking data
// from outside cannot grow without bound before it is checked. A filter
// belongs to one thread at a time; it owns its zlib stream and ends it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <limits>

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

    // Deflate at the default level, or inflate; throws ZlibInitError.
    explicit ZlibFilter(ZlibAction action);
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
    // come out and its end was not seen) throws ZlibError.
    void Flush(Buffer& out);

    // The result code of the last zlib call: Z_STREAM_END until the first.
    int32_t LastResult() const { return m_lastResult; }
    ZlibAction Action() const { return m_action; }

    // The most bytes the filter may produce in all; cNoOutputLimit (the
    // default) for no limit.
    void SetOutputLimit(uint64_t limit) { m_outputLimit = limit; }
    uint64_t OutputLimit() const { return m_outputLimit; }
    // Bytes produced so far.
    uint64_t TotalOut() const { return m_stream.total_out; }

protected:
    int32_t m_lastResult = Z_STREAM_END;

private:
    void Run(ConstBuffer& in, Buffer& out, int flush);

    z_stream m_stream{};
    ZlibAction m_action;
    uint64_t m_outputLimit = cNoOutputLimit;
};
