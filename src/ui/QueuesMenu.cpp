#include "ui/QueuesMenu.h"

#include <QFileDialog>
#include <QMenu>

#include "session/General.h"
#include "transfers/ChosenPartials.h"
#include "ui/GridView.h"

QueuesMenu::QueuesMenu(GridView& view, ChosenPartials& chosen, const Settings& settings)
    : QObject(&view), view_(view), chosen_(chosen), settings_(settings) {
    view_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&view_, &QWidget::customContextMenuRequested, this, &QueuesMenu::ShowAt);
}

QMenu* QueuesMenu::ShowAt(const QPoint& at) {
    const QModelIndex index = view_.indexAt(at);
    if (!index.isValid()) {
        return nullptr;
    }
    // The view's rows are the grid's from its first row under the header, as its double-clicks.
    const int row = index.row() + 1;
    auto* menu = new QMenu(&view_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Resume from a file..."), this,
                    [this, row] { ChooseFileFor(row); });
    // Shown without an event loop of its own: the window goes on meanwhile.
    menu->popup(view_.viewport()->mapToGlobal(at));
    return menu;
}

QFileDialog* QueuesMenu::ChooseFileFor(int row) {
    auto* dialog =
        new QFileDialog(view_.window(), QStringLiteral("Resume from a file"), settings_.path);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, row](const QString& path) { chosen_.ResumeFromFile(row, path); });
    dialog->open();
    return dialog;
}
