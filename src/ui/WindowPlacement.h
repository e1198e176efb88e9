#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the program's own small windows open, so that they never cover the main window's row of
// buttons (Connect, Preferences, Help, Exit) at its top.

// The height from the main window's frame top that its title bar and row of buttons take.
inline constexpr int kMainButtonRowClearance = 96;

// The place of the index-th transfer window of the given size: beside the main window (right,
// else left), else over its lower part below the buttons; each next one a step further down,
// starting over at the top when the screen has no more room. Always inside the screen.
QPoint CascadePosition(const QRect& mainFrame, const QSize& size, const QRect& screen, int index);

// The preferences window's place: over the main window, just below its row of buttons, inside
// the screen.
QPoint BelowButtonRow(const QRect& mainFrame, const QSize& size, const QRect& screen);
