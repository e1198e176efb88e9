/*
 * Reads pack links into their parts and writes them back as text. ParseXdccLink checks the scheme,
 * cuts the rest at "/" into four parts and checks them in order: server, channel, nickname, pack
 * list; the first failure ends the parse with its reason. Percent escapes are undone after the
 * cut, so an escaped "/" in a channel does not add a part. Functions given an error pointer write
 * through it on failure without testing it, so it must not be null.
 */
#include "queues/XdccLink.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace {

const QString kPlain = QStringLiteral("xdcc://");
const QString kTls = QStringLiteral("xdccs://");

XdccLinkParse Refused(const QString& why) {
    return {std::nullopt, why};
}

// "[::1]:6697", "irc.example.net", "10.0.0.1:6667": the host, and the port if written.
bool ReadAuthority(const QString& text, XdccLink& link, QString* error) {
    QString host = text;
    QString rest;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0) {
            *error = QStringLiteral("the IPv6 address has no closing bracket");
            return false;
        }
        // In "[::1]:6697" the bracket closes at index 4, so the host is the 3 characters from
        // index 1, "::1", and the rest is ":6697".
        host = text.mid(1, close - 1);
        rest = text.mid(close + 1);
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol) {
            *error = QStringLiteral("not an IPv6 address: ") + host;
            return false;
        }
    } else {
        // The first colon ends the host, so an IPv6 address without brackets fails: "::1" leaves
        // an empty host, which ValidHostName rejects.
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        host = colon < 0 ? text : text.left(colon);
        rest = colon < 0 ? QString() : text.mid(colon);
        if (!ValidHostName(host)) {
            *error = QStringLiteral("not a server name: ") + host;
            return false;
        }
    }
    link.Host = host;
    // Without a written port, link.Port keeps its default.
    if (rest.isEmpty()) {
        return true;
    }
    static const QRegularExpression port(QStringLiteral("^:([0-9]{1,5})$"));
    const QRegularExpressionMatch match = port.match(rest);
    // Text that does not match becomes 0 and is refused together with a written port 0. Five
    // digits can reach 99999, hence the upper bound as well.
    const uint number = match.hasMatch() ? match.captured(1).toUInt() : 0;
    if (number == 0 || number > 65535) {
        *error = QStringLiteral("not a port: ") +
                 (rest.startsWith(QLatin1Char(':')) ? rest.mid(1) : rest);
        return false;
    }
    link.Port = static_cast<quint16>(number);
    return true;
}

std::optional<int> PackNumber(const QString& text) {
    // Five digits at most keep toInt from overflowing; "99999" passes here and fails the range
    // test below.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch()) {
        return std::nullopt;
    }
    const int number = text.toInt();
    if (number < 1 || number > kHighestPackNumber) {
        return std::nullopt;
    }
    return number;
}

std::nullopt_t TooManyPacks(QString* error) {
    *error = QStringLiteral("more than %1 packs").arg(kMostPacksPerLink);
    return std::nullopt;
}

}  // namespace

bool ValidChannelName(const QString& name) {
    static const QRegularExpression channel(QStringLiteral("^[#&][^\\s,\\x07:]{1,49}$"));
    return channel.match(name).hasMatch();
}

// A digit or "-" may not come first: "bot-1" passes, "1bot" does not.
bool ValidNickname(const QString& nick) {
    static const QRegularExpression form(
        QStringLiteral("^[A-Za-z\\[\\]\\\\`_^{|}][A-Za-z0-9\\[\\]\\\\`_^{|}-]{0,29}$"));
    return form.match(nick).hasMatch();
}

bool ValidHostName(const QString& host) {
    static const QRegularExpression name(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*\\.?$"));
    return host.size() <= 253 && name.match(host).hasMatch();
}

bool LooksLikeXdccLink(const QString& text) {
    return text.startsWith(kPlain, Qt::CaseInsensitive) ||
           text.startsWith(kTls, Qt::CaseInsensitive);
}

std::optional<std::vector<int>> ParsePackList(const QString& text, QString* error) {
    const QString list = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    if (list.isEmpty()) {
        *error = QStringLiteral("no pack number");
        return std::nullopt;
    }
    std::vector<int> packs;
    // An empty item, as in "1,,2", is kept by split and then refused by PackNumber.
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString item = part.startsWith(QLatin1Char('#')) ? part.mid(1) : part;
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        const std::optional<int> first = PackNumber(dash < 0 ? item : item.left(dash));
        // A single number is treated as a range of one: "8" gives 8 to 8.
        const std::optional<int> last = dash < 0 ? first : PackNumber(item.mid(dash + 1));
        if (!first || !last) {
            *error =
                QStringLiteral("not a pack number or range (1 to %1): ").arg(kHighestPackNumber) +
                part;
            return std::nullopt;
        }
        if (*last < *first) {
            *error = QStringLiteral("a range that runs backwards: ") + part;
            return std::nullopt;
        }
        // A range is measured before its numbers are made: "1-32767" is refused without a list.
        if (*last - *first + 1 > kMostPacksPerLink) {
            return TooManyPacks(error);
        }
        for (int n = *first; n <= *last; ++n) {
            // Numbers already taken are skipped and the written order stays: "3,1-4" gives 3, 1,
            // 2, 4.
            if (std::find(packs.begin(), packs.end(), n) == packs.end()) {
                packs.push_back(n);
            }
        }
        // Counted after repeats are dropped: "1-100,50" passes with 100, while "1-60,61-120" is
        // refused at 120.
        if (static_cast<int>(packs.size()) > kMostPacksPerLink) {
            return TooManyPacks(error);
        }
    }
    return packs;
}

XdccLinkParse ParseXdccLink(const QString& text) {
    if (!LooksLikeXdccLink(text)) {
        return Refused(QStringLiteral("a link begins with xdcc://"));
    }
    XdccLink link;
    link.Tls = text.startsWith(kTls, Qt::CaseInsensitive);
    const QStringList parts =
        text.mid(link.Tls ? kTls.size() : kPlain.size()).split(QLatin1Char('/'));
    // A trailing "/" makes a fifth, empty part and is refused.
    if (parts.size() != 4 || parts.contains(QString())) {
        return Refused(QStringLiteral("a link is xdcc://SERVER/CHANNEL/BOT/#PACK"));
    }
    QString error;
    if (!ReadAuthority(parts[0], link, &error)) {
        return Refused(error);
    }
    // Browsers write "#" and "|" escaped (%23, %7C).
    link.Channel = QUrl::fromPercentEncoding(parts[1].toUtf8());
    if (!ValidChannelName(link.Channel)) {
        return Refused(QStringLiteral("not a channel (it begins with # or &): ") + link.Channel);
    }
    link.Bot = QUrl::fromPercentEncoding(parts[2].toUtf8());
    if (!ValidNickname(link.Bot)) {
        return Refused(QStringLiteral("not a nickname: ") + link.Bot);
    }
    const std::optional<std::vector<int>> packs =
        ParsePackList(QUrl::fromPercentEncoding(parts[3].toUtf8()), &error);
    if (!packs) {
        return Refused(error);
    }
    link.Packs = *packs;
    return {link, {}};
}

QString XdccLinkText(const XdccLink& link) {
    const bool v6 = QHostAddress(link.Host).protocol() == QAbstractSocket::IPv6Protocol;
    QStringList packs;
    for (const int pack : link.Packs) {
        // Ranges are written out: a link read from "#1-3" ends in "#1,2,3".
        packs << QString::number(pack);
    }
    // A channel's name may hold "/" and "%", which would otherwise read as other parts.
    const QString channel = QString::fromLatin1(QUrl::toPercentEncoding(link.Channel, "#&"));
    // The port is written even when it is the default, and an IPv6 host gets back the brackets
    // ReadAuthority needs.
    return (link.Tls ? kTls : kPlain) +
           (v6 ? QLatin1Char('[') + link.Host + QLatin1Char(']') : link.Host) + QLatin1Char(':') +
           QString::number(link.Port) + QLatin1Char('/') + channel + QLatin1Char('/') + link.Bot +
           QStringLiteral("/#") + packs.join(QLatin1Char(','));
}
