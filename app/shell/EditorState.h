#pragma once

#include "project/QvnProject.h"
#include "shell/EditorTargets.h"
#include "shell/QvnDocument.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>

namespace tarvik {

class AIController;
class SimulationController;
class GraphRecorder;
class ScopeCapture;
class ScopeState;

/// How one project window looks at its document: the page shown, the selection, the zoom, the
/// panels and sheets open, and the requests the menus hand to the window's views.
///
/// Every field has its own change signal, emitted only when a write changes the value; the
/// sheet targets and the document always announce a write, so each request presents its sheet.
/// Request counters only ever grow by one: the asking side calls request...(), the acting side
/// acts once per change. A pending request (orderRequest, exportRequest, printRequest) is
/// cleared by the acting side before it acts. Main thread only.
class EditorState : public QObject {
    Q_OBJECT

public:
    static constexpr double minZoom = 0.25;
    static constexpr double maxZoom = 4.0;

    /// The controllers of the window that stand above the ground. The window makes them with
    /// the state and hands them in before anything asks for one; they live as long as it.
    struct Controllers {
        SimulationController* sim = nullptr;
        GraphRecorder* graph = nullptr;
        ScopeCapture* scope = nullptr;
        ScopeState* scopeView = nullptr;
        AIController* ai = nullptr;
    };

    explicit EditorState(QObject* parent = nullptr);
    ~EditorState() override;

    /// Once, before the first accessor below is called.
    void setControllers(const Controllers& controllers);

    /// The window's signal recorder.
    GraphRecorder& graph() const { return *m_controllers.graph; }
    /// The samples of the window's oscilloscope and its settings.
    ScopeCapture& scope() const { return *m_controllers.scope; }
    ScopeState& scopeView() const { return *m_controllers.scopeView; }

    /// The window's simulation.
    SimulationController& sim() const { return *m_controllers.sim; }
    /// The window's AI chat.
    AIController& ai() const { return *m_controllers.ai; }

    /// Caption of the page shown on the canvas.
    const QString& page() const { return m_page; }
    void setPage(const QString& value);
    /// The block shown in the inspector.
    const std::optional<std::int64_t>& selectedModuleID() const { return m_selectedModuleID; }
    void setSelectedModuleID(const std::optional<std::int64_t>& value);
    /// The selected blocks of the shown page.
    const std::set<std::int64_t>& selection() const { return m_selection; }
    void setSelection(const std::set<std::int64_t>& value);
    /// The rubber band while a selection is dragged, in page units.
    const std::optional<QRectF>& marquee() const { return m_marquee; }
    void setMarquee(const std::optional<QRectF>& value);
    /// Duplicate the selected blocks.
    std::int64_t duplicateRequest() const { return m_duplicateRequest; }
    void requestDuplicate();
    /// Add a new page.
    std::int64_t newPageRequest() const { return m_newPageRequest; }
    void requestNewPage();
    /// The selected wire.
    const std::optional<WireID>& selectedWire() const { return m_selectedWire; }
    void setSelectedWire(const std::optional<WireID>& value);
    /// Where the last click or drop on the page was; insertions go there.
    const std::optional<QPointF>& lastClick() const { return m_lastClick; }
    void setLastClick(const std::optional<QPointF>& value);
    /// GUID of a block type waiting to be inserted by the canvas.
    const std::optional<QString>& pendingAdd() const { return m_pendingAdd; }
    void setPendingAdd(const std::optional<QString>& value);
    /// Name of a macro waiting to be inserted as a block.
    const std::optional<QString>& pendingMacro() const { return m_pendingMacro; }
    void setPendingMacro(const std::optional<QString>& value);
    /// GUID of the block type inserted last.
    const std::optional<QString>& lastAddedGuid() const { return m_lastAddedGuid; }
    void setLastAddedGuid(const std::optional<QString>& value);
    /// Insert another block of type lastAddedGuid.
    std::int64_t repeatRequest() const { return m_repeatRequest; }
    void requestRepeat();
    /// Select every block of the shown page.
    std::int64_t selectAllRequest() const { return m_selectAllRequest; }
    void requestSelectAll();
    /// Sheet: properties of a wire.
    const std::optional<WireTarget>& wireProperties() const { return m_wireProperties; }
    void setWireProperties(const std::optional<WireTarget>& value);
    /// Sheet: version history.
    bool showHistory() const { return m_showHistory; }
    void setShowHistory(bool value);
    /// Sheet: import a page from another project.
    bool showImportPage() const { return m_showImportPage; }
    void setShowImportPage(bool value);
    /// Sheet: write or edit a custom block.
    const std::optional<CustomBlockTarget>& customBlockEdit() const { return m_customBlockEdit; }
    void setCustomBlockEdit(const std::optional<CustomBlockTarget>& value);
    /// The variable block whose slider is open during simulation.
    const std::optional<std::int64_t>& slider() const { return m_slider; }
    void setSlider(const std::optional<std::int64_t>& value);
    /// Sheet: configuration of a block.
    const std::optional<ConfigTarget>& configModule() const { return m_configModule; }
    void setConfigModule(const std::optional<ConfigTarget>& value);
    /// Sheet: compile, upload or verify.
    const std::optional<PlcActionTarget>& plcAction() const { return m_plcAction; }
    void setPlcAction(const std::optional<PlcActionTarget>& value);
    /// Sheet: unit configuration.
    bool showUnitConfig() const { return m_showUnitConfig; }
    void setShowUnitConfig(bool value);
    /// Sheet: flash the board firmware.
    bool showFirmware() const { return m_showFirmware; }
    void setShowFirmware(bool value);
    /// Sheet: I2C bus scan.
    bool showI2CScan() const { return m_showI2CScan; }
    void setShowI2CScan(bool value);
    /// Sheet: choose the macro of a dropped macro block.
    const std::optional<MacroPlacement>& macroPlacement() const { return m_macroPlacement; }
    void setMacroPlacement(const std::optional<MacroPlacement>& value);
    /// A message shown in an alert titled "Tarvik" until dismissed.
    const std::optional<QString>& editorMessage() const { return m_editorMessage; }
    void setEditorMessage(const std::optional<QString>& value);
    /// The canvas tool.
    const GraphicTool& tool() const { return m_tool; }
    void setTool(const GraphicTool& value);
    /// Index of the selected page graphic.
    const std::optional<std::int64_t>& selectedGraphic() const { return m_selectedGraphic; }
    void setSelectedGraphic(const std::optional<std::int64_t>& value);
    /// Sheet: configuration of a page graphic.
    const std::optional<ConfigTarget>& graphicConfig() const { return m_graphicConfig; }
    void setGraphicConfig(const std::optional<ConfigTarget>& value);
    /// Sheet: project properties.
    bool showProjectProperties() const { return m_showProjectProperties; }
    void setShowProjectProperties(bool value);
    /// Sheet: constants and parameters.
    bool showConstants() const { return m_showConstants; }
    void setShowConstants(bool value);
    /// Pending: renumber the blocks in this mode.
    const std::optional<QvnProject::OrderMode>& orderRequest() const { return m_orderRequest; }
    void setOrderRequest(const std::optional<QvnProject::OrderMode>& value);
    /// Show the last listed page.
    std::int64_t lastPageRequest() const { return m_lastPageRequest; }
    void requestLastPage();
    /// The pointer over the canvas; kept when it leaves.
    const std::optional<QPointF>& hoverPoint() const { return m_hoverPoint; }
    void setHoverPoint(const std::optional<QPointF>& value);
    /// Sheet: value of an input or parameter pin.
    const std::optional<PinTarget>& pinValueEdit() const { return m_pinValueEdit; }
    void setPinValueEdit(const std::optional<PinTarget>& value);
    /// Sheet: properties of an output pin.
    const std::optional<PinTarget>& outPinProperties() const { return m_outPinProperties; }
    void setOutPinProperties(const std::optional<PinTarget>& value);
    /// Sheet: help of this block type.
    const std::optional<QString>& helpBlock() const { return m_helpBlock; }
    void setHelpBlock(const std::optional<QString>& value);
    /// Sheet: what this block does in the project.
    const std::optional<ConfigTarget>& explainBlock() const { return m_explainBlock; }
    void setExplainBlock(const std::optional<ConfigTarget>& value);
    /// Sheet: project check.
    bool showCheck() const { return m_showCheck; }
    void setShowCheck(bool value);
    /// Pending: export in this kind.
    const std::optional<ExportKind>& exportRequest() const { return m_exportRequest; }
    void setExportRequest(const std::optional<ExportKind>& value);
    /// Pending: print (true) or save as PDF (false).
    const std::optional<bool>& printRequest() const { return m_printRequest; }
    void setPrintRequest(const std::optional<bool>& value);
    /// Sheet: list of blocks.
    bool showModuleList() const { return m_showModuleList; }
    void setShowModuleList(bool value);
    /// Sheet: list of variables.
    bool showVariableList() const { return m_showVariableList; }
    void setShowVariableList(bool value);
    /// The document this window edits; never keeps it alive.
    const QPointer<QvnDocument>& currentDocument() const { return m_currentDocument; }
    void setCurrentDocument(const QPointer<QvnDocument>& value);
    /// The document's file, none when never saved.
    const std::optional<QString>& filePath() const { return m_filePath; }
    void setFilePath(const std::optional<QString>& value);
    /// The last press on a block, for a double press.
    const std::optional<BlockPress>& lastPress() const { return m_lastPress; }
    void setLastPress(const std::optional<BlockPress>& value);
    /// Scale of the canvas.
    double zoom() const { return m_zoom; }
    void setZoom(double value);
    /// The inspector column is shown.
    bool showInspector() const { return m_showInspector; }
    void setShowInspector(bool value);
    /// Search text of the block library.
    const QString& librarySearch() const { return m_librarySearch; }
    void setLibrarySearch(const QString& value);
    /// The signal graph panel is shown.
    bool showGraph() const { return m_showGraph; }
    void setShowGraph(bool value);
    /// The virtual board panel is shown.
    bool showBoard() const { return m_showBoard; }
    void setShowBoard(bool value);
    /// The AI chat panel is shown.
    bool showAI() const { return m_showAI; }
    void setShowAI(bool value);
    /// The visualisation is shown instead of the program.
    bool showOrvane() const { return m_showOrvane; }
    void setShowOrvane(bool value);
    /// Sheet: Wi-Fi board setup of the visualisation.
    bool showBoardSheet() const { return m_showBoardSheet; }
    void setShowBoardSheet(bool value);
    /// The oscilloscope panel is shown.
    bool showScope() const { return m_showScope; }
    void setShowScope(bool value);
    /// The graph preset applied on the next graphPresetRequest.
    const std::optional<QString>& graphPresetName() const { return m_graphPresetName; }
    void setGraphPresetName(const std::optional<QString>& value);
    /// Apply the preset graphPresetName.
    std::int64_t graphPresetRequest() const { return m_graphPresetRequest; }
    void requestGraphPreset();

    /// One step in: zoom x 1.25 rounded to hundredths, at most maxZoom.
    void zoomIn();
    /// One step out: zoom / 1.25 rounded to hundredths, at least minZoom.
    void zoomOut();

signals:
    void pageChanged();
    void selectedModuleIDChanged();
    void selectionChanged();
    void marqueeChanged();
    void duplicateRequestChanged();
    void newPageRequestChanged();
    void selectedWireChanged();
    void lastClickChanged();
    void pendingAddChanged();
    void pendingMacroChanged();
    void lastAddedGuidChanged();
    void repeatRequestChanged();
    void selectAllRequestChanged();
    void wirePropertiesChanged();
    void showHistoryChanged();
    void showImportPageChanged();
    void customBlockEditChanged();
    void sliderChanged();
    void configModuleChanged();
    void plcActionChanged();
    void showUnitConfigChanged();
    void showFirmwareChanged();
    void showI2CScanChanged();
    void macroPlacementChanged();
    void editorMessageChanged();
    void toolChanged();
    void selectedGraphicChanged();
    void graphicConfigChanged();
    void showProjectPropertiesChanged();
    void showConstantsChanged();
    void orderRequestChanged();
    void lastPageRequestChanged();
    void hoverPointChanged();
    void pinValueEditChanged();
    void outPinPropertiesChanged();
    void helpBlockChanged();
    void explainBlockChanged();
    void showCheckChanged();
    void exportRequestChanged();
    void printRequestChanged();
    void showModuleListChanged();
    void showVariableListChanged();
    void currentDocumentChanged();
    void filePathChanged();
    void lastPressChanged();
    void zoomChanged();
    void showInspectorChanged();
    void librarySearchChanged();
    void showGraphChanged();
    void showBoardChanged();
    void showAIChanged();
    void showOrvaneChanged();
    void showBoardSheetChanged();
    void showScopeChanged();
    void graphPresetNameChanged();
    void graphPresetRequestChanged();

private:
    Controllers m_controllers;
    QString m_page;
    std::optional<std::int64_t> m_selectedModuleID;
    std::set<std::int64_t> m_selection;
    std::optional<QRectF> m_marquee;
    std::int64_t m_duplicateRequest = 0;
    std::int64_t m_newPageRequest = 0;
    std::optional<WireID> m_selectedWire;
    std::optional<QPointF> m_lastClick;
    std::optional<QString> m_pendingAdd;
    std::optional<QString> m_pendingMacro;
    std::optional<QString> m_lastAddedGuid;
    std::int64_t m_repeatRequest = 0;
    std::int64_t m_selectAllRequest = 0;
    std::optional<WireTarget> m_wireProperties;
    bool m_showHistory = false;
    bool m_showImportPage = false;
    std::optional<CustomBlockTarget> m_customBlockEdit;
    std::optional<std::int64_t> m_slider;
    std::optional<ConfigTarget> m_configModule;
    std::optional<PlcActionTarget> m_plcAction;
    bool m_showUnitConfig = false;
    bool m_showFirmware = false;
    bool m_showI2CScan = false;
    std::optional<MacroPlacement> m_macroPlacement;
    std::optional<QString> m_editorMessage;
    GraphicTool m_tool;
    std::optional<std::int64_t> m_selectedGraphic;
    std::optional<ConfigTarget> m_graphicConfig;
    bool m_showProjectProperties = false;
    bool m_showConstants = false;
    std::optional<QvnProject::OrderMode> m_orderRequest;
    std::int64_t m_lastPageRequest = 0;
    std::optional<QPointF> m_hoverPoint;
    std::optional<PinTarget> m_pinValueEdit;
    std::optional<PinTarget> m_outPinProperties;
    std::optional<QString> m_helpBlock;
    std::optional<ConfigTarget> m_explainBlock;
    bool m_showCheck = false;
    std::optional<ExportKind> m_exportRequest;
    std::optional<bool> m_printRequest;
    bool m_showModuleList = false;
    bool m_showVariableList = false;
    QPointer<QvnDocument> m_currentDocument;
    std::optional<QString> m_filePath;
    std::optional<BlockPress> m_lastPress;
    double m_zoom = 1.0;
    bool m_showInspector = true;
    QString m_librarySearch;
    bool m_showGraph = false;
    bool m_showBoard = false;
    bool m_showAI = false;
    bool m_showOrvane = false;
    bool m_showBoardSheet = false;
    bool m_showScope = false;
    std::optional<QString> m_graphPresetName;
    std::int64_t m_graphPresetRequest = 0;
};

} // namespace tarvik
