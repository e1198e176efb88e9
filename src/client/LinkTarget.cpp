#include "client/LinkTarget.h"

namespace {

// One host however a link spells it: in any case, and with or without the final dot of a fully
// qualified name, which names the same host.
bool SameHost(const QString& a, const QString& b) {
    const auto bare = [](const QString& host) {
        return host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host;
    };
    return bare(a).compare(bare(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

LinkTarget TargetOf(const ServerAddress& link, const ServerAddress& profile) {
    const bool sameHost = SameHost(link.Host, profile.Host);
    // The profile's network over its own encrypted port, whatever port the link's scheme implied.
    if (sameHost && profile.Tls) {
        return {profile, true};
    }
    if (sameHost && link.Port == profile.Port) {
        return {{profile.Host, profile.Port, link.Tls}, true};
    }
    return {link, false};
}
