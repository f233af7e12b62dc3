#pragma once

#include "project/CatalogView.h"
#include "project/MacroPin.h"
#include "project/QvnModule.h"
#include "project/QvnProject.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Draws one macro page: places catalog blocks on a grid, wires and sets them, and keeps the
/// outputs block to the right of everything placed. Blocks run in the order they are placed.
///
/// A block that could not be placed (its type or "Macro IO" missing from the catalog) is a
/// MODULE outside the project without an ID; wiring and setting it change nothing.
class MacroBuilder {
public:
    /// An output pin of a block: where a wire starts.
    struct Output {
        QvnModule block;
        int index = 0;
    };

    MacroBuilder(QvnProject& project, std::string page, const CatalogView& catalog);

    QvnProject& project() { return m_project; }
    const std::string& page() const { return m_page; }
    /// The interface blocks: output j of inputs() and params() carries pin j, input j of
    /// outputs() is macro output j.
    const QvnModule& inputs() const { return m_inputs; }
    const QvnModule& params() const { return m_params; }
    const QvnModule& outputs() const { return m_outputs; }
    /// Highest grid column used so far.
    int lastColumn() const { return m_lastColumn; }

    /// Adds the inputs block at (40, 40), the parameters block at (40, 400) and the outputs
    /// block at (900, 40), each with its interface pins.
    void addInterface(const std::vector<MacroPin>& inputs, const std::vector<MacroPin>& params,
                      const std::vector<MacroPin>& outputs);
    /// Places the first catalog block of that type in grid cell (column, row), with that many
    /// pins in its variable input group when a count is given.
    QvnModule place(std::string_view type, int column, int row,
                    std::optional<int> inputCount = std::nullopt);
    /// Sets the VALUE of input pin number `input`.
    void setValue(const QvnModule& block, int input, std::string_view value);
    /// A wire from an output into input pin number `input`.
    void connect(const Output& from, const QvnModule& to, int input);
    /// Marks input pin number `input` as inverted.
    void invert(const QvnModule& block, int input);
    /// Switches an optional pin of the block on by its option attribute.
    void enableOption(const QvnModule& block, std::string_view option);

private:
    std::optional<XmlNodePtr> inputPin(const QvnModule& block, int input) const;

    QvnProject& m_project;
    std::string m_page;
    const CatalogView& m_catalog;
    QvnModule m_inputs;
    QvnModule m_params;
    QvnModule m_outputs;
    int m_lastColumn = 0;
};

} // namespace tarvik
