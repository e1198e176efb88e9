// What only the user may reach: folders made 0700, private-folder checks, and the peer of a
// local socket named by the system, checked against this user.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/LocalTrust.h"

namespace {

constexpr QFileDevice::Permissions kOwnerAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QFileDevice::Permissions ModesOf(const QString& path) {
    // Qt adds the "user" bits beside the owner ones; the owner, group and other bits are the mode.
    return QFile::permissions(path) &
           (kOwnerAll | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

}  // namespace

TEST(LocalTrustTest, AMissingFolderIsMadeForTheUserAloneAndAnExistingOneKeepsItsModes) {
    QTemporaryDir root;
    // Neither "a" nor "b" exists yet, so the parents have to be made as well.
    const QString made = root.filePath(QStringLiteral("a/b/data"));
    ASSERT_TRUE(MakePrivateFolder(made));
    EXPECT_EQ(ModesOf(made), kOwnerAll);
    EXPECT_TRUE(IsPrivateFolder(made));
    const QString existing = root.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(existing));
    const QFileDevice::Permissions shared =
        kOwnerAll | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QFile::setPermissions(existing, shared);
    // Success means only that the folder is there, not that it is private: this one stays open to
    // others at 0705. Privacy is a separate question for IsPrivateFolder.
    EXPECT_TRUE(MakePrivateFolder(existing));
    EXPECT_EQ(ModesOf(existing), shared);
    QFile file(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(MakePrivateFolder(file.fileName()));
}

TEST(LocalTrustTest, OnlyAFolderOfTheUsersOwnThatOthersCannotEnterIsPrivate) {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The modes 0700 and 0500 pass; 0701, 0740 and 0720 each add a single bit for the group or
    // others, and that one bit is enough to refuse.
    const struct {
        QFileDevice::Permissions modes;
        bool isPrivate;
    } cases[] = {
        {kOwnerAll, true},
        {QFileDevice::ReadOwner | QFileDevice::ExeOwner, true},
        {kOwnerAll | QFileDevice::ExeOther, false},
        {kOwnerAll | QFileDevice::ReadGroup, false},
        {kOwnerAll | QFileDevice::WriteGroup, false},
    };
    for (const auto& c : cases) {
        QFile::setPermissions(folder, c.modes);
        // The hex number shown is Qt's flag value, in which the owner's full rights print as 7000,
        // not the octal mode.
        EXPECT_EQ(IsPrivateFolder(folder), c.isPrivate) << std::hex << int(c.modes);
    }
    // The last case left the folder at 0720. With the modes put back, only the link itself can be
    // the reason for the refusal below.
    QFile::setPermissions(folder, kOwnerAll);
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder, link));
    EXPECT_FALSE(IsPrivateFolder(link));
    EXPECT_FALSE(IsPrivateFolder(root.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(IsPrivateFolder(QDir::tempPath()));
}

TEST(LocalTrustTest, TheSystemNamesThisUserAtTheOtherEndOfALocalSocket) {
    int pair[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // This process made both ends, so the peer is its own effective user.
    EXPECT_EQ(PeerUidOf(pair[0]), ::geteuid());
    EXPECT_TRUE(PeerIsThisUser(pair[0], PeerUidOf));
    ::close(pair[0]);
    ::close(pair[1]);
    // An invalid descriptor gives no answer at all rather than some user's number.
    EXPECT_EQ(PeerUidOf(-1), std::nullopt);
}

TEST(LocalTrustTest, APeerIsTrustedOnlyWhenItsSourceNamesThisUser) {
    const uid_t self = ::geteuid();
    // For user 1000 the strangers are 1001 and 0, so root is refused too. When the test runs as
    // root, 0 would be the user itself, and 1 stands in for it. No answer counts as a refusal.
    const struct {
        std::optional<uid_t> said;
        bool trusted;
    } cases[] = {
        {self, true}, {self + 1, false}, {0u == self ? 1u : 0u, false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        // The source ignores the descriptor, so the 3 passed below need not be an open socket.
        const PeerUidSource source = [&c](qintptr) { return c.said; };
        EXPECT_EQ(PeerIsThisUser(3, source), c.trusted) << c.said.value_or(-1);
    }
}
