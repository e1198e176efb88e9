/*
 * Starts the shared peers in the order they depend on each other: certificates, then the server
 * that offers them, then the bots that connect to it. A step that fails leaves its reason in
 * failure or dinoFailure and fails no test by itself, so a test has to look at these before it
 * uses a peer. Stopping goes the other way round.
 */
#include "e2e/LabPeers.h"

#include <QFile>

LabPeers* LabPeers::Instance() {
    static LabPeers* peers = [] {
        auto* made = new LabPeers;
        ::testing::AddGlobalTestEnvironment(made);  // gtest owns it from here
        return made;
    }();
    return peers;
}

void LabPeers::SetUp() {
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        failure = QStringLiteral("a child uses the peers of its parent");
        return;
    }
    if (!certificates.Make(&failure)) {
        return;
    }
    using Kind = TestCertificates::Kind;
    server.OfferTls(certificates.CertificateFile(Kind::Valid), certificates.KeyFile(Kind::Valid));
    qputenv(TestCertificates::kAuthorityVariable, QFile::encodeName(certificates.AuthorityFile()));
    if (!server.Start(&failure, kChannel, QStringLiteral("Gleaner lab channel"))) {
        return;
    }
    // No return when this fails: the dinoex bot needs only the server, so it is still tried.
    bot.Start(&failure, server.Port(), kBotNick, kChannel, kFiles);
    if (DinoexProgram().isEmpty()) {
        dinoFailure = QStringLiteral(
                          "%1 names no iroffer-dinoex binary (.ci/run builds one from "
                          "../shared/peers/iroffer-dinoex/)")
                          .arg(QLatin1String(kDinoexVariable));
        return;
    }
    dino.Start(&dinoFailure, server.Port(), kDinoNick, kDinoChannel + ' ' + kDinoAskChannel,
               kDinoFiles);
}

void LabPeers::TearDown() {
    dino.Stop();
    bot.Stop();
    server.Stop();
}

// Registered before main runs the tests.
[[maybe_unused]] static LabPeers* const kRegistered = LabPeers::Instance();
