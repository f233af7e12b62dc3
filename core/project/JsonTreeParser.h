#pragma once

// The quick reader of TarvikFileFormat. Private to core/project.

#include "project/XmlNode.h"
#include "project/XmlNodePool.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Reads a native document that is valid in every respect straight into its tree, in one pass
/// over the bytes. It names no fault: anything it does not take as it stands (a fault of any
/// kind, but also a rare valid form such as a key written with escapes, or an element's keys in
/// another order than the written one) gives nullptr, and the caller reads the document again
/// with its detailed reader, which either reads it too or says exactly what is wrong. So whatever
/// this accepts, it must give the very tree that reader gives, and it must accept nothing that
/// reader refuses.
///
/// The bytes must already be known to be well-formed UTF-8 without a BOM.
class JsonTreeParser {
public:
    explicit JsonTreeParser(std::string_view document);

    /// The root element, or nullptr.
    XmlNodePtr parse();

private:
    bool readDocument(XmlNodePtr& root);
    bool readNode(XmlNode& node, std::size_t depth);
    bool readAttributes(XmlNode& node);
    bool readChildren(XmlNode& node, std::size_t depth);
    /// Reads a key and the ":" after it; the bit of the layout's key it is (0 for none).
    int readKey();
    /// Reads what follows a value in an element: a comma and the next key (whose bit it gives),
    /// or the element's closing "}" (objectEnd); 0 for anything else.
    int readNextKey();

    /// A string value read: a view of the document when it has no escape, else of its
    /// decoded form in m_decoded.
    struct Piece {
        std::string_view text;
        std::size_t decoded = std::string_view::npos; // index into m_decoded, or npos
    };
    // The string readers start past the opening quote, which the caller takes, often together
    // with the byte before it.
    /// Reads a string that is an XML name written without escapes.
    bool readName(std::string_view& name);
    bool readString(Piece& piece);
    bool readString(std::string& out);
    /// The rest of a string that began at `start`, from its first escape (or raw control
    /// character) at m_p on, decoded into m_decoded.
    bool readDecoded(const char* start, Piece& piece);
    /// The piece as a string of its own (a decoded one is moved out of m_decoded).
    std::string own(const Piece& piece);
    bool readEscapes(std::string& out);
    bool readHex4(char32_t& value);
    void skipSpace();
    /// Skips white space and takes `c` when it is next.
    bool take(char c);
    /// Takes `first`, then `second`, each after any white space.
    bool take(char first, char second);
    /// Takes these bytes when they are next, exactly as they stand.
    bool takes(std::string_view written);

    const char* m_p;
    const char* m_end;
    const char* m_nameScanLimit; // see xmltext::nameScanLimit
    XmlNodePool m_pool;
    std::size_t m_elements = 0;
    // The attributes of the element being read, gathered first so that its list is allocated
    // once at its final size.
    struct PendingAttribute {
        Piece name;
        Piece value;
    };
    std::vector<PendingAttribute> m_pending;
    // The children read so far of every element being read, gathered first so that each
    // element's list is made once at its final size.
    std::vector<XmlNodePtr> m_children;
    // Decoded strings of the element being read, reused from one element to the next.
    std::vector<std::string> m_decoded;
    std::size_t m_decodedCount = 0;
};

} // namespace tarvik
