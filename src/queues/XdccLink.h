#pragma once

#include <QString>
#include <optional>
#include <vector>

// A pack link, as web pages that list packs write it: xdcc://HOST[:PORT]/CHANNEL/BOT/#PACKS,
// where PACKS is a list of numbers and ranges ("#1-5,8"). xdccs:// asks for TLS.
struct XdccLink {
    QString Host;
    quint16 Port = 6667;
    bool Tls = false;
    QString Channel;
    QString Bot;
    std::vector<int> Packs;
};

// A link or the reason it is none, for the user to read.
struct XdccLinkParse {
    std::optional<XdccLink> Link;
    QString Error;
};

// Pack numbers are 16-bit in the tables; one link asks for at most this many packs.
inline constexpr int kHighestPackNumber = 32767;
inline constexpr int kMostPacksPerLink = 100;

// True when the text is meant as a link (its scheme is xdcc or xdccs), valid or not.
bool LooksLikeXdccLink(const QString& text);
XdccLinkParse ParseXdccLink(const QString& text);
// The link written as text, which ParseXdccLink reads back as the same link.
QString XdccLinkText(const XdccLink& link);
// "#1-5,8", "1-5,8" or "12": the numbers in the order written, each once.
std::optional<std::vector<int>> ParsePackList(const QString& text, QString* error);
// The checks of a link's parts, shared with the command line's own options.
bool ValidChannelName(const QString& name);
bool ValidNickname(const QString& nick);
bool ValidHostName(const QString& host);
