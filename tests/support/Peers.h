#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Runs a real peer program on 127.0.0.1 for end-to-end tests. Each peer ends only the process it
// started, by its PID.

// A free TCP port on 127.0.0.1 at the moment of asking.
quint16 FreeLoopbackPort();

// Spins the event loop until the condition holds or the time is up; returns the condition.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

// Debian's ngircd in the foreground, with a configuration of its own and a pre-made channel.
class NgircdServer {
public:
    ~NgircdServer();
    // Starts the server; on failure says why in *error.
    bool Start(QString* error, const QString& channel = QStringLiteral("#lab"),
               const QString& topic = QStringLiteral("Gleaner test channel"));
    void Stop();
    // Stops the server and starts it again on its port, where the clients and the bots come
    // back by themselves. The log of the run before is kept beside the new one.
    bool Restart(QString* error);
    quint16 Port() const { return port_; }
    // Before Start: the server takes TLS connections too, on a port of its own, showing this
    // certificate (PEM files of the certificate and of its key).
    void OfferTls(const QString& certificateFile, const QString& keyFile);
    // 0 when no TLS is offered.
    quint16 TlsPort() const { return tlsPort_; }
    QString Log() const;

private:
    // The [SSL] section of the configuration; empty without TLS.
    QString TlsSection();
    bool StartOnFreePort(const QString& program, const QString& include, const QString& channel,
                         const QString& topic);
    bool Launch(const QString& program);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    QString tlsCertificateFile_;
    QString tlsKeyFile_;
    quint16 tlsPort_ = 0;
};

// An XDCC bot (Debian's iroffer 1.4, or iroffer-dinoex) as an unprivileged user, offering the
// files given to it on one channel.
class XdccBot {
public:
    enum class Kind { Iroffer, Dinoex };
    // program: the bot's binary; empty for Debian's iroffer on the PATH.
    explicit XdccBot(Kind kind, QString program = {});
    ~XdccBot();
    // files: name and size in bytes of each pack, in pack order. iroffer-dinoex may be given a
    // second channel after a blank: it posts its list to the first only.
    bool Start(QString* error, quint16 serverPort, const QString& nick, const QString& channel,
               const std::vector<std::pair<QString, qint64>>& files);
    void Stop();
    // Ends the bot at once, as a crash would: SIGKILL to its PID.
    void Kill();
    // Starts the bot again as it was started last, from a clean state: the same packs in the
    // same order. The logs of the run before are kept beside the new ones.
    bool Restart(QString* error);
    // Writes a line to the bot's admin console ("CONFIG passive_dcc yes").
    bool Console(const QString& line);
    // The bot's log file and its console output.
    QString Log() const;
    // Where the bot keeps the file it offers under that name.
    QString FilePath(const QString& name) const;
    // The most each transfer sends a second, in KiB: from iroffer-dinoex a 20 MiB pack takes
    // about two seconds, so that a test can stop it midway. (Debian's iroffer lists the limit but
    // sends a 20 MiB pack in a fraction of a second regardless.)
    static constexpr int kTransferMaxKiBPerSecond = 8192;
    // The limit this bot is started with (0: none).
    int maxKiBPerSecond = kTransferMaxKiBPerSecond;

private:
    QString Config(quint16 serverPort, const QString& nick, const QString& channel) const;
    bool AddPacks(QString* error, const QString& fifo, const QStringList& paths);
    QString Name() const;
    QString FileText(const QString& name) const;

    Kind kind_;
    QString program_;
    struct Started {
        quint16 serverPort = 0;
        QString nick;
        QString channel;
        std::vector<std::pair<QString, qint64>> files;
    } started_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
};

// Debian's InspIRCd with Atheme linked to it as its services, each as an unprivileged user with
// its configuration and data in a folder of its own: accounts are registered through NickServ,
// logins are made by SASL.
class ServicesServer {
public:
    ~ServicesServer();
    // Starts the server, then the services, and waits until they are linked.
    bool Start(QString* error);
    void Stop();
    // Registers an account through NickServ, as a user of the server would.
    bool RegisterAccount(QString* error, const QString& account, const QString& password);
    quint16 Port() const { return port_; }
    // The server's output and the services' log.
    QString Log() const;

    static inline const QString kServerName = QStringLiteral("irc.lab.local");
    static inline const QString kServicesName = QStringLiteral("services.lab.local");

private:
    bool StartServer(const QString& program);
    bool StartServices(const QString& program);
    QString ServerLog() const;
    QString ServicesLog() const;

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> services_;
    quint16 port_ = 0;
    quint16 linkPort_ = 0;
};

// True when a program can be found on the PATH or in the system folders.
bool ProgramAvailable(const QString& name);
