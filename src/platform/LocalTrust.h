#pragma once

#include <sys/types.h>

#include <QFileDevice>
#include <QString>
#include <functional>
#include <optional>

// What only this user may read or reach: folders of mode 0700 owned by the user, files of mode
// 0600, and local sockets whose other end runs as the user.

// The modes of a file that holds the user's settings, passwords or downloads.
inline constexpr QFileDevice::Permissions kPrivateFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Makes the folder (its parents as usual) with mode 0700 when it is missing; an existing folder
// keeps its mode. True when the folder exists afterwards.
bool MakePrivateFolder(const QString& folder);

// True when the path is a folder (not a link to one) owned by this user that no one else may
// enter or change.
bool IsPrivateFolder(const QString& folder);

// The user id of the process at the other end of a connected local socket; none when the system
// does not tell.
using PeerUidSource = std::function<std::optional<uid_t>(qintptr descriptor)>;
std::optional<uid_t> PeerUidOf(qintptr descriptor);

// True only when the source names this user (the effective one) as the socket's other end.
bool PeerIsThisUser(qintptr descriptor, const PeerUidSource& source);
