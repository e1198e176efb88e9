#pragma once

#include <QString>

struct General;

// The product's web address, used in the QUIT line and shown in the help window.
inline const QString kWebAddress = QStringLiteral("http://www.gleaner-xdcc.net/gleaner/");

// Sets AppName and AppVersionText.
void SetProductNames(General& general);
