#pragma once

#include <QMainWindow>

class GridView;
class MainViewState;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TrayIcon;
class ViewList;
class WindowPlacement;
struct DebugViews;
struct FindViews;
struct LogViews;
struct MainLayout;
struct Settings;
struct TwipsRect;
struct WindowTexts;

// The main window: buttons, Find frame, the Messages log, the tab strip with the frames that lie
// over it, and the status bar. Every place and size comes from Form_Resize. It mirrors the main
// view state and reports the user's actions as its signals.
class MainForm : public QMainWindow {
    Q_OBJECT
public:
    MainForm(MainViewState& view, const Settings& settings, QWidget* parent = nullptr);
    ~MainForm() override;

    // Lays the window out for its present size; while minimised it goes to the tray instead.
    void Form_Resize();
    TrayIcon& Tray() { return *tray_; }

    QPushButton* ConnectButton = nullptr;
    QPushButton* PreferencesButton = nullptr;
    QGroupBox* fraFind = nullptr;
    QLineEdit* txtFind = nullptr;
    QPushButton* btnFind = nullptr;
    QPushButton* HelpButton = nullptr;
    QPushButton* ExitButton = nullptr;
    QGroupBox* fraMessages = nullptr;
    QListView* LogList = nullptr;
    QTabWidget* tabMain = nullptr;
    QGroupBox* fraChannels = nullptr;
    GridView* msgChannels = nullptr;
    QGroupBox* fraOffers = nullptr;
    GridView* msgOffers = nullptr;
    QGroupBox* fraQueued = nullptr;
    GridView* msgQueues = nullptr;
    QGroupBox* fraDebug = nullptr;
    QLabel* lblQueuedCommands = nullptr;
    QListView* CommandsList = nullptr;
    QLabel* lblImmediateCommands = nullptr;
    QLineEdit* ImmediateCommandsTextbox = nullptr;
    QGroupBox* fraBotInfo = nullptr;
    QPushButton* btnBotInfo = nullptr;
    QPlainTextEdit* txtBotInfo = nullptr;
    QListView* PossibleBotsList = nullptr;
    QListView* RespondedBotsList = nullptr;
    QListView* RequestedBotsList = nullptr;
    QListView* WaitBotsList = nullptr;
    QLabel* lblPossibleBots = nullptr;
    QLabel* lblRespondedBots = nullptr;
    QLabel* lblRequestedBots = nullptr;
    QLabel* lblWaitBots = nullptr;
    QGroupBox* fraServerWindow = nullptr;
    QPlainTextEdit* txtServerWindow = nullptr;

signals:
    void ConnectClicked();
    void PreferencesClicked();
    void HelpClicked();
    void ExitClicked();
    // The Find frame.
    void FindTextEdited(const QString& text);
    void FindClicked();
    void FindEnterPressed();
    void FindButtonFocusChanged(bool hasFocus);
    // The debug tab's bot lists, each named by its model, and "Get Bot Info".
    void BotListFocused(const ViewList& list);
    void BotListSelectionChanged(const ViewList& list, int lastSelected);
    void BotInfoClicked();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildTopRow(QWidget* central);
    void BuildMessages(QWidget* central);
    void BuildFirstTab(QWidget* central);
    void BuildSecondTab(QWidget* central);
    void BuildBotInfo();
    void WatchBotList(QListView* list, const ViewList& model);
    void BuildServerWindowTab(QWidget* central);
    void PlaceControls(const MainLayout& layout);
    void PlaceFrames(const MainLayout& layout);
    void ApplyColumnWidths(const MainLayout& layout);
    void ShowFramesOfTab(int tab);
    void KeepLogAtNewest();
    void MirrorViewState();
    void MirrorWindowTexts(WindowTexts& texts);
    void MirrorFind(FindViews& find);
    void MirrorLog(LogViews& log);
    void MirrorDebugTab(DebugViews& debug);
    void MirrorTabs();
    void MirrorPlacement(WindowPlacement& placement);
    void ApplyWindowGeometry();
    void NoteWindowGeometry();

    MainViewState& view_;
    TrayIcon* tray_ = nullptr;
    bool applyingGeometry_ = false;
};
