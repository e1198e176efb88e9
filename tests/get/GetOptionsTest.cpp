// gleaner-get's command line: links and the spelled-out form give the same packs; mistakes are
// usage errors (status 2) that say what is wrong.
#include <gtest/gtest.h>

#include "get/GetOptions.h"
#include "support/QtPrinters.h"

namespace {

// Puts the program's name in front, where argv carries it, so that each test lists only what a
// user would type after it.
GetOptionsParse Parse(const QStringList& arguments) {
    return ParseGetOptions(QStringList{QStringLiteral("gleaner-get")} + arguments);
}

}  // namespace

TEST(GetOptions, LinksAndTheSpelledOutFormNameThePacks) {
    // One command line mixes a link with the spelled-out form. The range "#1-2" must open into
    // packs 1 and 2, the comma list "7,9" into 7 and 9, and each form becomes its own entry in
    // Links.
    const GetOptionsParse both =
        Parse({"--nick", "Me", "--dir", "/tmp/x", "--json", "xdcc://irc.net/#c/Bot/#1-2",
               "--server", "irc.net", "--channel", "#d", "--bot", "Other", "--pack", "7,9"});
    // An ASSERT, since the next line dereferences the optional; on failure the parser's own
    // message is printed.
    ASSERT_TRUE(both.Options.has_value()) << both.Output;
    const GetOptions& options = *both.Options;
    // Must hold before Links[0] and Links[1] are indexed below.
    ASSERT_EQ(options.Links.size(), 2u);
    EXPECT_EQ(options.Links[0].Bot, "Bot");
    EXPECT_EQ(options.Links[0].Packs, (std::vector<int>{1, 2}));
    EXPECT_EQ(options.Links[1].Channel, "#d");
    EXPECT_EQ(options.Links[1].Packs, (std::vector<int>{7, 9}));
    // No --port is given above, so this is the default port.
    EXPECT_EQ(options.Links[1].Port, 6667);
    EXPECT_EQ(options.Nick, "Me");
    EXPECT_EQ(options.Folder, "/tmp/x");
    EXPECT_TRUE(options.Json);
    EXPECT_FALSE(options.Quiet);
    EXPECT_FALSE(options.Tls);
}

TEST(GetOptions, TlsIsAskedForByTheLinkOrTheOption) {
    // Three ways to ask: the xdccs scheme, --tls beside a plain xdcc link, and --tls with the
    // spelled-out form. In each, the wish must reach both the options as a whole and the link
    // itself.
    for (const QStringList& arguments :
         {QStringList{"xdccs://irc.net/#c/B/#1"}, QStringList{"--tls", "xdcc://irc.net/#c/B/#1"},
          QStringList{"--tls", "--server", "irc.net", "--port", "6697", "--channel", "#c", "--bot",
                      "B", "--pack", "1"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const GetOptionsParse parsed = Parse(arguments);
        ASSERT_TRUE(parsed.Options.has_value()) << parsed.Output;
        EXPECT_TRUE(parsed.Options->Tls);
        EXPECT_TRUE(parsed.Options->Links.front().Tls);
    }
}

TEST(GetOptions, MistakesAreUsageErrors) {
    // Each row pairs a command line with a fragment its message must hold; the first row is an
    // empty command line. Only fragments are compared, so the wording around them may change
    // freely.
    const struct {
        QStringList arguments;
        const char* says;
    } rows[] = {
        {{}, "no pack to get"},
        {{"xdcc://irc.net/#c/B/#0"}, "not a pack number or range"},
        {{"--server", "irc.net", "--bot", "B", "--pack", "1"}, "go together"},
        {{"--port", "6668", "xdcc://irc.net/#c/B/#1"}, "--port goes with --server"},
        {{"--server", "irc.net", "--channel", "#c/x", "--bot", "B", "--pack", "1"},
         "no \"/\" in --channel"},
        {{"xdcc://a.net/#c/B/#1", "xdcc://b.net/#c/B/#1"}, "every link names the same server"},
        {{"--nick", "9lives", "xdcc://irc.net/#c/B/#1"}, "not a nickname: 9lives"},
        {{"--quiet", "--json", "xdcc://irc.net/#c/B/#1"}, "--quiet or --json, not both"},
        {{"--frobnicate", "xdcc://irc.net/#c/B/#1"}, "frobnicate"},
    };
    // EXPECT rather than ASSERT, so one failing row doesn't hide the rows after it; the trace
    // names the row's arguments.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const GetOptionsParse parsed = Parse(row.arguments);
        EXPECT_FALSE(parsed.Options.has_value());
        EXPECT_EQ(parsed.ExitStatus, 2);
        EXPECT_TRUE(parsed.Output.contains(QLatin1String(row.says))) << parsed.Output;
        EXPECT_TRUE(parsed.Output.contains(QLatin1String("Usage: gleaner-get"))) << parsed.Output;
    }
}

TEST(GetOptions, HelpAndVersionPrintAndEndWell) {
    const GetOptionsParse help = Parse({"--help"});
    // Help gives no options either, just as a mistake does. Only ExitStatus tells the two apart: 0
    // here, 2 for a usage error.
    EXPECT_FALSE(help.Options.has_value());
    EXPECT_EQ(help.ExitStatus, 0);
    EXPECT_TRUE(help.Output.contains(QLatin1String("--pack <packs>"))) << help.Output;
    const GetOptionsParse version = Parse({"--version"});
    EXPECT_EQ(version.ExitStatus, 0);
    // Only the name and the space after it are fixed, so a new version number doesn't break the
    // test.
    EXPECT_TRUE(version.Output.startsWith(QLatin1String("gleaner-get "))) << version.Output;
}
