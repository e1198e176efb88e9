#include "ui/WindowPlacement.h"

#include <algorithm>

namespace {

constexpr int kGap = 8;
constexpr int kCascadeStep = 28;
constexpr int kIndent = 16;

// Moves a window of the given size into the screen, its top left corner winning when it cannot
// fit.
QPoint Inside(QPoint at, const QSize& size, const QRect& screen) {
    at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - size.width())));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - size.height())));
    return at;
}

}  // namespace

QPoint CascadePosition(const QRect& mainFrame, const QSize& size, const QRect& screen, int index) {
    int x = mainFrame.right() + 1 + kGap;
    int top = mainFrame.top();
    // Each next window steps away from the main window, never onto it.
    int indent = kIndent;
    if (x + size.width() > screen.right() + 1) {
        x = mainFrame.left() - kGap - size.width();
        indent = -kIndent;
    }
    if (x < screen.left()) {
        // No room beside it: over the main window's right part, below its buttons.
        x = mainFrame.right() + 1 - size.width() - kIndent;
        top = mainFrame.top() + kMainButtonRowClearance;
    }
    const int room = screen.bottom() + 1 - size.height() - top;
    const int steps = std::max(1, room / kCascadeStep + 1);
    const int step = std::max(0, index) % steps;
    return Inside(QPoint(x + step * indent, top + step * kCascadeStep), size, screen);
}

QPoint BelowButtonRow(const QRect& mainFrame, const QSize& size, const QRect& screen) {
    const QPoint at(mainFrame.left() + kIndent, mainFrame.top() + kMainButtonRowClearance);
    return Inside(at, size, screen);
}
