// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog: opened from the window, checked and written on 确定, taken by the runs at once.
#include "form_harness.h"
#include "settings/settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorvane;
using namespace quorvane::testing;

namespace {

SettingsDialog* shownDialog(const FormHarness& h) {
    // One closed waits for its deletion.
    for (SettingsDialog* dialog : h.form->findChildren<SettingsDialog*>()) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

SettingsDialog& openDialog(FormHarness& h) {
    h.pressKey(Qt::Key_Comma);
    SettingsDialog* dialog = shownDialog(h);
    if (!dialog) {
        qFatal("Ctrl+, opened no settings dialog");
    }
    return *dialog;
}

void press(SettingsDialog& dialog, const QString& text) {
    for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>(u"buttons"_s)->buttons()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    qFatal("no button %s", qPrintable(text));
}

void fill(SettingsDialog& dialog, const QString& name, const QString& text) {
    dialog.findChild<QLineEdit*>(name)->setText(text);
}

QString settingsFile(const FormHarness& h) {
    return h.folder.filePath(u"Quorvane.conf"_s);
}

}  // namespace

class TestSettingsDialog final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ctrlCommaShowsTheSettingsInEffectInEitherView();
    void badAddressIsSaidAndNothingWritten();
    void writeFailureIsSaidAndDialogStays();
    void goodValuesAreWrittenAndTakenByTheRuns();
    void cancelWritesNothing();
    void openMakesTheProxyFileWithItsFormats();
    void openSaysWhenNothingOpensTheFile();
    void everyListMenuEndsWithSettings();
};

void TestSettingsDialog::ctrlCommaShowsTheSettingsInEffectInEitherView() {
    FormHarness h;
    const Settings inEffect = h.settingsInEffect();
    for (const bool batchView : {false, true}) {
        if (batchView) {
            QVERIFY(h.showBatchView());
        }
        h.fill(batchView ? u"Text1" : u"Text5", u"a.com"_s);  // the key beats the box with the focus
        h.control(batchView ? u"Text1" : u"Text5").setFocus();
        SettingsDialog& dialog = openDialog(h);
        QCOMPARE(dialog.windowTitle(), u"设置"_s);
        QCOMPARE(dialog.windowModality(), Qt::WindowModal);
        QCOMPARE(dialog.settings(), inEffect);
        press(dialog, u"取消"_s);
        QVERIFY(!shownDialog(h));
    }
}

void TestSettingsDialog::badAddressIsSaidAndNothingWritten() {
    FormHarness h;
    SettingsDialog& dialog = openDialog(h);
    fill(dialog, u"statsSite"_s, u"ftp://stats.test"_s);
    h.messages.answer(MsgResult::Ok);
    press(dialog, u"确定"_s);
    QCOMPARE(h.messages.texts().size(), 1);
    QVERIFY(
        h.messages.texts()[0].contains(u"[sites] statistics：“ftp://stats.test”不是 http 或 https 地址"_s));
    QVERIFY(!QFile::exists(settingsFile(h)));
    QCOMPARE(shownDialog(h), &dialog);
}

void TestSettingsDialog::writeFailureIsSaidAndDialogStays() {
    FormHarness h;
    QVERIFY(QDir(h.folder.path()).mkdir(u"Quorvane.conf"_s));  // a folder where the file goes
    SettingsDialog& dialog = openDialog(h);
    fill(dialog, u"statsSite"_s, u"http://new.test"_s);
    h.messages.answer(MsgResult::Ok);
    press(dialog, u"确定"_s);
    QCOMPARE(h.messages.texts().size(), 1);
    QVERIFY(h.messages.texts()[0].startsWith(u"设置未保存"_s));
    QCOMPARE(shownDialog(h), &dialog);
}

void TestSettingsDialog::goodValuesAreWrittenAndTakenByTheRuns() {
    FormHarness h;
    SettingsDialog& dialog = openDialog(h);
    fill(dialog, u"statsSite"_s, u" http://new.test/ "_s);  // kept as readSettings keeps it
    fill(dialog, u"updateSite"_s, u"https://up.test"_s);
    dialog.findChild<QCheckBox*>(u"updateCheck"_s)->setChecked(false);
    dialog.findChild<QSpinBox*>(u"keepRuns"_s)->setValue(20);
    press(dialog, u"确定"_s);
    QVERIFY(!shownDialog(h));
    Settings expected = h.settingsInEffect();
    expected.statsSite = u"http://new.test"_s;
    expected.updateSite = u"https://up.test"_s;
    expected.updateCheck = false;
    expected.keepRuns = 20;
    const LoadedSettings read = readSettings(settingsFile(h), Settings{});
    QCOMPARE(read.problems, QStringList{});
    QCOMPARE(read.settings, expected);

    // Both runs ask the new statistics site from their next request on.
    const auto statsAsked = [&h](const QString& domain) {
        QStringList asked;
        for (const QString& url : h.http.sent()) {
            if (url.contains(domain) && !url.startsWith(QString::fromUtf16(FormHarness::kSearch))) {
                asked.append(url.section(u'/', 0, 2));
            }
        }
        asked.removeDuplicates();
        return asked;
    };
    h.querySingle(u"b.com"_s);
    h.time.advance(5000);
    QCOMPARE(statsAsked(u"b.com"_s), QStringList{u"http://new.test"_s});
    QVERIFY(h.showBatchView());
    h.importDomains({u"a.com"_s});
    h.pressStart();
    h.time.advance(5000);
    QCOMPARE(statsAsked(u"a.com"_s), QStringList{u"http://new.test"_s});
}

void TestSettingsDialog::cancelWritesNothing() {
    FormHarness h;
    SettingsDialog& dialog = openDialog(h);
    fill(dialog, u"statsSite"_s, u"http://new.test"_s);
    press(dialog, u"取消"_s);
    QVERIFY(!QFile::exists(settingsFile(h)));
    QCOMPARE(openDialog(h).settings(), h.settingsInEffect());
}

void TestSettingsDialog::openMakesTheProxyFileWithItsFormats() {
    FormHarness h;
    SettingsDialog& dialog = openDialog(h);
    const QString path = h.folder.filePath(u"新/代理.txt"_s);
    fill(dialog, u"proxiesFile"_s, path);
    dialog.findChild<QPushButton*>(u"openProxies"_s)->click();
    QCOMPARE(h.shell.files, QStringList{path});
    QFile made(path);
    QVERIFY(made.open(QIODevice::ReadOnly));
    const QString header = QString::fromUtf8(made.readAll());
    QCOMPARE(header, proxiesFileHeader());
    for (const QString& format : {u"http://host:port"_s, u"http://user:pass@host:port"_s,
                                  u"socks5://host:port"_s, u"# 以 # 开头的行会被忽略"_s}) {
        QVERIFY2(header.contains(format), qPrintable(format));
    }
    made.close();
    QVERIFY(made.open(QIODevice::WriteOnly | QIODevice::Truncate));
    made.write("socks5://127.0.0.1:1080\n");
    made.close();
    dialog.findChild<QPushButton*>(u"openProxies"_s)->click();  // a file of the user's is left as it is
    QVERIFY(made.open(QIODevice::ReadOnly));
    QCOMPARE(made.readAll(), QByteArray("socks5://127.0.0.1:1080\n"));
    QCOMPARE(h.shell.files.size(), 2);
    QVERIFY(h.messages.texts().isEmpty());
}

void TestSettingsDialog::openSaysWhenNothingOpensTheFile() {
    FormHarness h;
    h.shell.missing = true;
    h.messages.answer(MsgResult::Ok);
    openDialog(h).findChild<QPushButton*>(u"openProxies"_s)->click();
    QCOMPARE(h.messages.texts().size(), 1);
    QVERIFY(h.messages.texts()[0].startsWith(u"没有找到能打开此文件的程序"_s));
}

void TestSettingsDialog::everyListMenuEndsWithSettings() {
    FormHarness h;
    for (const QString& name : {u"ListView1"_s, u"ListView2"_s, u"ListView3"_s}) {
        QMenu menu;
        h.form->buildListMenu(menu, h.list(name), QPoint(5, 5));
        const QList<QAction*> entries = menu.actions();
        QCOMPARE(entries.last()->text(), u"设置…"_s);
        QVERIFY(entries[entries.size() - 2]->isSeparator());
        QCOMPARE(entries.last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        entries.last()->trigger();
        QVERIFY(shownDialog(h));
        press(*shownDialog(h), u"取消"_s);
    }
}

QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
