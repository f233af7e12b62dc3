/*
 * Shows the stored versions of the open project beside the changes between the selected one and
 * the present state. reload() fetches the list by project ID, then refreshList() redraws the rows
 * and refreshDetail() loads the selected snapshot and compares it. m_selected holds an id and not
 * a row, so the selection survives a redraw. Recording and deleting a version end in reload(),
 * while restoring changes the document, whose revisionChanged signal refreshes the detail.
 */
#include "sheets/HistorySheet.h"

#include "CzechNoun.h"
#include "catalog/BlockCatalog.h"
#include "sheets/DiffLineText.h"
#include "sheets/SheetControls.h"
#include "shell/DestructiveText.h"
#include "shell/QvnDocument.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <memory>

namespace tarvik {

namespace {

QLabel* centred(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("placeholder"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// The document and the history are held by reference and must outlive the sheet. The member
// widgets start without a parent and get one when the layouts holding them are installed.
HistorySheet::HistorySheet(QvnDocument& document, ProjectHistory& history, QWidget* parent)
    : QDialog(parent), m_document(document), m_history(history), m_note(new QLineEdit),
      m_list(new QListWidget), m_detailArea(new QVBoxLayout), m_message(new QLabel) {
    setWindowTitle(QStringLiteral("Historie verzí"));
    setFixedWidth(760);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Historie verzí"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    m_note->setPlaceholderText(QStringLiteral("Poznámka k verzi"));
    m_note->setFixedWidth(220);
    header->addWidget(m_note);
    auto* remember = new QPushButton(QStringLiteral("Zapamatovat teď"));
    remember->setAutoDefault(false);
    remember->setToolTip(QStringLiteral("Uloží aktuální stav jako verzi (i bez uložení souboru)"));
    connect(remember, &QPushButton::clicked, this, &HistorySheet::rememberNow);
    header->addWidget(remember);
    layout->addLayout(header);
    layout->addWidget(SheetControls::note(QStringLiteral(
        "Tarvik si pamatuje každé uložení projektu (nejvýš 100 verzí). Obnovení jde vrátit "
        "Ctrl+Z.")));

    auto* middle = new QHBoxLayout;
    middle->setSpacing(12);
    m_list->setFixedWidth(250);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The current item is null when the list has none, and there is then no id to select.
        if (item != nullptr) {
            select(item->data(Qt::UserRole).toString().toStdString());
        }
    });
    middle->addWidget(m_list);
    m_detailArea->setSpacing(8);
    middle->addLayout(m_detailArea, 1);
    auto* middleBox = new QWidget;
    middleBox->setFixedHeight(360);
    middleBox->setLayout(middle);
    middle->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(middleBox);

    auto* footer = new QHBoxLayout;
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);
    footer->addWidget(m_message, 1);
    auto* close = new QPushButton(QStringLiteral("Zavřít"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(close);
    layout->addLayout(footer);

    // The detail compares with the project as it stands after every edit, undo and redo.
    connect(&m_document, &QvnDocument::revisionChanged, this, &HistorySheet::refreshDetail);
    // Comes last because it fills m_list and m_detailArea, which have to be in place by then.
    reload();
}

QString HistorySheet::summary(const ProjectHistory::Version& version) {
    // The size is divided by 1024, so 2048 is shown as 2 kB.
    return QString::fromStdString(blockNoun.counted(version.blocks)) + QStringLiteral(" · ") +
           QString::fromStdString(pageNoun.counted(version.pages)) + QStringLiteral(" · ") +
           QString::number(version.size / 1024) + QStringLiteral(" kB");
}

QString HistorySheet::dateText(const ProjectHistory::Version& version) {
    // Qt takes milliseconds since the Unix epoch, so the finer clock value is cut down to them
    // first. The locale is fixed to Czech to match the sheet's texts whatever the system uses.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(version.date.time_since_epoch())
            .count();
    return QLocale(QLocale::Czech, QLocale::Czechia)
        .toString(QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime(), QLocale::ShortFormat);
}

void HistorySheet::select(const std::string& id) {
    // An unchanged selection returns early, which saves loading and comparing the snapshot again.
    // With nothing selected the optional is empty and equals no id.
    if (m_selected == id) {
        return;
    }
    m_selected = id;
    refreshDetail();
}

QString HistorySheet::message() const {
    return m_message->text();
}

void HistorySheet::reload() {
    m_versions = m_history.versions(m_document.project().projectID());
    // Picks the first version only when nothing was selected before. After the selected version is
    // deleted its id stays here and matches no entry, so the detail asks the user to choose one.
    if (!m_selected && !m_versions.empty()) {
        m_selected = m_versions.front().id;
    }
    refreshList();
    refreshDetail();
}

void HistorySheet::rememberNow() {
    QvnProject& project = m_document.project();
    // The bytes come from the project in memory, so edits not yet saved to the file are part of
    // the version.
    const std::string bytes = project.data(QvnProject::FileFormat::tarvik);
    const QString note = m_note->text().isEmpty() ? QStringLiteral("ručně") : m_note->text();
    const ProjectHistory::SaveResult result =
        m_history.save(bytes, project, note.toStdString(), ProjectHistory::Clock::now(),
                       std::chrono::milliseconds(0));
    switch (result.outcome) {
    case ProjectHistory::SaveOutcome::stored:
        showMessage(QStringLiteral("Verze uložena."), false);
        // The note is cleared only after a version was stored; in the other two cases the text
        // stays for another attempt.
        m_note->clear();
        break;
    case ProjectHistory::SaveOutcome::unchanged:
        showMessage(QStringLiteral("Aktuální stav je stejný jako poslední verze."), false);
        break;
    case ProjectHistory::SaveOutcome::failed:
        // Not "the same as the last version": nothing was stored and the user should know.
        showMessage(QStringLiteral("Verzi se nepodařilo uložit."), true);
        break;
    }
    reload();
}

void HistorySheet::restore(const QvnProject& snapshot, const ProjectHistory::Version& version) {
    QvnProject& project = m_document.project();
    // The ID must be read before the contents are replaced, because the root's attributes may then
    // come from the snapshot.
    const std::string id = project.projectID();
    const QString action = QStringLiteral("Obnovit verzi z ") + dateText(version);
    XmlNodePtr before = project.root()->copy();
    // Takes a copy of the snapshot's tree, so the snapshot stays intact for the detail that still
    // holds it.
    project.replaceContents(*snapshot.root()->copy());
    // Puts the current ID back, with the value as the first argument and the attribute name as the
    // second. The history is looked up by this ID, so a different one would make the sheet list
    // another project's versions.
    project.root()->setAttribute(id, "TARVIK_ID");
    showMessage(QStringLiteral("Verze obnovena (Ctrl+Z vrátí)."), false);
    m_document.registerUndo(std::move(before), action);
}

// Acts directly on the stored history and registers no undo step, unlike restore().
void HistorySheet::remove(const ProjectHistory::Version& version) {
    m_history.remove(version, m_document.project().projectID());
    reload();
}

void HistorySheet::showMessage(const QString& text, bool failure) {
    m_message->setText(text);
    m_message->setStyleSheet(failure ? QStringLiteral("color: red;")
                                     : QStringLiteral("color: green;"));
}

void HistorySheet::refreshList() {
    // Clearing the list and setting the current item would emit currentItemChanged and reach
    // select() halfway through the rebuild. reload() refreshes the detail itself afterwards.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const ProjectHistory::Version& version : m_versions) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, QString::fromStdString(version.id));
        auto* row = new QWidget;
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(6, 4, 6, 4);
        lines->setSpacing(2);
        auto* date = new QLabel(dateText(version));
        QFont bold = date->font();
        bold.setBold(true);
        date->setFont(bold);
        lines->addWidget(date);
        if (!version.note.empty()) {
            auto* note = new QLabel(QString::fromStdString(version.note));
            note->setObjectName(QStringLiteral("note"));
            // The note is free text typed by the user, so it is shown literally and never as
            // markup.
            note->setTextFormat(Qt::PlainText);
            note->setStyleSheet(QStringLiteral("color: blue;"));
            lines->addWidget(note);
        }
        QLabel* summaryLabel = SheetControls::note(summary(version));
        summaryLabel->setObjectName(QStringLiteral("summary"));
        lines->addWidget(summaryLabel);
        // A list item does not take its height from the widget placed on it; without this hint the
        // row would not fit its two or three lines.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
        // clear() dropped the current item, so the row of the selected version is marked again.
        if (m_selected == version.id) {
            m_list->setCurrentItem(item);
        }
    }
}

void HistorySheet::refreshDetail() {
    // restore() and remove() are started by buttons inside this widget and can lead back here.
    // Deferred deletion keeps the button and the data captured by its handler alive until the
    // handler returns.
    if (m_detail != nullptr) {
        m_detail->hide();
        m_detail->deleteLater();
    }
    const auto found = std::find_if(
        m_versions.begin(), m_versions.end(),
        [this](const ProjectHistory::Version& version) { return m_selected == version.id; });
    QvnProject& project = m_document.project();
    // Read afresh every time: the snapshot on disk is the truth, nothing is cached.
    std::optional<QvnProject> snapshot;
    if (found != m_versions.end()) {
        snapshot = m_history.load(*found, project.projectID());
    }
    // Covers an empty history, no matching selection and a snapshot that could not be loaded. Only
    // the first gets the text about how versions arise; the others ask the user to pick one.
    if (!snapshot) {
        m_detail =
            centred(m_versions.empty() ? QStringLiteral("Zatím žádná verze – vznikne při uložení "
                                                        "projektu nebo tlačítkem Zapamatovat teď.")
                                       : QStringLiteral("Vyber verzi"));
        m_detailArea->addWidget(m_detail);
        return;
    }
    m_detail = new QWidget;
    m_detail->setObjectName(QStringLiteral("detail"));
    auto* column = new QVBoxLayout(m_detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* headline = new QLabel(QStringLiteral("Změny od této verze k aktuálnímu stavu"));
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    column->addWidget(headline);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* lines = new QWidget;
    auto* lineLayout = new QVBoxLayout(lines);
    lineLayout->setSpacing(3);
    // The comparison runs from the snapshot to the current project, so a "+" line is something
    // added since that version. It must come before the snapshot is moved from below.
    for (const std::string& line :
         ProjectHistory::changes(*snapshot, project, BlockCatalog::shared())) {
        lineLayout->addWidget(diffLineText(QString::fromStdString(line)));
    }
    lineLayout->addStretch(1);
    scroll->setWidget(lines);
    column->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    auto* restoreButton = new QPushButton(QStringLiteral("Obnovit tuto verzi"));
    auto* deleteButton = new QPushButton(QStringLiteral("Smazat verzi"));
    showAsDestructive(*deleteButton);
    for (QPushButton* button : {restoreButton, deleteButton}) {
        // An autoDefault button becomes the dialog's default while it has focus. With this off,
        // Enter stays with the close button and cannot restore or delete a version.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    // A copy, because reload() replaces m_versions and would leave the iterator dangling while
    // remove() is still using the version.
    const ProjectHistory::Version version = *found;
    // The local snapshot ends with this method, but the restore button needs it later. The handler
    // shares ownership, so the project lives as long as the connection; *snapshot must not be read
    // after the move.
    auto shared = std::make_shared<QvnProject>(std::move(*snapshot));
    connect(restoreButton, &QPushButton::clicked, this,
            [this, shared, version] { restore(*shared, version); });
    connect(deleteButton, &QPushButton::clicked, this, [this, version] { remove(version); });
    column->addLayout(buttons);
    m_detailArea->addWidget(m_detail);
}

} // namespace tarvik
