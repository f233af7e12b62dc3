// Reading and writing whole projects: format detection, the three output forms, the empty
// project skeleton and the project's identity.
#include "project/QvnProject.h"

#include "Uuid.h"
#include "Version.h"
#include "project/ProjectLoadHooks.h"
#include "project/TarvikFileFormat.h"
#include "project/XmlReader.h"
#include "project/XmlWriter.h"

#include <algorithm>
#include <optional>

namespace tarvik {

namespace {

// Turns file bytes into projects and projects into file bytes. Reading picks the native or the XML
// reader from the content, checks that the root is QVN_PROJ and runs the load hooks before the
// project is handed out. Writing changes the tree to suit the chosen form, so it normally works on
// a copy. The file also builds the skeleton of a new project and gives a project its lasting id.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kProductPrefix = "TARVIK_";

std::string applicationVersion() {
    const std::string_view version = kAppShortVersion;
    // A version "1.2" gives "v1.2"; an empty one gives "v0.1", so the attribute always holds a
    // number.
    return "v" + std::string(version.empty() ? "0.1" : version);
}

// The older editor keeps template marks, so that built-in template instances survive a round
// trip through it; every other product item is ours alone.
bool isProductOnly(std::string_view name) {
    return name.starts_with(kProductPrefix) && name != "TARVIK_MACRO" &&
           name != "TARVIK_MACRO_PART";
}

void removeProductItems(XmlNode& node) {
    // Items are dropped before the descent, so a product-only element goes with everything in it,
    // even a TARVIK_MACRO nested inside. The name of the node passed in is not checked.
    erase_if(node.attributes, [](const XmlAttribute& a) { return isProductOnly(a.first); });
    erase_if(node.children, [](const XmlNodePtr& c) { return isProductOnly(c->name); });
    for (const auto& c : node.children) {
        removeProductItems(*c);
    }
}

/// The first character after a BOM and blanks; none for a file that holds nothing else.
std::optional<char> firstSignificant(std::string_view bytes) {
    if (bytes.starts_with(kBom)) {
        bytes.remove_prefix(kBom.size());
    }
    const std::size_t at = bytes.find_first_not_of(" \t\r\n");
    return at == std::string_view::npos ? std::nullopt : std::optional<char>(bytes[at]);
}

XmlNodePtr nativeRoot(std::string_view bytes) {
    XmlNodePtr root = TarvikFileFormat::read(bytes);
    // Well-formed content is not enough, as another document may parse too. The error type matches
    // the reader that was used, here FormatError and in xmlRoot XMLParseError.
    if (root->name != "QVN_PROJ") {
        throw TarvikFileFormat::FormatError("Soubor není projekt .qvn (kořen <" + root->name +
                                            ">)");
    }
    return root;
}

XmlNodePtr xmlRoot(std::string_view bytes) {
    if (bytes.starts_with(kBom)) {
        bytes.remove_prefix(kBom.size());
    }
    XmlNodePtr root = XmlReader::parse(bytes);
    if (root->name != "QVN_PROJ") {
        throw XMLParseError("Soubor není projekt .qvn (kořen <" + root->name + ">)");
    }
    return root;
}

QvnProject loaded(XmlNodePtr root) {
    QvnProject project(std::move(root));
    // The hooks need a complete tree, so they run after the root check; what they change is part
    // of the project the caller gets.
    ProjectLoadHooks::runPostRead(project);
    return project;
}

} // namespace

QvnProject QvnProject::read(std::string_view bytes) {
    // Checked first so that a blank file, or one with only a BOM, gets its own message and not a
    // parser's.
    if (!firstSignificant(bytes)) {
        throw XMLParseError("Soubor je prázdný.");
    }
    // A native file that fails to read is broken, not XML: never try it as XML.
    return loaded(TarvikFileFormat::looksLikeJson(bytes) ? nativeRoot(bytes) : xmlRoot(bytes));
}

QvnProject QvnProject::read(std::string_view bytes, FileFormat named) {
    const std::optional<char> first = firstSignificant(bytes);
    // The name qvn does not bind the content: JSON in such a file is still read as native. A blank
    // file also goes this way, to get the message for empty files.
    if (named == FileFormat::qvn || !first) {
        return read(bytes);
    }
    // The first character settles the reader, so a damaged file starting with "{" reports the
    // native reader's error. XML under a native name is accepted.
    switch (*first) {
    case '<':
        return loaded(xmlRoot(bytes));
    case '{':
    case '[':
        return loaded(nativeRoot(bytes));
    default:
        throw TarvikFileFormat::FormatError("Soubor není projekt Tarvik: není to JSON ani XML.");
    }
}

std::string QvnProject::data(FileFormat format) const {
    // Writing the qvn form strips product items from the tree it works on. Without the copy,
    // saving would take TARVIK_ID and the embedded documents out of the open project.
    QvnProject copy(m_root->copy());
    return copy.dataInPlace(format);
}

std::string QvnProject::dataInPlace(FileFormat format) {
    XmlNode& root = *m_root;
    switch (format) {
    case FileFormat::qvn:
        // Materialise first: a transform may rely on product items that are removed next.
        ProjectLoadHooks::runPreQvnWrite(*this);
        removeProductItems(root);
        return XmlWriter::write(root);
    case FileFormat::tarvik:
    case FileFormat::tarvikXML:
        // The stamp is renewed on each write in these two forms, replacing whatever application
        // the project named before.
        root.setAttribute("Tarvik", "APPLICATION");
        root.setAttribute(applicationVersion(), "APPLICATION_VERSION");
        return format == FileFormat::tarvik ? TarvikFileFormat::write(root)
                                            : XmlWriter::write(root);
    }
    return {};
}

XmlNodePtr QvnProject::newProjectRoot(const std::optional<std::string>& createdBy) {
    auto root = XmlNode::make("QVN_PROJ", {{"NAME", ""},
                                           {"PROFILE", "Braxo-P"},
                                           {"APPLICATION", "Tarvik"},
                                           {"APPLICATION_VERSION", applicationVersion()}});
    if (createdBy) {
        root->setAttribute(*createdBy, "CREATED_BY");
    }
    // The sections are laid down here in a fixed order; one left out would be appended at the end
    // of the root when section() first asks for it.
    root->append(XmlNode::make("PAGES", {}, {XmlNode::make("PAGE", {{"CAPTION", "List 1"}})}));
    root->append(XmlNode::make("MODULES"));
    root->append(XmlNode::make(
        "CONNECTIONS", {}, {XmlNode::make("IN_CONNECTIONS"), XmlNode::make("PARAM_CONNECTIONS")}));
    root->append(XmlNode::make("CONSTANTS"));
    root->append(XmlNode::make("PROJECT_GRAPHICS"));
    return root;
}

std::string QvnProject::creatorName() {
    const std::string_view version = kAppShortVersion;
    return version.empty() ? "Tarvik" : "Tarvik " + std::string(version);
}

std::string QvnProject::projectID() {
    // An empty id counts as missing. The new one is stored before it is returned, so later calls
    // on this project give the same value.
    if (auto id = m_root->attribute("TARVIK_ID"); id && !id->empty()) {
        return *id;
    }
    auto id = newUuidText();
    m_root->setAttribute(id, "TARVIK_ID");
    return id;
}

} // namespace tarvik
