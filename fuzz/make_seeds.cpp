// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of every fuzz target, generated from the replica site's pages, so no
// page of a real site ever lands in a corpus. Usage: quorvane-fuzz-seeds OUTDIR

#include "fuzz_support.h"
#include "replica_site.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace quorvane;

namespace {

// Ordinary domains, one with markup to escape, one in Chinese, one with blanks, and one for each
// fault mode whose answer has a body.
QStringList domains() {
    return {
        u"www.baidu.com"_s,     u"a.cn"_s,          u"例子.中国"_s,      u" spaced.com "_s,
        u"x<b>&amp;.com"_s,     u"partial.a.com"_s, u"nomarker.a.com"_s, u"garbage.a.com"_s,
        u"notfound.a.com"_s,    u"verify.a.com"_s,  u"slow.a.com"_s,     u"百度安全验证.com"_s,
        u"wappass.baidu.com"_s, u"badutf8.a.com"_s, u"badgbk.a.com"_s,   u"bigheader.a.com"_s,
    };
}

class SeedWriter final {
public:
    explicit SeedWriter(const QString& dir) : dir_(dir) { QDir().mkpath(dir_); }

    bool write(const QByteArray& bytes) {
        QFile file(dir_ + u"/seed-"_s + QString::number(++count_).rightJustified(3, u'0'));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return false;
        }
        return true;
    }
    bool writeUtf8(const QString& text) { return write(text.toUtf8()); }
    bool writeUtf16(const QString& text) {
        return write(char(fuzz::kUtf16Tag) +
                     QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    }
    bool writeGbk(const QByteArray& gbk) { return write(char(fuzz::kGbkTag) + gbk); }

private:
    QString dir_;
    int count_ = 0;
};

QByteArray bodyFor(const QByteArray& target) {
    const replica::Reply reply = replica::replicaReply(replica::requestFor(target));
    return reply.kind == replica::Reply::Kind::Normal ? reply.body : QByteArray();
}

QByteArray encoded(const QString& domain) {
    return QUrl::toPercentEncoding(domain);
}

bool statsSeeds(const QString& dir) {
    SeedWriter out(dir);
    bool ok = true;
    for (const QString& domain : domains()) {
        const QByteArray body = bodyFor("/baidu/" + encoded(domain) + '/');
        if (!body.isEmpty()) {
            ok = out.write(body) && ok;
        }
    }
    ok = out.writeUtf16(QString::fromUtf8(replica::statsPageFor(u"a.cn"_s))) && ok;
    return ok;
}

bool resultSeeds(const QString& dir) {
    SeedWriter out(dir);
    bool ok = true;
    for (const QString& domain : domains()) {
        for (const QByteArray query : {"domain%3A", "site%3A"}) {
            const QByteArray body = bodyFor("/s?wd=" + query + encoded(domain));
            if (!body.isEmpty()) {
                ok = out.write(body) && ok;
            }
        }
    }
    ok = out.writeGbk(replica::gbkResultPageFor(replica::QueryKind::Domain, u"a.cn"_s)) && ok;
    const QString page = QString::fromUtf8(replica::resultPageFor(replica::QueryKind::Site, u"a.cn"_s));
    ok = out.writeUtf8(page) && ok;
    ok = out.writeUtf16(page) && ok;
    return ok;
}

bool textSeeds(const QString& dir) {
    // "marker NUL text" pairs as the parsers cut them, and the figures as numbers.
    SeedWriter out(dir);
    bool ok = true;
    const QChar nul(u'\0');
    for (const QString& domain : {u"www.baidu.com"_s, u"a.cn"_s, u"例子.中国"_s}) {
        const replica::StatsFigures f = replica::statsFiguresFor(domain);
        const QString count = replica::resultCountFor(replica::QueryKind::Domain, domain);
        ok = out.writeUtf8(u"个"_s + nul + u"约"_s + count + u"个</div>"_s) && ok;
        ok = out.writeUtf8(u"<"_s + nul + f.keywords + u"</span> 条"_s) && ok;
        ok = out.writeUtf8(u" "_s + nul + f.snapshot + u" 收录数："_s + f.indexed + u" 个页面"_s) && ok;
        ok = out.writeUtf8(f.weight + u"，"_s) && ok;
        ok = out.writeUtf8(count) && ok;
        ok = out.writeUtf8(u" \t-"_s + f.traffic + u".5e-3 IP"_s) && ok;
        ok = out.writeUtf8(f.indexed + u" e+"_s + f.weight) && ok;
        ok = out.writeUtf16(u"\r\n"_s + nul + domain + u"\r\n"_s + count) && ok;
    }
    return ok;
}

bool domainSeeds(const QString& dir) {
    SeedWriter out(dir);
    bool ok = true;
    const QStringList breaks{u"\r\n"_s, u"\n"_s, u"\r"_s, QString(QChar::ParagraphSeparator)};
    for (const QString& lineBreak : breaks) {
        QString box = domains().join(lineBreak) + lineBreak + u"no-stop-here"_s + lineBreak + lineBreak;
        ok = out.writeUtf8(box) && ok;
    }
    ok = out.writeUtf16(domains().join(QChar::LineSeparator) + u"\r\r\n\n"_s) && ok;
    return ok;
}

bool keywordSeeds(const QString& dir) {
    SeedWriter out(dir);
    bool ok = true;
    for (const QString& domain :
         {u"www.baidu.com"_s, u"例子.中国"_s, u"x<b>&amp;.com"_s, u"kwnohead.a.com"_s, u"kwmissing.a.com"_s,
          u"kwentity.a.com"_s, u"kwfail.a.com"_s, u"partial.a.com"_s, u"garbage.a.com"_s}) {
        for (const QByteArray page : {"0", "1"}) {
            const QByteArray body = bodyFor("/baidu/" + encoded(domain) + '/' + page + '/');
            if (!body.isEmpty()) {
                ok = out.write(body) && ok;
            }
        }
    }
    const QByteArray page = replica::keywordPageFor(u"a.cn"_s, 0);
    // Cut short, as a dropped transfer leaves it, and once as UTF-16.
    ok = out.write(page.left(page.size() * 2 / 3)) && ok;
    ok = out.writeUtf16(QString::fromUtf8(page)) && ok;
    return ok;
}

// Domain files as editors save them: UTF-8 with and without a byte order mark, UTF-16 with one,
// GBK; and the replica's garbage body as a file that is no text.
bool domainFileSeeds(const QString& dir) {
    SeedWriter out(dir);
    bool ok = true;
    const QString text = domains().join(u"\r\n"_s) + u"\r\n"_s;
    const QString lfText = domains().join(u'\n');
    ok = out.write(text.toUtf8()) && ok;
    ok = out.write("\xEF\xBB\xBF" + lfText.toUtf8()) && ok;
    ok = out.write("\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)) &&
         ok;
    QStringEncoder utf16be(QStringConverter::Utf16BE);
    ok = out.write("\xFE\xFF" + QByteArray(utf16be.encode(lfText))) && ok;
    QStringEncoder gbk("GBK");
    ok = out.write(gbk.encode(text)) && ok;
    ok = out.write(replica::garbageFor(u"a.cn"_s).left(512)) && ok;
    return ok;
}

bool proxySeeds(const QString& dir) {
    SeedWriter out(dir);
    return out.write("http://127.0.0.1:3128\nsocks5://proxy.test:1080\n# a comment\n\n") &&
           out.write("http://user:p@ss:w0rd@proxy.test:8080\nsocks5://u:secret@[::1]:1080\n") &&
           out.write("http://user:longsecret@nohost\nftp://x:1\nhttp://h:99999\r\n");
}

// A libFuzzer dictionary of the words the parsers look for, every byte escaped.
bool writeDictionary(const QString& path, const QStringList& words) {
    QByteArray text;
    int n = 0;
    for (const QString& word : words) {
        text += "w" + QByteArray::number(++n) + "=\"";
        for (const char byte : word.toUtf8()) {
            text += "\\x" + QByteArray::number(quint8(byte), 16).rightJustified(2, '0');
        }
        text += "\"\n";
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

bool dictionaries(const QString& root) {
    const QStringList numbers{u"e"_s, u"E"_s, u"d"_s, u"D"_s, u"."_s,
                              u"-"_s, u"+"_s, u","_s, u" "_s, u"\t"_s};
    const QStringList stats{u"百度权重值为"_s,
                            u"</div>"_s,
                            u"累计找到 <span style=\"color:#F00\">"_s,
                            u"网站的流量为：<span style=\"color:#F00\">"_s,
                            u"百度快照日期："_s,
                            u"收录数："_s,
                            u"，"_s,
                            u"<"_s};
    const QStringList results{u"找到相关结果"_s,      u"个"_s,       u"约"_s,
                              u"<title>"_s,           u"</title>"_s, u"百度安全验证"_s,
                              u"wappass.baidu.com"_s, u"失败"_s};
    const QStringList keywords{u"<td>网页标题</td>"_s, u"页号"_s,     u"<tr>"_s, u"nofollow\">"_s,
                               u"110%\">"_s,           u"right\">"_s, u"<"_s};
    const QStringList lines{u"\r\n"_s, u"\r"_s, u"\n"_s, u"\u2028"_s, u"\u2029"_s, u"."_s};
    return writeDictionary(root + u"/text.dict"_s, numbers + QStringList{u"<"_s, u"个"_s}) &&
           writeDictionary(root + u"/stats.dict"_s, stats + numbers) &&
           writeDictionary(root + u"/results.dict"_s, results) &&
           writeDictionary(root + u"/domains.dict"_s, lines) &&
           writeDictionary(root + u"/keywords.dict"_s, keywords) &&
           writeDictionary(root + u"/proxies.dict"_s, QStringList{u"http://"_s, u"socks5://"_s, u"@"_s,
                                                                  u":"_s, u"\n"_s, u"#"_s, u"["_s, u"]"_s}) &&
           writeDictionary(root + u"/domain_file.dict"_s,
                           lines + QStringList{u"\uFEFF"_s, u"\u0000"_s, u"例子"_s, u"百度"_s});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const bool ok = statsSeeds(root + u"/stats"_s) && resultSeeds(root + u"/results"_s) &&
                    textSeeds(root + u"/text"_s) && domainSeeds(root + u"/domains"_s) &&
                    keywordSeeds(root + u"/keywords"_s) && domainFileSeeds(root + u"/domain_file"_s) &&
                    proxySeeds(root + u"/proxies"_s) && dictionaries(root);
    return ok ? 0 : 1;
}
