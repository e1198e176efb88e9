#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/Peers.h"
#include "support/RealClient.h"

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
    // The channel RealClient joins.
    static inline const QString kChannel = QStringLiteral("#lab");
    static inline const QString kBotNick = QStringLiteral("XDCC|Lab1");
    static inline const std::vector<std::pair<QString, qint64>> kFiles = {
        {QStringLiteral("lab-1KiB.bin"), 1024},
        {QStringLiteral("lab-3000.bin"), 3000},
        {QStringLiteral("lab file with spaces.bin"), 300 * 1024},
    };
};
