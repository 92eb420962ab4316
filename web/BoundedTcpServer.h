#pragma once

#include <QTcpServer>

// A listener whose connections may send at most a fixed number of bytes each. The toolkit's HTTP
// parser keeps whatever a client sends until a request is complete, so a client that sends an
// endless request line or endless headers would grow the server without bound; here its
// connection is dropped instead. The pages are read with small GET requests: a client that keeps
// its connection open for hours of scrapes reaches the limit too, and simply connects again.
class BoundedTcpServer final : public QTcpServer
{
    Q_OBJECT
public:
    static constexpr qint64 ConnectionBytes = 1024 * 1024;

    explicit BoundedTcpServer(QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;
};
