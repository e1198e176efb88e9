#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

// Links handed from a second start of the program to the one already running for the same data
// folder, over a local socket that only this user can open. One line per link; the receiver
// answers each with "ok".
class LinkHandoff : public QObject {
    Q_OBJECT
public:
    // The socket's name for a data folder.
    static QString ServerName(const QString& dataFolder);
    // Hands the links to the instance listening for the folder; true when it took them all.
    // Called before the program's event loop runs, so it may wait, briefly, for the answer.
    static bool Hand(const QString& dataFolder, const QStringList& links, int timeoutMs = 3000);

    static constexpr int kLongestLine = 4096;

    // Listens for the folder; false (and the reason in *error) when it cannot.
    bool Listen(const QString& dataFolder, QString* error);

signals:
    void LinkReceived(const QString& text);

private:
    void Accept();

    QLocalServer server_;
};
