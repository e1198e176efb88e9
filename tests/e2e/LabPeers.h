#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/Peers.h"
#include "support/RealClient.h"
#include "support/TestCertificates.h"

// The real server and the real bots, started once for the whole end-to-end program and shared by
// its tests: Debian's iroffer offers five generated files on #lab; iroffer-dinoex, when a binary
// is given, offers five on #dino. New files go at the end, so that the pack numbers and contents
// of the others stay.
class LabPeers : public ::testing::Environment {
public:
    static LabPeers* Instance();

    void SetUp() override;
    void TearDown() override;

    // Empty when everything runs; else why it does not.
    QString failure;
    // Empty when the dinoex bot runs; else why it does not.
    QString dinoFailure;
    // The server also takes TLS, with a certificate of the test authority that the clients
    // trust (named to them through TestCertificates::kAuthorityVariable).
    TestCertificates certificates;
    NgircdServer server;
    XdccBot bot{XdccBot::Kind::Iroffer};
    XdccBot dino{XdccBot::Kind::Dinoex, DinoexProgram()};
    // The channel RealClient joins.
    static inline const QString kChannel = QStringLiteral("#lab");
    static inline const QString kBotNick = QStringLiteral("XDCC|Lab1");
    static inline const std::vector<std::pair<QString, qint64>> kFiles = {
        {QStringLiteral("lab-1KiB.bin"), 1024},
        {QStringLiteral("lab-3000.bin"), 3000},
        {QStringLiteral("lab file with spaces.bin"), 300 * 1024},
        {QStringLiteral("lab-600KiB.bin"), 600 * 1024},
        {QStringLiteral("lab-20MiB.bin"), 20 * 1024 * 1024},
    };
    // Set for an end-to-end program run as the child of another (a client to be killed): it
    // uses the peers of its parent and starts none.
    static inline const char* kChildVariable = "GLEANER_E2E_CHILD";
    // The environment variable that names an iroffer-dinoex binary.
    static inline const char* kDinoexVariable = "GLEANER_DINOEX";
    static QString DinoexProgram() { return qEnvironmentVariable(kDinoexVariable); }
    // The bot posts its list to the first channel every minute; on the second it only answers.
    static inline const QString kDinoChannel = QStringLiteral("#dino");
    static inline const QString kDinoAskChannel = QStringLiteral("#dinoask");
    static inline const QString kDinoNick = QStringLiteral("XDCC|Dino");
    static inline const std::vector<std::pair<QString, qint64>> kDinoFiles = {
        {QStringLiteral("lab-1KiB.bin"), 1024},
        {QStringLiteral("lab-600KiB.bin"), 600 * 1024},
        {QStringLiteral("lab file with spaces.bin"), 300 * 1024},
        {QStringLiteral("l\u00e4b-\u00f1\u00e4m\u00e9-\u00fcber.bin"), 2048},
        {QStringLiteral("lab-20MiB.bin"), 20 * 1024 * 1024},
    };
};
