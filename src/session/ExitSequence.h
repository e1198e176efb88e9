#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

class Client;

// The Exit button: say QUIT, wait for the server to close the link, end the program. The wait
// is bounded so that a server that never answers cannot keep the program alive.
class ExitSequence : public QObject {
    Q_OBJECT
public:
    explicit ExitSequence(Client& client);

    static constexpr int kLongestWaitMs = 5000;
    // The product's web address, also shown in the help window.
    static inline const QString kWebAddress =
        QStringLiteral("http://www.gleaner-xdcc.net/gleaner/");

    void ExitButtonClick();
    void ExitWaitTick();
    bool Exiting() const { return exiting_; }
    QString QuitLine() const;

    QTimer ExitWaitTimer;

signals:
    void ProgramEnded();

private:
    void End();

    Client& client_;
    bool exiting_ = false;
    bool ended_ = false;
    QDateTime waitStarted_;
};
