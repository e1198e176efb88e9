#include "profiles/DefaultProfile.h"

namespace {

const QStringList kDefaultChannels = {QStringLiteral("#xdcc"), QStringLiteral("#ebooks"),
                                      QStringLiteral("#linux"), QStringLiteral("#music")};

}  // namespace

QStringList DefaultProfileLines(const QString& downloadFolder) {
    QStringList lines;
    for (const QString& channel : kDefaultChannels) {
        lines << QStringLiteral("channel=") + channel + QLatin1Char(' ') + kDefaultFilter;
    }
    lines << QStringLiteral("msgoption=True") << QStringLiteral("ctcpoption=False")
          << QStringLiteral("server=") + kDefaultServer << QStringLiteral("port=") + kDefaultPort
          << QStringLiteral("path=") + downloadFolder << QStringLiteral("sounds=1")
          << QStringLiteral("debugmode=1") << QStringLiteral("filterpacks=1")
          << QStringLiteral("nick=") + kDefaultNickname << QStringLiteral("version=default")
          << QStringLiteral("left=100") << QStringLiteral("top=100")
          << QStringLiteral("height=6000") << QStringLiteral("width=8000")
          << QStringLiteral("commandpause=250") << QStringLiteral("dccrelay=0")
          << QStringLiteral("dccrelaynick=") + kDefaultNickname << QStringLiteral("dccresume=1")
          << QStringLiteral("hidepingpong=1") << QStringLiteral("reconnect=1")
          << QStringLiteral("trackqueues=1") << QStringLiteral("autorequest=1")
          << QStringLiteral("autoresume=1") << QStringLiteral("passive=1")
          << QStringLiteral("checkfornewversion=1") << QStringLiteral("trayminimise=1");
    return lines;
}
