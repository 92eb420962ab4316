/*
 * Emulates a remote network inside the test namespace. A TUN device created in `here` hands every
 * packet for its /24 to a responder thread, which answers IPv4 echo requests itself. The
 * constructor opens the device inside the namespace, addresses it, brings it up and only then
 * starts respond. The destructor signals the eventfd, joins the thread and closes both
 * descriptors. Answers queue in arrival order with one shared delay, so the front of the queue is
 * always the next one due.
 */
#include "tests/support/LossyPeer.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

// The IPv4 protocol number of ICMP and the ICMP type codes of an echo request and its reply.
constexpr int IcmpProtocol = 1;
constexpr quint8 EchoRequest = 8;
constexpr quint8 EchoReply = 0;

// The Internet checksum of data, as stored in a header.
quint16 checksum(const uchar* data, std::size_t size)
{
    quint32 sum = 0;
    // Sums 16-bit big-endian words; an odd last byte is padded with a zero low byte, and carries
    // are folded back in until the sum fits 16 bits.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += quint32(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

void putChecksum(uchar* at, quint16 sum)
{
    at[0] = uchar(sum >> 8);
    at[1] = uchar(sum & 0xff);
}

// The answer to an IPv4 echo request to another address than the sender's, or nothing.
QByteArray answerTo(const QByteArray& packet)
{
    const auto* ip = reinterpret_cast<const uchar*>(packet.constData());
    if (packet.size() < 20 || ip[0] >> 4 != 4)
        return {};
    // The header length is counted in 32-bit words: 5 gives 20 bytes.
    const int header = (ip[0] & 0x0f) * 4;
    // ip[9] is the protocol; the 8 bytes cover the ICMP type, code, checksum, identifier and
    // sequence.
    if (ip[9] != IcmpProtocol || packet.size() < header + 8 || ip[header] != EchoRequest)
        return {};
    QByteArray answer = packet;
    auto* out = reinterpret_cast<uchar*>(answer.data());
    // Addresses swapped, a fresh time to live, the checksums anew.
    std::memcpy(out + 12, ip + 16, 4);
    std::memcpy(out + 16, ip + 12, 4);
    out[8] = 64;
    // The field is zeroed first because the sum is taken over a header that includes it.
    putChecksum(out + 10, 0);
    putChecksum(out + 10, checksum(out, std::size_t(header)));
    out[header] = EchoReply;
    putChecksum(out + header + 2, 0);
    // The ICMP checksum covers everything from the type to the end of the payload; the identifier,
    // sequence and data stay as in the request.
    putChecksum(out + header + 2, checksum(out + header, std::size_t(answer.size() - header)));
    return answer;
}

// Dropped: the 2nd, 5th and 8th of every ten for 3, spread alike for other shares.
bool dropped(int request, int droppedOfTen)
{
    // With 3 dropped, i*10/3 gives 0, 3 and 6, so places 1, 4 and 7 (the 2nd, 5th and 8th) are
    // dropped; with 0 nothing is, and max keeps the division from being by zero.
    const int place = request % 10;
    for (int i = 0; i < droppedOfTen; ++i)
        if (place == 1 + i * 10 / std::max(droppedOfTen, 1))
            return true;
    return false;
}

} // namespace

LossyPeer::LossyPeer(const QString& subnet, std::chrono::milliseconds delay, int droppedOfTen)
    : FDelay(delay)
    , FDroppedOfTen(droppedOfTen)
{
    const QString device = QStringLiteral("tunv");
    // The device belongs to the namespace of the thread that makes it.
    here.run([&] {
        // Non-blocking, so the draining read loop in respond ends once the device is empty.
        FTun = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (FTun < 0)
            throw std::runtime_error(std::string("cannot open /dev/net/tun: ") + std::strerror(errno));
        ifreq request {};
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        std::strncpy(request.ifr_name, device.toLatin1().constData(), IFNAMSIZ - 1);
        if (::ioctl(FTun, TUNSETIFF, &request) != 0)
            throw std::runtime_error(std::string("cannot make a TUN device: ") + std::strerror(errno));
    });
    // Writing to this counter wakes the responder's poll to stop it.
    FStop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    here.ip({QStringLiteral("addr"), QStringLiteral("add"), subnet + QStringLiteral(".1/24"),
        QStringLiteral("dev"), device});
    here.ip({QStringLiteral("link"), QStringLiteral("set"), device, QStringLiteral("up")});
    // Started last, so FTun and FStop are already set when respond first reads them.
    FResponder = std::thread([this] { respond(); });
}

LossyPeer::~LossyPeer()
{
    const quint64 one = 1;
    if (::write(FStop, &one, sizeof one) < 0)
        ::perror("LossyPeer: cannot stop the responder");
    if (FResponder.joinable())
        FResponder.join();
    ::close(FTun);
    ::close(FStop);
}

void LossyPeer::respond()
{
    struct Due {
        Clock::time_point at;
        QByteArray answer;
    };
    std::deque<Due> waiting;
    QByteArray buffer(65536, Qt::Uninitialized);
    for (;;) {
        int waitMs = -1;
        if (!waiting.empty())
            waitMs = int(std::max<qint64>(
                0, std::chrono::ceil<std::chrono::milliseconds>(waiting.front().at - Clock::now()).count()));
        pollfd wake[2] {{FTun, POLLIN, 0}, {FStop, POLLIN, 0}};
        if (::poll(wake, 2, waitMs) < 0 && errno != EINTR)
            return;
        // A stop wins even when packets are still pending.
        if (wake[1].revents)
            return;
        for (;;) {
            const ssize_t size = ::read(FTun, buffer.data(), std::size_t(buffer.size()));
            // Ends on -1 with EAGAIN once nothing is left to read.
            if (size <= 0)
                break;
            const QByteArray answer = answerTo(buffer.left(size));
            if (answer.isEmpty())
                continue;
            // Only echo requests advance the counter, so the drop pattern counts requests, not
            // packets.
            if (!dropped(FRequests++, FDroppedOfTen))
                waiting.push_back({Clock::now() + FDelay, answer});
        }
        // Every answer leaves after the delay, never before.
        while (!waiting.empty() && waiting.front().at <= Clock::now()) {
            // A failed write still removes the answer; only written answers count as answered.
            if (::write(FTun, waiting.front().answer.constData(), std::size_t(waiting.front().answer.size()))
                > 0)
                ++FAnswered;
            waiting.pop_front();
        }
    }
}
