#pragma once

#include "project/QvnConnection.h"
#include "project/QvnModule.h"
#include "project/XmlNode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// A block project: a view over its QVN_PROJ root element. The root object never changes while
/// its contents do; several projects may be made over any node (working copies).
class QvnProject {
public:
    /// The three forms a project is written in.
    enum class FileFormat { qvn, tarvik, tarvikXML };

    explicit QvnProject(XmlNodePtr root);

    /// Reads a project: a JSON document by the native reader, anything else as UTF-8 XML whose
    /// root must be QVN_PROJ; then runs the registered load hooks. Throws
    /// TarvikFileFormat::FormatError or XMLParseError.
    static QvnProject read(std::string_view bytes);
    /// Serialises a copy of the tree in the given form; never fails.
    std::string data(FileFormat format) const;

    /// A new empty project root, with CREATED_BY when a creator is given.
    static XmlNodePtr newProjectRoot(const std::optional<std::string>& createdBy);
    /// "Tarvik " + the short version.
    static std::string creatorName();

    const XmlNodePtr& root() const { return m_root; }

    /// The root TARVIK_ID; when missing or empty a new upper-case UUID is stored first.
    std::string projectID();
    /// The root takes the attributes, children and text of the node; its object and name stay.
    void replaceContents(const XmlNode& node);
    /// First root child with that name; a new empty one is appended when there is none.
    XmlNodePtr section(std::string_view name);

    /// Every block of every page (MODULES is created when missing), in document order.
    std::vector<QvnModule> modules();
    /// The first block whose integer ID equals the id.
    std::optional<QvnModule> module(std::int64_t id);
    /// Wires into input pins (CONNECTIONS/IN_CONNECTIONS) and into parameter pins
    /// (CONNECTIONS/PARAM_CONNECTIONS), in document order; CONNECTIONS is created when missing.
    std::vector<QvnConnection> inputConnections();
    std::vector<QvnConnection> paramConnections();
    /// The CONSTANT children of the first CONSTANTS; creates nothing.
    std::vector<XmlNodePtr> constants() const;

private:
    XmlNodePtr m_root;
};

} // namespace tarvik
