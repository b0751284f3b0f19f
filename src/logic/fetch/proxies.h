// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace quorvane {

// One proxy of the user's list. The password is used to connect and is never shown.
struct Proxy {
    enum class Kind : quint8 { Http, Socks5 };
    Kind kind = Kind::Http;
    QString host;
    quint16 port = 0;
    QString user;
    QString password;

    friend bool operator==(const Proxy&, const Proxy&) = default;
};

// The proxy as every message names it: "http://user:***@host:port", the password never in it.
QString redacted(const Proxy& proxy);

struct ProxyList {
    std::vector<Proxy> proxies;
    QStringList problems;  // one a bad line, naming its line number, any password replaced by ***
};

// A list of proxies, one a line ("http://host:port", "http://user:pass@host:port", "socks5://…"); blank
// lines and lines starting with '#' are skipped, a bad line is a problem and the others still count.
ProxyList parseProxyList(QStringView text);

// The list in a file; a missing file is an empty list, an unreadable one a problem.
std::vector<Proxy> readProxyFile(const QString& path, QStringList& problems);

// One message for the user about a file's bad lines.
QString proxyProblemsMessage(const QString& path, const QStringList& problems);

}  // namespace quorvane
