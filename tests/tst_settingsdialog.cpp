// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog: opened from the window, checked and written on 确定, taken by the runs at once.
#include "form_harness.h"
#include "settings/settings_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorvane;

class TestSettingsDialog final : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FormHarness> h;
    SettingsDialog* d = nullptr;
    QString conf() const { return h->folder.filePath(u"Quorvane.conf"_s); }
    bool open() {
        h->pressKey(Qt::Key_Comma);  // the newest dialog; a closed one waits for its deletion
        d = h->form->findChildren<SettingsDialog*>().value(h->form->findChildren<SettingsDialog*>().size() -
                                                           1);
        return d && d->isVisible() && d->windowModality() == Qt::WindowModal;
    }
    void fill(const QString& box, const QString& text) { d->findChild<QLineEdit*>(box)->setText(text); }
    void click(const QString& name) { d->findChild<QPushButton*>(name)->click(); }
private Q_SLOTS:
    void init() { h = std::make_unique<testing::FormHarness>(); }
    void cleanup() { h.reset(); }
    void opensWithTheSettingsInEffectInEitherViewAndCancelWritesNothing() {
        for (const QString& box : {u"Text5"_s, u"Text1"_s}) {  // the single view, then the batch view
            QVERIFY(box == u"Text5"_s || h->showBatchView());
            h->control(box).setFocus();  // the window's key beats the box's
            QVERIFY(open());
            QCOMPARE(d->settings(), h->settings);
            fill(u"statsSite"_s, u"http://new.test"_s);
            click(u"cancel"_s);
            QVERIFY(!d->isVisible() && !QFile::exists(conf()));
        }
    }
    void badValueOrWriteFailureIsSaidAndNothingWritten() {
        QVERIFY(QDir(h->folder.path()).mkdir(u"Quorvane.conf"_s) && open());  // a folder where the file goes
        fill(u"statsSite"_s, u"ftp://stats.test"_s);
        click(u"ok"_s);
        fill(u"statsSite"_s, u"http://new.test"_s);
        click(u"ok"_s);
        QCOMPARE(h->messages.texts().size(), 2);
        QVERIFY(h->messages.texts()[0].contains(u"“ftp://stats.test”不是 http 或 https 地址"_s));
        QVERIFY(h->messages.texts()[1].startsWith(u"设置未保存：\n无法写入"_s) && d->isVisible());
    }
    void goodValuesAreWrittenAndTakenByTheRuns() {
        QVERIFY(open());
        fill(u"statsSite"_s, u" http://new.test/ "_s);  // kept as readSettings keeps it
        d->findChild<QCheckBox*>(u"updateCheck"_s)->setChecked(false);
        click(u"ok"_s);
        Settings expected = h->settings;
        expected.statsSite = u"http://new.test"_s;
        expected.updateCheck = false;
        QCOMPARE(readSettings(conf(), {}).settings, expected);
        h->querySingle(u"b.com"_s);  // the keyword run, then the batch run
        h->time.advance(5000);
        QVERIFY(h->showBatchView());
        h->importDomains({u"a.com"_s});
        h->pressStart();
        h->time.advance(5000);
        const QStringList sent = h->http.sent().filter(u"/baidu/"_s);
        QVERIFY(!sent.filter(u"a.com"_s).isEmpty() &&
                sent.filter(u"b.com"_s).size() > 1);  // keyword pages too
        QCOMPARE(sent.filter(u"http://new.test/baidu/"_s), sent);
    }
    void openMakesTheProxyFileAndHandsItToTheShell() {
        const QString path = h->folder.filePath(u"新/代理.txt"_s);
        QVERIFY(open());
        fill(u"proxiesFile"_s, path);
        for (const QByteArray& before : {QByteArray(), QByteArray("socks5://127.0.0.1:1080\n")}) {
            QFile file(path);  // then a file of the user's, which stays as it is
            QVERIFY(before.isEmpty() || (file.open(QIODevice::WriteOnly) && file.write(before) > 0));
            file.close();
            click(u"openProxies"_s);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before.isEmpty() ? proxiesFileHeader().toUtf8() : before);
        }
        QVERIFY(proxiesFileHeader().contains(u"\n#   http://user:pass@host:port"_s));
        QCOMPARE(h->shell.files, QStringList(2, path));
        h->shell.missing = true;
        click(u"openProxies"_s);
        QCOMPARE(h->messages.texts(), QStringList{u"没有找到能打开此文件的程序：\n"_s + path});
    }
    void everyListMenuEndsWithSettings() {
        for (const QString& list : {u"ListView1"_s, u"ListView2"_s, u"ListView3"_s}) {
            QMenu menu;
            h->form->buildListMenu(menu, h->list(list), QPoint(5, 5));
            QVERIFY(menu.actions().at(menu.actions().size() - 2)->isSeparator());
            QCOMPARE(menu.actions().last()->text(), u"设置…"_s);
            menu.actions().last()->trigger();  // one dialog at a time
            QCOMPARE(h->form->findChildren<SettingsDialog*>().size(), 1);
        }
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
