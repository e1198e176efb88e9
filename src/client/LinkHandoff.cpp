#include "client/LinkHandoff.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

QString LinkHandoff::ServerName(const QString& dataFolder) {
    const QByteArray folder = QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8();
    return QStringLiteral("gleaner-links-") +
           QString::fromLatin1(
               QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
}

bool LinkHandoff::Hand(const QString& dataFolder, const QStringList& links, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(ServerName(dataFolder));
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    for (const QString& link : links) {
        socket.write(link.toUtf8() + '\n');
    }
    int answered = 0;
    while (answered < links.size() && socket.waitForReadyRead(timeoutMs)) {
        while (socket.canReadLine()) {
            answered += socket.readLine().trimmed() == "ok" ? 1 : 0;
        }
    }
    socket.disconnectFromServer();
    return answered == links.size();
}

bool LinkHandoff::Listen(const QString& dataFolder, QString* error) {
    const QString name = ServerName(dataFolder);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(name)) {
        // A socket left by a program that ended without closing it answers nobody.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            *error = QStringLiteral("another instance takes the links");
            return false;
        }
        QLocalServer::removeServer(name);
        if (!server_.listen(name)) {
            *error = server_.errorString();
            return false;
        }
    }
    connect(&server_, &QLocalServer::newConnection, this, &LinkHandoff::Accept,
            Qt::UniqueConnection);
    return true;
}

void LinkHandoff::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                socket->write("ok\n");
                emit LinkReceived(line);
            }
            // A line longer than any link is no link: the sender is cut off.
            if (socket->bytesAvailable() > kLongestLine) {
                socket->abort();
            }
        });
    }
}
