#include "shell/ServerDialog.h"

#include "gopher/BookmarkFile.h"
#include "gopher/PublicServers.h"
#include "platform/ActivityLog.h"
#include "platform/DisplayText.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

int serverDialogBusy = 0;

namespace {

constexpr int kNameRole = Qt::UserRole; // the name's bytes, exactly as the file holds them

const QString kCannotWriteServerFile =
    QStringLiteral("The server list %1 could not be written.").arg(kServerFileName);

const QString kCannotWriteBookmarkFile =
    QStringLiteral("The server was not removed: the bookmark file %1, whose cache paths "
                   "follow the cache directories, could not be written.")
        .arg(kBookmarkFileName);

const QString kCloseWindowsFirst =
    QStringLiteral("Close the menu and article windows before removing a server: removing "
                   "one renumbers the cache directories that they use.");

QString renumberingStopped(const RemoveOutcome &outcome) {
    QString text = QStringLiteral("Cache directory %1 could not be freed, so the cache "
                                  "directories above it keep their numbers.")
                       .arg(outcome.stoppedAt);
    if (!outcome.fileWritten)
        text += QLatin1Char(' ') + kCannotWriteServerFile;
    if (!outcome.bookmarksWritten)
        text += QStringLiteral(" The bookmark file %1 could not be written: bookmarks whose "
                               "cache was moved are fetched again when opened.")
                    .arg(kBookmarkFileName);
    return text;
}

// Names are kept as bytes and decoded only for the screen.
QString displayText(const QByteArray &bytes) {
    return DecodeDisplayText(std::string_view(bytes.constData(), bytes.size()));
}

// A name the server file can hold as one line.
bool fitsOneLine(const QString &name) {
    return !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r')) &&
           !name.contains(QChar(0));
}

// The list as OK saves it: a name chosen without Add is added as Add would add it, so that
// the server the user chose is one the main window can open.
std::vector<ServerEntry> listedWith(std::vector<ServerEntry> servers, const QByteArray &name) {
    const std::string chosen = name.toStdString();
    const bool listed = std::any_of(servers.begin(), servers.end(),
                                    [&](const ServerEntry &e) { return e.name == chosen; });
    if (!listed && fitsOneLine(QString::fromUtf8(name)))
        servers.push_back({chosen});
    return servers;
}

QListWidgetItem *newRow(const QByteArray &name) {
    auto *item = new QListWidgetItem(displayText(name));
    item->setData(kNameRole, name);
    return item;
}

QListWidgetItem *firstRow(const QListWidget *list,
                          const std::function<bool(const QString &)> &matches) {
    for (int row = 0; row < list->count(); ++row)
        if (matches(list->item(row)->text()))
            return list->item(row);
    return nullptr;
}

// The wait pointer and the busy flag for as long as cache directories are being changed.
class BusyScope {
public:
    BusyScope() {
        serverDialogBusy = 1;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyScope() {
        QApplication::restoreOverrideCursor();
        serverDialogBusy = 0;
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

} // namespace

ServerDialog::ServerDialog(QWidget *parent, QMdiArea *workArea)
    : QDialog(parent)
    , workArea_(workArea) {
    buildControls();
    loadServers();
    if (entries_.empty())
        offerPublicServers(static_cast<QVBoxLayout *>(layout()));
    selectStoredServer();
    name_->setFocus();
    serverDialogBusy = 0;
}

void ServerDialog::buildControls() {
    setWindowTitle(QStringLiteral("Select Tarvel Server"));
    auto *prompt = new QLabel(
        QStringLiteral("Select a server from the list below or enter a new name and press Add"));
    prompt->setTextFormat(Qt::PlainText);
    prompt->setWordWrap(true);
    name_ = new QLineEdit;
    name_->setMaxLength(kMaxSettingLength);
    list_ = new QListWidget;
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    ok_ = new QPushButton(QStringLiteral("OK"));
    ok_->setDefault(true);
    add_ = new QPushButton(QStringLiteral("&Add"));
    remove_ = new QPushButton(QStringLiteral("&Remove"));
    cancel_ = new QPushButton(QStringLiteral("&Cancel"));
    help_ = new QPushButton(QStringLiteral("&Help"));
    addNote_ = new QLabel;
    addNote_->setTextFormat(Qt::PlainText);
    addNote_->setWordWrap(true);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {ok_, add_, remove_, cancel_, help_})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(name_);
    layout->addWidget(list_);
    layout->addWidget(addNote_);
    layout->addLayout(buttons);

    // The entry field and the list act as one control: picking a server shows its name, and
    // typing a listed name picks that server, so the two never name different servers.
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (current && name_->text() != current->text())
            name_->setText(current->text());
    });
    connect(name_, &QLineEdit::textEdited, this, &ServerDialog::followTypedName);
    connect(name_, &QLineEdit::textEdited, addNote_, &QLabel::clear);
    connect(add_, &QPushButton::clicked, this, &ServerDialog::addTypedName);
    connect(remove_, &QPushButton::clicked, this, &ServerDialog::removeSelectedServer);
    connect(ok_, &QPushButton::clicked, this, &ServerDialog::acceptServer);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    const auto showHelp = [] { ShowHelpPanel(kServerDialogHelpPanel); };
    connect(help_, &QPushButton::clicked, this, showHelp);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, showHelp);
}

// A first run has no list to pick from: well-known public servers are offered instead, and
// picking one names it in the entry field, as picking a listed server does.
void ServerDialog::offerPublicServers(QVBoxLayout *layout) {
    auto *label = new QLabel(QStringLiteral("&Public servers:"));
    public_ = new QListWidget;
    label->setBuddy(public_);
    public_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const PublicServer &server : kPublicServers) {
        auto *item = new QListWidgetItem(QStringLiteral("%1 - %2").arg(
            QString::fromLatin1(server.name), QString::fromLatin1(server.about)));
        item->setData(kNameRole, QByteArray(server.name));
        public_->addItem(item);
    }
    connect(public_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (!current)
            return;
        name_->setText(displayText(current->data(kNameRole).toByteArray()));
        followTypedName(name_->text());
    });
    connect(public_, &QListWidget::itemActivated, this, [this] { ok_->click(); });
    const int at = layout->indexOf(addNote_);
    layout->insertWidget(at, label);
    layout->insertWidget(at + 1, public_);
}

void ServerDialog::loadServers() {
    entries_ = ReadServerFile();
    for (const ServerEntry &entry : entries_)
        list_->addItem(newRow(QByteArray::fromStdString(entry.name)));
}

// Picks the stored current server: the same name if it is listed, else the first name that
// begins with it, ignoring case, so a name that is a prefix of another still finds itself.
void ServerDialog::selectStoredServer() {
    const QString stored = displayText(QByteArray::fromStdString(ReadSetting("Server", "")));
    if (stored.isEmpty())
        return;
    QListWidgetItem *item = firstRow(list_, [&](const QString &t) { return t == stored; });
    if (!item)
        item = firstRow(
            list_, [&](const QString &t) { return t.compare(stored, Qt::CaseInsensitive) == 0; });
    if (!item)
        item = firstRow(
            list_, [&](const QString &t) { return t.startsWith(stored, Qt::CaseInsensitive); });
    if (item)
        list_->setCurrentItem(item);
}

void ServerDialog::followTypedName(const QString &text) {
    if (QListWidgetItem *item = firstRow(list_, [&](const QString &t) { return t == text; })) {
        list_->setCurrentItem(item);
        return;
    }
    list_->setCurrentItem(nullptr);
    list_->clearSelection();
}

// Adds the typed name unless the list has it already, comparing whole names and ignoring
// case as host names do. A name that is not taken says why next to the list.
void ServerDialog::addTypedName() {
    const QString text = name_->text();
    if (text.isEmpty()) {
        addNote_->setText(QStringLiteral("Type the name of the server to add."));
        return;
    }
    if (!fitsOneLine(text)) {
        addNote_->setText(QStringLiteral("A server name must be a single line."));
        return;
    }
    if (firstRow(list_,
                 [&](const QString &t) { return t.compare(text, Qt::CaseInsensitive) == 0; })) {
        addNote_->setText(QStringLiteral("%1 is already in the list.").arg(text));
        return;
    }
    addNote_->clear();
    QListWidgetItem *item = newRow(text.toUtf8());
    list_->addItem(item);
    list_->setCurrentItem(item);
}

QListWidgetItem *ServerDialog::selectedServer() const {
    QListWidgetItem *item = list_->currentItem();
    return item && item->isSelected() && item->text() == name_->text() ? item : nullptr;
}

// Removes the server that is both selected and named in the entry field; with none there
// is nothing the user can have meant, and the command does not apply.
void ServerDialog::removeSelectedServer() {
    QListWidgetItem *item = selectedServer();
    if (!item) {
        Beep(100, 100);
        return;
    }
    const int row = list_->row(item);
    if (static_cast<std::size_t>(row) < entries_.size()) {
        // An open window keeps writing below its cache path, and its Refresh purges there:
        // renumbered under it, that path would name another server's cache.
        const ServerEntry &entry = entries_[static_cast<std::size_t>(row)];
        const bool ownsCache = entry.numbered && entry.number >= 0;
        if (ownsCache && workArea_ && !workArea_->subWindowList().isEmpty()) {
            ShowMessageBox(this, kCloseWindowsFirst, QMessageBox::Warning);
            return;
        }
        RemoveOutcome outcome;
        {
            BusyScope busy;
            outcome = RemoveServer(entries_, static_cast<std::size_t>(row));
        }
        if (outcome.status == RemoveOutcome::FileNotWritten) {
            ShowMessageBox(this, kCannotWriteServerFile, QMessageBox::Warning);
            return;
        }
        if (outcome.status == RemoveOutcome::BookmarksNotWritten) {
            ShowMessageBox(this, kCannotWriteBookmarkFile, QMessageBox::Warning);
            return;
        }
        if (outcome.status == RemoveOutcome::RenumberingStopped)
            ShowMessageBox(this, renumberingStopped(outcome), QMessageBox::Warning);
    }
    // No neighbour takes its place: a second Remove must not hit another server unasked.
    const QSignalBlocker blocker(list_);
    list_->setCurrentItem(nullptr);
    delete list_->takeItem(row);
    list_->clearSelection();
}

QByteArray ServerDialog::chosenName() const {
    if (QListWidgetItem *item = selectedServer())
        return item->data(kNameRole).toByteArray();
    return name_->text().toUtf8();
}

std::vector<ServerEntry> ServerDialog::workingList() const {
    std::vector<ServerEntry> servers = entries_;
    for (int row = static_cast<int>(entries_.size()); row < list_->count(); ++row)
        servers.push_back({list_->item(row)->data(kNameRole).toByteArray().toStdString()});
    return servers;
}

void ServerDialog::acceptServer() {
    const QByteArray name = chosenName();
    LogMessage("Setting Server:%s", name.constData());
    if (!name.isEmpty()) {
        WriteSetting("Server", name.constData());
        // Closed and opened again so that the new server is in the file at once.
        CloseProfile();
        OpenProfile();
        if (!WriteServerFile(NumberServerEntries(listedWith(workingList(), name))))
            ShowMessageBox(this, kCannotWriteServerFile, QMessageBox::Warning);
    }
    done(1);
}

int ShowServerDialog(QWidget *parent, QMdiArea *workArea) {
    ServerDialog dialog(parent, workArea);
    return dialog.exec() == 1 ? 1 : 0;
}
