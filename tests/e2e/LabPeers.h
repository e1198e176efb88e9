#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/Peers.h"

// The real server and one real bot, started once for the whole end-to-end program and shared by
// its tests. The bot offers three generated files on #lab.
class LabPeers : public ::testing::Environment {
public:
    static LabPeers* Instance();

    void SetUp() override;
    void TearDown() override;

    // Empty when everything runs; else why it does not.
    QString failure;
    NgircdServer server;
    IrofferBot bot;
    static inline const QString kChannel = QStringLiteral("#lab");
    static inline const QString kBotNick = QStringLiteral("XDCC|Lab1");
    static inline const std::vector<std::pair<QString, qint64>> kFiles = {
        {QStringLiteral("lab-1KiB.bin"), 1024},
        {QStringLiteral("lab-3000.bin"), 3000},
        {QStringLiteral("lab file with spaces.bin"), 300 * 1024},
    };
};

#include <QTemporaryDir>

#include "session/Client.h"
#include "support/QtPrinters.h"

// A whole client on a real socket, set up for the lab server: one channel, #lab, filter "dcc",
// list requests by plain message, passive mode off.
struct LabClient {
    explicit LabClient(const QString& nick);
    bool ServerWindowHas(const QString& text) const;
    bool LogHas(const QString& text) const;
    QString LogText() const;

    QTemporaryDir dataDir;
    RecordingNotifier notifier;
    std::unique_ptr<Client> client;
};
