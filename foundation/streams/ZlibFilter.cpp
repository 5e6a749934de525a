#include "foundation/streams/ZlibFilter.h"

#ifdef ZIV_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

// ISA-L's decoding state is large (its history and look-ahead areas), so it
// lives apart from the filter, made only for an inflating filter.
struct ZlibFilter::FastInflater {
#ifdef ZIV_HAVE_ISAL
    inflate_state state;
#endif
};

namespace {

// The zlib version the filter is written against; zlib accepts any version
// text of the same major number.
constexpr const char* cZlibVersion = "1.2.3";

}  // namespace

bool ZlibFilter::HasFastInflater() {
#ifdef ZIV_HAVE_ISAL
    return true;
#else
    return false;
#endif
}

ZlibFilter::ZlibFilter(ZlibAction action, Inflater inflater) : m_action(action) {
#ifdef ZIV_HAVE_ISAL
    if (action == cDecompress && inflater == cFastestInflater) {
        m_fast = std::make_unique<FastInflater>();
        isal_inflate_init(&m_fast->state);
        // The zlib format: header, deflate data, Adler-32 of the output,
        // which ISA-L checks.
        m_fast->state.crc_flag = ISAL_ZLIB;
        return;
    }
#else
    (void)inflater;
#endif
    // zalloc, zfree and opaque left null: zlib's own allocation functions.
    constexpr int cStreamSize = static_cast<int>(sizeof(z_stream));
    const int result = action == cCompress ? deflateInit_(&m_stream, Z_DEFAULT_COMPRESSION, cZlibVersion, cStreamSize)
                                           : inflateInit_(&m_stream, cZlibVersion, cStreamSize);
    if (result != Z_OK) throw ZlibInitError();
}

ZlibFilter::~ZlibFilter() {
    if (m_fast) return;  // ISA-L's state holds nothing allocated
    if (m_action == cCompress) {
        deflateEnd(&m_stream);
    } else {
        inflateEnd(&m_stream);
    }
}

void ZlibFilter::operator()(ConstBuffer& in, Buffer& out) {
    if (m_fast) return RunFast(in, out);
    Run(in, out, Z_NO_FLUSH);
}

void ZlibFilter::Flush(Buffer& out) {
    ConstBuffer none;
    if (m_fast) return RunFast(none, out);
    // Z_FINISH would make inflate report Z_BUF_ERROR whenever the stream does
    // not end within this one call, so a flush into a small area could never
    // finish. Inflate gives out all it can anyway; Z_BUF_ERROR then means that
    // nothing more can come and the end was not seen: a cut-off stream.
    Run(none, out, m_action == cCompress ? Z_FINISH : Z_SYNC_FLUSH);
}

uint32_t ZlibFilter::RoomWithinLimit(const Buffer& out, uint64_t produced) const {
    uint32_t room = out.UnusedLength();
    if (m_outputLimit != cNoOutputLimit) {
        // One byte more than allowed is enough to see the limit crossed.
        const uint64_t allowed = produced < m_outputLimit ? m_outputLimit - produced : 0;
        if (allowed < room) room = static_cast<uint32_t>(allowed + 1);
    }
    return room;
}

void ZlibFilter::Run(ConstBuffer& in, Buffer& out, int flush) {
    const uint64_t produced = m_stream.total_out;
    const uint32_t room = RoomWithinLimit(out, produced);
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

// The same contract as zlib's inflate in Run: zlib's result codes in
// LastResult, Z_BUF_ERROR (thrown) when a call can make no progress, the
// end of the stream followed by further bytes an error, the limit checked
// on what was produced. ISA-L gives back the bytes it read ahead past the
// end of the stream, so what is left after the end is the caller's.
void ZlibFilter::RunFast(ConstBuffer& in, Buffer& out) {
#ifdef ZIV_HAVE_ISAL
    inflate_state& state = m_fast->state;
    const uint32_t room = RoomWithinLimit(out, m_fastTotalOut);
    const bool endedBefore = state.block_state == ISAL_BLOCK_FINISH;
    if (endedBefore && !in.Exhausted()) {
        m_lastResult = Z_DATA_ERROR;
        throw ZlibError();
    }
    state.next_in = const_cast<uint8_t*>(in.Current());
    state.avail_in = in.UnreadLength();
    state.next_out = out.Current();
    state.avail_out = room;
    const int result = isal_inflate(&state);
    const uint32_t consumed = in.UnreadLength() - state.avail_in;
    const uint32_t produced = room - state.avail_out;
    const bool ended = state.block_state == ISAL_BLOCK_FINISH;
    if (result != ISAL_DECOMP_OK && result != ISAL_END_INPUT && result != ISAL_OUT_OVERFLOW) {
        m_lastResult = result == ISAL_NEED_DICT ? Z_NEED_DICT : Z_DATA_ERROR;
        throw ZlibError();
    }
    if (ended) {
        m_lastResult = Z_STREAM_END;
    } else if (consumed == 0 && produced == 0 && !endedBefore) {
        m_lastResult = Z_BUF_ERROR;
        throw ZlibError();
    } else {
        m_lastResult = Z_OK;
    }
    m_fastTotalOut += produced;
    if (produced > 0 && m_fastTotalOut > m_outputLimit) {
        m_lastResult = Z_BUF_ERROR;
        throw ZlibOutputLimitExceeded();
    }
    // Bytes after the end may also still sit in ISA-L's bit buffer, read
    // ahead of the trailer.
    if (ended && (state.avail_in != 0 || state.read_in_length >= 8)) {
        m_lastResult = Z_DATA_ERROR;
        throw ZlibError();
    }
    in.Advance(consumed);
    out.Advance(produced);
#else
    (void)in;
    (void)out;
#endif
}
