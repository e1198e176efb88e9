#pragma once

#include <QString>
#include <optional>

// Reads a number the way a leading-number reader does: leading blanks skipped, the longest
// prefix that forms a decimal number taken, the rest ignored; no number gives 0.
double LeadingNumber(const QString& text);

// Rounds to the nearest whole number, halves to even; empty when it does not fit 16 bits.
std::optional<int> RoundToInt16(double value);

// A byte count as the transfer window and the disk-space warning write it: "1.50 MB", "1 K",
// "1000 Bytes" (decimal thresholds). These are the window's own texts; gleaner-get's terminal
// line writes binary units instead (TerminalView::SizeText), as a terminal's file listings do.
QString FormatSize(qint64 bytes);
