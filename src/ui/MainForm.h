#pragma once

#include <QMainWindow>

class MainViewState;
class QGroupBox;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class GridView;

// The main window: buttons, Find frame, the Messages log, three tabs and the status bar. It
// mirrors the main view state and reports the user's actions as its signals.
class MainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit MainForm(MainViewState& view, QWidget* parent = nullptr);

    QPushButton* ConnectButton = nullptr;
    QPushButton* PreferencesButton = nullptr;
    QGroupBox* fraFind = nullptr;
    QLineEdit* txtFind = nullptr;
    QPushButton* btnFind = nullptr;
    QPushButton* HelpButton = nullptr;
    QPushButton* ExitButton = nullptr;
    QListView* LogList = nullptr;
    QTabWidget* tabMain = nullptr;
    GridView* msgChannels = nullptr;
    GridView* msgOffers = nullptr;
    GridView* msgQueues = nullptr;
    QListView* CommandsList = nullptr;
    QLineEdit* ImmediateCommandsTextbox = nullptr;
    QPushButton* btnBotInfo = nullptr;
    QPlainTextEdit* txtBotInfo = nullptr;
    QListView* PossibleBotsList = nullptr;
    QListView* RespondedBotsList = nullptr;
    QListView* RequestedBotsList = nullptr;
    QListView* WaitBotsList = nullptr;
    QPlainTextEdit* txtServerWindow = nullptr;

signals:
    void ConnectClicked();
    void PreferencesClicked();
    void HelpClicked();
    void ExitClicked();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* BuildTopRow();
    QWidget* BuildMessages();
    QWidget* BuildOffersTab();
    QWidget* BuildDebugTab();
    QWidget* BuildServerWindowTab();
    void MirrorViewState();
    void ApplyWindowGeometry();
    void NoteWindowGeometry();

    MainViewState& view_;
    bool applyingGeometry_ = false;
};
