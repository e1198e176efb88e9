#include "ui/ReceiveBoxForm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <limits>

#include "transfers/TransferView.h"

namespace {

// The bar counts in int: large files are shown in larger steps.
std::pair<int, int> BarRange(qint64 max, qint64 value) {
    // The step is the smallest divisor that surely brings max into int range: a max of
    // 5,000,000,000 gives 2 + 1 = 3 and a bar maximum of 1,666,666,666. The + 1 also keeps the
    // step from being 0 for files that already fit.
    const qint64 step = max / std::numeric_limits<int>::max() + 1;
    // A value beyond max is capped first, so that it shows as a full bar.
    return {static_cast<int>(max / step), static_cast<int>(std::min(value, max) / step)};
}

}  // namespace

ReceiveBoxForm::ReceiveBoxForm(const TransferView& view, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint),
      view_(view) {
    setObjectName(QStringLiteral("ReceiveBoxForm"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    DataProgressBar = new QProgressBar;
    DataProgressBar->setTextVisible(false);
    KickstartDot = new QLabel;
    KickstartDot->setFixedWidth(10);
    top->addWidget(DataProgressBar, 1);
    top->addWidget(KickstartDot);
    layout->addLayout(top);

    auto* frame = new QGroupBox(QStringLiteral("Progress"));
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame);
    InfoTimeRemaining = new QLabel;
    InfoReceivedBytes = new QLabel;
    InfoCPS = new QLabel;
    const std::pair<const char*, QLabel*> rows[] = {{"Estimated Time Left:", InfoTimeRemaining},
                                                    {"Received Data:", InfoReceivedBytes},
                                                    {"Download CPS:", InfoCPS}};
    int row = 0;
    for (const auto& [caption, value] : rows) {
        grid->addWidget(new QLabel(QLatin1String(caption)), row, 0);
        grid->addWidget(value, row++, 1);
    }
    layout->addWidget(frame);

    auto* buttons = new QHBoxLayout;
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    CancelAndDeleteButton = new QPushButton(QStringLiteral("Cancel and Delete"));
    buttons->addWidget(CancelButton);
    buttons->addWidget(CancelAndDeleteButton);
    layout->addLayout(buttons);
    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
    // A fixed size: its labels change several times a second and must not move the window.
    // Wide enough for "Download from NICK initiated at DATE TIME" with a nickname of ordinary
    // length.
    setFixedSize(kWidth, sizeHint().height());
    // A download starting must not take the keys from what the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);

    const int slot = view_.Tag.toInt();
    connect(CancelButton, &QPushButton::clicked, this, [this, slot] { emit CancelClicked(slot); });
    connect(CancelAndDeleteButton, &QPushButton::clicked, this,
            [this, slot] { emit CancelAndDeleteClicked(slot); });
    mirrorTimer_.setSingleShot(true);
    mirrorTimer_.setInterval(kMirrorIntervalMs);
    connect(&mirrorTimer_, &QTimer::timeout, this, &ReceiveBoxForm::MirrorTick);
    for (const ViewText* text : {&view_.Caption, &view_.StatusBar1, &view_.InfoTimeRemaining,
                                 &view_.InfoReceivedBytes, &view_.InfoCPS, &view_.KickstartDot}) {
        connect(text, &ViewText::Changed, this, &ReceiveBoxForm::ScheduleMirror);
    }
    connect(&view_, &TransferView::Changed, this, &ReceiveBoxForm::ScheduleMirror);
    MirrorTick();
}

void ReceiveBoxForm::ScheduleMirror() {
    // A running timer is left alone. Restarting it at each change would push the timeout ahead of
    // a steady stream of blocks, and the window would not update until the stream paused.
    if (!mirrorTimer_.isActive()) {
        mirrorTimer_.start();
    }
}

void ReceiveBoxForm::MirrorTick() {
    mirrorTimer_.stop();
    if (windowTitle() != view_.Caption.Text()) {
        setWindowTitle(view_.Caption.Text());
    }
    if (StatusBar1->currentMessage() != view_.StatusBar1.Text()) {
        StatusBar1->showMessage(view_.StatusBar1.Text());
        // A longer nickname may cut the line: the whole of it is one hover away.
        StatusBar1->setToolTip(view_.StatusBar1.Text());
    }
    // Labels and the bar leave an equal value alone themselves.
    InfoTimeRemaining->setText(view_.InfoTimeRemaining.Text());
    InfoReceivedBytes->setText(view_.InfoReceivedBytes.Text());
    InfoCPS->setText(view_.InfoCPS.Text());
    KickstartDot->setText(view_.KickstartDot.Text());
    const auto [max, value] = BarRange(view_.ProgressMax(), view_.ProgressValue());
    DataProgressBar->setMaximum(max);
    DataProgressBar->setValue(value);
    if (!coloursShown_ || errorShown_ != view_.ErrorColours() || fastShown_ != view_.CpsFast()) {
        SetColours();
    }
}

void ReceiveBoxForm::SetColours() {
    coloursShown_ = true;
    errorShown_ = view_.ErrorColours();
    fastShown_ = view_.CpsFast();
    // The normal scheme is the system's; a broken connection shows yellow on red.
    const QString labels = view_.ErrorColours()
                               ? QStringLiteral("color: rgb(255,255,0); background: rgb(255,0,0);")
                               : QString();
    setStyleSheet(view_.ErrorColours()
                      ? QStringLiteral("ReceiveBoxForm, QGroupBox, QLabel { %1 }").arg(labels)
                      : QString());
    // A widget's own style sheet overrides its parent's where they conflict. With both flags set,
    // the rate is therefore green and bold, while the red background still comes from the window's
    // sheet.
    InfoCPS->setStyleSheet(
        view_.CpsFast() ? QStringLiteral("color: rgb(0,128,0); font-weight: bold;") : QString());
}

// An ignored close event leaves the window open. hide() sends no close event, so hiding from the
// program still works.
void ReceiveBoxForm::closeEvent(QCloseEvent* event) {
    // Only the program hides the window.
    event->ignore();
}
