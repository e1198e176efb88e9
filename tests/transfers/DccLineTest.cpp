/*
 * Checks how one line of DCC text is read into its parts, or refused with a reason, without a
 * client or a socket. Tables of LineCase rows go through ExpectRead, which parses the text and
 * compares the result with the row. One table holds lines that are taken and the other lines that
 * are refused; a last test covers the remaining words and the quoting used when a line is written
 * again.
 */
#include <gtest/gtest.h>

#include "support/QtPrinters.h"
#include "transfers/DccLine.h"

namespace {

// One line and what reading it must give. In a refused row only text, type and refusal count,
// because ExpectRead returns before it compares the other parts; those are left empty or 0.
struct LineCase {
    QString text;
    QString type, name, address;
    int port;
    qint64 size;
    QString token;
    // The start of the refusal; empty when the line is taken.
    QString refusal;
};

void ExpectRead(const LineCase& c) {
    SCOPED_TRACE(c.text.toStdString());
    const DccLine line = ParseDccLine(c.text);
    // Both must be empty or both filled, so a bad line that is taken fails here just as a good one
    // that is refused.
    EXPECT_EQ(line.Refusal.isEmpty(), c.refusal.isEmpty()) << line.Refusal.toStdString();
    // Only the start is compared: "the port 0 is not" matches whatever the sentence goes on to
    // say.
    EXPECT_TRUE(c.refusal.isEmpty() || line.Refusal.startsWith(c.refusal))
        << line.Refusal.toStdString();
    // The type is compared for refused lines too: a SEND with a bad port still reads as SEND,
    // while "PING 123" has no type at all.
    EXPECT_EQ(line.Type, c.type);
    if (!c.refusal.isEmpty()) {
        return;
    }
    EXPECT_EQ(line.FileName, c.name);
    EXPECT_EQ(line.Address, c.address);
    EXPECT_EQ(line.Port, c.port);
    EXPECT_EQ(line.Size, c.size);
    EXPECT_EQ(line.Token, c.token);
}

// The number form of an address is its four bytes as one integer: 2130706433 is 127 * 2^24 + 1, so
// 127.0.0.1. The size 4295032832 is 2^32 + 65536 and would shrink to 65536 in 32 bits. Port 0 is
// taken here because a token follows it. In an ACCEPT the position is read into Size, and a CHAT
// line gives its type alone.
TEST(ParseDccLine, ReadsTheOffersOfRealBots) {
    const LineCase cases[] = {
        // Debian's iroffer, and iroffer-dinoex as it is usually set up.
        {"\x01"
         "DCC SEND lab-1KiB.bin 2130706433 41000 1024\x01",
         "SEND", "lab-1KiB.bin", "127.0.0.1", 41000, 1024, "", ""},
        {"DCC SEND lab_file_with_spaces.bin 2130706433 43001 307200", "SEND",
         "lab_file_with_spaces.bin", "127.0.0.1", 43001, 307200, "", ""},
        {QStringLiteral(
             "DCC SEND l\u00e4b-\u00f1\u00e4m\u00e9-\u00fcber.bin 2130706433 43003 2048"),
         "SEND", QStringLiteral("l\u00e4b-\u00f1\u00e4m\u00e9-\u00fcber.bin"), "127.0.0.1", 43003,
         2048, "", ""},
        // dinoex with spaces_in_filenames, above 4 GiB, over IPv6, and passive.
        {"DCC SEND \"lab file with spaces.bin\" 2130706433 43008 307200", "SEND",
         "lab file with spaces.bin", "127.0.0.1", 43008, 307200, "", ""},
        {"DCC SEND big.bin 2130706433 43000 4295032832", "SEND", "big.bin", "127.0.0.1", 43000,
         4295032832, "", ""},
        // The largest size taken: 2^62.
        {"DCC SEND huge.bin 2130706433 43000 4611686018427387904", "SEND", "huge.bin", "127.0.0.1",
         43000, 4611686018427387904, "", ""},
        {"DCC SEND lab-1KiB.bin 2001:db8::1 43000 1024", "SEND", "lab-1KiB.bin", "2001:db8::1",
         43000, 1024, "", ""},
        {"DCC SEND lab-1KiB.bin 2130706433 0 1024 17", "SEND", "lab-1KiB.bin", "127.0.0.1", 0, 1024,
         "17", ""},
        {"DCC SEND \"a b.bin\" ::1 0 10 5", "SEND", "a b.bin", "::1", 0, 10, "5", ""},
        {"DCC SEND x fe80::1%eth0 5000 10", "SEND", "x", "fe80::1%eth0", 5000, 10, "", ""},
        // Other spellings of the same parts.
        {"dcc send x 3232235777 5000 10", "SEND", "x", "192.168.1.1", 5000, 10, "", ""},
        {"DCC SEND x (3232235777) 5000 10", "SEND", "x", "192.168.1.1", 5000, 10, "", ""},
        {"DCC SEND x 10.0.0.2 5000 10", "SEND", "x", "10.0.0.2", 5000, 10, "", ""},
        // Leading zeros are decimal, not octal, and not refused.
        {"DCC SEND \"a \" 27.0.0.09 7 4", "SEND", "a ", "27.0.0.9", 7, 4, "", ""},
        {"DCC SEND x 10.01.0.08 5000 10", "SEND", "x", "10.1.0.8", 5000, 10, "", ""},
        {"DCC  SEND  x  2130706433  5000  10", "SEND", "x", "127.0.0.1", 5000, 10, "", ""},
        // The answers to a resume.
        {"\x01"
         "DCC ACCEPT lab-600KiB.bin 43000 200000\x01",
         "ACCEPT", "lab-600KiB.bin", "", 43000, 200000, "", ""},
        {"DCC ACCEPT \"lab file with spaces.bin\" 43008 60000", "ACCEPT",
         "lab file with spaces.bin", "", 43008, 60000, "", ""},
        {"DCC ACCEPT x 0 000100 17", "ACCEPT", "x", "", 0, 100, "17", ""},
        {"DCC CHAT chat 2130706433 5000", "CHAT", "", "", 0, 0, "", ""},
    };
    for (const LineCase& c : cases) {
        ExpectRead(c);
    }
}

// Several rows sit just past a limit: 4294967296 is 2^32, one more than the largest IPv4 number,
// and 4611686018427387905 is 2^62 + 1. Twenty nines do not fit in 64 bits, so that size is refused
// as no number rather than as too large. In "a b 2130706433 5000 10" the name is a and four words
// follow, which passes the count; the line then fails because b is read as the address.
TEST(ParseDccLine, RefusesHostileAndBrokenLines) {
    const LineCase cases[] = {
        {"DCC SEND x 2130706433 0 10", "SEND", "", "", 0, 0, "", "the port 0 is not"},
        {"DCC SEND x 2130706433 70000 10", "SEND", "", "", 0, 0, "", "the port 70000 is not"},
        {"DCC SEND x 2130706433 -1 10", "SEND", "", "", 0, 0, "", "the port -1 is not"},
        {"DCC SEND x 2130706433 5000 -5", "SEND", "", "", 0, 0, "", "the size -5 is not"},
        {"DCC SEND x 2130706433 5000 abc", "SEND", "", "", 0, 0, "", "the size abc is not"},
        {"DCC SEND x 2130706433 5000 0", "SEND", "", "", 0, 0, "", "the size 0 is not"},
        {"DCC SEND x 2130706433 5000 99999999999999999999", "SEND", "", "", 0, 0, "",
         "the size 99999999999999999999 is not"},
        {"DCC SEND x 2130706433 5000 4611686018427387905", "SEND", "", "", 0, 0, "",
         "the size 4611686018427387905 is above 4611686018427387904 bytes"},
        {"DCC SEND x 2130706433 5000 9223372036854775807", "SEND", "", "", 0, 0, "",
         "the size 9223372036854775807 is above 4611686018427387904 bytes"},
        {"DCC SEND x 2130706433 5000", "SEND", "", "", 0, 0, "",
         "the offer has 2 words after its name, not 3 or 4"},
        {"DCC SEND \"\" 2130706433 5000 10", "SEND", "", "", 0, 0, "", "the line names no file"},
        {"DCC SEND \"\"\"\" 2130706433 5000 10", "SEND", "", "", 0, 0, "",
         "the name's quotes are not closed"},
        {"DCC SEND \"x 2130706433 5000 10", "SEND", "", "", 0, 0, "",
         "the name's quotes are not closed"},
        {"DCC SEND x 4294967296 5000 10", "SEND", "", "", 0, 0, "", "the address 4294967296"},
        {"DCC SEND x 256.1.1.1 5000 10", "SEND", "", "", 0, 0, "", "the address 256.1.1.1"},
        {"DCC SEND x 1.2 5000 10", "SEND", "", "", 0, 0, "", "the address 1.2 "},
        {"DCC SEND x host.example 5000 10", "SEND", "", "", 0, 0, "", "the address host"},
        {"DCC SEND x 8f20::1%[n\v 5000 10", "SEND", "", "", 0, 0, "", "the address 8f20::1%"},
        // A token that would end the passive reply's CTCP early.
        {"DCC SEND x ::1 0 10 l64\x01\x01 ", "SEND", "", "", 0, 0, "", "the token holds"},
        {"DCC ACCEPT x 0 100 7\x02", "ACCEPT", "", "", 0, 0, "", "the token holds"},
        // An unquoted name with blanks shifts the words: refused, not guessed.
        {"DCC SEND a b 2130706433 5000 10", "SEND", "", "", 0, 0, "", "the address b "},
        {"DCC SEND a b c 2130706433 5000 10", "SEND", "", "", 0, 0, "",
         "the offer has 5 words after its name, not 3 or 4"},
        {"DCC ACCEPT lab file with", "ACCEPT", "", "", 0, 0, "", "the port file is not"},
        {"DCC ACCEPT x 5000", "ACCEPT", "", "", 0, 0, "",
         "the line has 1 words after its name, not 2 or 3"},
        {"DCC ACCEPT x 5000 abc", "ACCEPT", "", "", 0, 0, "", "the position abc is not"},
        {"DCC", "", "", "", 0, 0, "", "the line is no DCC line"},
        {"PING 123", "", "", "", 0, 0, "", "the line is no DCC line"},
    };
    for (const LineCase& c : cases) {
        ExpectRead(c);
    }
}

TEST(ParseDccLine, KeepsTheWordsAfterTheNameForARelay) {
    // Tail is the text after the closing quote with the address still as a number, so a relay can
    // pass it on unchanged.
    EXPECT_EQ(ParseDccLine("DCC SEND \"a b\" 3232235777 5000 1024").Tail, "3232235777 5000 1024");
    EXPECT_EQ(DccName("a b.bin"), "\"a b.bin\"");
    EXPECT_EQ(DccName("ab.bin"), "ab.bin");
    // A name whose blank is no space keeps it when read back.
    const QString nbsp = QStringLiteral("\u00a0in");
    // U+00A0 is a blank but not the ASCII space, and DccName must quote it as well; the next check
    // reads the name back whole.
    EXPECT_EQ(DccName(nbsp), '"' + nbsp + '"');
    EXPECT_EQ(ParseDccLine("DCC SEND " + DccName(nbsp) + " 2130706433 5000 10").FileName, nbsp);
}

}  // namespace
