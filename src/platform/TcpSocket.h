#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Certificates.h"

class QSslSocket;
class QTcpServer;
class QTcpSocket;

// TLS for an outgoing connection: the server's certificate is checked against the system's
// authorities and the host name connected to.
struct TlsOptions {
    bool enabled = false;
    // The digest of a certificate the user trusts for this server although its checks fail;
    // empty for none.
    QByteArray trustedDigest;
    // Presented to the server when it asks for one.
    std::optional<ClientCertificate> clientCertificate;
    // Trusted besides the system's authorities.
    QList<QSslCertificate> extraAuthorities;
};

// One TCP endpoint: an outgoing connection, a listener, or a connection accepted on the listener.
// The members are virtual so that tests can script a connection without a network.
// State follows the classic socket control: 0 closed, 7 connected. After the peer closes or an
// error occurs the state stays non-zero until Close() is called, which callers rely on.
class TcpSocket : public QObject {
    Q_OBJECT
public:
    enum StateValue {
        sckClosed = 0,
        sckOpen = 1,
        sckListening = 2,
        sckConnectionPending = 3,
        sckResolvingHost = 4,
        sckHostResolved = 5,
        sckConnecting = 6,
        sckConnected = 7,
        sckClosing = 8,
        sckError = 9,
    };
    // Error numbers as the classic socket control reports them.
    static constexpr int kAddressInUse = 10048;
    static constexpr int kConnectionReset = 10054;
    static constexpr int kTimedOut = 10060;
    static constexpr int kConnectionRefused = 10061;
    static constexpr int kAccessDenied = 10013;
    static constexpr int kHostNotFound = 11001;
    static constexpr int kGeneralFailure = 10000;

    explicit TcpSocket(QObject* parent = nullptr);
    ~TcpSocket() override;

    virtual int State() const { return state_; }

    QString RemoteHost;
    quint16 RemotePort = 0;
    // The local port: set before Listen(); read for an open connection.
    virtual quint16 LocalPort() const;
    void SetLocalPort(quint16 port) { localPort_ = port; }
    virtual QString LocalHostName() const;
    // The address of our end of an open connection; null when there is none.
    virtual QHostAddress LocalAddress() const;
    // The address of the other end: of the open connection, else of the one waiting to be
    // accepted; null when there is none.
    virtual QHostAddress PeerAddress() const;
    // Local address an outgoing connection binds to (loopback tests use distinct sources).
    QHostAddress BindAddress;
    // Address Listen() binds to.
    QHostAddress ListenAddress = QHostAddress::Any;
    // Set before Connect: reads go from the system straight into the caller's buffer instead of
    // through the socket's own buffer first, one copy less of every byte. The end of the stream
    // is then seen by a read, and reported as the Closed event after it.
    bool DirectReads = false;

    // Applies to the next Connect(); accepted connections are always plain.
    TlsOptions Tls;

    virtual void Connect();
    // Starts listening on LocalPort; returns 0 or the error number (kAddressInUse when taken).
    virtual int Listen();
    // Takes the pending connection over on this same socket; the listener stops.
    virtual bool Accept();
    // Closes the pending connection unanswered; the listener goes on listening.
    virtual void RefusePending();
    virtual void Close();
    virtual void SendData(const QByteArray& bytes);
    // Takes up to maxBytes of what has arrived (all of it when negative).
    virtual QByteArray GetData(qint64 maxBytes = -1);
    // Up to maxBytes of what has arrived, left in place for the next GetData.
    virtual QByteArray Peek(qint64 maxBytes);
    // Takes up to maxBytes of what has arrived into the caller's buffer: the bytes taken, 0 when
    // nothing is waiting.
    virtual qint64 Read(char* data, qint64 maxBytes);
    // Bounds what the socket itself keeps of the received data (0: no bound); once it is full
    // the socket stops reading, and the peer is held back by the network's flow control.
    void SetReadBufferSize(qint64 bytes);
    // Bounds what the system keeps for a connection made from now on, beyond the socket's own
    // buffer (0: as the system chooses): bytes there are not seen by Peek.
    void SetSystemReceiveBufferSize(qint64 bytes) { systemReceiveBufferSize_ = bytes; }
    // What the system keeps for the open connection, as it reports it (it counts its own
    // bookkeeping too); 0 without one.
    qint64 SystemReceiveBufferSize() const;
    QString LastErrorText() const { return lastErrorText_; }
    // The protocol and cipher of an encrypted connection ("TLS 1.3, TLS_AES_256_GCM_SHA384");
    // empty for a plain one.
    virtual QString EncryptionText() const;
    // The open connection's certificate failed its checks and was let through by its digest.
    bool TrustedByDigest() const { return trustedByDigest_; }

signals:
    void Connected();
    void DataArrival(qint64 bytes);
    void Closed();
    void Error(int number, const QString& description);
    void ConnectionRequest();
    // The server's certificate failed its checks: the connection is in its error state, and no
    // Error event follows.
    void CertificateRefused(const CertificateReport& report);

private:
    void Adopt(QTcpSocket* socket);
    void AdoptTls(QSslSocket* socket);
    QSslSocket* MakeTlsSocket() const;
    void OnSslErrors(const QList<QSslError>& errors);
    void MarkConnected();
    void Release(std::unique_ptr<QTcpSocket>& socket);
    void ReleaseServer();
    void OnSocketError();
    void FailLater(int number, const QString& description);
    // A direct read met the end of the stream (or a reset): Closed follows from the event loop.
    void CloseSeenByRead();

    int state_ = sckClosed;
    quint16 localPort_ = 0;
    qint64 readBufferSize_ = 0;
    qint64 systemReceiveBufferSize_ = 0;
    QString lastErrorText_;
    bool trustedByDigest_ = false;
    std::optional<CertificateReport> refusal_;
    std::unique_ptr<QTcpSocket> socket_;
    std::unique_ptr<QTcpSocket> pending_;
    std::unique_ptr<QTcpServer> server_;
};

// Makes the sockets of the server connection (and, later, of transfers); tests script them.
using SocketFactory = std::function<std::unique_ptr<TcpSocket>()>;
