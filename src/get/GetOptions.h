#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "queues/XdccLink.h"

// What gleaner-get was asked to do.
struct GetOptions {
    std::vector<XdccLink> Links;
    QString Nick;
    // The download folder; empty: the current folder.
    QString Folder;
    // The data folder; empty: the program's own.
    QString Home;
    bool Quiet = false;
    bool Json = false;
    // A link or --tls asked for TLS.
    bool Tls = false;
};

// The options, or the text to print and the exit status: help and version print and end with 0,
// a usage error with 2.
struct GetOptionsParse {
    std::optional<GetOptions> Options;
    QString Output;
    int ExitStatus = 0;
};

GetOptionsParse ParseGetOptions(const QStringList& arguments);
