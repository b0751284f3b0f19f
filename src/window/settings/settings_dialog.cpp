// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_dialog.h"

#include "files/csv.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace quorvane {

namespace {

constexpr int kMaxKeepRuns = 100000;

QLineEdit* siteBox(const QString& name, const QString& value, QWidget* parent) {
    auto* box = new QLineEdit(value, parent);
    box->setObjectName(name);
    box->setPlaceholderText(u"https://主机名"_s);
    return box;
}

}  // namespace

QString proxiesFileHeader() {
    return u"# Quorvane 的代理列表：每行一个代理，可写成以下几种格式：\n"
           u"#   http://host:port              （例如 http://127.0.0.1:8080）\n"
           u"#   http://user:pass@host:port    （需要用户名和密码的代理）\n"
           u"#   socks5://host:port            （SOCKS5 代理）\n"
           u"# 以 # 开头的行会被忽略。\n"_s;
}

SettingsDialog::SettingsDialog(const Settings& current, QString path, MessageBoxes& messages, Shell& shell,
                               QWidget* parent)
    : QDialog(parent), m_path(std::move(path)), m_messages(messages), m_shell(shell) {
    setObjectName(u"SettingsDialog"_s);
    setWindowTitle(u"设置"_s);

    m_statsSite = siteBox(u"statsSite"_s, current.statsSite, this);
    m_searchEngine = siteBox(u"searchEngine"_s, current.searchEngine, this);
    m_updateSite = siteBox(u"updateSite"_s, current.updateSite, this);
    // Room for a long address without scrolling.
    m_statsSite->setMinimumWidth(m_statsSite->fontMetrics().averageCharWidth() * 44);

    m_updateCheck = new QCheckBox(u"启动时检查更新"_s, this);
    m_updateCheck->setObjectName(u"updateCheck"_s);
    m_updateCheck->setChecked(current.updateCheck);

    m_proxiesFile = new QLineEdit(current.proxiesFile, this);
    m_proxiesFile->setObjectName(u"proxiesFile"_s);
    auto* openProxies = new QPushButton(u"打开…"_s, this);
    openProxies->setObjectName(u"openProxies"_s);
    openProxies->setAutoDefault(false);  // Enter in a box means 确定
    connect(openProxies, &QPushButton::clicked, this, &SettingsDialog::openProxiesFile);
    auto* proxiesRow = new QHBoxLayout;
    proxiesRow->addWidget(m_proxiesFile, 1);
    proxiesRow->addWidget(openProxies);

    m_keepRuns = new QSpinBox(this);
    m_keepRuns->setObjectName(u"keepRuns"_s);
    // A larger count from the file is kept, not cut down by the box.
    m_keepRuns->setRange(1, std::max(kMaxKeepRuns, current.keepRuns));
    m_keepRuns->setValue(current.keepRuns);

    auto* form = new QFormLayout;
    form->addRow(u"统计站点："_s, m_statsSite);
    form->addRow(u"搜索引擎："_s, m_searchEngine);
    form->addRow(u"更新页面："_s, m_updateSite);
    form->addRow(QString(), m_updateCheck);
    form->addRow(u"代理列表文件："_s, proxiesRow);
    form->addRow(u"保留最近的批量查询次数："_s, m_keepRuns);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"ok"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

Settings SettingsDialog::settings() const {
    Settings s;
    s.statsSite = siteAddress(m_statsSite->text());
    s.searchEngine = siteAddress(m_searchEngine->text());
    s.updateSite = siteAddress(m_updateSite->text());
    s.updateCheck = m_updateCheck->isChecked();
    s.keepRuns = m_keepRuns->value();
    // As readSettings reads it, so that the file opened is the one the settings name.
    s.proxiesFile = userPath(m_proxiesFile->text());
    return s;
}

void SettingsDialog::accept() {
    const Settings entered = settings();
    if (const QStringList problems = settingsProblems(entered); !problems.isEmpty()) {
        say(u"设置未保存，请修改以下各项：\n"_s + problems.join(u'\n'), MsgIcon::Critical);
        return;
    }
    if (const std::optional<QString> failure = writeSettings(m_path, entered)) {
        say(u"设置未保存：\n"_s + *failure, MsgIcon::Critical);
        return;
    }
    QDialog::accept();
}

void SettingsDialog::openProxiesFile() {
    const QString path = settings().proxiesFile;
    if (path.isEmpty()) {
        say(u"请先填写代理列表文件的路径。"_s, MsgIcon::Information);
        return;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        say(u"代理列表应是文件，这是一个文件夹：\n"_s + path, MsgIcon::Critical);
        return;
    }
    if (!info.exists()) {
        // A new file with its formats explained, so the editor has something to show.
        if (!QDir().mkpath(info.absolutePath())) {
            say(u"无法创建文件夹：\n"_s + info.absolutePath(), MsgIcon::Critical);
            return;
        }
        if (const std::optional<QString> error = writeWholeFile(path, proxiesFileHeader().toUtf8())) {
            say(u"无法创建代理列表文件：\n"_s + *error, MsgIcon::Critical);
            return;
        }
    }
    if (!m_shell.openFile(path)) {
        say(u"没有找到能打开此文件的程序：\n"_s + path, MsgIcon::Critical);
    }
}

void SettingsDialog::say(const QString& text, MsgIcon icon) {
    m_messages.show(this, text, windowTitle(), MsgButtons::Ok, icon);
}

}  // namespace quorvane
