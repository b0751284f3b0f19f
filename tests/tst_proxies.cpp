// SPDX-License-Identifier: GPL-3.0-or-later
// The proxy list: its parser, its file and the rotation that sets proxies aside on virtual time.
#include "fake_http.h"
#include "fetch/httppage2.h"
#include "fetch/proxies.h"
#include "fetch/proxy_pool.h"
#include "virtual_time.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorvane;
using quorvane::testing::FakeHttp;
using quorvane::testing::FakeReply;
using quorvane::testing::VirtualTime;

namespace {

Proxy httpProxy(const QString& host, quint16 port, const QString& user = {}, const QString& password = {}) {
    return {Proxy::Kind::Http, host, port, user, password};
}

// "http://host:port" style summary of a list, the password shown so that a test sees it was read.
QString summary(const std::vector<Proxy>& proxies) {
    QStringList parts;
    for (const Proxy& p : proxies) {
        parts.append((p.kind == Proxy::Kind::Socks5 ? u"socks5 "_s : u"http "_s) + p.host + u' ' +
                     QString::number(p.port) + u' ' + p.user + u' ' + p.password);
    }
    return parts.join(u'|');
}

// A fetcher on virtual time through the proxies a, b and c (ports 1 to 3); each proxy answers as its
// entry in behaviour says, "page" by default.
struct ProxiedFetch {
    VirtualTime time;
    quorvane::XTimerSupport support{time};
    FakeHttp http{time};
    ProxyPool proxies{time};
    FetchContext context{http, support, time, proxies};
    QStringList events;
    QString failure;

    explicit ProxiedFetch(QMap<QString, QString> behaviour, int count = 3) {
        std::vector<Proxy> list;
        for (int i = 0; i < count; ++i) {
            list.push_back(httpProxy(QString(QChar(u'a' + i)), static_cast<quint16>(i + 1)));
        }
        proxies.setProxies(list);
        this->http.setProxyResponder([behaviour](const Proxy& via, const QString&) {
            const QString how = behaviour.value(via.host, u"page"_s);
            FakeReply reply{QByteArrayLiteral("<html>page</html>")};
            reply.proxyFails = how == u"refuses"_s;
            reply.proxyHangs = how == u"hangs"_s;
            reply.never = how == u"slow site"_s;
            return reply;
        });
    }
    void fetch() {
        auto page = HTTPPage2::create(context);
        page->HttpEvent = [this, raw = page.get()](const QString& text) {
            events.append(text);
            failure = raw->FailureReason();
        };
        page->SubIniData(u"http://site.test/x"_s, Charset::Utf8, std::chrono::seconds(5));
        time.advance(20'000);
    }
    bool aside(const QString& host) const {
        return proxies.isSetAside(httpProxy(host, static_cast<quint16>(host.at(0).unicode() - u'a' + 1)));
    }
};

}  // namespace

class TestProxies final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("proxies");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("http") << u"http://10.0.0.1:8080"_s << u"http 10.0.0.1 8080  "_s << QStringList();
        QTest::newRow("http with credentials") << u"http://bob:s3cret@proxy.example:3128"_s
                                               << u"http proxy.example 3128 bob s3cret"_s << QStringList();
        QTest::newRow("socks5") << u"socks5://127.0.0.1:1080"_s << u"socks5 127.0.0.1 1080  "_s
                                << QStringList();
        QTest::newRow("socks5 with credentials")
            << u"SOCKS5://u:p@h:1"_s << u"socks5 h 1 u p"_s << QStringList();
        QTest::newRow("encoded password") << u"http://u:a%40b@h:2"_s << u"http h 2 u a@b"_s << QStringList();
        QTest::newRow("trailing slash, blanks around")
            << u"  http://h:3/ \r"_s << u"http h 3  "_s << QStringList();
        QTest::newRow("blank lines and comments")
            << u"\n# http://x:1\n   \nhttp://h:4\n\t#c\n"_s << u"http h 4  "_s << QStringList();
        QTest::newRow("bad lines named, the others kept")
            << u"http://a:1\nftp://b:2\nhttp://c\nhttp://d:3"_s << u"http a 1  |http d 3  "_s
            << QStringList{u"第 2 行（ftp://b:2）：不支持的协议"_s, u"第 3 行（http://c）：缺少端口"_s};
        QTest::newRow("no scheme") << u"h:8080"_s << QString()
                                   << QStringList{u"第 1 行（h:8080）：缺少 http:// 或 socks5://"_s};
        QTest::newRow("password of a bad line hidden")
            << u"ftp://bob:s3cret@h:1"_s << QString()
            << QStringList{u"第 1 行（ftp://bob:***@h:1）：不支持的协议"_s};
        QTest::newRow("password with @ and / hidden whole")
            << u"http://bob:se/c@ret@h"_s << QString()
            << QStringList{u"第 1 行（http://bob:***@h）：缺少主机或格式不对"_s};
        QTest::newRow("password of a line without scheme hidden")
            << u"bob:s3cret@h:1"_s << QString()
            << QStringList{u"bob:***@h:1"_s.prepend(u"第 1 行（"_s) + u"）：缺少 http:// 或 socks5://"_s};
        QTest::newRow("blank inside")
            << u"http://h :1"_s << QString() << QStringList{u"第 1 行（http://h :1）：含有空白"_s};
        QTest::newRow("path") << u"http://h:1/x"_s << QString()
                              << QStringList{u"第 1 行（http://h:1/x）：代理地址不能带路径"_s};
        QTest::newRow("port out of range") << u"http://h:70000"_s << QString()
                                           << QStringList{u"第 1 行（http://h:70000）：缺少主机或格式不对"_s};
        QTest::newRow("port 0") << u"http://h:0"_s << QString()
                                << QStringList{u"第 1 行（http://h:0）：缺少端口"_s};
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(QString, proxies);
        QFETCH(QStringList, problems);
        const ProxyList list = parseProxyList(text);
        QCOMPARE(summary(list.proxies), proxies);
        QCOMPARE(list.problems, problems);
        for (const QString& problem : list.problems) {
            QVERIFY(!problem.contains(u"s3cret"_s) && !problem.contains(u"ret@"_s));
        }
    }

    void redactedNamesNoPassword_data() {
        QTest::addColumn<Proxy>("proxy");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << httpProxy(u"h"_s, 1) << u"http://h:1"_s;
        QTest::newRow("credentials") << httpProxy(u"h"_s, 1, u"bob"_s, u"s3cret"_s)
                                     << u"http://bob:***@h:1"_s;
        QTest::newRow("user alone") << httpProxy(u"h"_s, 1, u"bob"_s) << u"http://bob@h:1"_s;
        QTest::newRow("socks5 ipv6") << Proxy{Proxy::Kind::Socks5, u"::1"_s, 9, u"u"_s, u"p"_s}
                                     << u"socks5://u:***@[::1]:9"_s;
    }
    void redactedNamesNoPassword() {
        QFETCH(Proxy, proxy);
        QFETCH(QString, text);
        QCOMPARE(redacted(proxy), text);
    }

    void fileMissingIsNoList() {
        QStringList problems;
        QVERIFY(readProxyFile(u"/nonexistent/quorvane/proxies.txt"_s, problems).empty());
        QVERIFY(problems.isEmpty());
    }

    void fileRead() {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"proxies.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xef\xbb\xbfhttp://a:1\r\nbad\r\nsocks5://b:2\r\n");
        file.close();
        QStringList problems;
        QCOMPARE(summary(readProxyFile(file.fileName(), problems)), u"http a 1  |socks5 b 2  "_s);
        QCOMPARE(problems, QStringList{u"第 2 行（bad）：缺少 http:// 或 socks5://"_s});
    }

    void fileUnreadableIsAProblem() {
        QTemporaryDir dir;  // a folder cannot be read as a file
        QStringList problems;
        QVERIFY(readProxyFile(dir.path(), problems).empty());
        QCOMPARE(problems.size(), 1);
    }

    void poolTakesTurns() {
        VirtualTime time;
        ProxyPool pool(time);
        QCOMPARE(pool.next(), std::nullopt);
        pool.setProxies({httpProxy(u"a"_s, 1), httpProxy(u"b"_s, 2), httpProxy(u"c"_s, 3)});
        QStringList hosts;
        for (int i = 0; i < 4; ++i) {
            hosts.append(pool.next()->host);
        }
        QCOMPARE(hosts, (QStringList{u"a"_s, u"b"_s, u"c"_s, u"a"_s}));
    }

    void setAsideSkippedForTenMinutes() {
        VirtualTime time;
        ProxyPool pool(time);
        pool.setProxies({httpProxy(u"a"_s, 1), httpProxy(u"b"_s, 2)});
        pool.setAside(httpProxy(u"a"_s, 1));
        QVERIFY(pool.isSetAside(httpProxy(u"a"_s, 1)));
        QVERIFY(!pool.allSetAside());
        QCOMPARE(pool.next()->host, u"b"_s);
        QCOMPARE(pool.next()->host, u"b"_s);
        time.advance(ProxyPool::kSetAsideSeconds * 1000 - 1000);
        QCOMPARE(pool.next()->host, u"b"_s);
        time.advance(1000);
        QVERIFY(!pool.isSetAside(httpProxy(u"a"_s, 1)));
        QCOMPARE(pool.next()->host, u"a"_s);
    }

    void allSetAsideHandsOutTheFirstBack() {
        VirtualTime time;
        ProxyPool pool(time);
        QVERIFY(!pool.allSetAside());  // no list: nothing is set aside
        pool.setProxies({httpProxy(u"a"_s, 1), httpProxy(u"b"_s, 2)});
        pool.setAside(httpProxy(u"b"_s, 2));
        time.advance(5000);
        pool.setAside(httpProxy(u"a"_s, 1));
        QVERIFY(pool.allSetAside());
        QCOMPARE(pool.next()->host, u"b"_s);
        QCOMPARE(pool.next()->host, u"b"_s);
        time.advance(ProxyPool::kSetAsideSeconds * 1000 - 5000);
        QVERIFY(!pool.allSetAside());
    }

    void requestsTakeTheProxiesInTurn();
    void failedProxyIsSetAsideAndTheNextTried();
    void secondFailureFails();
    void lastProxyFailingIsNotTriedAgain();
    void proxyThatNeverCarriesTheRequestTimesOut();
    void slowSiteIsNoFaultOfTheProxy();
    void noProxiesGoesStraight();
};

void TestProxies::requestsTakeTheProxiesInTurn() {
    ProxiedFetch f({});
    f.fetch();
    f.fetch();
    QCOMPARE(f.http.sentVia(), (QStringList{u"http://a:1"_s, u"http://b:2"_s}));
    QCOMPARE(f.events, (QStringList{u"<html>page</html>"_s, u"<html>page</html>"_s}));
}

void TestProxies::failedProxyIsSetAsideAndTheNextTried() {
    ProxiedFetch f({{u"a"_s, u"refuses"_s}});
    f.fetch();
    QCOMPARE(f.events, QStringList{u"<html>page</html>"_s});  // one event, the page
    QCOMPARE(f.http.sentVia(), (QStringList{u"http://a:1"_s, u"http://b:2"_s}));
    QVERIFY(f.aside(u"a"_s));
    QVERIFY(!f.aside(u"b"_s));
    f.fetch();
    QCOMPARE(f.http.sentVia().last(), u"http://c:3"_s);
}

void TestProxies::secondFailureFails() {
    ProxiedFetch f({{u"a"_s, u"refuses"_s}, {u"b"_s, u"refuses"_s}});
    f.fetch();
    QCOMPARE(f.events, QStringList{u"失败"_s});
    QCOMPARE(f.failure, u"代理连接失败"_s);
    QCOMPARE(f.http.sentVia(), (QStringList{u"http://a:1"_s, u"http://b:2"_s}));  // once more, no more
    QVERIFY(f.aside(u"a"_s) && f.aside(u"b"_s) && !f.aside(u"c"_s));
}

void TestProxies::lastProxyFailingIsNotTriedAgain() {
    ProxiedFetch f({{u"a"_s, u"refuses"_s}}, 1);
    f.fetch();
    QCOMPARE(f.events, QStringList{u"失败"_s});
    QCOMPARE(f.http.sentVia(), QStringList{u"http://a:1"_s});
    QVERIFY(f.proxies.allSetAside());
}

void TestProxies::proxyThatNeverCarriesTheRequestTimesOut() {
    ProxiedFetch f({{u"a"_s, u"hangs"_s}});
    auto page = HTTPPage2::create(f.context);
    page->HttpEvent = [&](const QString& text) { f.events.append(text); };
    page->SubIniData(u"http://site.test/x"_s, Charset::Utf8, std::chrono::seconds(5));
    f.time.advance(5'990);  // the time limit is whole clock seconds: not passed yet
    QCOMPARE(f.http.sentVia().size(), 1);
    f.time.advance(1'000);
    QCOMPARE(f.http.sentVia(), (QStringList{u"http://a:1"_s, u"http://b:2"_s}));
    QVERIFY(f.aside(u"a"_s));
    f.time.advance(100);
    QCOMPARE(f.events, QStringList{u"<html>page</html>"_s});
}

void TestProxies::slowSiteIsNoFaultOfTheProxy() {
    ProxiedFetch f({{u"a"_s, u"slow site"_s}});
    f.fetch();
    QCOMPARE(f.events, QStringList{u"失败"_s});
    QCOMPARE(f.http.sentVia(), QStringList{u"http://a:1"_s});
    QVERIFY(!f.aside(u"a"_s));
}

void TestProxies::noProxiesGoesStraight() {
    ProxiedFetch f({}, 0);
    f.http.setResponder([](const QString&) { return FakeReply{QByteArrayLiteral("straight")}; });
    f.fetch();
    QCOMPARE(f.http.sentVia(), QStringList{QString()});
    QCOMPARE(f.events, QStringList{u"straight"_s});
}

QTEST_GUILESS_MAIN(TestProxies)
#include "tst_proxies.moc"
