/*
 * Two loops send a file over a loopback TCP connection, one as fast as the socket takes it and one
 * in rationed turns, so that the two can be compared. Both begin with Accept, which fills a
 * Sending, and end with Finish, which turns it into an exit code. In between, sendfile advances
 * the sent offset while ReadAcknowledgements updates the last acknowledged count. A loop ends when
 * both match the file's size, the peer goes away, waiting fails or nothing happens for a minute.
 */
#include "DccSenders.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// The bots' own figures: a TCP payload, the blocks a turn may send, and their read buffer.
constexpr size_t kBotBlockBytes = 1460;
// At 1460 bytes each, a turn's share is 43800 bytes, or ten full sends of 4380.
constexpr size_t kBotBlocksPerTurn = 30;
constexpr size_t kBotBufferBytes = kBotBlockBytes * 3;
constexpr int kBotTurnTimeoutUs = 250 * 1000;
constexpr int kIdleLimitMs = 60000;

// The connection, the file and what the receiver has acknowledged of it.
struct Sending {
    int peer = -1;
    int file = -1;
    off_t size = 0;
    off_t sent = 0;
    quint32 lastAck = 0;
    unsigned char ack[4] = {};
    // How much of ack is filled; it outlives a single read, since TCP may split a 4-byte count
    // anywhere.
    int ackBytes = 0;

    // Acknowledgements are 32 bits wide, so the size is compared modulo 2^32: a 5 GiB file
    // (5368709120 bytes) is complete at 1073741824.
    quint32 Wanted() const { return static_cast<quint32>(size & 0xFFFFFFFF); }
    bool Done() const { return sent == size && lastAck == Wanted(); }
};

// Listens on a free port of 127.0.0.1, says which, and takes the one receiver; false on failure.
bool Accept(Sending& sending, const QString& path) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at zero, so bind picks a free one and getsockname is needed to learn it.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("sender");
        return false;
    }
    std::printf("port %d\n", ntohs(address.sin_port));
    // Output to a pipe is buffered, and accept blocks next: without the flush, a reader waiting
    // for the port could never connect.
    std::fflush(stdout);
    sending.peer = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    sending.file = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (sending.peer < 0 || sending.file < 0) {
        std::perror("sender");
        return false;
    }
    // Moving the file position to the end does no harm, because sendfile reads from the offset it
    // is handed.
    sending.size = ::lseek(sending.file, 0, SEEK_END);
    ::fcntl(sending.peer, F_SETFL, O_NONBLOCK);
    return true;
}

// Takes what acknowledgement bytes one read brings, up to the most given; false when the
// connection has ended.
bool ReadAcknowledgements(Sending& sending, size_t most) {
    unsigned char buffer[kBotBufferBytes];
    const ssize_t read = ::read(sending.peer, buffer, std::min(most, sizeof buffer));
    if (read < 0) {
        // Nothing to read yet, or an interrupting signal, leaves the connection open.
        return errno == EAGAIN || errno == EINTR;
    }
    if (read == 0) {
        return false;
    }
    for (ssize_t i = 0; i < read; ++i) {
        sending.ack[sending.ackBytes++] = buffer[i];
        // The count arrives in network byte order: 00 00 11 1C gives 4380. When one read brings
        // several, the last complete one stands.
        if (sending.ackBytes == 4) {
            sending.lastAck = (quint32(sending.ack[0]) << 24) | (quint32(sending.ack[1]) << 16) |
                              (quint32(sending.ack[2]) << 8) | quint32(sending.ack[3]);
            sending.ackBytes = 0;
        }
    }
    return true;
}

int Finish(Sending& sending) {
    std::printf("sent %lld\n", static_cast<long long>(sending.sent));
    ::close(sending.peer);
    ::close(sending.file);
    return sending.Done() ? 0 : 1;
}

// One turn of the bots' sending: blocks of their buffer's size until the turn's share is sent or
// the socket takes no more.
void SendTurn(Sending& sending) {
    size_t bucket = kBotBlockBytes * kBotBlocksPerTurn;
    while (bucket >= kBotBlockBytes && sending.sent < sending.size) {
        // Whole blocks only: if a first send takes just 1000 bytes, nine full ones leave 3380, so
        // the next attempt is 2920 and the last 460 go unused.
        const size_t attempt = std::min(bucket - bucket % kBotBlockBytes, kBotBufferBytes);
        const ssize_t sent = ::sendfile(sending.peer, sending.file, &sending.sent, attempt);
        if (sent <= 0) {
            return;
        }
        bucket -= static_cast<size_t>(sent);
    }
}

}  // namespace

int RunSendfileSender(const QString& path) {
    Sending sending;
    if (!Accept(sending, path)) {
        return 1;
    }
    while (!sending.Done()) {
        const bool unsent = sending.sent < sending.size;
        // Writability is watched only while data remains; an idle socket is nearly always
        // writable, and poll would return at once over and over.
        pollfd watched{sending.peer, static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0};
        if (::poll(&watched, 1, kIdleLimitMs) <= 0) {
            break;
        }
        if ((watched.revents & POLLOUT) != 0) {
            ::sendfile(sending.peer, sending.file, &sending.sent,
                       static_cast<size_t>(sending.size - sending.sent));
        }
        // A hang-up or error also leads to a read, which is what reports the end of the
        // connection.
        if ((watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
            !ReadAcknowledgements(sending, kBotBufferBytes)) {
            break;
        }
    }
    return Finish(sending);
}

int RunBotLoopSender(const QString& path) {
    Sending sending;
    if (!Accept(sending, path)) {
        return 1;
    }
    int idleTurns = 0;
    // 60000 ms in turns of 250000 µs makes 240 consecutive time-outs.
    const int idleTurnLimit = kIdleLimitMs * 1000 / kBotTurnTimeoutUs;
    while (!sending.Done() && idleTurns < idleTurnLimit) {
        fd_set readable;
        fd_set writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_SET(sending.peer, &readable);
        if (sending.sent < sending.size) {
            FD_SET(sending.peer, &writable);
        }
        // Rebuilt for each turn like the sets, since select may overwrite all of them.
        timeval timeout{0, kBotTurnTimeoutUs};
        const int ready = ::select(sending.peer + 1, &readable, &writable, nullptr, &timeout);
        idleTurns = ready == 0 ? idleTurns + 1 : 0;
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready > 0 && FD_ISSET(sending.peer, &writable)) {
            SendTurn(sending);
        }
        if (ready > 0 && FD_ISSET(sending.peer, &readable) &&
            !ReadAcknowledgements(sending, kBotBufferBytes)) {
            break;
        }
    }
    return Finish(sending);
}
