#pragma once

#include <QObject>

#include "platform/Grid.h"
#include "platform/ViewList.h"
#include "platform/ViewText.h"

// Everything the main window shows, held in the core so that procedures and tests reach it
// without a window. MainForm mirrors it.
class MainViewState : public QObject {
    Q_OBJECT
public:
    MainViewState();

    ViewText Caption;
    ViewText ConnectButtonCaption{QStringLiteral("Connect")};
    ViewText StatusBar;

    // "Messages" frame.
    ViewList LogList;
    // "Server Window" frame.
    ViewText txtServerWindow;

    // "Find" frame. The search keeps its place in the tags of its three controls: the previous
    // search text, then the bot and the pack at which the next search starts.
    ViewText txtFind;
    ViewText btnFindCaption{QStringLiteral("Find")};
    QString fraFindTag;
    QString txtFindTag;
    QString btnFindTag;

    // Debug tab.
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

    // Grids.
    Grid msgChannels{5, 2};
    Grid msgOffers{7, 2};
    Grid msgQueues{8, 2};

    // The selected tab of the tab strip, from 1; decides which frames show.
    int SelectedTab() const { return selectedTab_; }
    void SelectTab(int tab);
    bool ServerWindowVisible() const { return selectedTab_ == 3; }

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
    void SelectedTabChanged(int tab);
    void WindowGeometryChanged();
    void RestoreRequested();

private:
    int selectedTab_ = 1;
    Geometry geometry_;
};
