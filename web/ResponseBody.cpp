/*
 * Collects a response body piece by piece, appending plain bytes directly or feeding them through
 * a zlib deflate stream with a gzip wrapper. The constructor opens the stream only when gzip is
 * asked for, add routes each piece, and finish flushes the compressor and hands the bytes out;
 * accepted reads an Accept-Encoding header.
 */
#include "web/ResponseBody.h"

#include <zlib.h>

#include <stdexcept>

struct ResponseBody::Stream {
    z_stream z {};
};

ResponseBody::ResponseBody(bool gzip)
    : FGzip(gzip)
{
    if (!FGzip)
        return;
    FStream = std::make_unique<Stream>();
    // 15 window bits, plus 16 for a gzip header and trailer; level 6, zlib's own default.
    if (deflateInit2(&FStream->z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("the compressor cannot be set up");
}

ResponseBody::~ResponseBody()
{
    if (FStream)
        deflateEnd(&FStream->z);
}

ResponseBody& ResponseBody::add(QByteArrayView bytes)
{
    if (FGzip)
        deflate(bytes, Z_NO_FLUSH);
    else
        FOut.append(bytes);
    return *this;
}

QByteArray ResponseBody::finish()
{
    if (FGzip)
        deflate({}, Z_FINISH);
    return std::move(FOut);
}

void ResponseBody::deflate(QByteArrayView bytes, int flush)
{
    z_stream& z = FStream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    for (;;) {
        // Room for what this piece may give; the compressor says when it needs more.
        const qsizetype used = FOut.size();
        // The output room is deflateBound's figure for the input still waiting, plus 64 bytes;
        // right after the call the size is cut back to what was written.
        const qsizetype room = qsizetype(deflateBound(&z, uLong(z.avail_in))) + 64;
        FOut.resize(used + room);
        z.next_out = reinterpret_cast<Bytef*>(FOut.data() + used);
        z.avail_out = uInt(room);
        const int result = ::deflate(&z, flush);
        FOut.resize(used + room - qsizetype(z.avail_out));
        if (result == Z_STREAM_ERROR)
            throw std::runtime_error("the compressor failed");
        // With Z_FINISH the loop runs until the stream ends; otherwise a piece is done once all
        // its input is taken and the output was not filled, since a full output may mean more is
        // pending.
        if (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0)
            return;
    }
}

bool ResponseBody::accepted(const QByteArray& acceptEncoding)
{
    // The first gzip item decides: "br, gzip;q=0.5" is accepted, "gzip;q=0" is not, and a header
    // that does not name gzip refuses.
    for (const QByteArray& item : acceptEncoding.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        if (parts.first().trimmed().toLower() != "gzip")
            continue;
        // "gzip;q=0" refuses it.
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed().toLower();
            if (parameter.startsWith("q=") && parameter.mid(2).toDouble() == 0)
                return false;
        }
        return true;
    }
    return false;
}
