#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

// The body of an answer as it is made, a piece at a time: kept as it is, or compressed with gzip
// on the way for a client that accepts it, so that the list of a large inventory (megabytes of
// text) never has to be held whole before it is compressed.
class ResponseBody
{
public:
    explicit ResponseBody(bool gzip = false);
    ~ResponseBody();
    ResponseBody(const ResponseBody&) = delete;
    ResponseBody& operator=(const ResponseBody&) = delete;

    bool gzip() const { return FGzip; }
    ResponseBody& operator+=(const QByteArray& bytes) { return add(bytes); }
    ResponseBody& operator+=(const char* bytes) { return add(bytes); }
    ResponseBody& operator+=(char c) { return add(QByteArrayView(&c, 1)); }
    // As UTF-8.
    ResponseBody& operator+=(const QString& text) { return add(text.toUtf8()); }
    // The whole body; nothing may be added after.
    QByteArray finish();

    // Whether an Accept-Encoding header lets the answer be compressed with gzip.
    static bool accepted(const QByteArray& acceptEncoding);

private:
    ResponseBody& add(QByteArrayView bytes);
    void deflate(QByteArrayView bytes, int flush);

    bool FGzip;
    QByteArray FOut;
    struct Stream;
    std::unique_ptr<Stream> FStream;
};
