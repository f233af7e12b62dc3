/*
 * Runs a dialog that reads a second project and copies one of its pages into the open one.
 * readFile parses the chosen file into m_source and preselects the first ordinary page, then
 * refresh redraws the widgets from the members. A click in the list goes through select, which
 * changes m_selected but redraws nothing. import works on m_source and m_selected together, so it
 * does nothing until a file has been read and a page is selected. It takes a snapshot of the open
 * project first, then copies the page, registers the undo step, calls the callback and closes the
 * dialog.
 */
#include "sheets/ImportPageSheet.h"

#include "CzechNoun.h"
#include "sheets/SheetControls.h"
#include "shell/QvnDocument.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace tarvik {

namespace {

// An empty path is how QFileDialog reports a cancel, so it becomes nullopt here.
std::optional<QString> openPanel(QWidget* parent) {
    const QString path =
        QFileDialog::getOpenFileName(parent, QStringLiteral("Vybrat projekt"), QString(),
                                     QStringLiteral("Projekty (*.jzt *.qvn);;Všechny soubory (*)"));
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

} // namespace

// An empty chooser is replaced by openPanel, so chooseFile can call m_chooser without a check. The
// widgets made in the initialiser list have no parent yet; they get one when their layout is
// attached to the dialog.
ImportPageSheet::ImportPageSheet(QvnDocument& document,
                                 std::function<void(const QString&)> onImported,
                                 FileChooser chooser, QWidget* parent)
    : QDialog(parent), m_document(document), m_onImported(std::move(onImported)),
      m_chooser(chooser ? std::move(chooser) : FileChooser(openPanel)), m_fileLabel(new QLabel),
      m_list(new QListWidget), m_note(SheetControls::note(QStringLiteral(
                                   "Zkopíruje bloky, spoje a grafiku listu; makra a vlastní "
                                   "bloky, které list používá, a konstanty jeho pinů se přidají, "
                                   "pokud v projektu ještě nejsou."))),
      m_errorLabel(new QLabel), m_import(new QPushButton(QStringLiteral("Importovat"))) {
    setWindowTitle(QStringLiteral("Importovat list"));
    setFixedWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Importovat list"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    layout->addWidget(title);

    auto* fileRow = new QHBoxLayout;
    auto* choose = new QPushButton(QStringLiteral("Vybrat projekt…"));
    // Push buttons in a QDialog are auto-default, so with focus this one would take Enter away
    // from the import button.
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &ImportPageSheet::chooseFile);
    fileRow->addWidget(choose);
    // Plain text keeps a file name that contains markup characters from being rendered as rich
    // text.
    m_fileLabel->setTextFormat(Qt::PlainText);
    m_fileLabel->setForegroundRole(QPalette::PlaceholderText);
    fileRow->addWidget(m_fileLabel, 1);
    layout->addLayout(fileRow);

    m_list->setFixedHeight(220);
    // The signal passes the new and the previous item, and the handler takes just the new one. It
    // is null when the list has no current item, and the selection is then left as it was.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item != nullptr) {
            select(item->data(Qt::UserRole).toString());
        }
    });
    layout->addWidget(m_list);
    layout->addWidget(m_note);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: red;"));
    m_errorLabel->setObjectName(QStringLiteral("error"));
    layout->addWidget(m_errorLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Zrušit"));
    cancel->setAutoDefault(false);
    m_import->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_import, &QPushButton::clicked, this, &ImportPageSheet::import);
    buttons->addWidget(cancel);
    buttons->addWidget(m_import);
    layout->addLayout(buttons);
    refresh();
}

// Pages whose caption starts with '*' are skipped. A page without a CAPTION attribute reads as an
// empty caption and so counts as ordinary.
QStringList ImportPageSheet::ordinaryPages(QvnProject& source) {
    QStringList pages;
    for (const QvnPage& page : source.pages()) {
        const std::string caption = page.node->attribute("CAPTION").value_or("");
        if (!caption.starts_with('*')) {
            pages.append(QString::fromStdString(caption));
        }
    }
    return pages;
}

// The caption is stored as given and later handed to importPage, so it should be one that
// ordinaryPages returned.
void ImportPageSheet::select(const QString& caption) {
    m_selected = caption;
    m_import->setEnabled(m_source.has_value());
}

void ImportPageSheet::chooseFile() {
    // A cancelled chooser leaves the source, the selection and any shown error untouched.
    if (const std::optional<QString> path = m_chooser(this)) {
        readFile(*path);
    }
}

void ImportPageSheet::readFile(const QString& path) {
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Thrown so that an unopenable file takes the same path as one that does not parse:
            // the catch below turns both into m_error.
            throw std::runtime_error(file.errorString().toStdString());
        }
        const QByteArray bytes = file.readAll();
        // Parses into a local from a view over `bytes`, so `bytes` must stay alive during the
        // call. If read throws, m_source, m_fileName and m_selected still describe the previous
        // file.
        QvnProject source = QvnProject::read(std::string_view(bytes.constData(), bytes.size()));
        m_source.emplace(std::move(source));
        m_fileName = QFileInfo(path).fileName();
        const QStringList pages = ordinaryPages(*m_source);
        // A source with ordinary pages starts with its first one selected. One with none leaves
        // the selection empty, which keeps the import button disabled.
        m_selected = pages.isEmpty() ? std::nullopt : std::optional(pages.constFirst());
        m_error.reset();
    } catch (const std::exception& failure) {
        m_error = QStringLiteral("Soubor nejde načíst: ") + QString::fromUtf8(failure.what());
    }
    // Runs on both paths: after a failure the old list is shown again with the message below it.
    refresh();
}

void ImportPageSheet::import() {
    // The button is disabled in this state, but the method is public and can be called without it.
    if (!m_source || !m_selected) {
        return;
    }
    QvnProject& project = m_document.project();
    // The copy must be taken before importPage, which changes the project in place; it is the
    // state that undo returns to.
    XmlNodePtr before = project.root()->copy();
    const std::string created = project.importPage(m_selected->toStdString(), *m_source);
    m_document.registerUndo(std::move(before), QStringLiteral("Importovat list ") + *m_selected);
    if (m_onImported) {
        // Passes on the caption that importPage returned, not the one selected in the source. The
        // callback runs before accept, while the dialog is still open.
        m_onImported(QString::fromStdString(created));
    }
    accept();
}

void ImportPageSheet::refresh() {
    m_fileLabel->setText(m_fileName.isEmpty() ? QStringLiteral("žádný soubor") : m_fileName);
    m_list->setVisible(m_source.has_value());
    m_note->setVisible(m_source.has_value());
    {
        // Clearing the list and setting the current item would emit currentItemChanged and call
        // select from inside the redraw. Blocking keeps m_selected as the input of this loop.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        if (m_source) {
            for (const QString& caption : ordinaryPages(*m_source)) {
                qsizetype blocks = 0;
                for (const QvnModule& module : m_source->modules()) {
                    blocks += module.page() == caption.toStdString() ? 1 : 0;
                }
                auto* item = new QListWidgetItem(m_list);
                // The visible text lives in the row widget and the item itself has none, so the
                // caption is stored as data for the selection handler.
                item->setData(Qt::UserRole, caption);
                auto* row = new QWidget;
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(6, 2, 6, 2);
                auto* name = new QLabel(caption);
                name->setTextFormat(Qt::PlainText);
                line->addWidget(name, 1);
                auto* count = new QLabel(QString::fromStdString(blockNoun.counted(blocks)));
                count->setForegroundRole(QPalette::PlaceholderText);
                line->addWidget(count);
                // An item does not take its height from the widget set on it, so the hint has to
                // be copied over.
                item->setSizeHint(row->sizeHint());
                m_list->setItemWidget(item, row);
                if (m_selected == caption) {
                    m_list->setCurrentItem(item);
                }
            }
        }
    }
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    // The same condition that import checks before it starts.
    m_import->setEnabled(m_source.has_value() && m_selected.has_value());
}

} // namespace tarvik
