#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/LocalTrust.h"

// Links handed from a second start of the program to the one already running for the same data
// folder, over a local socket in a folder only this user can enter; each end also checks that the
// other runs as this user before a link passes. One line per link; the receiver answers each with
// "ok".
class LinkHandoff : public QObject {
    Q_OBJECT
public:
    explicit LinkHandoff(PeerUidSource peerUid = PeerUidOf);

    // The socket's path for a data folder: in the user's runtime folder ($XDG_RUNTIME_DIR) when
    // that is a private one, else in the private folder "run" of the data folder.
    static QString ServerName(const QString& dataFolder);
    static QString ServerName(const QString& dataFolder, const QString& runtimeFolder);
    // Hands the links to the instance listening for the folder; true when it took them all.
    // Called before the program's event loop runs, so it may wait, briefly, for the answer.
    static bool Hand(const QString& dataFolder, const QStringList& links, int timeoutMs = 3000);
    // The same at a socket's path; nothing is sent to a listener that runs as another user.
    static bool HandTo(const QString& socketPath, const QStringList& links, int timeoutMs,
                       const PeerUidSource& peerUid = PeerUidOf);

    static constexpr int kLongestLine = 4096;

    // Listens for the folder; false (and the reason in *error) when it cannot.
    bool Listen(const QString& dataFolder, QString* error);
    bool ListenAt(const QString& socketPath, QString* error);

signals:
    // A later start of the program reached this one (its links, if any, follow).
    void Called();
    void LinkReceived(const QString& text);

private:
    void Accept();
    void Read(QLocalSocket* socket);

    QLocalServer server_;
    const PeerUidSource peerUid_;
};
