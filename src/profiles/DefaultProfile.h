#pragma once

#include <QString>
#include <QStringList>

// The profile written on first start.
inline const QString kDefaultProfileName = QStringLiteral("Default EFNet.ini");
// The filter text a channel gets when its line names none.
inline const QString kDefaultFilter = QStringLiteral("dcc");
inline const QString kMarkerFileName = QStringLiteral("lastini.txt");

// The default profile's lines in file order; downloadFolder ends in "/".
QStringList DefaultProfileLines(const QString& downloadFolder);
