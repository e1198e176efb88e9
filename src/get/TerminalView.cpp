/*
 * Turns the states of packs into output for a terminal, a log or another program. Show is the
 * entry for each update: it compares the pack and its phase with those of the previous call, then
 * picks the form and the writer by the mode. The static functions only build text, while the
 * members remember what was shown last, when, and whether a progress line still lacks its line
 * break. ShowEnd comes last and closes such a line.
 */
#include "get/TerminalView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "platform/Clock.h"

namespace {

// These words appear in the state lines and also as "event" in the JSON output, so renaming one
// changes what readers of the JSON see.
QString StageName(LinkedPack::Phase stage) {
    switch (stage) {
        case LinkedPack::Phase::Waiting:
            return QStringLiteral("waiting");
        case LinkedPack::Phase::Requested:
            return QStringLiteral("requested");
        case LinkedPack::Phase::Queued:
            return QStringLiteral("queued");
        case LinkedPack::Phase::Receiving:
            return QStringLiteral("receiving");
        case LinkedPack::Phase::Done:
            return QStringLiteral("done");
        case LinkedPack::Phase::Failed:
            return QStringLiteral("failed");
    }
    return {};
}

// Hours appear only when there are some, and minutes are padded to two digits only after hours: 4
// gives "0:04", 65 gives "1:05", and 3725 gives "1:02:05" (62 minutes are 1 hour and 2 minutes,
// with 5 seconds left).
QString DurationText(qint64 seconds) {
    const qint64 h = seconds / 3600;
    const qint64 m = seconds / 60 % 60;
    const qint64 s = seconds % 60;
    const QString ms = QStringLiteral("%1:%2")
                           .arg(m, h > 0 ? 2 : 1, 10, QLatin1Char('0'))
                           .arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + QLatin1Char(':') + ms : ms;
}

// Rounded down, so 199 of 200 bytes is 99 and 100 appears only once the position reaches the size.
// A size of 0 gives 0 instead of a division by zero.
int Percent(const LinkedPack& pack) {
    return pack.Size > 0 ? static_cast<int>(pack.Position * 100 / pack.Size) : 0;
}

}  // namespace

// The clock is kept by reference and must outlive the view. The writers are called without a check
// for an empty function, so both must be given.
TerminalView::TerminalView(const Clock& clock, ViewMode mode, Writer out, Writer errors)
    : clock_(clock), mode_(mode), out_(std::move(out)), errors_(std::move(errors)) {}

QString TerminalView::SizeText(qint64 bytes) {
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // Stopping at unit 3 keeps the index inside the four units: 1536 bytes become "1.5 KiB", while
    // 2048 TiB stays "2048.0 TiB".
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString TerminalView::ProgressLine(const LinkedPack& pack, double bytesPerSecond) {
    const QString name = pack.FileName.isEmpty()
                             ? pack.Bot + QStringLiteral(" #") + QString::number(pack.Number)
                             : pack.FileName;
    const bool known = bytesPerSecond > 0;
    const QString speed =
        known ? SizeText(static_cast<qint64>(bytesPerSecond)) + QStringLiteral("/s") : "--";
    // Rounded up, so that "0:00" does not show while bytes are missing: 11.6 MiB at 3.2 MiB/s is
    // 3.625 s, shown as "0:04".
    const qint64 left =
        known ? static_cast<qint64>(
                    std::ceil(static_cast<double>(pack.Size - pack.Position) / bytesPerSecond))
              : 0;
    return QStringLiteral("%1  %2%  %3 of %4  %5  %6 left")
        .arg(name)
        .arg(Percent(pack))
        .arg(SizeText(pack.Position), SizeText(pack.Size), speed,
             known ? DurationText(left) : QStringLiteral("--"));
}

QString TerminalView::StateLine(const LinkedPack& pack) {
    QString line = pack.Bot + QStringLiteral(" #") + QString::number(pack.Number) +
                   QStringLiteral(": ") + StageName(pack.Stage);
    switch (pack.Stage) {
        case LinkedPack::Phase::Queued:
            // A place of 0 means the bot has not told it, and then the length is left out too.
            if (pack.QueuePlace > 0) {
                line += QStringLiteral(", place %1").arg(pack.QueuePlace);
                if (pack.QueueLength > 0) {
                    line += QStringLiteral(" of %1").arg(pack.QueueLength);
                }
            }
            break;
        case LinkedPack::Phase::Receiving:
            line += QLatin1Char(' ') + pack.FileName + QStringLiteral(" (") + SizeText(pack.Size) +
                    QLatin1Char(')');
            break;
        case LinkedPack::Phase::Done:
            line += QLatin1Char(' ') + pack.FileName + QStringLiteral(" (") + SizeText(pack.Size) +
                    (pack.Verified ? QStringLiteral(", checksum verified)")
                                   : QStringLiteral(", no checksum from the bot)"));
            break;
        case LinkedPack::Phase::Failed:
            line += QStringLiteral(": ") + pack.Reason;
            break;
        default:
            break;
    }
    return line;
}

QString TerminalView::JsonEvent(const LinkedPack& pack, double bytesPerSecond) {
    QJsonObject event{{QStringLiteral("event"), StageName(pack.Stage)},
                      {QStringLiteral("bot"), pack.Bot},
                      {QStringLiteral("pack"), pack.Number}};
    switch (pack.Stage) {
        case LinkedPack::Phase::Queued:
            // Unlike the text line, the event carries both numbers even when they are 0, so its
            // fields stay the same.
            event.insert(QStringLiteral("place"), pack.QueuePlace);
            event.insert(QStringLiteral("length"), pack.QueueLength);
            break;
        case LinkedPack::Phase::Receiving:
            event.insert(QStringLiteral("file"), pack.FileName);
            event.insert(QStringLiteral("bytes"), pack.Position);
            event.insert(QStringLiteral("size"), pack.Size);
            event.insert(QStringLiteral("speed"), std::round(bytesPerSecond));
            break;
        case LinkedPack::Phase::Done:
            event.insert(QStringLiteral("file"), pack.FileName);
            event.insert(QStringLiteral("size"), pack.Size);
            event.insert(QStringLiteral("verified"), pack.Verified);
            break;
        case LinkedPack::Phase::Failed:
            event.insert(QStringLiteral("reason"), pack.Reason);
            break;
        default:
            break;
    }
    return QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
}

// The average speed since the pack was first seen receiving, not that of the moment. The first
// call only records time and position and returns 0, which ProgressLine shows as "--". Counting
// from the recorded position keeps the bytes of a resumed partial out: from 5,000,000 to 9,000,000
// bytes in 2000 ms is 2,000,000 bytes per second.
double TerminalView::SpeedOf(const LinkedPack& pack) {
    const qint64 now = clock_.MonotonicMs();
    const auto key = std::make_pair(pack.Bot, pack.Number);
    auto found = started_.find(key);
    if (found == started_.end()) {
        found = started_.emplace(key, Started{now, pack.Position}).first;
    }
    const qint64 elapsed = now - found->second.ms;
    if (elapsed <= 0) {
        return 0;
    }
    return static_cast<double>(pack.Position - found->second.position) * 1000 /
           static_cast<double>(elapsed);
}

void TerminalView::Show(const LinkedPack& pack) {
    const auto key = std::make_pair(pack.Bot, pack.Number);
    // Only another pack or another phase counts as a change; progress or a new queue place does
    // not.
    const bool changed = key != shown_ || pack.Stage != shownStage_;
    const double speed = pack.Stage == LinkedPack::Phase::Receiving ? SpeedOf(pack) : 0;
    const qint64 now = clock_.MonotonicMs();
    // Tested first so that a failure is printed in quiet mode too, which matches none of the
    // branches below. A JSON failure goes to out_ like the other events.
    if (pack.Stage == LinkedPack::Phase::Failed && mode_ != ViewMode::Json) {
        EndTerminalLine();
        errors_(StateLine(pack) + QLatin1Char('\n'));
    } else if (mode_ == ViewMode::Json) {
        // A change goes out at once and restarts the interval; updates within the same phase are
        // dropped until 1000 ms have passed since the last event.
        if (changed || now - lastDrawMs_ >= kProgressEventMs) {
            out_(JsonEvent(pack, speed) + QLatin1Char('\n'));
            lastDrawMs_ = now;
        }
    } else if (mode_ == ViewMode::Lines && changed) {
        out_(StateLine(pack) + QLatin1Char('\n'));
    } else if (mode_ == ViewMode::Terminal) {
        ShowOnTerminal(pack, changed);
    }
    // Stored last and in every mode, since the comparison above needs the values of the previous
    // call.
    shown_ = key;
    shownStage_ = pack.Stage;
}

void TerminalView::ShowOnTerminal(const LinkedPack& pack, bool changed) {
    const qint64 now = clock_.MonotonicMs();
    if (pack.Stage != LinkedPack::Phase::Receiving) {
        if (changed) {
            EndTerminalLine();
            out_(StateLine(pack) + QLatin1Char('\n'));
        }
        return;
    }
    // The limit holds only for redrawing an open line: drawn at 1000 ms, it is skipped at 1150 and
    // drawn again at 1200. The first line of a pack appears without a wait.
    if (!changed && lineOpen_ && now - lastDrawMs_ < kRedrawMs) {
        return;
    }
    // Ends the line of another pack that was still receiving, which the carriage return below
    // would otherwise overwrite.
    if (changed) {
        EndTerminalLine();
    }
    // Back to the line's start, the line, and the rest of the old one cleared.
    out_(QLatin1Char('\r') + ProgressLine(pack, SpeedOf(pack)) + QStringLiteral("\x1b[K"));
    // The line is left without a line break so the next one can replace it; whatever prints
    // something else must call EndTerminalLine first.
    lineOpen_ = true;
    lastDrawMs_ = now;
}

// Does nothing unless a progress line is open, so it can be called in any mode and more than once.
void TerminalView::EndTerminalLine() {
    if (lineOpen_) {
        out_(QStringLiteral("\n"));
        lineOpen_ = false;
    }
}

void TerminalView::ShowEnd(bool allArrived) {
    EndTerminalLine();
    // Only JSON readers get a closing event; in the other modes the pack lines have already told
    // the outcome.
    if (mode_ == ViewMode::Json) {
        out_(QJsonDocument(QJsonObject{{QStringLiteral("event"), QStringLiteral("end")},
                                       {QStringLiteral("ok"), allArrived}})
                 .toJson(QJsonDocument::Compact) +
             '\n');
    }
}
