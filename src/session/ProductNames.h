#pragma once

#include <QString>

struct General;

// The maker's web host. The program hands it to the client; tests name a server of their own.
// Over TLS only: a version check that cannot make its TLS connection checks nothing.
inline const QString kWebHost = QStringLiteral("https://www.gleaner-xdcc.net");

// The product's addresses on a web host: its web page (in the QUIT line and the help window) and
// the version file that the new-version check reads.
class WebAddresses {
public:
    explicit WebAddresses(const QString& host)
        : host_(host.endsWith(QLatin1Char('/')) ? host.chopped(1) : host) {}
    QString WebPage() const { return host_ + QStringLiteral("/gleaner/"); }
    QString VersionFile() const { return WebPage() + QStringLiteral("version.txt"); }

private:
    QString host_;
};

// The product's web page on the maker's host.
inline const QString kWebAddress = WebAddresses(kWebHost).WebPage();

// Sets AppName and AppVersionText.
void SetProductNames(General& general);
