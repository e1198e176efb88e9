#pragma once

#include <QByteArray>

// Files of the user's own in the download folder, which no fault of a download may change.
inline const QByteArray kUsersNotes = "the user's own notes";
inline const QByteArray kUsersFinishedFile = "a file downloaded last week";
