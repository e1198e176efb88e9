/*
 * Keeps the rules behind changes to the window state: a reset bot list forgets its selection, a
 * tab outside 1 to 3 is ignored, and geometry set here is announced.
 */
#include "session/MainViewState.h"

#include <utility>

MainViewState::MainViewState() {
    const std::pair<ViewList*, BotListMarks*> botLists[] = {
        {&PossibleBotsList, &PossibleBotsMarks},
        {&RespondedBotsList, &RespondedBotsMarks},
        {&RequestedBotsList, &RequestedBotsMarks},
        {&WaitBotsList, &WaitBotsMarks},
    };
    for (const auto& botList : botLists) {
        BotListMarks* marks = botList.second;
        // The marks pointer is captured by value because botLists ends with the constructor, while
        // the marks live as long as this object.
        connect(botList.first, &QAbstractItemModel::modelReset, this,
                [marks] { marks->LastSelected = -1; });
    }
}

void MainViewState::SelectTab(int tab) {
    if (tab < 1 || tab > 3) {
        return;
    }
    selectedTab_ = tab;
    emit SelectedTabChanged(tab);
}

void WindowPlacement::SetWindowGeometry(const Geometry& geometry) {
    geometry_ = geometry;
    emit WindowGeometryChanged();
}

void WindowPlacement::RequestRestore() {
    Minimised = false;
    emit RestoreRequested();
}
