/*
 * Builds the main window's controls, places them from a computed layout and keeps them in step
 * with the main view state. The constructor creates the widgets first, then mirrors the view state
 * into them, because the mirroring and the layout use the widgets at once. Texts flow in through
 * MirrorText; the user's actions go out as signals, while the chosen tab, the column widths and
 * the window's geometry are written straight to the view state. Form_Resize is where layout
 * happens: a resize, a change of window state, a loaded geometry and a new connect caption lead to
 * it. The frames of the tabs are siblings of the tab strip, so choosing a tab hides and shows
 * frames.
 */
#include "ui/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <algorithm>

#include "layout/MainLayout.h"
#include "platform/Twips.h"
#include "queues/QueueColumns.h"
#include "session/GridColumns.h"
#include "session/MainViewState.h"
#include "ui/GridView.h"
#include "ui/TrayIcon.h"

namespace {

// The design size of the window, outer measures in twips.
constexpr int kDesignWidth = 16965;
constexpr int kDesignHeight = 7260;

QFont FixedFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // setPointSize takes whole points, so a quarter point needs setPointSizeF.
    font.setPointSizeF(8.25);
    return font;
}

// A view does not take ownership of the model set on it, so the model must outlive the list.
// Without fixed the list keeps the font it inherits from its parent.
QListView* MakeList(QAbstractItemModel& model, QWidget* parent, bool fixed) {
    auto* list = new QListView(parent);
    list->setModel(&model);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (fixed) {
        list->setFont(FixedFont());
    }
    return list;
}

// The caption is also the object name, so rewording a caption changes the name by which findChild
// would find the frame.
QGroupBox* MakeFrame(const QString& caption, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(caption);
    // Captions sit on the frame's line, as frames draw them in the classic style. One style
    // serves every frame and lives as long as the application.
    static QStyle* const classic = [] {
        // create returns null when there is no style of this name, and the frames then keep the
        // application's style. A widget does not own a style set on it, so the application is made
        // the owner.
        QStyle* style = QStyleFactory::create(QStringLiteral("Windows"));
        if (style) {
            style->setParent(qApp);
        }
        return style;
    }();
    if (classic) {
        frame->setStyle(classic);
    }
    return frame;
}

QPushButton* MakeButton(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    // The buttons are as narrow as the layout makes them; their captions need all of it.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 1px 2px; }"));
    return button;
}

// The debug tab's labels sit in narrow gaps between its lists.
QLabel* MakeSmallLabel(const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    QFont small = label->font();
    small.setPointSizeF(7.5);
    label->setFont(small);
    return label;
}

// One assignment of the layout. A length that the rules make negative (in a window too small
// for them) is skipped, and the control keeps the length it had.
// A button whose caption needs more than the rule gives grows to fit it, since fonts differ
// from desktop to desktop.
void Place(QWidget* widget, const TwipsRect& rect) {
    const QRect now = widget->geometry();
    int width = rect.width < 0 ? now.width() : TwipsToPixels(rect.width);
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // Eight pixels beyond the text cover the 2px side padding from MakeButton twice, with four
        // left for the edges. A caption 70 pixels wide under a rule of 60 gives max(60, 78) = 78.
        // The left edge stays where the rule puts it, so the button grows to the right.
        width = std::max(width, button->fontMetrics().horizontalAdvance(button->text()) + 8);
    }
    const int height = rect.height < 0 ? now.height() : TwipsToPixels(rect.height);
    // The position counts from the widget's parent, so a control inside a frame is placed from the
    // frame's corner and not the window's.
    widget->setGeometry(TwipsToPixels(rect.left), TwipsToPixels(rect.top), width, height);
}

// Shows the text now, and again whenever it changes, for as long as the window lives.
template <class Apply>
void MirrorText(QObject* window, ViewText& text, Apply apply) {
    // Changed tells of later changes, so the present text has to be applied by hand. The window is
    // the connection's context object, so Qt drops the connection with it and apply may capture
    // the window's this pointer.
    apply(text.Text());
    QObject::connect(&text, &ViewText::Changed, window, apply);
}

// N comes from the layout's array, so the layout decides how many columns are set; columns from N
// on keep their width.
template <size_t N>
void SetColumns(Grid& grid, const std::array<int, N>& widths) {
    for (size_t col = 0; col < N; ++col) {
        grid.SetColWidth(static_cast<int>(col), widths[col]);
    }
}

}  // namespace

MainForm::MainForm(MainViewState& view, const Settings& settings, QWidget* parent)
    : QMainWindow(parent), view_(view) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // The layout's lengths are made for small captions.
    QFont captions = font();
    captions.setPointSizeF(8);
    // Children without a font of their own inherit this one; FixedFont and MakeSmallLabel set
    // their own sizes, 8.25 and 7.5 points.
    setFont(captions);
    // Form_Resize uses tray_ on both of its paths without a null check, so the icon must exist
    // before anything can cause a layout.
    tray_ = new TrayIcon(settings, *this);
    // With the window as parent, Qt deletes the icon together with it, which is why the destructor
    // has nothing to do.
    tray_->setParent(this);
    auto* central = new QWidget(this);
    setCentralWidget(central);
    BuildTopRow(central);
    BuildMessages(central);
    tabMain = new QTabWidget(central);
    // The pages are empty and serve just for their captions. Their order is fixed by the numbers
    // in ShowFramesOfTab: index 0 is tab 1, index 1 is tab 2 and index 2 is tab 3.
    tabMain->addTab(new QWidget, QStringLiteral("Offers and Channels"));
    tabMain->addTab(new QWidget, QStringLiteral("Queues and Debug Info"));
    tabMain->addTab(new QWidget, QStringLiteral("Server Window"));
    // The frames are no pages of the tab strip: they lie over it, and the tab decides which show.
    BuildFirstTab(central);
    BuildSecondTab(central);
    BuildServerWindowTab(central);
    statusBar()->setSizeGripEnabled(false);
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    setMaximumSize(kMaxWindowWidth, kMaxWindowHeight);
    // resize() sets the size inside the window frame, so the outer extras come off the design size
    // here; Form_Resize adds them again before it asks for a layout.
    resize(TwipsToPixels(kDesignWidth - kOuterExtraWidthTwips),
           TwipsToPixels(kDesignHeight - kOuterExtraHeightTwips));
    // All controls must exist by now. MirrorText applies each present text at once, and the one
    // for the connect caption already runs Form_Resize, which touches the controls of all tabs.
    MirrorViewState();
    // MirrorTabs reacts to changes of the tab, so the frames of the tab selected at the start are
    // shown here.
    ShowFramesOfTab(view_.SelectedTab());
    Form_Resize();
}

MainForm::~MainForm() = default;

void MainForm::BuildTopRow(QWidget* central) {
    ConnectButton = MakeButton(view_.ConnectButtonCaption.Text(), central);
    PreferencesButton = MakeButton(QStringLiteral("Preferences"), central);
    fraFind = MakeFrame(QStringLiteral("Find"), central);
    txtFind = new QLineEdit(fraFind);
    txtFind->setFont(FixedFont());
    btnFind = MakeButton(QStringLiteral("Find"), fraFind);
    HelpButton = MakeButton(QStringLiteral("Help"), central);
    ExitButton = MakeButton(QStringLiteral("Exit"), central);

    // QPushButton has no signal for gaining or losing focus, so eventFilter watches for it.
    btnFind->installEventFilter(this);
    // textEdited is emitted for the user's typing but not for setText, so a text written by
    // MirrorFind does not come back as FindTextEdited.
    connect(txtFind, &QLineEdit::textEdited, this, &MainForm::FindTextEdited);
    connect(txtFind, &QLineEdit::returnPressed, this, &MainForm::FindEnterPressed);
    connect(btnFind, &QPushButton::clicked, this, &MainForm::FindClicked);
    // The clicks are connected signal to signal: the form passes them on, and what they do is
    // decided by whoever connects to the form.
    connect(ConnectButton, &QPushButton::clicked, this, &MainForm::ConnectClicked);
    connect(PreferencesButton, &QPushButton::clicked, this, &MainForm::PreferencesClicked);
    connect(HelpButton, &QPushButton::clicked, this, &MainForm::HelpClicked);
    connect(ExitButton, &QPushButton::clicked, this, &MainForm::ExitClicked);
}

void MainForm::BuildMessages(QWidget* central) {
    fraMessages = MakeFrame(QStringLiteral("Messages"), central);
    LogList = MakeList(view_.LogList, fraMessages, false);
}

void MainForm::BuildFirstTab(QWidget* central) {
    fraChannels = MakeFrame(QStringLiteral("Channels"), central);
    msgChannels = new GridView(view_.msgChannels, fraChannels);
    // The order counts: Status gives up width before Topic does.
    msgChannels->SetFillerColumns({ChannelColumn::Status, ChannelColumn::Topic});
    fraOffers = MakeFrame(QStringLiteral("Offers - Double-click to Request"), central);
    msgOffers = new GridView(view_.msgOffers, fraOffers);
    msgOffers->SetFillerColumns({OfferColumn::AdLine, OfferColumn::Description});
}

void MainForm::BuildSecondTab(QWidget* central) {
    fraQueued = MakeFrame(QStringLiteral("Queued - Double-click to Remove"), central);
    msgQueues = new GridView(view_.msgQueues, fraQueued);
    msgQueues->SetFillerColumns({QueueColumn::Description});
    // Statuses such as "Transfer Completed" are read whole; the description gives way.
    msgQueues->SetContentColumns({QueueColumn::Name, QueueColumn::Size, QueueColumn::Status,
                                  QueueColumn::QueuedFor, QueueColumn::Remaining,
                                  QueueColumn::QueuePlace, QueueColumn::QueueLength});

    fraDebug = MakeFrame(QStringLiteral("Debug Information"), central);
    lblQueuedCommands = MakeSmallLabel(QStringLiteral("Queued Commands"), fraDebug);
    CommandsList = MakeList(view_.CommandsList, fraDebug, true);
    lblImmediateCommands = MakeSmallLabel(QStringLiteral("Immediate Commands"), fraDebug);
    ImmediateCommandsTextbox = new QLineEdit(fraDebug);
    ImmediateCommandsTextbox->setReadOnly(true);
    ImmediateCommandsTextbox->setFont(FixedFont());
    // The bot frame is made a child of fraDebug, which must therefore exist already. Hiding
    // fraDebug in ShowFramesOfTab hides the bot information with it.
    BuildBotInfo();
}

void MainForm::BuildBotInfo() {
    fraBotInfo = MakeFrame(QStringLiteral("Bot Information"), fraDebug);
    btnBotInfo = MakeButton(QStringLiteral("Get Bot Info"), fraBotInfo);
    txtBotInfo = new QPlainTextEdit(fraBotInfo);
    txtBotInfo->setReadOnly(true);
    txtBotInfo->setFont(FixedFont());
    WaitBotsList = MakeList(view_.WaitBotsList, fraBotInfo, true);
    RequestedBotsList = MakeList(view_.RequestedBotsList, fraBotInfo, true);
    RespondedBotsList = MakeList(view_.RespondedBotsList, fraBotInfo, true);
    PossibleBotsList = MakeList(view_.PossibleBotsList, fraBotInfo, true);
    WatchBotList(WaitBotsList, view_.WaitBotsList);
    WatchBotList(RequestedBotsList, view_.RequestedBotsList);
    WatchBotList(RespondedBotsList, view_.RespondedBotsList);
    WatchBotList(PossibleBotsList, view_.PossibleBotsList);
    connect(btnBotInfo, &QPushButton::clicked, this, &MainForm::BotInfoClicked);
    lblWaitBots = MakeSmallLabel(QStringLiteral("Wait Bots"), fraBotInfo);
    lblRequestedBots = MakeSmallLabel(QStringLiteral("Requested Bots"), fraBotInfo);
    lblRespondedBots = MakeSmallLabel(QStringLiteral("Responded Bots"), fraBotInfo);
    lblPossibleBots = MakeSmallLabel(QStringLiteral("Possible Bots"), fraBotInfo);
}

void MainForm::WatchBotList(QListView* list, const ViewList& model) {
    // Two names show even in the smallest window.
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->installEventFilter(this);
    // setModel creates the selection model used here, so the list must have its model before it is
    // watched; another setModel would leave this connection on the old one. The captured reference
    // is to the view state's list itself and stays valid after this method returns.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, list, &model] {
                // With nothing selected the loop does not run and -1 is reported. With rows 5 and
                // 2 selected the result is 5, in whatever order the indexes come.
                int last = -1;
                for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) {
                    last = std::max(last, index.row());
                }
                emit BotListSelectionChanged(model, last);
            });
}

// Turns focus changes of the watched controls into the form's signals. The event is always handed
// on to the base class, so the control still handles it itself.
bool MainForm::eventFilter(QObject* watched, QEvent* event) {
    const bool focusIn = event->type() == QEvent::FocusIn;
    if (!focusIn && event->type() != QEvent::FocusOut) {
        return QMainWindow::eventFilter(watched, event);
    }
    // Another window coming to the front, or a menu, takes no focus from the control itself.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Switching to another program and back gives ActiveWindowFocusReason both times, so neither a
    // loss nor a gain is reported.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == btnFind) {
        emit FindButtonFocusChanged(focusIn);
    }
    // Pairs each list view with the model that names it in the signal. A new watched list needs a
    // row here as well as a call of WatchBotList.
    const std::pair<QListView*, const ViewList*> lists[] = {
        {WaitBotsList, &view_.WaitBotsList},
        {RequestedBotsList, &view_.RequestedBotsList},
        {RespondedBotsList, &view_.RespondedBotsList},
        {PossibleBotsList, &view_.PossibleBotsList},
    };
    for (const auto& [list, model] : lists) {
        // The lists report gaining focus alone, whereas the Find button reports both directions.
        if (watched == list && focusIn) {
            emit BotListFocused(*model);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainForm::BuildServerWindowTab(QWidget* central) {
    fraServerWindow = MakeFrame(QStringLiteral("Server Window"), central);
    txtServerWindow = new QPlainTextEdit(fraServerWindow);
    txtServerWindow->setReadOnly(true);
    txtServerWindow->setFont(FixedFont());
    txtServerWindow->setStyleSheet(
        QStringLiteral("QPlainTextEdit { color: #00ff00; background-color: #000000; }"));
}

void MainForm::Form_Resize() {
    if (isMinimized()) {
        // Returning here leaves the controls where they were, since the size of a minimised window
        // is nothing to lay out for.
        tray_->ShowTrayIcon();
        return;
    }
    tray_->RemoveTrayIcon();
    // width() and height() are the inner size in pixels, while the layout takes outer measures in
    // twips, so they are converted and the outer extras added.
    const MainLayout layout = ComputeMainLayout(PixelsToTwips(width()) + kOuterExtraWidthTwips,
                                                PixelsToTwips(height()) + kOuterExtraHeightTwips);
    PlaceControls(layout);
    PlaceFrames(layout);
    ApplyColumnWidths(layout);
    // Comes last, because which rows fit, and so the scroll position, depends on the height that
    // PlaceControls has just given the list.
    KeepLogAtNewest();
}

void MainForm::PlaceControls(const MainLayout& layout) {
    Place(ConnectButton, layout.ConnectButton);
    Place(PreferencesButton, layout.PreferencesButton);
    Place(fraFind, layout.fraFind);
    Place(txtFind, layout.txtFind);
    Place(btnFind, layout.btnFind);
    Place(HelpButton, layout.HelpButton);
    Place(ExitButton, layout.ExitButton);
    Place(fraMessages, layout.fraMessages);
    Place(LogList, layout.LogList);
    Place(tabMain, layout.tabMain);
}

// Places the frames of hidden tabs too, so that ShowFramesOfTab can switch tabs without a new
// layout.
void MainForm::PlaceFrames(const MainLayout& layout) {
    Place(fraChannels, layout.fraChannels);
    Place(msgChannels, layout.msgChannels);
    Place(fraOffers, layout.fraOffers);
    Place(msgOffers, layout.msgOffers);
    Place(fraQueued, layout.fraQueued);
    Place(msgQueues, layout.msgQueues);
    Place(fraDebug, layout.fraDebug);
    Place(fraBotInfo, layout.fraBotInfo);
    Place(btnBotInfo, layout.btnBotInfo);
    Place(txtBotInfo, layout.txtBotInfo);
    Place(WaitBotsList, layout.WaitBotsList);
    Place(RequestedBotsList, layout.RequestedBotsList);
    Place(RespondedBotsList, layout.RespondedBotsList);
    Place(PossibleBotsList, layout.PossibleBotsList);
    Place(lblWaitBots, layout.lblWaitBots);
    Place(lblRequestedBots, layout.lblRequestedBots);
    Place(lblRespondedBots, layout.lblRespondedBots);
    Place(lblPossibleBots, layout.lblPossibleBots);
    Place(lblQueuedCommands, layout.lblQueuedCommands);
    Place(CommandsList, layout.CommandsList);
    Place(lblImmediateCommands, layout.lblImmediateCommands);
    Place(ImmediateCommandsTextbox, layout.ImmediateCommandsTextbox);
    Place(fraServerWindow, layout.fraServerWindow);
    Place(txtServerWindow, layout.txtServerWindow);
}

// The widths go into the view state's grids and reach the screen through GridView, which mirrors
// them. As this runs with each layout, widths set in between are overwritten by the next resize.
void MainForm::ApplyColumnWidths(const MainLayout& layout) {
    SetColumns(view_.msgChannels, layout.channelColumns);
    SetColumns(view_.msgOffers, layout.offerColumns);
    SetColumns(view_.msgQueues, layout.queueColumns);
}

// tab counts from 1. A number outside 1 to 3 leaves all five frames hidden and the search box
// disabled.
void MainForm::ShowFramesOfTab(int tab) {
    for (QWidget* frame : {fraChannels, fraOffers, fraDebug, fraQueued, fraServerWindow}) {
        frame->hide();
    }
    txtFind->setEnabled(false);
    if (tab == 1) {
        fraChannels->show();
        fraOffers->show();
        txtFind->setEnabled(true);
    } else if (tab == 2) {
        fraDebug->show();
        fraQueued->show();
    } else if (tab == 3) {
        fraServerWindow->show();
    }
    // The frames and the tab strip are siblings under the central widget, so the stacking order
    // decides what is seen; raising the frames keeps them above the strip.
    for (QWidget* frame : {fraChannels, fraOffers, fraDebug, fraQueued, fraServerWindow}) {
        frame->raise();
    }
}

// The model holds the top line, not the view, so the position can be restored after a resize;
// MirrorLog follows the later changes of it. With three lines or fewer nothing is scrolled.
void MainForm::KeepLogAtNewest() {
    const ViewList& log = view_.LogList;
    if (log.Count() > 3) {
        LogList->scrollTo(log.index(log.TopIndex(), 0), QAbstractItemView::PositionAtTop);
    }
}

// The helpers take view_ as narrower types, so that each one sees just the part it mirrors.
// MirrorTabs alone works on view_ directly.
void MainForm::MirrorViewState() {
    MirrorWindowTexts(view_);
    MirrorFind(view_);
    MirrorLog(view_);
    MirrorDebugTab(view_);
    MirrorTabs();
    MirrorPlacement(view_);
}

void MainForm::MirrorWindowTexts(WindowTexts& texts) {
    MirrorText(this, texts.Caption, [this](const QString& text) { setWindowTitle(text); });
    MirrorText(this, texts.ConnectButtonCaption, [this](const QString& text) {
        ConnectButton->setText(text);
        // Place widens a button to fit its caption, so a new caption needs a new layout. While the
        // window is minimised Form_Resize would show the tray icon instead, and restoring the
        // window lays it out anyway.
        if (!isMinimized()) {
            Form_Resize();
        }
    });
    MirrorText(this, texts.StatusBar,
               [this](const QString& text) { statusBar()->showMessage(text); });
}

void MainForm::MirrorFind(FindViews& find) {
    MirrorText(this, find.txtFind, [this](const QString& text) {
        // setText moves the cursor to the end. When the text being typed comes back from the view
        // state unchanged, writing it again would pull the cursor away from the middle of a word.
        if (txtFind->text() != text) {
            txtFind->setText(text);
        }
    });
    MirrorText(this, find.btnFindCaption, [this](const QString& text) { btnFind->setText(text); });
}

void MainForm::MirrorLog(LogViews& log) {
    MirrorText(this, log.txtServerWindow, [this](const QString& text) {
        // setPlainText replaces the whole document and starts again at the top, so the cursor and
        // the scroll bar are moved to the end afterwards.
        txtServerWindow->setPlainText(text);
        txtServerWindow->moveCursor(QTextCursor::End);
        txtServerWindow->verticalScrollBar()->setValue(
            txtServerWindow->verticalScrollBar()->maximum());
    });
    connect(&log.LogList, &ViewList::TopIndexChanged, this, [this](int top) {
        LogList->scrollTo(LogList->model()->index(top, 0), QAbstractItemView::PositionAtTop);
    });
}

void MainForm::MirrorDebugTab(DebugViews& debug) {
    MirrorText(this, debug.txtBotInfo, [this](const QString& text) {
        // replace works in place, so it needs a copy of the constant argument: "a\r\nb" becomes
        // "a\nb".
        QString lines = text;
        txtBotInfo->setPlainText(lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    });
    MirrorText(this, debug.ImmediateCommandsTextbox,
               [this](const QString& text) { ImmediateCommandsTextbox->setText(text); });
}

void MainForm::MirrorTabs() {
    // The view state counts tabs from 1 and the widget from 0, so tab 2 is index 1. Setting the
    // index before connecting keeps this first choice from being reported back.
    tabMain->setCurrentIndex(view_.SelectedTab() - 1);
    connect(tabMain, &QTabWidget::currentChanged, this,
            [this](int index) { view_.SelectTab(index + 1); });
    // Together with the connection above this forms a circle, which ends because currentChanged is
    // emitted for a real change alone: after a click the index is already tab - 1.
    connect(&view_, &MainViewState::SelectedTabChanged, this, [this](int tab) {
        tabMain->setCurrentIndex(tab - 1);
        ShowFramesOfTab(tab);
    });
}

void MainForm::MirrorPlacement(WindowPlacement& placement) {
    connect(&placement, &WindowPlacement::WindowGeometryChanged, this,
            &MainForm::ApplyWindowGeometry);
    // showNormal ends the minimised state, and changeEvent then takes the tray icon away through
    // Form_Resize.
    connect(&placement, &WindowPlacement::RestoreRequested, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
}

void MainForm::ApplyWindowGeometry() {
    const WindowPlacement::Geometry g = view_.WindowGeometry();
    // move() and resize() can deliver their events at once. Without the flag, moveEvent would note
    // the new position together with the old size.
    applyingGeometry_ = true;
    move(TwipsToPixels(g.left), TwipsToPixels(g.top));
    resize(TwipsToPixels(g.width), TwipsToPixels(g.height));
    applyingGeometry_ = false;
    // Notes what the window really has, which can differ from what was asked for because of the
    // minimum and maximum size.
    NoteWindowGeometry();
    // A hidden window or an unchanged size gets no resizeEvent at this point, so the layout is
    // asked for directly.
    Form_Resize();
}

// While the window is minimised the last normal geometry is kept. The braces below fill the
// geometry by position, with height before width, so their order must match the order of its
// members.
void MainForm::NoteWindowGeometry() {
    if (applyingGeometry_ || isMinimized()) {
        return;
    }
    // The same measures that ApplyWindowGeometry sets: the frame's position and the inner size,
    // so that saving and loading again leaves the window as it was.
    view_.NoteWindowGeometry(
        {PixelsToTwips(x()), PixelsToTwips(y()), PixelsToTwips(height()), PixelsToTwips(width())});
}

void MainForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    NoteWindowGeometry();
}

void MainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    NoteWindowGeometry();
    Form_Resize();
}

void MainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Font and title changes arrive here too; just a change of window state concerns the tray and
    // the layout.
    if (event->type() == QEvent::WindowStateChange) {
        view_.Minimised = isMinimized();
        // Restoring to the same size need not bring a resizeEvent, so this call removes the tray
        // icon and lays the window out.
        Form_Resize();
    }
}

void MainForm::closeEvent(QCloseEvent* event) {
    // Closing the window ends the program at once; no QUIT is sent.
    tray_->RemoveTrayIcon();
    event->accept();
    // exit() makes the event loop return once this handler is done, even if other windows are
    // still open.
    QApplication::exit(0);
}
