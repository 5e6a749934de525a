#include "foundation/streams/ZlibFilter.h"

namespace {

// The zlib version the filter is written against; zlib accepts any version
// text of the same major number.
constexpr const char* cZlibVersion = "1.2.3";

}  // namespace

ZlibFilter::ZlibFilter(ZlibAction action) : m_action(action) {
    // zalloc, zfree and opaque left null: zlib's own allocation functions.
    constexpr int cStreamSize = static_cast<int>(sizeof(z_stream));
    const int result = action == cCompress ? deflateInit_(&m_stream, Z_DEFAULT_COMPRESSION, cZlibVersion, cStreamSize)
                                           : inflateInit_(&m_stream, cZlibVersion, cStreamSize);
    if (result != Z_OK) throw ZlibInitError();
}

ZlibFilter::~ZlibFilter() {
    if (m_action == cCompress) {
        deflateEnd(&m_stream);
    } else {
        inflateEnd(&m_stream);
    }
}

void ZlibFilter::operator()(ConstBuffer& in, Buffer& out) { Run(in, out, Z_NO_FLUSH); }

void ZlibFilter::Flush(Buffer& out) {
    ConstBuffer none;
    // Z_FINISH would make inflate report Z_BUF_ERROR whenever the stream does
    // not end within this one call, so a flush into a small area could never
    // finish. Inflate gives out all it can anyway; Z_BUF_ERROR then means that
    // nothing more can come and the end was not seen: a cut-off stream.
    Run(none, out, m_action == cCompress ? Z_FINISH : Z_SYNC_FLUSH);
}

void ZlibFilter::Run(ConstBuffer& in, Buffer& out, int flush) {
    uint32_t room = out.UnusedLength();
    const uint64_t produced = m_stream.total_out;
    if (m_outputLimit != cNoOutputLimit) {
        // One byte more than allowed is enough to see the limit crossed.
        const uint64_t allowed = produced < m_outputLimit ? m_outputLimit - produced : 0;
        if (allowed < room) room = static_cast<uint32_t>(allowed + 1);
    }
    // zlib never writes through next_in; the cast only fits its declaration.
    m_stream.next_in = const_cast<Bytef*>(in.Current());
    m_stream.avail_in = in.UnreadLength();
    m_stream.next_out = out.Current();
    m_stream.avail_out = room;
    const int result = m_action == cCompress ? deflate(&m_stream, flush) : inflate(&m_stream, flush);
    m_lastResult = result;
    if (result != Z_OK && result != Z_STREAM_END) throw ZlibError();
    if (m_stream.total_out - produced > 0 && m_stream.total_out > m_outputLimit) {
        m_lastResult = Z_BUF_ERROR;
        throw ZlibOutputLimitExceeded();
    }
    // Bytes after the end of a decompressed stream are no part of it; zlib
    // would take none of them and report the end again for ever.
    if (result == Z_STREAM_END && m_action == cDecompress && m_stream.avail_in != 0) {
        m_lastResult = Z_DATA_ERROR;
        throw ZlibError();
    }
    in.Advance(in.UnreadLength() - m_stream.avail_in);
    out.Advance(room - m_stream.avail_out);
}
