/*
 * Edits the project's properties in a private copy and writes them to the XML tree when the user
 * confirms. The constructor fills m_values through read, and each control holds a reference into
 * m_values and updates it as the user types. commit copies the old tree, lets write change the
 * live one, and registers the copy for undo; cancelling leaves the project as it was. The peers
 * live in a vector that grows and shrinks, so addPeer and removePeer must call buildPeers to bind
 * new controls to the moved elements.
 */
#include "sheets/ProjectPropertiesSheet.h"

#include "project/QvnProject.h"
#include "shell/QvnDocument.h"
#include "shell/SymbolIcon.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

// Descriptions are stored with this line ending, while the text editor works with a single "\n";
// read and write convert between them.
const QString crlf = QStringLiteral("\r\n");

// The fallback stands in for a missing node or attribute, not for an empty one: without PORT the
// result is the fallback, with PORT="" it is the empty text.
QString text(const XmlNode* node, std::string_view name, const QString& fallback = {}) {
    const std::optional<std::string> value = node ? node->attribute(name) : std::nullopt;
    return value ? QString::fromStdString(*value) : fallback;
}

// The node may be null, as when the project has no options element yet; the fallback then applies
// to each number asked for.
int number(const XmlNode* node, std::string_view name, int fallback) {
    const std::optional<std::int64_t> value = node ? node->intAttribute(name) : std::nullopt;
    return value ? static_cast<int>(*value) : fallback;
}

// Decides both which children read loads and which ones write replaces, so the two must keep using
// the same test.
bool isPeer(const XmlNodePtr& child) {
    return child->name.starts_with("PEER_");
}

// Creates the element when it is missing. Only write uses it; read looks with findChild, so
// opening the sheet adds nothing to the project.
XmlNodePtr optionsElement(XmlNode& root, const char* name) {
    if (XmlNodePtr found = root.child(name)) {
        return found;
    }
    return root.append(XmlNode::make(name));
}

// setAttribute takes the value before the name; this wrapper puts the name first, as the reading
// helpers do.
void set(XmlNode& node, std::string_view name, const QString& value) {
    node.setAttribute(value.toStdString(), name);
}

// Keeps a reference to value, which must stay at its address as long as the field can be edited.
QLineEdit* field(QString& value, const QString& placeholder = {}) {
    auto* edit = new QLineEdit(value);
    edit->setPlaceholderText(placeholder);
    // textEdited fires for the user's typing only; a later setText from code would change the
    // display but not value.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [&value](const QString& typed) { value = typed; });
    return edit;
}

// Differs from field in the display alone; value still receives the characters as typed.
QLineEdit* maskedField(QString& value, const QString& placeholder = {}) {
    QLineEdit* edit = field(value, placeholder);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QSpinBox* stepper(int& value, const QString& prefix, int min, int max, const QString& suffix = {}) {
    auto* box = new QSpinBox;
    box->setRange(min, max);
    box->setPrefix(prefix);
    box->setSuffix(suffix);
    box->setValue(value);
    // Connected after setValue, so filling the box does not write back. A stored 300 in a box of 0
    // to 255 is shown as 255, while value keeps 300 until the user changes the box.
    QObject::connect(box, &QSpinBox::valueChanged, box, [&value](int changed) { value = changed; });
    return box;
}

// Returns the page and hands its form back through the parameter, so the caller can add the page
// and then fill it with rows.
QWidget* formTab(QFormLayout*& form) {
    auto* tab = new QWidget;
    form = new QFormLayout(tab);
    return tab;
}

} // namespace

// The values are read before any control exists, because the controls take both their first text
// and their reference from m_values.
ProjectPropertiesSheet::ProjectPropertiesSheet(QvnDocument& document, QWidget* parent)
    : QDialog(parent), m_document(document), m_values(read(document.project())) {
    setWindowTitle(QStringLiteral("Vlastnosti projektu"));
    setFixedWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Vlastnosti projektu"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    layout->addWidget(title);

    auto* tabs = new QTabWidget;
    tabs->setFixedHeight(380);
    QFormLayout* form = nullptr;
    tabs->addTab(formTab(form), QStringLiteral("Projekt"));
    form->addRow(QStringLiteral("Název"), field(m_values.name));
    auto* description = new QPlainTextEdit(m_values.description);
    description->setObjectName(QStringLiteral("description"));
    // Bounds the editor to about three to six lines of its own font: with a line spacing of 16 the
    // height lies between 60 and 108 pixels.
    const int line = description->fontMetrics().lineSpacing();
    description->setMinimumHeight(3 * line + 12);
    description->setMaximumHeight(6 * line + 12);
    connect(description, &QPlainTextEdit::textChanged, this,
            [this, description] { m_values.description = description->toPlainText(); });
    form->addRow(QStringLiteral("Popis"), description);
    form->addRow(QStringLiteral("Autor"), field(m_values.author));
    form->addRow(QStringLiteral("Verze"), field(m_values.version));

    auto* data = new QWidget;
    auto* dataLayout = new QVBoxLayout(data);
    auto* iqrf = new QGroupBox(QStringLiteral("Síť IQRF"));
    auto* iqrfForm = new QFormLayout(iqrf);
    iqrfForm->addRow(stepper(m_values.iqrfNetwork, QStringLiteral("Číslo sítě: "), 0, 255));
    iqrfForm->addRow(stepper(m_values.iqrfAddress, QStringLiteral("Adresa: "), 0, 255));
    auto* communication = new QGroupBox(QStringLiteral("Komunikace"));
    auto* communicationForm = new QFormLayout(communication);
    communicationForm->addRow(stepper(m_values.cycleDelay, QStringLiteral("Zpoždění cyklu: "), 1,
                                      255, QStringLiteral(" ms")));
    dataLayout->addWidget(iqrf);
    dataLayout->addWidget(communication);
    dataLayout->addStretch(1);
    tabs->addTab(data, QStringLiteral("Data"));

    // From here form points to the layout of this tab; rows added above went to the first one.
    tabs->addTab(formTab(form), QStringLiteral("Simulace"));
    auto* simulator = new QCheckBox(QStringLiteral("Režim síťového simulátoru"));
    simulator->setChecked(m_values.simEnabled);
    connect(simulator, &QCheckBox::toggled, this, [this](bool on) { m_values.simEnabled = on; });
    form->addRow(simulator);
    form->addRow(QStringLiteral("Port"), field(m_values.simPort));
    form->addRow(QStringLiteral("Heslo"), maskedField(m_values.simPassword));
    form->addRow(stepper(m_values.simAddress, QStringLiteral("Adresa PLC: "), 1, 31));
    auto* peers = new QGroupBox(QStringLiteral("Síťové cíle"));
    auto* peerLayout = new QVBoxLayout(peers);
    // A layout of its own for the peer rows lets buildPeers empty it completely without touching
    // the add button below.
    m_peerRows = new QVBoxLayout;
    peerLayout->addLayout(m_peerRows);
    auto* addButton = new QPushButton(QStringLiteral("Přidat cíl"));
    // With autoDefault off here and on the cancel button, Enter keeps going to OK, the dialog's
    // default.
    addButton->setAutoDefault(false);
    connect(addButton, &QPushButton::clicked, this, &ProjectPropertiesSheet::addPeer);
    peerLayout->addWidget(addButton, 0, Qt::AlignLeft);
    form->addRow(peers);
    layout->addWidget(tabs);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Zrušit"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    cancel->setAutoDefault(false);
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &ProjectPropertiesSheet::commit);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Comes last because it fills m_peerRows, which must already exist.
    buildPeers();
}

ProjectPropertiesSheet::Values ProjectPropertiesSheet::read(QvnProject& project) {
    const XmlNode& root = *project.root();
    Values values;
    values.name = text(&root, "NAME");
    // "a\r\nb" becomes "a\nb" here, and write turns it back into the stored form.
    values.description = text(&root, "DESCRIPTION").replace(crlf, QStringLiteral("\n"));
    values.author = text(&root, "AUTHOR");
    values.version = text(&root, "VERSION");
    const XmlNode* app = root.findChild("APP_OPTIONS");
    values.iqrfNetwork = number(app, "IQRF_NETWORK", 1);
    values.iqrfAddress = number(app, "IQRF_ADDRESS", 1);
    values.cycleDelay = number(app, "CYCLE_DELAY", 7);
    const XmlNode* sim = root.findChild("SIM_OPTIONS");
    // A missing SIM_OPTIONS element and a missing ENABLED attribute both mean off.
    values.simEnabled = sim != nullptr && sim->boolAttribute("ENABLED").value_or(false);
    values.simPort = text(sim, "PORT", QStringLiteral("59"));
    values.simPassword = text(sim, "PASSWORD", QStringLiteral("73152486"));
    values.simAddress = number(sim, "ADDRESS", 1);
    if (sim != nullptr) {
        // Peers are taken in the order of the children; the number in the element's name is not
        // read, so PEER_3 standing before PEER_1 is listed first.
        for (const XmlNodePtr& child : sim->children) {
            if (isPeer(child)) {
                values.peers.push_back(
                    {.ip = text(child.get(), "IP"),
                     .port = text(child.get(), "PORT", QStringLiteral("59")),
                     .timeout = text(child.get(), "TIMEOUT", QStringLiteral("500")),
                     .password = text(child.get(), "PASSWORD")});
            }
        }
    }
    return values;
}

void ProjectPropertiesSheet::write(const Values& values, QvnProject& project) {
    XmlNode& root = *project.root();
    set(root, "NAME", values.name);
    set(root, "DESCRIPTION", QString(values.description).replace(QStringLiteral("\n"), crlf));
    set(root, "AUTHOR", values.author);
    set(root, "VERSION", values.version);
    // Only the named attributes are set, so other attributes and children of the element stay.
    XmlNode& app = *optionsElement(root, "APP_OPTIONS");
    set(app, "IQRF_NETWORK", QString::number(values.iqrfNetwork));
    set(app, "IQRF_ADDRESS", QString::number(values.iqrfAddress));
    set(app, "CYCLE_DELAY", QString::number(values.cycleDelay));
    XmlNode& sim = *optionsElement(root, "SIM_OPTIONS");
    set(sim, "ENABLED", values.simEnabled ? QStringLiteral("True") : QStringLiteral("False"));
    set(sim, "ADDRESS", QString::number(values.simAddress));
    set(sim, "PORT", values.simPort);
    set(sim, "PASSWORD", values.simPassword);
    // Other children keep their place; the peers follow them in display order.
    erase_if(sim.children, isPeer);
    // Numbering starts again from 1 at each write: if the first of three peers was removed, the
    // former second and third become PEER_1 and PEER_2.
    int n = 0;
    for (const Peer& peer : values.peers) {
        sim.append(XmlNode::make("PEER_" + std::to_string(++n),
                                 {{"IP", peer.ip.toStdString()},
                                  {"PORT", peer.port.toStdString()},
                                  {"TIMEOUT", peer.timeout.toStdString()},
                                  {"PASSWORD", peer.password.toStdString()}}));
    }
}

void ProjectPropertiesSheet::addPeer() {
    m_values.peers.push_back({.ip = QStringLiteral("127.0.0.1"),
                              .port = QStringLiteral("59"),
                              .timeout = QStringLiteral("500"),
                              .password = QStringLiteral("731524860")});
    // push_back may move the whole vector, which leaves the existing fields with references to the
    // old storage; new rows are needed for all peers, not just the added one.
    buildPeers();
}

void ProjectPropertiesSheet::removePeer(const QUuid& id) {
    // Peers are matched by id because their texts may be equal, as with two peers just added and
    // not yet edited.
    std::erase_if(m_values.peers, [&id](const Peer& peer) { return peer.id == id; });
    buildPeers();
}

void ProjectPropertiesSheet::commit() {
    QvnProject& project = m_document.project();
    // Must be copied before write, which changes the tree in place; a later copy would hold the
    // new values and undo would bring nothing back.
    XmlNodePtr before = project.root()->copy();
    write(m_values, project);
    m_document.registerUndo(std::move(before), QStringLiteral("Vlastnosti projektu"));
    accept();
}

void ProjectPropertiesSheet::buildPeers() {
    // takeAt hands over the layout item but not its widget, so the two are released separately.
    while (QLayoutItem* item = m_peerRows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The row would otherwise stay visible beside the new ones until the event loop
            // deletes it. Deletion has to wait because this may run inside the click of the remove
            // button on that very row.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The loop needs a reference to the element itself; fields bound to a copy would lose what the
    // user types.
    for (Peer& peer : m_values.peers) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("peer"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(field(peer.ip, QStringLiteral("IP")), 1);
        QLineEdit* port = field(peer.port, QStringLiteral("Port"));
        QLineEdit* timeout = field(peer.timeout, QStringLiteral("Timeout"));
        QLineEdit* password = maskedField(peer.password, QStringLiteral("Heslo"));
        port->setFixedWidth(60);
        timeout->setFixedWidth(60);
        password->setFixedWidth(100);
        line->addWidget(port);
        line->addWidget(timeout);
        line->addWidget(password);
        auto* remove = new QToolButton;
        remove->setIcon(symbolIcon(QStringLiteral("minus.circle")));
        remove->setAutoRaise(true);
        remove->setObjectName(QStringLiteral("removePeer"));
        // The id is captured by value, since erasing shifts or destroys the peers in the vector
        // and a reference to this one would not stay valid.
        connect(remove, &QToolButton::clicked, this, [this, id = peer.id] { removePeer(id); });
        line->addWidget(remove);
        m_peerRows->addWidget(row);
    }
}

} // namespace tarvik
