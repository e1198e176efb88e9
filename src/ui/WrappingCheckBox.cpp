/*
 * Lets the style draw the check box without its caption, then paints the caption itself with word
 * wrap. Measuring and painting share kFlags, so the height reported to layouts matches the lines
 * drawn.
 */
#include "ui/WrappingCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr int kMinimumTextWidth = 120;
constexpr int kFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter;

}  // namespace

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::TextIndent() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).left();
}

int WrappingCheckBox::heightForWidth(int width) const {
    // With an indent of 20, a width of 300 leaves 280 for text; a width of 100 would leave 80 and
    // is raised to 120.
    const int textWidth = std::max(kMinimumTextWidth, width - TextIndent());
    const QRect text =
        fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), kFlags, this->text());
    // Never lower than a plain check box, so that the indicator fits beside a short caption.
    return std::max(text.height(), QCheckBox::sizeHint().height());
}

QSize WrappingCheckBox::sizeHint() const {
    const QSize single = QCheckBox::sizeHint();
    return {single.width(), heightForWidth(single.width())};
}

QSize WrappingCheckBox::minimumSizeHint() const {
    const int width = TextIndent() + kMinimumTextWidth;
    return {width, heightForWidth(width)};
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect textRect = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    // Otherwise the style would draw the caption too, on one line beneath the wrapped text.
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);
    painter.drawText(textRect, kFlags, text());
}
