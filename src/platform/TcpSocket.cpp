#include "platform/TcpSocket.h"

#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

namespace {

int ErrorNumberOf(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return TcpSocket::kConnectionRefused;
        case QAbstractSocket::HostNotFoundError:
            return TcpSocket::kHostNotFound;
        case QAbstractSocket::SocketTimeoutError:
            return TcpSocket::kTimedOut;
        case QAbstractSocket::AddressInUseError:
            return TcpSocket::kAddressInUse;
        case QAbstractSocket::SocketAccessError:
            return TcpSocket::kAccessDenied;
        case QAbstractSocket::NetworkError:
            return TcpSocket::kConnectionReset;
        default:
            return TcpSocket::kGeneralFailure;
    }
}

}  // namespace

TcpSocket::TcpSocket(QObject* parent) : QObject(parent) {}

TcpSocket::~TcpSocket() {
    // Sockets may be mid-signal when the owner goes; let the event loop delete them.
    Release(socket_);
    Release(pending_);
    ReleaseServer();
}

quint16 TcpSocket::LocalPort() const {
    if (socket_) {
        return socket_->localPort();
    }
    if (server_) {
        return server_->serverPort();
    }
    return localPort_;
}

QHostAddress TcpSocket::LocalAddress() const {
    return socket_ ? socket_->localAddress() : QHostAddress();
}

QHostAddress TcpSocket::PeerAddress() const {
    if (socket_) {
        return socket_->peerAddress();
    }
    return pending_ ? pending_->peerAddress() : QHostAddress();
}

QString TcpSocket::LocalHostName() const {
    return QHostInfo::localHostName();
}

void TcpSocket::Adopt(QTcpSocket* socket) {
    socket_.reset(socket);
    socket->setParent(nullptr);
    socket->setReadBufferSize(readBufferSize_);
    connect(socket, &QTcpSocket::hostFound, this, [this] {
        if (state_ == sckResolvingHost) {
            state_ = sckConnecting;
        }
    });
    connect(socket, &QTcpSocket::connected, this, [this] {
        state_ = sckConnected;
        emit Connected();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        if (socket_) {
            emit DataArrival(socket_->bytesAvailable());
        }
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (state_ == sckConnected) {
            state_ = sckClosing;
            emit Closed();
        }
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this] { OnSocketError(); });
}

void TcpSocket::OnSocketError() {
    if (!socket_) {
        return;
    }
    const auto error = socket_->error();
    // A peer close is not an error: it arrives as the Closed event.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        return;
    }
    lastErrorText_ = socket_->errorString();
    state_ = sckError;
    emit Error(ErrorNumberOf(error), lastErrorText_);
}

void TcpSocket::Release(std::unique_ptr<QTcpSocket>& socket) {
    if (!socket) {
        return;
    }
    socket->disconnect(this);
    // What the owner sent just before closing (a last acknowledgement) still goes out.
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->flush();
    }
    socket->abort();
    socket.release()->deleteLater();
}

void TcpSocket::Connect() {
    Close();
    auto* socket = new QTcpSocket();
    // Bound before its events are taken up, so that a failure is reported once, later.
    const bool bound = BindAddress.isNull() || socket->bind(BindAddress);
    Adopt(socket);
    state_ = sckResolvingHost;
    if (!bound) {
        FailLater(ErrorNumberOf(socket->error()), socket->errorString());
        return;
    }
    // Started from the event loop, so that even an immediate failure arrives as a later event,
    // after the caller has finished setting up.
    QMetaObject::invokeMethod(
        this,
        [this, socket, host = RemoteHost, port = RemotePort] {
            if (socket_.get() == socket) {
                socket->connectToHost(host, port,
                                      DirectReads ? QIODevice::ReadWrite | QIODevice::Unbuffered
                                                  : QIODevice::ReadWrite);
            }
        },
        Qt::QueuedConnection);
}

// Reported from the event loop, as a failure of the connection itself would be.
void TcpSocket::FailLater(int number, const QString& description) {
    QMetaObject::invokeMethod(
        this,
        [this, socket = socket_.get(), number, description] {
            if (socket_.get() != socket) {
                return;
            }
            lastErrorText_ = description;
            state_ = sckError;
            emit Error(number, description);
        },
        Qt::QueuedConnection);
}

int TcpSocket::Listen() {
    Close();
    server_ = std::make_unique<QTcpServer>();
    if (!server_->listen(ListenAddress, localPort_)) {
        const int number = ErrorNumberOf(server_->serverError());
        lastErrorText_ = server_->errorString();
        server_.reset();
        return number;
    }
    connect(server_.get(), &QTcpServer::newConnection, this, [this] {
        QTcpSocket* incoming = server_->nextPendingConnection();
        if (!incoming) {
            return;
        }
        Release(pending_);
        incoming->setParent(nullptr);
        pending_.reset(incoming);
        state_ = sckConnectionPending;
        emit ConnectionRequest();
    });
    state_ = sckListening;
    return 0;
}

bool TcpSocket::Accept() {
    if (!pending_) {
        return false;
    }
    ReleaseServer();
    Release(socket_);
    QTcpSocket* socket = pending_.release();
    Adopt(socket);
    state_ = sckConnected;
    // Bytes that came before the accept would otherwise wait for the next arrival.
    if (socket->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (socket_ && socket_->bytesAvailable() > 0) {
                    emit DataArrival(socket_->bytesAvailable());
                }
            },
            Qt::QueuedConnection);
    }
    return true;
}

void TcpSocket::RefusePending() {
    Release(pending_);
    if (state_ == sckConnectionPending) {
        state_ = server_ ? sckListening : sckClosed;
    }
}

void TcpSocket::ReleaseServer() {
    if (!server_) {
        return;
    }
    server_->disconnect(this);
    server_->close();
    server_.release()->deleteLater();
}

void TcpSocket::Close() {
    Release(socket_);
    ReleaseServer();
    state_ = sckClosed;
}

void TcpSocket::SendData(const QByteArray& bytes) {
    // A direct read that met the end has reset the socket before Closed is reported.
    if (socket_ && state_ == sckConnected && socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->write(bytes);
    }
}

QByteArray TcpSocket::GetData(qint64 maxBytes) {
    if (!socket_) {
        return {};
    }
    return maxBytes < 0 ? socket_->readAll() : socket_->read(maxBytes);
}

qint64 TcpSocket::Read(char* data, qint64 maxBytes) {
    if (!socket_ || (DirectReads && socket_->state() != QAbstractSocket::ConnectedState)) {
        return 0;
    }
    const qint64 read = socket_->read(data, maxBytes);
    if (read < 0 && DirectReads) {
        CloseSeenByRead();
    }
    return std::max<qint64>(0, read);
}

void TcpSocket::CloseSeenByRead() {
    QMetaObject::invokeMethod(
        this,
        [this, socket = socket_.get()] {
            if (socket_.get() == socket && state_ == sckConnected) {
                state_ = sckClosing;
                emit Closed();
            }
        },
        Qt::QueuedConnection);
}

void TcpSocket::SetReadBufferSize(qint64 bytes) {
    readBufferSize_ = bytes;
    if (socket_) {
        socket_->setReadBufferSize(bytes);
    }
}
