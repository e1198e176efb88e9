#pragma once

#include <QString>
#include <QStringList>

// The profile written on first start, and the values the repairs fall back to.
inline const QString kDefaultProfileName = QStringLiteral("Default EFNet.ini");
inline const QString kDefaultServer = QStringLiteral("irc.efnet.org");
inline const QString kDefaultNickname = QStringLiteral("Nickname");
inline const QString kDefaultPort = QStringLiteral("6667");
inline const QString kDefaultFilter = QStringLiteral("dcc");
inline const QString kMarkerFileName = QStringLiteral("lastini.txt");

// The default profile's lines in file order; downloadFolder ends in "/".
QStringList DefaultProfileLines(const QString& downloadFolder);
