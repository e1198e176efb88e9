#pragma once

#include <QObject>
#include <QPoint>

class ChosenPartials;
class GridView;
class QFileDialog;
class QMenu;
struct Settings;

// The queues grid's context menu. "Resume from a file..." asks for a partial brought from
// elsewhere, without blocking the window, and hands it to the core for the row's pack.
class QueuesMenu : public QObject {
    Q_OBJECT
public:
    QueuesMenu(GridView& view, ChosenPartials& chosen, const Settings& settings);

    // The menu for the grid row at the point of the view's viewport; null over no row.
    QMenu* ShowAt(const QPoint& at);
    // The file dialog for the grid row, opened; the file chosen in it goes to the core.
    QFileDialog* ChooseFileFor(int row);

private:
    GridView& view_;
    ChosenPartials& chosen_;
    const Settings& settings_;
};
