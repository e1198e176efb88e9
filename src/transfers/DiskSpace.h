#pragma once

#include <QObject>
#include <QString>

#include "platform/ViewText.h"

// The free bytes of the volume that holds the path; 0 when it cannot be read.
qint64 GetFreeDiskSpace(const QString& path);

// The disk-space warning window (HDSpaceForm) without its widgets; the window mirrors it.
class DiskSpaceWarning : public QObject {
    Q_OBJECT
public:
    ViewText Label1;
    ViewText Label2;

    // Fills both labels and shows the window; it does not wait for the user.
    void Show(qint64 outstanding, qint64 freeSpace);
    void OKButtonClick();
    bool Visible() const { return visible_; }

signals:
    void ShowRequested();
    void HideRequested();

private:
    bool visible_ = false;
};
