/*
 * Fills a scrolling column with labels, form rows and editors drawn from a project's XML
 * attributes. Document revisions and selection changes both lead to rebuild(), which discards the
 * whole page and builds a new one, either a project summary or the selected block. Edits to the
 * LED pattern go through setPattern(), which changes the XML node and registers an undo step, and
 * the resulting redraw shows the stored value. Widgets on the page therefore live only until the
 * next redraw, and whatever must survive it, such as the shown block and the scroll position, is
 * carried over by rebuild().
 */
#include "window/Inspector.h"

#include "catalog/BlockCatalog.h"
#include "catalog/BoardPinout.h"
#include "catalog/PlcProfiles.h"
#include "sheets/MicrobitPatternEditor.h"
#include "shell/BoardDisplayName.h"
#include "shell/EditorColors.h"
#include "shell/EditorState.h"
#include "shell/FocusInView.h"
#include "shell/PinRow.h"
#include "shell/QvnDocument.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace tarvik {

namespace {

// An attribute that is missing gives an empty string, so callers can't tell it from one that is
// present but empty.
QString attributeText(const XmlNode& node, std::string_view name) {
    return QString::fromStdString(node.attribute(name).value_or(""));
}

// A missing attribute shows as 0 instead of leaving the row blank.
QString number(const XmlNode& node, std::string_view name) {
    return QString::number(node.intAttribute(name).value_or(0));
}

QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("—") : text;
}

/// Spaces and tabs only, as the project's own fields are written.
QString trimBlanks(const QString& text) {
    // Both ends move inwards until they meet a character that is not blank. For two spaces, "a b"
    // and a tab, begin stops at 2 and end at 5, so mid(2, 3) gives "a b" with its inner space
    // kept.
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [&](qsizetype i) {
        return text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t');
    };
    while (begin < end && blank(begin)) {
        ++begin;
    }
    // The begin bound matters for text made only of blanks: the first loop has already reached
    // end, so this one does not run and the result is empty.
    while (end > begin && blank(end - 1)) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// Adding the box to the page's layout puts it in the page's widget tree, so it is deleted along
// with the page. The returned form belongs to the box and needs no owner of its own.
QFormLayout* section(QVBoxLayout* content, const QString& title) {
    auto* box = new QGroupBox(title);
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    content->addWidget(box);
    return form;
}

// Names, authors and versions come from the project file as typed: never markup.
QLabel* plain(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Builds on plain(), so text from the catalogue is not read as markup either. Wrapping is needed
// because the column does not scroll sideways.
QLabel* secondary(const QString& text) {
    auto* label = plain(text);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The first rebuild() is called by hand, since the signals connected above it report only later
// changes.
Inspector::Inspector(QvnDocument& document, EditorState& state, const BlockCatalog& catalog,
                     const PlcProfiles& profiles, QWidget* parent)
    : QWidget(parent), m_document(document), m_state(state), m_catalog(catalog),
      m_profiles(profiles), m_scroll(new QScrollArea(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keepFocusInView(*m_scroll);
    layout->addWidget(m_scroll);
    connect(&m_document, &QvnDocument::revisionChanged, this, &Inspector::rebuild);
    connect(&m_state, &EditorState::selectedModuleIDChanged, this, &Inspector::rebuild);
    rebuild();
}

QString Inspector::createdBy(const QvnProject& project) {
    const XmlNode& root = *project.root();
    const QString creator = attributeText(root, "CREATED_BY");
    // Trimming only decides whether the attribute counts as filled in; the text is returned with
    // its own blanks. A value of spaces alone falls through to the application name and version.
    if (!trimBlanks(creator).isEmpty()) {
        return creator == QStringLiteral("Tarvik v0.0.1") ? QStringLiteral("Tarvik") : creator;
    }
    QStringList parts;
    for (const char* name : {"APPLICATION", "APPLICATION_VERSION"}) {
        const QString part = trimBlanks(attributeText(root, name));
        // Skipping empty parts keeps a stray space out of the joined text: a name without a
        // version gives just the name, and with neither the result is a dash.
        if (!part.isEmpty()) {
            parts.append(part);
        }
    }
    return orDash(parts.join(QLatin1Char(' ')));
}

// The default stands in only for a missing attribute; a PATTERN that is present is returned as it
// is, without a check of its form.
QString Inspector::pattern(const QvnModule& module) {
    return QString::fromStdString(module.node->attribute("PATTERN").value_or(defaultPattern));
}

// An ID that no longer names a block changes nothing and leaves no undo step.
void Inspector::setPattern(std::int64_t moduleID, const QString& pattern) {
    QvnProject& project = m_document.project();
    const auto module = project.module(moduleID);
    if (!module) {
        return;
    }
    // The copy must be taken before the attribute is written, because it is the state that undo
    // returns to.
    XmlNodePtr before = project.root()->copy();
    // The value comes first and the attribute name second. The module's node is part of the
    // project tree, so this changes the document itself.
    module->node->setAttribute(pattern.toStdString(), "PATTERN");
    m_document.registerUndo(std::move(before), QStringLiteral("Vzor 5×5"));
}

void Inspector::rebuild() {
    // A new revision redraws the same block: it keeps its place in the column. Another block
    // starts at the top.
    const bool sameBlock = m_state.selectedModuleID() == m_shownModule;
    // Updated only after the comparison above; the other way round, every redraw would look like
    // the same block and keep the old scroll position.
    m_shownModule = m_state.selectedModuleID();
    const int scrolled = sameBlock ? m_scroll->verticalScrollBar()->value() : 0;
    // The old content goes later: its own field or button may have asked for this redraw.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->deleteLater();
    }
    auto* page = new QWidget;
    auto* content = new QVBoxLayout(page);
    const auto& id = m_state.selectedModuleID();
    // A selected ID whose block has gone from the project, for example after its deletion, also
    // ends in the project summary.
    const auto module = id ? m_document.project().module(*id) : std::nullopt;
    if (module) {
        buildModule(content, *module);
    } else {
        buildProject(content);
    }
    // The stretch takes up spare height, so the sections stay together at the top of a tall
    // column.
    content->addStretch(1);
    m_scroll->setWidget(page);
    // The scroll area is the timer's context object, so the call is dropped if the area is
    // destroyed first. The scroll bar clamps the value when the new content is shorter than the
    // old.
    if (scrolled > 0) {
        // The scroll range follows the new content only once it is laid out.
        QTimer::singleShot(0, m_scroll,
                           [this, scrolled] { m_scroll->verticalScrollBar()->setValue(scrolled); });
    }
}

void Inspector::buildProject(QVBoxLayout* content) {
    QvnProject& project = m_document.project();
    const XmlNode& root = *project.root();
    QFormLayout* about = section(content, QStringLiteral("Projekt"));
    about->addRow(QStringLiteral("Název"), plain(orDash(attributeText(root, "NAME"))));
    about->addRow(QStringLiteral("Autor"), plain(orDash(attributeText(root, "AUTHOR"))));
    about->addRow(QStringLiteral("Verze"), plain(orDash(attributeText(root, "VERSION"))));
    // The stored profile name is turned into its canonical form first, and the display name is
    // looked up from that.
    const QString profile =
        QString::fromStdString(m_profiles.canonicalName(root.attribute("PROFILE").value_or("")));
    about->addRow(QStringLiteral("Profil PLC"), plain(boardDisplayName(profile, m_profiles)));
    about->addRow(QStringLiteral("Vytvořeno v"), plain(createdBy(project)));

    QFormLayout* contents = section(content, QStringLiteral("Obsah"));
    const auto count = [](std::size_t n) { return new QLabel(QString::number(n)); };
    contents->addRow(QStringLiteral("Listy"), count(project.pages().size()));
    // Counts come from the project at the time of the redraw; they stay current because each
    // revision builds this page again.
    contents->addRow(QStringLiteral("Bloky"), count(project.modules().size()));
    contents->addRow(QStringLiteral("Spoje"),
                     count(project.inputConnections().size() + project.paramConnections().size()));
    contents->addRow(QStringLiteral("Konstanty"), count(project.constants().size()));

    auto* hint = secondary(QStringLiteral("Vyber blok na plátně a uvidíš jeho vlastnosti."));
    hint->setObjectName(QStringLiteral("hint"));
    content->addWidget(hint);
}

void Inspector::buildModule(QVBoxLayout* content, const QvnModule& module) {
    const XmlNode& node = *module.node;
    // The definition is null for a block the catalogue does not know. Such a block still gets its
    // header, attributes and button, with an empty type and category in the lookups below.
    const BlockDef* def = m_catalog.block(module.guid());
    const std::string profile = m_document.project().root()->attribute("PROFILE").value_or("");
    const std::string type = def ? def->type : "";

    QFormLayout* identity = section(content, QString());
    auto* header = new QWidget;
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(4);
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(8);
    auto* square = new QLabel;
    square->setFixedSize(12, 12);
    square->setStyleSheet(
        QStringLiteral("background-color: %1; border-radius: 3px;")
            .arg(EditorColors::categoryColor(QString::fromStdString(def ? def->category : ""))
                     .name()));
    headerRow->addWidget(square);
    auto* typeLabel =
        new QLabel(def ? QString::fromStdString(def->type) : QStringLiteral("Neznámý blok"));
    typeLabel->setObjectName(QStringLiteral("blockType"));
    QFont headline = typeLabel->font();
    headline.setPixelSize(13);
    headline.setWeight(QFont::DemiBold);
    typeLabel->setFont(headline);
    headerRow->addWidget(typeLabel, 1);
    headerColumn->addLayout(headerRow);
    if (def && !def->title.empty()) {
        auto* title = secondary(QString::fromStdString(def->title));
        title->setObjectName(QStringLiteral("blockTitle"));
        headerColumn->addWidget(title);
    }
    identity->addRow(header);
    identity->addRow(QStringLiteral("Jméno"), plain(attributeText(node, "NAME")));
    identity->addRow(QStringLiteral("ID"), new QLabel(number(node, "ID")));
    identity->addRow(QStringLiteral("Pořadí"), new QLabel(number(node, "ORDER")));
    identity->addRow(QStringLiteral("Vlákno"), new QLabel(number(node, "THREAD_ID")));
    identity->addRow(QStringLiteral("Pozice"),
                     new QLabel(number(node, "X") + QStringLiteral(", ") + number(node, "Y")));
    auto* configure = new QPushButton(QStringLiteral("Konfigurovat…"));
    // Taken by value for the handlers and pin rows below, so they hold no reference to the module
    // passed in, which lasts only as long as this call.
    const std::int64_t id = node.intAttribute("ID").value_or(0);
    connect(configure, &QPushButton::clicked, this,
            [this, id] { m_state.setConfigModule(ConfigTarget{id}); });
    identity->addRow(configure);

    if (type == "MicrobitMatrix") {
        buildPattern(section(content, QStringLiteral("Vzor 5×5 LED")), id, pattern(module));
    }

    // The pins are resolved for this block under the project's profile, so the same block can list
    // different pins or board descriptions once the profile changes.
    const ResolvedPins pins = m_catalog.resolvedPins(module, profile, &m_profiles);
    const BoardPinout& board = BoardPinout::forProfile(profile, m_profiles);
    const auto boardPin = [&](const ResolvedPin& pin) {
        return QString::fromStdString(board.channelDescription(type, pin.label));
    };
    // An empty list adds no section at all, so a block without parameters shows no empty box.
    const auto pinSection = [&](const std::vector<ResolvedPin>& list, const QString& title) {
        if (list.empty()) {
            return;
        }
        QFormLayout* form = section(content, title);
        for (const ResolvedPin& pin : list) {
            form->addRow(new PinRow(m_document, id, pin, boardPin(pin)));
        }
    };
    pinSection(pins.inputs, QStringLiteral("Vstupy"));
    pinSection(pins.params, QStringLiteral("Parametry"));
    // Outputs get a badge and a label only. Inputs and parameters use PinRow, which is also given
    // the document and the block's ID.
    if (!pins.outputs.empty()) {
        QFormLayout* form = section(content, QStringLiteral("Výstupy"));
        for (const ResolvedPin& pin : pins.outputs) {
            auto* row = new QWidget;
            row->setToolTip(QString::fromStdString(pin.help));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(PinRow::typeBadge(pin.type, row));
            line->addWidget(new QLabel(boardPin(pin), row));
            line->addStretch(1);
            form->addRow(row);
        }
    }
}

void Inspector::buildPattern(QFormLayout* section, std::int64_t moduleID, const QString& pattern) {
    // Every write redraws the inspector, so a stroke collects its LEDs and is stored, as one
    // step, when it ends; icons and buttons are stored at once.
    auto pending = std::make_shared<std::optional<QString>>();
    // The binding has to exist before the editor it asks about, so it holds this shared slot,
    // filled in once the editor is constructed. QPointer leaves it null before that and after the
    // editor is destroyed.
    auto editor = std::make_shared<QPointer<MicrobitPatternEditor>>();
    // Reads return the newest text even while a stroke has not been stored, so the editor sees its
    // own unsaved LEDs; before the first change they return the pattern the page was built with.
    TextBinding binding{.get = [pending, pattern] { return pending->value_or(pattern); },
                        .set =
                            [this, moduleID, pending, editor](const QString& text) {
                                *pending = text;
                                // During a stroke the text is only kept in pending. A stroke that
                                // sets three LEDs calls this three times and writes nothing, then
                                // strokeFinished stores the last text as a single undo step.
                                if (*editor && !(*editor)->stroking()) {
                                    setPattern(moduleID, text);
                                }
                            }};
    *editor = new MicrobitPatternEditor(std::move(binding));
    // With nothing pending, a stroke that changed no LED leaves the document and its undo history
    // alone.
    connect(*editor, &MicrobitPatternEditor::strokeFinished, this, [this, moduleID, pending] {
        if (*pending) {
            setPattern(moduleID, **pending);
        }
    });
    section->addRow(*editor);
}

} // namespace tarvik
