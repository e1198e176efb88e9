/*
 * An empty name selects the platform's per-user configuration folder; others pass unchanged.
 */
#include "client/DataFolder.h"

#include <QStandardPaths>

QString DataFolderOrDefault(const QString& named) {
    return named.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                           : named;
}
