/*
 * Passes lines of text between two processes of one user over a local socket whose path is derived
 * from the data folder. The sender checks the socket's folder and the listener's user, writes its
 * links and counts the answers. The receiver goes from ListenAt through Accept to Read, which
 * answers a line and then emits it. Both ends build the path with ServerName, so they meet only
 * when data folder and runtime folder agree.
 */
#include "client/LinkHandoff.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace {

QString FolderHash(const QString& dataFolder) {
    // The absolute, cleaned path is hashed so that "data" and "data/../data" give one name;
    // symbolic links are not resolved. The hash is cut to 24 hex digits because the path of a
    // local socket has a small length limit.
    const QByteArray folder = QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
}

}  // namespace

LinkHandoff::LinkHandoff(PeerUidSource peerUid) : peerUid_(std::move(peerUid)) {}

QString LinkHandoff::ServerName(const QString& dataFolder) {
    return ServerName(dataFolder, qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

QString LinkHandoff::ServerName(const QString& dataFolder, const QString& runtimeFolder) {
    // A shared folder such as /tmp lets another user take the name first and read every link.
    if (!runtimeFolder.isEmpty() && IsPrivateFolder(runtimeFolder)) {
        return QDir(runtimeFolder)
            .filePath(QStringLiteral("gleaner-links-") + FolderHash(dataFolder));
    }
    return QDir(dataFolder).filePath(QStringLiteral("run/links"));
}

bool LinkHandoff::Hand(const QString& dataFolder, const QStringList& links, int timeoutMs) {
    return HandTo(ServerName(dataFolder), links, timeoutMs);
}

bool LinkHandoff::HandTo(const QString& socketPath, const QStringList& links, int timeoutMs,
                         const PeerUidSource& peerUid) {
    if (!IsPrivateFolder(QFileInfo(socketPath).path())) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    if (!PeerIsThisUser(socket.socketDescriptor(), peerUid)) {
        socket.abort();
        return false;
    }
    for (const QString& link : links) {
        socket.write(link.toUtf8() + '\n');
    }
    // With no links the loop is skipped and 0 == 0 reports success: reaching the listener was
    // enough. The timeout bounds each wait for data, not the whole exchange.
    int answered = 0;
    while (answered < links.size() && socket.waitForReadyRead(timeoutMs)) {
        while (socket.canReadLine()) {
            answered += socket.readLine().trimmed() == "ok" ? 1 : 0;
        }
    }
    socket.disconnectFromServer();
    // False does not mean that nothing was taken: with two of three links answered, the receiver
    // already has those two.
    return answered == links.size();
}

bool LinkHandoff::Listen(const QString& dataFolder, QString* error) {
    return ListenAt(ServerName(dataFolder), error);
}

bool LinkHandoff::ListenAt(const QString& socketPath, QString* error) {
    const QString folder = QFileInfo(socketPath).path();
    if (!MakePrivateFolder(folder) || !IsPrivateFolder(folder)) {
        *error = folder + QStringLiteral(" is not a folder only this user can enter");
        return false;
    }
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socketPath)) {
        // A socket left by a program that ended without closing it answers nobody.
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(500)) {
            *error = QStringLiteral("another instance takes the links");
            return false;
        }
        // Done only after the probe got no answer; removing the file earlier would cut off a
        // program still listening there.
        QLocalServer::removeServer(socketPath);
        if (!server_.listen(socketPath)) {
            *error = server_.errorString();
            return false;
        }
    }
    connect(&server_, &QLocalServer::newConnection, this, &LinkHandoff::Accept,
            Qt::UniqueConnection);
    return true;
}

void LinkHandoff::Accept() {
    // Empties the whole queue, as several connections may be waiting by now.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Another user's program is not told whether it reached us.
        if (!PeerIsThisUser(socket->socketDescriptor(), peerUid_)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        // Emitted before a line is read, so a start without links is noticed too.
        emit Called();
    }
}

void LinkHandoff::Read(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine()).trimmed();
        // Confirms receipt only: the text is judged later, by whoever takes LinkReceived.
        socket->write("ok\n");
        emit LinkReceived(line);
    }
    // A line longer than any link is no link: the sender is cut off.
    if (socket->bytesAvailable() > kLongestLine) {
        // Only an unfinished line is left here: 4096 bytes without a line end may still wait for
        // the rest, 4097 may not.
        socket->abort();
    }
}
