/*
 * Turns gleaner-get's command line into a GetOptions, or into text to print with an exit status.
 * ParseGetOptions lets Qt split the arguments, answers help and version, then has ReadLinks and
 * ReadPlainOptions fill one GetOptions, stopping at the first problem. Both return an optional
 * reason in which nullopt means success. Links given as arguments and the one spelled out by named
 * options pass through the same ParseXdccLink, so one set of rules holds for both. Printing and
 * ending the process are left to the caller.
 */
#include "get/GetOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// ParseGetOptions cuts this text at its line breaks and reuses it from the third line on, so a
// line added or removed before "A LINK is" changes what the help shows.
const QString kSummary = QStringLiteral(
    "Usage: gleaner-get [options] LINK...\n"
    "       gleaner-get [options] --server HOST --channel CHANNEL --bot BOT --pack PACKS\n"
    "A LINK is xdcc://HOST[:PORT]/CHANNEL/BOT/#PACKS, PACKS a list such as #1-5,8.\n");

GetOptionsParse UsageError(const QString& why) {
    return {std::nullopt, QStringLiteral("gleaner-get: ") + why + QLatin1Char('\n') + kSummary, 2};
}

// The options in one place, so that the parser and the readers below look them up by the same
// names. Those with a value name, such as "host", take a value; tls, quiet and json are plain
// flags. A new option must also go into the addOptions list in ParseGetOptions, or the parser
// rejects it as unknown.
struct Named {
    QCommandLineOption server{QStringLiteral("server"), QStringLiteral("IRC server of the pack."),
                              QStringLiteral("host")};
    QCommandLineOption port{QStringLiteral("port"), QStringLiteral("Its port (6667)."),
                            QStringLiteral("port")};
    QCommandLineOption channel{QStringLiteral("channel"), QStringLiteral("Channel of the bot."),
                               QStringLiteral("channel")};
    QCommandLineOption bot{QStringLiteral("bot"), QStringLiteral("Nickname of the bot."),
                           QStringLiteral("nick")};
    QCommandLineOption pack{QStringLiteral("pack"), QStringLiteral("Pack numbers: 3, or 1-5,8."),
                            QStringLiteral("packs")};
    QCommandLineOption nick{QStringLiteral("nick"),
                            QStringLiteral("Nickname to use (the profile's by default)."),
                            QStringLiteral("nick")};
    QCommandLineOption dir{QStringLiteral("dir"),
                           QStringLiteral("Folder to receive into (the current one by default)."),
                           QStringLiteral("folder")};
    QCommandLineOption home{QStringLiteral("home"),
                            QStringLiteral("Gleaner's data folder (profiles, partial downloads)."),
                            QStringLiteral("folder")};
    QCommandLineOption tls{QStringLiteral("tls"), QStringLiteral("Connect over TLS.")};
    QCommandLineOption quiet{QStringLiteral("quiet"),
                             QStringLiteral("Print only the reasons of failures.")};
    QCommandLineOption json{QStringLiteral("json"),
                            QStringLiteral("Print one JSON object per event.")};
};

// The link that --server, --channel, --bot and --pack spell out, when any of them is given.
std::optional<QString> LinkFromNamed(const QCommandLineParser& parser, const Named& named,
                                     XdccLink& link) {
    // --port is left out on purpose: alone it spells no link, and ReadLinks reports it.
    const bool any = parser.isSet(named.server) || parser.isSet(named.channel) ||
                     parser.isSet(named.bot) || parser.isSet(named.pack);
    if (!any) {
        return std::nullopt;
    }
    if (!parser.isSet(named.server) || !parser.isSet(named.channel) || !parser.isSet(named.bot) ||
        !parser.isSet(named.pack)) {
        return QStringLiteral("--server, --channel, --bot and --pack go together");
    }
    QString text = QStringLiteral("xdcc://") + parser.value(named.server);
    if (parser.isSet(named.port)) {
        text += QLatin1Char(':') + parser.value(named.port);
    }
    // Each part is checked as a link's would be; a "/" in one cannot make another part.
    for (const QCommandLineOption* part : {&named.channel, &named.bot, &named.pack}) {
        if (parser.value(*part).contains(QLatin1Char('/'))) {
            return QStringLiteral("no \"/\" in --") + part->names().front();
        }
        text += QLatin1Char('/') + parser.value(*part);
    }
    const XdccLinkParse parsed = ParseXdccLink(text);
    if (!parsed.Link) {
        return parsed.Error;
    }
    link = *parsed.Link;
    // Three results share the return type: nullopt when no named option was given, an empty string
    // when link has been filled, and any other text as the reason for a failure. An error text
    // must therefore not be empty.
    return QString();
}

// The links of the command line and of the named options, all to one server, over TLS when any
// asks for it; the reason when they cannot be.
std::optional<QString> ReadLinks(const QCommandLineParser& parser, const Named& named,
                                 GetOptions& options) {
    for (const QString& text : parser.positionalArguments()) {
        const XdccLinkParse parsed = ParseXdccLink(text);
        if (!parsed.Link) {
            return parsed.Error + QStringLiteral(": ") + text;
        }
        options.Links.push_back(*parsed.Link);
    }
    XdccLink namedLink;
    // A value here does not yet mean failure; only a text that is not empty does. The else branch
    // runs when none of the four named options is set, so a --port found there has no server to
    // belong to.
    if (const std::optional<QString> error = LinkFromNamed(parser, named, namedLink)) {
        if (!error->isEmpty()) {
            return *error;
        }
        options.Links.push_back(namedLink);
    } else if (parser.isSet(named.port)) {
        return QStringLiteral("--port goes with --server");
    }
    if (options.Links.empty()) {
        return QStringLiteral("no pack to get");
    }
    options.Tls = parser.isSet(named.tls);
    // Each link is compared with the first, the host in any case but the port exactly:
    // irc.example.org:6667 and IRC.example.org:6667 go together, ports 6667 and 6697 do not.
    for (const XdccLink& link : options.Links) {
        if (link.Host.compare(options.Links.front().Host, Qt::CaseInsensitive) != 0 ||
            link.Port != options.Links.front().Port) {
            return QStringLiteral("every link names the same server");
        }
        options.Tls = options.Tls || link.Tls;
    }
    // One connection takes them all.
    for (XdccLink& link : options.Links) {
        link.Tls = options.Tls;
    }
    return std::nullopt;
}

// The options that are neither links nor help; the reason when they do not go together.
std::optional<QString> ReadPlainOptions(const QCommandLineParser& parser, const Named& named,
                                        GetOptions& options) {
    options.Nick = parser.value(named.nick);
    // An empty nick skips the check, as it stands for "not given".
    if (!options.Nick.isEmpty() && !ValidNickname(options.Nick)) {
        return QStringLiteral("not a nickname: ") + options.Nick;
    }
    options.Folder = parser.value(named.dir);
    options.Home = parser.value(named.home);
    options.Quiet = parser.isSet(named.quiet);
    options.Json = parser.isSet(named.json);
    if (options.Quiet && options.Json) {
        return QStringLiteral("--quiet or --json, not both");
    }
    return std::nullopt;
}

}  // namespace

GetOptionsParse ParseGetOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    // The first two lines of kSummary are dropped since Qt's help text brings a usage line of its
    // own.
    parser.setApplicationDescription(
        QStringLiteral("Receives packs from XDCC bots, without a window.\n") +
        kSummary.section(QLatin1Char('\n'), 2));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const Named named;
    parser.addOptions({named.server, named.port, named.channel, named.bot, named.pack, named.nick,
                       named.dir, named.home, named.tls, named.quiet, named.json});
    parser.addPositionalArgument(QStringLiteral("LINK"), QStringLiteral("xdcc:// links."),
                                 QStringLiteral("LINK..."));
    // The list must start with the program's name, which Qt skips. parse is used rather than
    // process, as process would print and exit by itself on an error, on help or on version.
    if (!parser.parse(arguments)) {
        return UsageError(parser.errorText());
    }
    // Help and version come before the links are read; otherwise a bare --help would end as "no
    // pack to get".
    if (parser.isSet(help)) {
        return {std::nullopt, parser.helpText(), 0};
    }
    if (parser.isSet(version)) {
        return {std::nullopt,
                QStringLiteral("gleaner-get ") + QCoreApplication::applicationVersion() +
                    QLatin1Char('\n'),
                0};
    }
    GetOptions options;
    if (const std::optional<QString> error = ReadLinks(parser, named, options)) {
        return UsageError(*error);
    }
    if (const std::optional<QString> error = ReadPlainOptions(parser, named, options)) {
        return UsageError(*error);
    }
    return {options, {}, 0};
}
