#pragma once

#include <QString>
#include <functional>
#include <map>
#include <utility>

#include "client/LinkRequests.h"

class Clock;

// How gleaner-get shows its packs: a progress line redrawn in place on a terminal, one line per
// state change otherwise, nothing but failures when quiet, or one JSON object per event.
enum class ViewMode { Terminal, Lines, Quiet, Json };

class TerminalView {
public:
    using Writer = std::function<void(const QString&)>;
    // Events go to out, failures (in every mode but JSON) to errors.
    TerminalView(const Clock& clock, ViewMode mode, Writer out, Writer errors);

    // A terminal's line is redrawn at most this often.
    static constexpr qint64 kRedrawMs = 200;
    // A JSON progress event goes out at most this often.
    static constexpr qint64 kProgressEventMs = 1000;

    void Show(const LinkedPack& pack);
    void ShowEnd(bool allArrived);

    // "name  42%  8.4 MiB of 20.0 MiB  3.2 MiB/s  0:04 left"; speed and time left as "--" while
    // unknown.
    static QString ProgressLine(const LinkedPack& pack, double bytesPerSecond);
    // The line of a state change: "XDCC|Bot #3: queued, place 2 of 5".
    static QString StateLine(const LinkedPack& pack);
    static QString JsonEvent(const LinkedPack& pack, double bytesPerSecond);
    // "512 B", "4.0 KiB", "1.5 GiB": binary units with their IEC names, the sizes a terminal's
    // file listings show for the same file; the window keeps its decimal texts (FormatSize).
    static QString SizeText(qint64 bytes);

private:
    struct Started {
        qint64 ms = 0;
        qint64 position = 0;
    };
    double SpeedOf(const LinkedPack& pack);
    void ShowOnTerminal(const LinkedPack& pack, bool changed);
    void EndTerminalLine();

    const Clock& clock_;
    const ViewMode mode_;
    Writer out_;
    Writer errors_;
    std::map<std::pair<QString, int>, Started> started_;
    std::pair<QString, int> shown_;
    LinkedPack::Phase shownStage_ = LinkedPack::Phase::Waiting;
    qint64 lastDrawMs_ = -1;
    bool lineOpen_ = false;
};
