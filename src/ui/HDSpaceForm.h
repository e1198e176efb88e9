#pragma once

#include <QWidget>

class DiskSpaceWarning;
class QLabel;
class QPushButton;

// The disk-space warning: what the downloads still need and what the disk has free.
class HDSpaceForm : public QWidget {
    Q_OBJECT
public:
    explicit HDSpaceForm(DiskSpaceWarning& warning, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* OKButton = nullptr;

private:
    DiskSpaceWarning& warning_;
};
