// Pack links as web pages write them: every part read, every malformed one refused with a reason.
#include <gtest/gtest.h>

#include "queues/XdccLink.h"
#include "support/QtPrinters.h"

namespace {

struct ValidLink {
    const char* text;
    const char* host;
    int port;
    bool tls;
    const char* channel;
    const char* bot;
    // In the order expected from the parser; left empty when the row makes no claim about the
    // packs.
    std::vector<int> packs;
};

// The port is 6667 unless the link names one, also for xdccs, which changes the TLS flag alone.
// The scheme is matched in either case, an IPv6 host loses its brackets, and escapes are decoded,
// so %7C becomes a bar. Packs keep the order of first mention and drop repeats: 3,1,3 gives 3 and
// 1. The # before the number may be missing.
const ValidLink kValid[] = {
    {"xdcc://irc.example.net/#channel/BotNick/#123",
     "irc.example.net",
     6667,
     false,
     "#channel",
     "BotNick",
     {123}},
    {"xdcc://irc.example.net:6697/#c/B/#1", "irc.example.net", 6697, false, "#c", "B", {1}},
    {"xdccs://irc.example.net/#c/B/#1", "irc.example.net", 6667, true, "#c", "B", {1}},
    {"XDCC://10.0.0.1:7000/#c/B/#1", "10.0.0.1", 7000, false, "#c", "B", {1}},
    {"xdcc://[::1]:6668/#c/B/#2", "::1", 6668, false, "#c", "B", {2}},
    {"xdcc://[2001:db8::7]/#c/B/#2", "2001:db8::7", 6667, false, "#c", "B", {2}},
    {"xdcc://h/&local/B/#1", "h", 6667, false, "&local", "B", {1}},
    {"xdcc://h/#c/XDCC|Lab[1]/#1", "h", 6667, false, "#c", "XDCC|Lab[1]", {1}},
    {"xdcc://h/%23c/XDCC%7CBot/%231", "h", 6667, false, "#c", "XDCC|Bot", {1}},
    {"xdcc://h/#c/B/#1-5,8", "h", 6667, false, "#c", "B", {1, 2, 3, 4, 5, 8}},
    {"xdcc://h/#c/B/3,1,3", "h", 6667, false, "#c", "B", {3, 1}},
    {"xdcc://h/#c/B/#32767", "h", 6667, false, "#c", "B", {32767}},
    {"xdcc://h/#c/B/#1-100", "h", 6667, false, "#c", "B", {}},
};

struct InvalidLink {
    const char* text;
    const char* error;
};

// The error quotes the offending piece after decoding, as with %2C shown as a comma, and an empty
// piece leaves nothing after the colon. An empty server or channel counts as a wrong shape rather
// than a bad name. The pack limit is on the total: 1-60,100-150 asks for 60 + 51 = 111 packs,
// though neither range passes 100 by itself.
const InvalidLink kInvalid[] = {
    {"http://h/#c/B/#1", "a link begins with xdcc://"},
    {"xdcc://h/#c/B", "a link is xdcc://SERVER/CHANNEL/BOT/#PACK"},
    {"xdcc://h/#c/B/#1/more", "a link is xdcc://SERVER/CHANNEL/BOT/#PACK"},
    {"xdcc://h//B/#1", "a link is xdcc://SERVER/CHANNEL/BOT/#PACK"},
    {"xdcc:///#c/B/#1", "a link is xdcc://SERVER/CHANNEL/BOT/#PACK"},
    {"xdcc://h:0/#c/B/#1", "not a port: 0"},
    {"xdcc://h:65536/#c/B/#1", "not a port: 65536"},
    {"xdcc://h:/#c/B/#1", "not a port: "},
    {"xdcc://h:66x/#c/B/#1", "not a port: 66x"},
    {"xdcc://ho st/#c/B/#1", "not a server name: ho st"},
    {"xdcc://[::1/#c/B/#1", "the IPv6 address has no closing bracket"},
    {"xdcc://[irc.net]/#c/B/#1", "not an IPv6 address: irc.net"},
    {"xdcc://[::1]x/#c/B/#1", "not a port: x"},
    {"xdcc://h/channel/B/#1", "not a channel (it begins with # or &): channel"},
    {"xdcc://h/#a%2Cb/B/#1", "not a channel (it begins with # or &): #a,b"},
    {"xdcc://h/#c/1Bot/#1", "not a nickname: 1Bot"},
    {"xdcc://h/#c/B%20ot/#1", "not a nickname: B ot"},
    {"xdcc://h/#c/B/#", "no pack number"},
    {"xdcc://h/#c/B/#0", "not a pack number or range (1 to 32767): 0"},
    {"xdcc://h/#c/B/#32768", "not a pack number or range (1 to 32767): 32768"},
    {"xdcc://h/#c/B/#-3", "not a pack number or range (1 to 32767): -3"},
    {"xdcc://h/#c/B/#1,,2", "not a pack number or range (1 to 32767): "},
    {"xdcc://h/#c/B/#x", "not a pack number or range (1 to 32767): x"},
    {"xdcc://h/#c/B/#5-3", "a range that runs backwards: 5-3"},
    {"xdcc://h/#c/B/#1-101", "more than 100 packs"},
    {"xdcc://h/#c/B/#1-32767", "more than 100 packs"},
    {"xdcc://h/#c/B/#1-60,100-150", "more than 100 packs"},
};

}  // namespace

TEST(XdccLinks, EveryPartIsRead) {
    for (const ValidLink& row : kValid) {
        SCOPED_TRACE(row.text);
        const XdccLinkParse parsed = ParseXdccLink(QString::fromUtf8(row.text));
        // Must be an ASSERT, as the lines below dereference the link; a failure here ends the test
        // and the remaining rows are not tried.
        ASSERT_TRUE(parsed.Link.has_value()) << parsed.Error;
        // The quick check has to agree with the parser, at least to the extent that it turns away
        // no link the parser accepts.
        EXPECT_TRUE(LooksLikeXdccLink(QString::fromUtf8(row.text)));
        EXPECT_EQ(parsed.Link->Host, row.host);
        EXPECT_EQ(parsed.Link->Port, row.port);
        EXPECT_EQ(parsed.Link->Tls, row.tls);
        EXPECT_EQ(parsed.Link->Channel, row.channel);
        EXPECT_EQ(parsed.Link->Bot, row.bot);
        if (!row.packs.empty()) {
            EXPECT_EQ(parsed.Link->Packs, row.packs);
        }
    }
}

TEST(XdccLinks, TheLongestRangeHoldsEachPackOnce) {
    // Names 101 numbers but only 100 different packs, since 50 already lies in the range. That it
    // is accepted shows that the limit counts packs after repeats are dropped.
    const XdccLinkParse parsed = ParseXdccLink(QStringLiteral("xdcc://h/#c/B/#1-100,50"));
    ASSERT_TRUE(parsed.Link.has_value()) << parsed.Error;
    ASSERT_EQ(parsed.Link->Packs.size(), 100u);
    EXPECT_EQ(parsed.Link->Packs.front(), 1);
    EXPECT_EQ(parsed.Link->Packs.back(), 100);
}

TEST(XdccLinks, AMalformedLinkIsRefusedWithItsReason) {
    for (const InvalidLink& row : kInvalid) {
        SCOPED_TRACE(row.text);
        const XdccLinkParse parsed = ParseXdccLink(QString::fromUtf8(row.text));
        EXPECT_FALSE(parsed.Link.has_value());
        EXPECT_EQ(parsed.Error, row.error);
    }
}

// A link handed on as text (to the window holding the data folder) is read back as the same link,
// whatever its channel's name holds.
TEST(XdccLinks, ALinkWrittenAsTextReadsBackTheSame) {
    // Chosen for what the writer must take care of: an IPv6 host that needs brackets around it,
    // packs out of order, and a channel holding a slash, a # and the text %41. Written unescaped,
    // the slash would split the link into one part too many and %41 would come back as the letter
    // A.
    const XdccLink links[] = {
        {"irc.test", 6667, false, "#lab", "XDCC|Bot", {1}},
        {"::1", 6697, true, "#lab", "Bot", {3, 1, 2}},
        {"10.0.0.1", 7000, false, "&a/b%41#c", "[bot]\\", {32767}},
    };
    for (const XdccLink& link : links) {
        const QString text = XdccLinkText(link);
        SCOPED_TRACE(text.toStdString());
        const XdccLinkParse read = ParseXdccLink(text);
        ASSERT_TRUE(read.Link) << read.Error.toStdString();
        EXPECT_EQ(read.Link->Host, link.Host);
        EXPECT_EQ(read.Link->Port, link.Port);
        EXPECT_EQ(read.Link->Tls, link.Tls);
        EXPECT_EQ(read.Link->Channel, link.Channel);
        EXPECT_EQ(read.Link->Bot, link.Bot);
        EXPECT_EQ(read.Link->Packs, link.Packs);
    }
}
