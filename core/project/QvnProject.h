#pragma once

#include "catalog/BlockDef.h"
#include "project/CatalogView.h"
#include "project/PagePoint.h"
#include "project/PinRef.h"
#include "project/QvnConnection.h"
#include "project/QvnConstant.h"
#include "project/QvnModule.h"
#include "project/QvnPage.h"
#include "project/XmlNode.h"
// Pin counts, macros and drawing objects:
#include "project/GraphicKind.h"
#include "project/MacroIO.h"
#include "project/MacroPin.h"
#include "project/OptionalPin.h"
#include "project/QvnGraphic.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// A block project: a view over its QVN_PROJ root element. The root object never changes while
/// its contents do; several projects may be made over any node (working copies).
///
/// Conventions of its members: block, wire and constant ids are std::int64_t, pin indexes int,
/// the catalog comes as const CatalogView&; a member that may append a missing section to the
/// root is non-const even when it only reads.
class QvnProject {
public:
    /// The three forms a project is written in.
    enum class FileFormat { qvn, tarvik, tarvikXML };

    explicit QvnProject(XmlNodePtr root);

    /// Reads a project: a JSON document by the native reader, anything else as UTF-8 XML whose
    /// root must be QVN_PROJ; then runs the registered load hooks. Throws
    /// TarvikFileFormat::FormatError or XMLParseError ("Soubor je prázdný." for a blank file).
    static QvnProject read(std::string_view bytes);
    /// Reads a file whose name gives its form: a native file (tarvik, tarvikXML) that is neither
    /// JSON nor XML is refused as such instead of with the XML reader's error.
    static QvnProject read(std::string_view bytes, FileFormat named);
    /// Serialises a copy of the tree in the given form; never fails.
    std::string data(FileFormat format) const;
    /// The same without the copy, for a tree built only to be written: the form's changes are
    /// made to this project's own tree, which no other project may share.
    std::string dataInPlace(FileFormat format);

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

    /// The PAGES, CONSTANTS and PROJECT_GRAPHICS sections, each appended empty when missing.
    XmlNodePtr pagesElement();
    XmlNodePtr constantsSection();
    XmlNodePtr graphicsSection();

    // ---- Pages ----

    /// The PAGE children of PAGES in document order, macro and hidden pages included.
    std::vector<QvnPage> pages();
    /// Appends a PAGE and returns its caption; without a (non-empty) caption "List " + N, N one
    /// more than the number of pages that are not macro pages, raised while that caption is taken.
    std::string addPage(const std::optional<std::string>& caption = std::nullopt);
    /// Renames a page together with the PAGE of its blocks and drawing objects and, for a macro
    /// page, the MACRO_NAME of the blocks calling it; nothing for an empty or unchanged caption.
    void renamePage(std::string_view from, std::string_view to);
    /// Removes the blocks of the page with their wires, its drawing objects, then the page.
    void removePage(std::string_view caption);
    /// READONLY / HIDDEN of the first page with that caption is exactly "True".
    bool isPageReadOnly(std::string_view caption) const;
    bool isPageHidden(std::string_view caption) const;
    /// True writes "True", false removes every such attribute; no page with it, no change.
    void setPageReadOnly(std::string_view caption, bool readOnly);
    void setPageHidden(std::string_view caption, bool hidden);
    /// Captions of the macro pages without their "*", in page order.
    std::vector<std::string> macroNames();
    /// Copies the blocks (with the wires among them), the constants they use (matched by name)
    /// and the drawing objects of a source page onto a page of this project.
    void copyPageContents(std::string_view sourceCaption, QvnProject& source,
                          std::string_view targetCaption);
    /// Adds a copy of a source page under a free caption, with every macro it needs that this
    /// project lacks; returns the caption of the new page.
    std::string importPage(std::string_view sourceCaption, QvnProject& source,
                           const std::optional<std::string>& newCaption = std::nullopt);

    // ---- Blocks ----

    /// Places a new block of that definition: ID, GUID, NAME (type + free number), PAGE, X, Y,
    /// ORDER after every block, THREAD_ID, the type's own attributes, then its three pin groups
    /// with default values (a variable input group with its default count).
    QvnModule addModule(const BlockDef& def, std::string_view page, PagePoint at);
    /// Removes the block and every wire into or out of it.
    void removeModule(std::int64_t id);
    /// Binds a pin (PARAM_PIN for the parameter side, else IN_PIN) to a constant, taking its
    /// VALUE; unbinds it, keeping VALUE, when the id is none or names no constant.
    void setPinConstant(std::int64_t moduleID, PinRef::Side side, int index,
                        std::optional<std::int64_t> constantID);
    /// The text to store for a typed pin value: trimmed, "0x" hex as decimal, "," as ".".
    static std::string normalizeValue(std::string_view text);
    /// The text to show for a stored value: hexadecimal for the format "0x", else unchanged.
    static std::string displayValue(std::string_view value,
                                    const std::optional<std::string>& format);
    /// Highest integer block ID + 1, 1 without blocks.
    std::int64_t nextModuleID();
    /// (highest ORDER / 10 + 1) * 10, so a new block runs after every existing one; 10 when empty.
    std::int64_t nextOrder();
    /// base + the smallest number from 1 that no block has as its NAME.
    std::string freeBlockName(std::string_view base);
    /// THREAD_ID of newly placed blocks: the root THREADINDEX when it is a number, else 1.
    std::int64_t defaultThreadID() const;

    /// How applyOrder renumbers the execution order.
    enum class OrderMode { renumber, reorder, fromTop, fromLeft };
    /// What applyOrder found: for reorder with a loop, the first block taken against the flow.
    struct OrderResult {
        std::int64_t loopModuleID = 0;
        bool acyclic = true;
    };
    /// Rewrites every ORDER as 10, 20, ... per THREAD_ID in the chosen order.
    OrderResult applyOrder(OrderMode mode);

    // ---- Wires ----

    /// A wire from an output pin into an input or parameter pin, replacing any wire into that
    /// pin; none for wrong sides.
    std::optional<QvnConnection> addConnection(const PinRef& from, const PinRef& to,
                                               const std::vector<PagePoint>& points = {});
    /// Removes every wire into an input or parameter pin; nothing for an output pin.
    void disconnect(const PinRef& pin);

    // ---- Constants ----

    /// The CONSTANT elements of the first CONSTANTS (created when missing), in order.
    std::vector<XmlNodePtr> constantNodes();
    /// Appends a constant with the next free ID and the standard attributes.
    QvnConstant addConstant(std::string_view name, int dataType, std::string_view value);
    /// A copy named NAME + "_" + the smallest free n from 2; none when no constant has the id.
    std::optional<QvnConstant> duplicateConstant(std::int64_t id);
    /// Removes the constants with that ID and unbinds every pin bound to them.
    void removeConstant(std::int64_t id);
    /// A data type a constant may have: its DATA_TYPE code and its name.
    struct ConstantDataType {
        int code;
        std::string_view name;
    };
    static std::span<const ConstantDataType> constantDataTypes();

    // ---- Clipboard ----

    /// XML text holding copies of those blocks and of the wires between them.
    std::string copyToClipboard(const std::set<std::int64_t>& moduleIDs);
    /// Adds the blocks of clipboard text to a page, shifted by (dx, dy), with fresh IDs, unique
    /// names and new ORDERs; returns the new ids in order, none for text that is no clipboard.
    std::vector<std::int64_t> paste(std::string_view text, std::string_view page, std::int64_t dx,
                                    std::int64_t dy);

    // ---- Embedded documents ----

    /// The text of the first TARVIK_BREADBOARD child as UTF-8 bytes; none without one or its text.
    std::optional<std::vector<std::uint8_t>> breadboardDocument() const;
    /// Replaces every TARVIK_BREADBOARD by one holding the data; data that is not UTF-8 text (or
    /// none) leaves the project without one.
    void setBreadboardDocument(const std::optional<std::vector<std::uint8_t>>& data);
    /// The text of the first TARVIK_ORVANE child as UTF-8 bytes (empty text gives empty bytes);
    /// none without one or without its text.
    std::optional<std::vector<std::uint8_t>> orvaneDocument() const;
    /// The same text where the project keeps it, for callers that only compare or read it;
    /// nullptr without the child or its text. Valid until the project changes.
    const std::string* orvaneText() const;
    /// Replaces every TARVIK_ORVANE by one holding the data, as the last child, with VERSION
    /// read from it; none removes them. Data that is not UTF-8 text changes nothing at all.
    void setOrvaneDocument(const std::optional<std::vector<std::uint8_t>>& data);
    /// The VERSION a visualisation text is stored with: its top-level "version" when that is an
    /// integral number (saturated to 64 bits), else 0, also for text that is no JSON object or
    /// nests deeper than 512 levels.
    static std::int64_t orvaneVersion(std::string_view text);

    // ---- Pin counts, macros and drawing objects ----

    /// Pins some block types show only while an option attribute is on, in table order.
    static std::span<const OptionalPin> optionalPins();
    /// Rebuilds IN_PINS so the variable input group holds count pins (new ones with the
    /// definition's default VALUE), writes INPUT_COUNT and drops wires into removed pins.
    void setInputCount(const QvnModule& module, int count, const CatalogView& catalog);
    /// Switches an optional pin of the block's type on or off by its option attribute, moving
    /// the block's wires with the pins; nothing when the option is already so or unknown.
    void setPinOption(const QvnModule& module, std::string_view option, bool enabled,
                      const CatalogView& catalog);
    /// Re-lays the two parameter rows of a characteristic block for count points (2 to 17),
    /// keeping the first columns and the last one with their wires.
    void setCalibrationPoints(const QvnModule& module, int count);
    /// Sizes the parameter pins of a matrix block to rows x cols + 4, dropping wires into
    /// removed pins.
    void setMatrixSize(const QvnModule& module, int rows, int cols);
    /// Old pin index -> new pin index of one side of a block.
    using PinMap = std::map<int, int>;
    /// Moves the block's wires by the maps of each side; a wire whose pin the map lacks is
    /// removed; a side without a map is left alone.
    void remapWires(std::int64_t moduleID, const std::optional<PinMap>& inputs,
                    const std::optional<PinMap>& params, const std::optional<PinMap>& outputs);
    /// The same for the wires of one side of the block only.
    void remapWires(std::int64_t moduleID, PinKind side, const PinMap& map);

    using MacroIOKind = tarvik::MacroIOKind;
    /// The interface of the macro page "*" + name from its "Macro IO" blocks (a later block of a
    /// kind replaces an earlier one); all empty without the page.
    MacroInterface macroPins(std::string_view name, const CatalogView& catalog);
    /// Adds a "Macro IO" block of the first kind the macro page lacks (inputs, params, outputs)
    /// with one default pin and refreshes the blocks calling the macro; none, changing nothing,
    /// off a macro page, with all three kinds there or without a "Macro IO" definition.
    std::optional<QvnModule> addMacroIOBlock(std::string_view page, PagePoint at,
                                             const CatalogView& catalog);
    /// Gives a "Macro IO" block these interface pins, keeping the pin and wires of each entry
    /// with an origin, then refreshes the blocks calling the macro.
    void setMacroIOPins(const std::vector<MacroPin>& pins, const QvnModule& module,
                        const CatalogView& catalog);
    /// Rebuilds a "Macro" block's three pin groups from an interface: a pin keeps its element
    /// (and VALUE and wires) when its PIN_NAME matches; new input and parameter pins take their
    /// VALUE from the defaults by name.
    void applyMacroPins(const QvnModule& module, const MacroInterface& interface,
                        const std::map<std::string, std::string, std::less<>>& defaults = {});
    /// Brings the pins of every "Macro" block calling the macro in line with its interface.
    void updateMacroBlocks(std::string_view macro, const CatalogView& catalog);
    /// Places a "Macro" block calling the macro; none without a "Macro" definition.
    std::optional<QvnModule> addMacroBlock(std::string_view macro, std::string_view page,
                                           PagePoint at, const CatalogView& catalog);

    /// The GRAPHICS children of PROJECT_GRAPHICS (created when missing), in document order.
    std::vector<QvnGraphic> graphics();
    /// Appends a drawing object of that kind with its standard pen, brush or font.
    QvnGraphic newGraphic(GraphicKind kind, std::string_view page,
                          const std::vector<PagePoint>& points,
                          const std::optional<std::string>& text = std::nullopt);
    /// Removes that very element from PROJECT_GRAPHICS.
    void removeGraphic(const XmlNodePtr& graphic);
    /// A stacking change of a drawing object.
    enum class ZOrder { front, forward, backward, back };
    /// Moves that very element within PROJECT_GRAPHICS; nothing when it is not there.
    void reorderGraphic(const XmlNodePtr& graphic, ZOrder order);
    /// Highest integer GROUP of the drawing objects + 1; 1 when none has one.
    std::int64_t nextGraphicsGroup();
    /// GROUP of each element set to the number, or removed for none.
    static void setGraphicsGroup(const std::vector<XmlNodePtr>& graphics,
                                 std::optional<std::int64_t> group);

    // ---- end of pin counts, macros and drawing objects ----

private:
    /// The clipboard tree of those blocks and of the wires between them, sharing their nodes.
    XmlNodePtr clipboardTree(const std::set<std::int64_t>& moduleIDs);
    /// Adds the blocks of a clipboard tree as paste does; the tree's nodes move into the project.
    std::vector<std::int64_t> pasteTree(const XmlNode& clipboard, std::string_view page,
                                        std::int64_t dx, std::int64_t dy);

    XmlNodePtr m_root;
};

} // namespace tarvik
