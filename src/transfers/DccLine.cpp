#include "transfers/DccLine.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/NumberText.h"
#include "session/LineParts.h"

namespace {

constexpr qint64 kLargestAddressNumber = 4294967295LL;
constexpr int kLargestPort = 65535;

// A whole number written in decimal digits alone, that fits in 63 bits.
std::optional<qint64> WholeNumber(const QString& word) {
    // The pattern shuts out signs and blanks, which toLongLong would take. Nineteen digits can
    // still exceed 63 bits: 9999999999999999999 matches, then toLongLong fails and leaves read
    // false.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,19}$"));
    bool read = false;
    const qint64 value = digits.match(word).hasMatch() ? word.toLongLong(&read) : 0;
    return read ? std::optional<qint64>(value) : std::nullopt;
}

// The host of the offer as address text: a 32-bit number (in parentheses or not), dotted IPv4
// text, or IPv6 text.
std::optional<QString> AddressOf(const QString& word) {
    QString number = word;
    number.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    if (const auto value = WholeNumber(number); value && *value <= kLargestAddressNumber) {
        return NumberToDottedAddress(number);
    }
    static const QRegularExpression dotted(
        QStringLiteral("^(25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])(\\.(25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])"
                       "){3}$"));
    if (dotted.match(word).hasMatch()) {
        // Each part read in decimal: an address library would take a leading zero for octal
        // ("010" for 8) or refuse it, and the offer would name another host or none.
        QStringList parts = word.split(QLatin1Char('.'));
        for (QString& part : parts) {
            part = QString::number(part.toInt());
        }
        return parts.join(QLatin1Char('.'));
    }
    // A scope, where there is one, names an interface: anything else in it is no address.
    static const QRegularExpression v6Text(
        QStringLiteral("^[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*(%[A-Za-z0-9._-]+)?$"));
    const QHostAddress v6(word);
    if (v6Text.match(word).hasMatch() && v6.protocol() == QAbstractSocket::IPv6Protocol) {
        return v6.toString();
    }
    return std::nullopt;
}

QStringList Words(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Splits off the name: a quoted one up to its closing quote, else the first word. Sets the
// refusal when the quotes are not closed.
QStringList TakeName(const QString& rest, DccLine& line) {
    if (!rest.startsWith(QLatin1Char('"'))) {
        QStringList words = Words(rest);
        if (!words.isEmpty()) {
            line.FileName = words.takeFirst();
        }
        return words;
    }
    const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
    // The closing quote must end the text or stand before a blank, so "a b"c is refused. For "a
    // b.txt" 5 6 7 close is 8, and the seven characters from index 1 are the name.
    if (close < 0 || (close + 1 < rest.size() && rest.at(close + 1) != QLatin1Char(' '))) {
        line.Refusal = QStringLiteral("the name's quotes are not closed");
        return {};
    }
    line.FileName = rest.mid(1, close - 1);
    return Words(rest.mid(close + 1));
}

// The token goes back to the bot inside a CTCP reply, which a control character would cut short.
bool ReadToken(const QString& word, DccLine& line) {
    const bool control = std::any_of(word.cbegin(), word.cend(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    if (control) {
        line.Refusal = QStringLiteral("the token holds a control character");
        return false;
    }
    line.Token = word;
    return true;
}

bool ReadPort(const QString& word, DccLine& line) {
    const auto port = WholeNumber(word);
    // Port 0 passes only with a token, so both readers must set Token before they call this.
    const bool passive = !line.Token.isEmpty();
    if (!port || *port > kLargestPort || (*port == 0 && !passive)) {
        line.Refusal = QStringLiteral("the port %1 is not a number from 1 to 65535").arg(word);
        return false;
    }
    line.Port = static_cast<int>(*port);
    return true;
}

// The words after the line's name are the ones it needs, and an optional token after them.
bool HasWords(const QStringList& words, int needed, const QString& what, DccLine& line) {
    if (words.size() == needed || words.size() == needed + 1) {
        return true;
    }
    line.Refusal = QStringLiteral("%1 has %2 words after its name, not %3 or %4")
                       .arg(what)
                       .arg(words.size())
                       .arg(needed)
                       .arg(needed + 1);
    return false;
}

// SEND: address port size [token].
void ReadOffer(const QStringList& words, DccLine& line) {
    if (!HasWords(words, 3, QStringLiteral("the offer"), line)) {
        return;
    }
    if (!ReadToken(words.value(3), line)) {
        return;
    }
    const auto address = AddressOf(words[0]);
    if (!address) {
        line.Refusal =
            QStringLiteral("the address %1 is neither an IPv4 nor an IPv6 address").arg(words[0]);
        return;
    }
    line.Address = *address;
    if (!ReadPort(words[1], line)) {
        return;
    }
    const auto size = WholeNumber(words[2]);
    if (!size || *size <= 0) {
        line.Refusal = QStringLiteral("the size %1 is not a whole number above 0").arg(words[2]);
        return;
    }
    if (*size > kLargestOfferedSize) {
        line.Refusal =
            QStringLiteral("the size %1 is above %2 bytes").arg(words[2]).arg(kLargestOfferedSize);
        return;
    }
    line.Size = *size;
}

// ACCEPT and RESUME: port position [token].
void ReadResume(const QStringList& words, DccLine& line) {
    if (!HasWords(words, 2, QStringLiteral("the line"), line)) {
        return;
    }
    if (!ReadToken(words.value(2), line)) {
        return;
    }
    if (!ReadPort(words[0], line)) {
        return;
    }
    const auto position = WholeNumber(words[1]);
    if (!position) {
        line.Refusal = QStringLiteral("the position %1 is not a whole number").arg(words[1]);
        return;
    }
    line.Size = *position;
}

}  // namespace

DccLine ParseDccLine(const QString& text) {
    DccLine line;
    QString body = text;
    while (body.startsWith(kCtcpDelimiter)) {
        body.remove(0, 1);
    }
    while (body.endsWith(kCtcpDelimiter)) {
        body.chop(1);
    }
    const QStringList head = body.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (head.size() < 2 || head[0].compare(QLatin1String("DCC"), Qt::CaseInsensitive) != 0) {
        line.Refusal = QStringLiteral("the line is no DCC line");
        return line;
    }
    line.Type = head[1].toUpper();
    const bool offer = line.Type == QLatin1String("SEND");
    // Other types, CHAT among them, return with the type alone and no Refusal, so an empty Refusal
    // does not mean that a file was named.
    if (!offer && line.Type != QLatin1String("ACCEPT") && line.Type != QLatin1String("RESUME")) {
        return line;
    }
    // The rest begins after the type word and the blanks behind it.
    const qsizetype typeAt = body.indexOf(head[1], body.indexOf(head[0]) + head[0].size());
    // Cut from the body and not joined from head, since the split drops extra blanks that a quoted
    // name must keep.
    const QString rest = body.mid(typeAt + head[1].size()).trimmed();
    const QStringList words = TakeName(rest, line);
    if (!line.Refusal.isEmpty()) {
        return line;
    }
    if (line.FileName.isEmpty()) {
        line.Refusal = QStringLiteral("the line names no file");
        return line;
    }
    line.Tail = words.join(QLatin1Char(' '));
    offer ? ReadOffer(words, line) : ReadResume(words, line);
    return line;
}

QString DccName(const QString& name) {
    // Any blank, not only the space: a name unquoted loses the blanks at its ends when read.
    const bool blank = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSpace(); });
    return blank ? QLatin1Char('"') + name + QLatin1Char('"') : name;
}

QString NumberToDottedAddress(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    // Worked in floating point as the number is read: a dotted address given in its place reads
    // as "1.2" and keeps its fraction in the last part.
    double n = LeadingNumber(digits);
    // Takes one byte at a time from the top: 3232235777 gives 192 and leaves 11010305, then 168
    // and leaves 257, then 1 and 1, so 192.168.1.1. AddressOf passes nothing above 4294967295,
    // which keeps the first part within 255.
    const double a = std::trunc(n / 16777216);
    n -= a * 16777216;
    const double b = std::trunc(n / 65536);
    n -= b * 65536;
    const double c = std::trunc(n / 256);
    const double d = n - c * 256;
    return QStringList{QString::number(a, 'g', 16), QString::number(b, 'g', 16),
                       QString::number(c, 'g', 16), QString::number(d, 'g', 16)}
        .join(QLatin1Char('.'));
}
