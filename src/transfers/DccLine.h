#pragma once

#include <QString>

// A DCC line as a bot sends it, read word by word:
//   SEND name address port size [token]
//   ACCEPT name port position [token]   (RESUME has the same shape)
//   CHAT ...
// The name may be in double quotes and then keeps its blanks; an unquoted name is one word, so a
// name with blanks and no quotes leaves too many words and the line is refused rather than read
// with its words shifted.
struct DccLine {
    // Upper case: SEND, ACCEPT, RESUME, CHAT or whatever else the bot wrote.
    QString Type;
    // As the bot wrote it, without its quotes.
    QString FileName;
    // SEND: the host, as IPv4 dotted text or IPv6 text.
    QString Address;
    int Port = 0;
    // SEND: the announced size; ACCEPT and RESUME: the position.
    qint64 Size = 0;
    // Passive DCC: the bot's token, after which it connects to us (port 0 in its SEND).
    QString Token;
    // The words after the name exactly as received (a relay forwards them).
    QString Tail;
    // Why the line cannot be acted on; empty when it can.
    QString Refusal;

    bool Passive() const { return !Token.isEmpty(); }
};

// The largest size an offer may announce, 2^62 bytes: far above any file, and low enough that
// the sizes of all transfers under way add up without overflowing.
inline constexpr qint64 kLargestOfferedSize = qint64{1} << 62;

// The CTCP text ("DCC SEND ...", with or without its delimiters) as its parts, or the reason it
// is refused: a port outside 1..65535 (0 only with a token), an address that is neither IPv4
// nor IPv6, a size that is no whole number above 0 or is above kLargestOfferedSize, no name.
DccLine ParseDccLine(const QString& text);

// The name as a DCC line carries it: in double quotes when it holds a blank of any kind, so
// that reading the line back gives the same name.
QString DccName(const QString& name);

// The DCC address number as a dotted IPv4 address ("(" and ")" are ignored).
QString NumberToDottedAddress(const QString& text);
