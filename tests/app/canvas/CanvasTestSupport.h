#pragma once

#include "canvas/BlockFont.h"
#include "canvas/PageGeometry.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::test {

/// Widths without a font: a fixed advance per character, different for each block font.
qreal fakeTextWidth(const QString& text, BlockFont font);

/// A catalog of the block types the geometry treats specially, plus an ordinary "Gate"; its
/// blocks take their pins from the elements.
const BlockCatalog& canvasCatalog();

inline constexpr const char* gateGuid = "{00000000-0000-0000-0000-000000000001}";
inline constexpr const char* lcdGuid = "{00000000-0000-0000-0000-000000000002}";
inline constexpr const char* valueGuid = "{00000000-0000-0000-0000-000000000003}";
inline constexpr const char* segmentGuid = "{00000000-0000-0000-0000-000000000004}";
inline constexpr const char* tm1637Guid = "{00000000-0000-0000-0000-000000000005}";
inline constexpr const char* oledGuid = "{00000000-0000-0000-0000-000000000006}";
inline constexpr const char* matrixGuid = "{00000000-0000-0000-0000-000000000007}";

/// One pin of a test block.
struct TestPin {
    std::string name;
    std::string type = "I";
    std::optional<std::string> value;
};

/// A block to place in a test project.
struct TestBlock {
    std::int64_t id = 1;
    std::string guid = gateGuid;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::vector<TestPin> inputs = {};
    std::vector<TestPin> params = {};
    std::vector<TestPin> outputs = {};
    std::string page = "List 1";
    std::vector<XmlAttribute> attributes = {};
};

/// An empty project.
QvnProject emptyProject();
/// Appends the block's MODULE element.
XmlNodePtr addBlock(QvnProject& project, const TestBlock& block);
/// Appends a CONNECTION into an input (or parameter) pin with the given attributes.
XmlNodePtr addWire(QvnProject& project, bool isParam, std::vector<XmlAttribute> attributes);
/// Pins named "<prefix>0", "<prefix>1" ...
std::vector<TestPin> pins(const std::string& prefix, int count, const std::string& type = "I");
/// Block 5 at (100, 40) with constants on its inputs "A" (integer) and "B" (boolean), on its
/// parameter "P", and one output "Q0": every badge a block can show.
XmlNodePtr addBadgedBlock(QvnProject& project);

/// Geometry over the test catalog and the fake widths.
PageGeometry testGeometry();

} // namespace tarvik::test
