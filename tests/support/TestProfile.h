#pragma once

#include <QString>
#include <QStringList>

class Client;

// The settings a test connects with, put in the preferences working copy and applied as a loaded
// profile would be; everything not named here is off or empty.
struct TestProfile {
    QString nick = QStringLiteral("Tester");
    QString server = QStringLiteral("irc.test");
    int port = 6667;
    bool tls = false;
    int commandpause = 250;
    QString version = QStringLiteral("default");
    QStringList channels = {QStringLiteral("#lab")};
};

void ApplyTestProfile(Client& client, const TestProfile& profile);
