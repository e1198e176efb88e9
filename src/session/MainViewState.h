#pragma once

#include <QObject>

#include "platform/Grid.h"
#include "platform/ViewList.h"
#include "platform/ViewText.h"

// The parts of what the main window shows, each written by the subsystems named beside it; a
// subsystem takes only the parts it reads or writes.

// The window's caption, the Connect button's caption and the status bar (the link, the offer
// tables' totals).
struct WindowTexts {
    ViewText Caption;
    ViewText ConnectButtonCaption{QStringLiteral("Connect")};
    ViewText StatusBar;
};

// "Messages" and "Server Window" frames (the log).
struct LogViews {
    ViewList LogList;
    ViewText txtServerWindow;
};

// "Find" frame (the search). The search keeps its place in the tags of its three controls: the
// previous search text, then the bot and the pack at which the next search starts.
struct FindViews {
    ViewText txtFind;
    ViewText btnFindCaption{QStringLiteral("Find")};
    QString fraFindTag;
    QString txtFindTag;
    QString btnFindTag;
};

// Debug tab (the command roads, bot detection, bot information).
struct DebugViews {
    ViewList CommandsList;
    ViewText ImmediateCommandsTextbox;
    ViewList PossibleBotsList;
    ViewList RespondedBotsList;
    ViewList RequestedBotsList;
    ViewList WaitBotsList;
    // Each bot list's tag ("focus" for the list that last had the input focus, "nofocus" for the
    // others, empty at start) and its last selected item (-1: none; emptying the list drops it).
    struct BotListMarks {
        QString Tag;
        int LastSelected = -1;
    };
    BotListMarks PossibleBotsMarks;
    BotListMarks RespondedBotsMarks;
    BotListMarks RequestedBotsMarks;
    BotListMarks WaitBotsMarks;
    // "Bot Information" frame.
    ViewText txtBotInfo;
};

// The three grids (channels, offers, queues).
struct GridViews {
    Grid msgChannels{5, 2};
    Grid msgOffers{7, 2};
    Grid msgQueues{8, 2};
};

// The selected tab of the tab strip, from 1; it decides which frames show. MainViewState selects
// it and tells the window; the others only read it.
class TabSelection {
public:
    int SelectedTab() const { return selectedTab_; }
    bool ServerWindowVisible() const { return selectedTab_ == 3; }

protected:
    int selectedTab_ = 1;
};

// The main window's place and size, and whether it is minimised (the profiles; the window
// reports its own moves).
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    // The main window's position and size in twips, as profiles store them.
    struct Geometry {
        int left = 100;
        int top = 100;
        int height = 6000;
        int width = 8000;
    };
    Geometry WindowGeometry() const { return geometry_; }
    void SetWindowGeometry(const Geometry& geometry);
    // The window reports its own moves and resizes here without echoing them back.
    void NoteWindowGeometry(const Geometry& geometry) { geometry_ = geometry; }
    // The window reports its minimise state here.
    bool Minimised = false;
    // Brings a minimised window back to its normal state.
    void RequestRestore();

signals:
    void WindowGeometryChanged();
    void RestoreRequested();

private:
    Geometry geometry_;
};

// Everything the main window shows, held in the core so that procedures and tests reach it
// without a window: its parts. MainForm mirrors it. The placement is the QObject base, as a
// QObject can have but one.
class MainViewState : public WindowPlacement,
                      public TabSelection,
                      public WindowTexts,
                      public LogViews,
                      public FindViews,
                      public DebugViews,
                      public GridViews {
    Q_OBJECT
public:
    MainViewState();

    void SelectTab(int tab);

signals:
    void SelectedTabChanged(int tab);
};
