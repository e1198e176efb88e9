#include "ui/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/Twips.h"
#include "session/MainViewState.h"
#include "ui/GridView.h"

namespace {

QFont FixedFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(8.25);
    return font;
}

QListView* MakeList(QAbstractItemModel& model, QWidget* parent, bool fixed) {
    auto* list = new QListView(parent);
    list->setModel(&model);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (fixed) {
        list->setFont(FixedFont());
    }
    return list;
}

void SetColumnWidths(QTableView* view, std::initializer_list<int> widths) {
    int col = 0;
    for (const int width : widths) {
        view->setColumnWidth(col++, width);
    }
}

QGroupBox* Frame(const QString& caption, QWidget* content) {
    auto* frame = new QGroupBox(caption);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(content);
    return frame;
}

QWidget* Labelled(const QString& caption, QWidget* content) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption));
    layout->addWidget(content);
    return box;
}

}  // namespace

MainForm::MainForm(MainViewState& view, QWidget* parent) : QMainWindow(parent), view_(view) {
    setObjectName(QStringLiteral("MainForm"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(BuildTopRow());
    auto* splitter = new QSplitter(Qt::Vertical, central);
    splitter->addWidget(BuildMessages());
    tabMain = new QTabWidget(splitter);
    tabMain->addTab(BuildOffersTab(), QStringLiteral("Offers and Channels"));
    tabMain->addTab(BuildDebugTab(), QStringLiteral("Queues and Debug Info"));
    tabMain->addTab(BuildServerWindowTab(), QStringLiteral("Server Window"));
    splitter->addWidget(tabMain);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    statusBar();
    setMinimumSize(750, 520);
    setMaximumSize(1500, 1105);
    resize(TwipsToPixels(16965), TwipsToPixels(7260));
    MirrorViewState();
}

QWidget* MainForm::BuildTopRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    ConnectButton = new QPushButton(view_.ConnectButtonCaption.Text());
    PreferencesButton = new QPushButton(QStringLiteral("Preferences"));
    fraFind = new QGroupBox(QStringLiteral("Find"));
    auto* findLayout = new QHBoxLayout(fraFind);
    findLayout->setContentsMargins(6, 2, 6, 2);
    txtFind = new QLineEdit;
    txtFind->setFont(FixedFont());
    btnFind = new QPushButton(QStringLiteral("Find"));
    findLayout->addWidget(txtFind);
    findLayout->addWidget(btnFind);
    // Searching the offers comes later; the frame is there but inactive.
    fraFind->setEnabled(false);
    HelpButton = new QPushButton(QStringLiteral("Help"));
    ExitButton = new QPushButton(QStringLiteral("Exit"));
    for (QPushButton* button : {ConnectButton, PreferencesButton, HelpButton, ExitButton}) {
        button->setMinimumSize(TwipsToPixels(1000), TwipsToPixels(600));
    }
    layout->addWidget(ConnectButton);
    layout->addWidget(PreferencesButton);
    layout->addWidget(fraFind, 1);
    layout->addWidget(HelpButton);
    layout->addWidget(ExitButton);

    connect(ConnectButton, &QPushButton::clicked, this, &MainForm::ConnectClicked);
    connect(PreferencesButton, &QPushButton::clicked, this, &MainForm::PreferencesClicked);
    connect(HelpButton, &QPushButton::clicked, this, &MainForm::HelpClicked);
    connect(ExitButton, &QPushButton::clicked, this, &MainForm::ExitClicked);
    return row;
}

QWidget* MainForm::BuildMessages() {
    LogList = MakeList(view_.LogList, nullptr, false);
    return Frame(QStringLiteral("Messages"), LogList);
}

QWidget* MainForm::BuildOffersTab() {
    auto* page = new QSplitter(Qt::Vertical);
    msgChannels = new GridView(view_.msgChannels);
    msgOffers = new GridView(view_.msgOffers);
    page->addWidget(Frame(QStringLiteral("Channels"), msgChannels));
    page->addWidget(Frame(QStringLiteral("Offers - Double-click to Request"), msgOffers));
    page->setStretchFactor(1, 3);
    // Starting widths in pixels; the text columns get the room.
    SetColumnWidths(msgChannels, {100, 320, 90, 90});
    SetColumnWidths(msgOffers, {110, 60, 360, 70, 70, 90});
    page->setSizes({140, 420});
    return page;
}

QWidget* MainForm::BuildDebugTab() {
    MainViewState& view = view_;
    auto* page = new QSplitter(Qt::Vertical);
    msgQueues = new GridView(view.msgQueues);
    SetColumnWidths(msgQueues, {110, 60, 300, 110, 90, 90, 90, 90});
    page->addWidget(Frame(QStringLiteral("Queued - Double-click to Remove"), msgQueues));

    auto* debug = new QWidget;
    auto* debugLayout = new QHBoxLayout(debug);
    auto* commands = new QWidget;
    auto* commandsLayout = new QVBoxLayout(commands);
    commandsLayout->setContentsMargins(0, 0, 0, 0);
    CommandsList = MakeList(view.CommandsList, debug, true);
    ImmediateCommandsTextbox = new QLineEdit;
    ImmediateCommandsTextbox->setReadOnly(true);
    ImmediateCommandsTextbox->setFont(FixedFont());
    commandsLayout->addWidget(Labelled(QStringLiteral("Queued Commands"), CommandsList), 1);
    commandsLayout->addWidget(
        Labelled(QStringLiteral("Immediate Commands"), ImmediateCommandsTextbox));
    debugLayout->addWidget(commands, 1);

    auto* botInfo = new QGroupBox(QStringLiteral("Bot Information"));
    auto* botLayout = new QHBoxLayout(botInfo);
    auto* infoColumn = new QVBoxLayout;
    btnBotInfo = new QPushButton(QStringLiteral("Get Bot Info"));
    txtBotInfo = new QPlainTextEdit;
    txtBotInfo->setReadOnly(true);
    txtBotInfo->setFont(FixedFont());
    infoColumn->addWidget(btnBotInfo);
    infoColumn->addWidget(txtBotInfo, 1);
    botLayout->addLayout(infoColumn, 1);
    auto* lists = new QWidget;
    auto* grid = new QGridLayout(lists);
    grid->setContentsMargins(0, 0, 0, 0);
    RequestedBotsList = MakeList(view.RequestedBotsList, lists, true);
    WaitBotsList = MakeList(view.WaitBotsList, lists, true);
    PossibleBotsList = MakeList(view.PossibleBotsList, lists, true);
    RespondedBotsList = MakeList(view.RespondedBotsList, lists, true);
    grid->addWidget(Labelled(QStringLiteral("Requested Bots"), RequestedBotsList), 0, 0);
    grid->addWidget(Labelled(QStringLiteral("Wait Bots"), WaitBotsList), 0, 1);
    grid->addWidget(Labelled(QStringLiteral("Possible Bots"), PossibleBotsList), 1, 0);
    grid->addWidget(Labelled(QStringLiteral("Responded Bots"), RespondedBotsList), 1, 1);
    botLayout->addWidget(lists);
    debugLayout->addWidget(botInfo, 2);

    page->addWidget(Frame(QStringLiteral("Debug Information"), debug));
    return page;
}

QWidget* MainForm::BuildServerWindowTab() {
    txtServerWindow = new QPlainTextEdit;
    txtServerWindow->setReadOnly(true);
    txtServerWindow->setFont(FixedFont());
    txtServerWindow->setStyleSheet(
        QStringLiteral("QPlainTextEdit { color: #00ff00; background-color: #000000; }"));
    return Frame(QStringLiteral("Server Window"), txtServerWindow);
}

void MainForm::MirrorViewState() {
    MainViewState& view = view_;
    auto mirror = [this](ViewText& text, auto apply) {
        apply(text.Text());
        connect(&text, &ViewText::Changed, this, apply);
    };
    mirror(view.Caption, [this](const QString& text) { setWindowTitle(text); });
    mirror(view.ConnectButtonCaption,
           [this](const QString& text) { ConnectButton->setText(text); });
    mirror(view.StatusBar, [this](const QString& text) { statusBar()->showMessage(text); });
    mirror(view.ImmediateCommandsTextbox,
           [this](const QString& text) { ImmediateCommandsTextbox->setText(text); });
    mirror(view.txtServerWindow, [this](const QString& text) {
        txtServerWindow->setPlainText(text);
        txtServerWindow->moveCursor(QTextCursor::End);
        txtServerWindow->verticalScrollBar()->setValue(
            txtServerWindow->verticalScrollBar()->maximum());
    });
    connect(&view.LogList, &ViewList::TopIndexChanged, this, [this](int top) {
        LogList->scrollTo(LogList->model()->index(top, 0), QAbstractItemView::PositionAtTop);
    });
    tabMain->setCurrentIndex(view.SelectedTab() - 1);
    connect(tabMain, &QTabWidget::currentChanged, this,
            [this](int index) { view_.SelectTab(index + 1); });
    connect(&view, &MainViewState::SelectedTabChanged, this, [this](int tab) {
        tabMain->setCurrentIndex(tab - 1);
        txtFind->setEnabled(tab == 1);
    });
    connect(&view, &MainViewState::WindowGeometryChanged, this, &MainForm::ApplyWindowGeometry);
    connect(&view, &MainViewState::RestoreRequested, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
}

void MainForm::ApplyWindowGeometry() {
    const MainViewState::Geometry g = view_.WindowGeometry();
    applyingGeometry_ = true;
    move(TwipsToPixels(g.left), TwipsToPixels(g.top));
    resize(TwipsToPixels(g.width), TwipsToPixels(g.height));
    applyingGeometry_ = false;
    NoteWindowGeometry();
}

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
}

void MainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        view_.Minimised = isMinimized();
    }
}

void MainForm::closeEvent(QCloseEvent* event) {
    // Closing the window ends the program at once; no QUIT is sent.
    event->accept();
    QApplication::exit(0);
}
