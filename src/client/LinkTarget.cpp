#include "client/LinkTarget.h"

LinkTarget TargetOf(const ServerAddress& link, const ServerAddress& profile) {
    const bool sameHost = link.Host.compare(profile.Host, Qt::CaseInsensitive) == 0;
    // The profile's network over its own encrypted port, whatever port the link's scheme implied.
    if (sameHost && profile.Tls) {
        return {profile, true};
    }
    if (sameHost && link.Port == profile.Port) {
        return {{profile.Host, profile.Port, link.Tls}, true};
    }
    return {link, false};
}
