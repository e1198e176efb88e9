#include "platform/TcpSocket.h"

#include <QHostInfo>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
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

// A live socket's port comes first, then the port the listener really got, which matters when port
// 0 let the system choose; the configured value is the last resort.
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
    // The system's buffer exists once the connection does; it grows by itself unless bounded.
    connect(socket, &QTcpSocket::connected, this, [this] {
        if (socket_ && systemReceiveBufferSize_ > 0) {
            socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                     QVariant::fromValue(systemReceiveBufferSize_));
        }
    });
    connect(socket, &QTcpSocket::hostFound, this, [this] {
        if (state_ == sckResolvingHost) {
            state_ = sckConnecting;
        }
    });
    if (auto* secure = qobject_cast<QSslSocket*>(socket)) {
        AdoptTls(secure);
    } else {
        connect(socket, &QTcpSocket::connected, this, &TcpSocket::MarkConnected);
    }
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

// Over TLS the connection counts as made once it is encrypted: nothing is sent in the clear.
void TcpSocket::AdoptTls(QSslSocket* socket) {
    connect(socket, &QSslSocket::encrypted, this, &TcpSocket::MarkConnected);
    connect(socket, &QSslSocket::sslErrors, this, &TcpSocket::OnSslErrors);
}

void TcpSocket::MarkConnected() {
    state_ = sckConnected;
    emit Connected();
}

QSslSocket* TcpSocket::MakeTlsSocket() const {
    auto* socket = new QSslSocket();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!Tls.extraAuthorities.isEmpty()) {
        // Set as a whole list, the system's would no longer be looked up: name them too.
        configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                                        Tls.extraAuthorities);
    }
    if (Tls.clientCertificate) {
        configuration.setLocalCertificateChain(
            QList<QSslCertificate>{Tls.clientCertificate->certificate} +
            Tls.clientCertificate->chain);
        configuration.setPrivateKey(Tls.clientCertificate->key);
    }
    socket->setSslConfiguration(configuration);
    return socket;
}

void TcpSocket::OnSslErrors(const QList<QSslError>& errors) {
    auto* secure = qobject_cast<QSslSocket*>(socket_.get());
    if (!secure) {
        return;
    }
    const QSslCertificate certificate = secure->peerCertificate();
    if (!Tls.trustedDigest.isEmpty() && CertificateDigest(certificate) == Tls.trustedDigest) {
        trustedByDigest_ = true;
        secure->ignoreSslErrors();
        return;
    }
    // Not ignored, the handshake fails next; the report goes with that failure.
    refusal_ = CertificateReport::Of(secure->peerName(), secure->peerPort(), certificate, errors);
}

void TcpSocket::OnSocketError() {
    if (!socket_) {
        return;
    }
    const auto error = socket_->error();
    // A peer close is not an error once connected: it arrives as the Closed event. During the
    // TLS handshake no Closed event would follow.
    const bool handshaking = state_ == sckResolvingHost || state_ == sckConnecting;
    if (error == QAbstractSocket::RemoteHostClosedError && !handshaking) {
        return;
    }
    lastErrorText_ = socket_->errorString();
    state_ = sckError;
    if (refusal_) {
        // A copy: the handler may close this socket, which drops the report.
        const CertificateReport report = *refusal_;
        emit CertificateRefused(report);
        return;
    }
    emit Error(ErrorNumberOf(error), lastErrorText_);
}

QString TcpSocket::EncryptionText() const {
    const auto* secure = qobject_cast<const QSslSocket*>(socket_.get());
    if (!secure || !secure->isEncrypted()) {
        return {};
    }
    const QSslCipher cipher = secure->sessionCipher();
    return cipher.protocolString() + QStringLiteral(", ") + cipher.name();
}

void TcpSocket::Release(std::unique_ptr<QTcpSocket>& socket) {
    if (!socket) {
        return;
    }
    // Must come before abort, whose disconnected signal would otherwise reach the handlers and
    // emit Closed for a close made on this side.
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
    QTcpSocket* socket = Tls.enabled ? MakeTlsSocket() : new QTcpSocket();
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
            if (socket_.get() != socket) {
                return;
            }
            if (auto* secure = qobject_cast<QSslSocket*>(socket)) {
                secure->connectToHostEncrypted(host, port);
            } else {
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
    // On failure the server is discarded, the state stays sckClosed and the number is returned; no
    // Error event is emitted.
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
        // One request is held at a time: a newer connection replaces one that was not accepted.
        Release(pending_);
        // Detached from the server, which would otherwise delete its child when Accept releases
        // it.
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
                // Checked again because the caller may have read the bytes or closed the socket
                // before this queued call runs.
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
    trustedByDigest_ = false;
    refusal_.reset();
}

void TcpSocket::SendData(const QByteArray& bytes) {
    // A direct read that met the end has reset the socket before Closed is reported.
    if (socket_ && state_ == sckConnected && socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->write(bytes);
    }
}

QByteArray TcpSocket::Peek(qint64 maxBytes) {
    if (!socket_) {
        return {};
    }
    return socket_->peek(maxBytes);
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

qint64 TcpSocket::SystemReceiveBufferSize() const {
    if (!socket_) {
        return 0;
    }
    return socket_->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toLongLong();
}

void TcpSocket::SetReadBufferSize(qint64 bytes) {
    // Remembered so that Adopt applies it to later sockets too.
    readBufferSize_ = bytes;
    if (socket_) {
        socket_->setReadBufferSize(bytes);
    }
}
