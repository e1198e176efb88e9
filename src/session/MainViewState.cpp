#include "session/MainViewState.h"

MainViewState::MainViewState() = default;

void MainViewState::SelectTab(int tab) {
    if (tab < 1 || tab > 3) {
        return;
    }
    selectedTab_ = tab;
    emit SelectedTabChanged(tab);
}

void MainViewState::SetWindowGeometry(const Geometry& geometry) {
    geometry_ = geometry;
    emit WindowGeometryChanged();
}

void MainViewState::RequestRestore() {
    Minimised = false;
    emit RestoreRequested();
}
