/*
 * Keeps the view state of one project window and tells the views about writes through signals.
 * Setters store first and emit afterwards, so a directly connected slot already reads the new
 * value. Most plain values pass through assign() and stay silent when equal, while targets such as
 * a block's configuration are announced on each write. Requests that carry no value are counters.
 * The fields are independent: a setter changes its own field only, so a caller that needs several
 * of them changed writes each, in an order the slots can follow.
 */
#include "shell/EditorState.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace tarvik {

namespace {

// Stores the value when it differs; a write of the same value announces nothing, so the
// frequent writes of the canvas (pointer, marquee, selection) redraw nothing.
template <typename T> bool assign(T& field, const T& value) {
    // Two empty optionals are equal, so clearing twice announces once. Qt compares QPointF and
    // QRectF with a small tolerance, so a tiny move counts as no change and the old value stays.
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

// Keeps repeated zoom steps on short values: 1.25 x 1.25 = 1.5625 becomes 1.56.
double hundredths(double value) {
    return std::round(value * 100.0) / 100.0;
}

} // namespace

EditorState::EditorState(QObject* parent) : QObject(parent) {}

EditorState::~EditorState() = default;

void EditorState::setControllers(const Controllers& controllers) {
    // Tells a second call by the sim pointer, so the set handed in needs one. The accessors
    // dereference their pointers without a check, hence each controller that is asked for must be
    // set here first. Only the pointers are copied; the state does not delete the controllers.
    assert(m_controllers.sim == nullptr && "a window hands its controllers in once");
    m_controllers = controllers;
}

void EditorState::setPage(const QString& value) {
    if (assign(m_page, value)) {
        emit pageChanged();
    }
}

void EditorState::setSelectedModuleID(const std::optional<std::int64_t>& value) {
    if (assign(m_selectedModuleID, value)) {
        emit selectedModuleIDChanged();
    }
}

// Does not touch selectedModuleID. A slot that reads both sees the old value of whichever is
// written second.
void EditorState::setSelection(const std::set<std::int64_t>& value) {
    if (assign(m_selection, value)) {
        emit selectionChanged();
    }
}

void EditorState::setMarquee(const std::optional<QRectF>& value) {
    if (assign(m_marquee, value)) {
        emit marqueeChanged();
    }
}

void EditorState::requestDuplicate() {
    // Raised before the signal, so a slot reads the new count. Two requests in a row give 1 and 2
    // and two signals, with nothing to reset in between.
    ++m_duplicateRequest;
    emit duplicateRequestChanged();
}

void EditorState::requestNewPage() {
    ++m_newPageRequest;
    emit newPageRequestChanged();
}

void EditorState::setSelectedWire(const std::optional<WireID>& value) {
    if (assign(m_selectedWire, value)) {
        emit selectedWireChanged();
    }
}

void EditorState::setLastClick(const std::optional<QPointF>& value) {
    if (assign(m_lastClick, value)) {
        emit lastClickChanged();
    }
}

// The same GUID written again announces nothing while the first is still pending. The field has to
// go back to none before the same block type can be asked for twice.
void EditorState::setPendingAdd(const std::optional<QString>& value) {
    if (assign(m_pendingAdd, value)) {
        emit pendingAddChanged();
    }
}

void EditorState::setPendingMacro(const std::optional<QString>& value) {
    if (assign(m_pendingMacro, value)) {
        emit pendingMacroChanged();
    }
}

void EditorState::setLastAddedGuid(const std::optional<QString>& value) {
    if (assign(m_lastAddedGuid, value)) {
        emit lastAddedGuidChanged();
    }
}

// Carries no block type and is announced even when lastAddedGuid is none, so the acting side has
// to check for that.
void EditorState::requestRepeat() {
    ++m_repeatRequest;
    emit repeatRequestChanged();
}

void EditorState::requestSelectAll() {
    ++m_selectAllRequest;
    emit selectAllRequestChanged();
}

// No comparison: asking for the same wire again is announced again. Clearing to none emits as
// well, so a slot has to expect an empty target.
void EditorState::setWireProperties(const std::optional<WireTarget>& value) {
    m_wireProperties = value;
    emit wirePropertiesChanged();
}

void EditorState::setShowHistory(bool value) {
    if (assign(m_showHistory, value)) {
        emit showHistoryChanged();
    }
}

void EditorState::setShowImportPage(bool value) {
    if (assign(m_showImportPage, value)) {
        emit showImportPageChanged();
    }
}

void EditorState::setCustomBlockEdit(const std::optional<CustomBlockTarget>& value) {
    m_customBlockEdit = value;
    emit customBlockEditChanged();
}

// Compared, unlike the configuration targets: the same block written again while its slider is
// open announces nothing.
void EditorState::setSlider(const std::optional<std::int64_t>& value) {
    if (assign(m_slider, value)) {
        emit sliderChanged();
    }
}

void EditorState::setConfigModule(const std::optional<ConfigTarget>& value) {
    m_configModule = value;
    emit configModuleChanged();
}

void EditorState::setPlcAction(const std::optional<PlcActionTarget>& value) {
    m_plcAction = value;
    emit plcActionChanged();
}

void EditorState::setShowUnitConfig(bool value) {
    if (assign(m_showUnitConfig, value)) {
        emit showUnitConfigChanged();
    }
}

void EditorState::setShowFirmware(bool value) {
    if (assign(m_showFirmware, value)) {
        emit showFirmwareChanged();
    }
}

void EditorState::setShowI2CScan(bool value) {
    if (assign(m_showI2CScan, value)) {
        emit showI2CScanChanged();
    }
}

void EditorState::setMacroPlacement(const std::optional<MacroPlacement>& value) {
    m_macroPlacement = value;
    emit macroPlacementChanged();
}

// The same text twice in a row is announced once, so a message has to be cleared on dismissal
// before it can appear again.
void EditorState::setEditorMessage(const std::optional<QString>& value) {
    if (assign(m_editorMessage, value)) {
        emit editorMessageChanged();
    }
}

void EditorState::setTool(const GraphicTool& value) {
    if (assign(m_tool, value)) {
        emit toolChanged();
    }
}

void EditorState::setSelectedGraphic(const std::optional<std::int64_t>& value) {
    if (assign(m_selectedGraphic, value)) {
        emit selectedGraphicChanged();
    }
}

void EditorState::setGraphicConfig(const std::optional<ConfigTarget>& value) {
    m_graphicConfig = value;
    emit graphicConfigChanged();
}

void EditorState::setShowProjectProperties(bool value) {
    if (assign(m_showProjectProperties, value)) {
        emit showProjectPropertiesChanged();
    }
}

void EditorState::setShowConstants(bool value) {
    if (assign(m_showConstants, value)) {
        emit showConstantsChanged();
    }
}

// Clearing the request emits the signal too, and a directly connected slot is then entered again
// from inside its own call. It has to return on none.
void EditorState::setOrderRequest(const std::optional<QvnProject::OrderMode>& value) {
    if (assign(m_orderRequest, value)) {
        emit orderRequestChanged();
    }
}

void EditorState::requestLastPage() {
    ++m_lastPageRequest;
    emit lastPageRequestChanged();
}

void EditorState::setHoverPoint(const std::optional<QPointF>& value) {
    if (assign(m_hoverPoint, value)) {
        emit hoverPointChanged();
    }
}

void EditorState::setPinValueEdit(const std::optional<PinTarget>& value) {
    m_pinValueEdit = value;
    emit pinValueEditChanged();
}

void EditorState::setOutPinProperties(const std::optional<PinTarget>& value) {
    m_outPinProperties = value;
    emit outPinPropertiesChanged();
}

// A block type name is compared, so help for the same type opens again only after the field was
// set to none.
void EditorState::setHelpBlock(const std::optional<QString>& value) {
    if (assign(m_helpBlock, value)) {
        emit helpBlockChanged();
    }
}

void EditorState::setExplainBlock(const std::optional<ConfigTarget>& value) {
    m_explainBlock = value;
    emit explainBlockChanged();
}

void EditorState::setShowCheck(bool value) {
    if (assign(m_showCheck, value)) {
        emit showCheckChanged();
    }
}

void EditorState::setExportRequest(const std::optional<ExportKind>& value) {
    if (assign(m_exportRequest, value)) {
        emit exportRequestChanged();
    }
}

// Three states: none, true and false. The optional itself is compared, so going from none to false
// is a change and is announced.
void EditorState::setPrintRequest(const std::optional<bool>& value) {
    if (assign(m_printRequest, value)) {
        emit printRequestChanged();
    }
}

void EditorState::setShowModuleList(bool value) {
    if (assign(m_showModuleList, value)) {
        emit showModuleListChanged();
    }
}

void EditorState::setShowVariableList(bool value) {
    if (assign(m_showVariableList, value)) {
        emit showVariableListChanged();
    }
}

// A QPointer becomes null by itself when the document is destroyed, and this signal is not emitted
// then. Readers have to test the pointer each time.
void EditorState::setCurrentDocument(const QPointer<QvnDocument>& value) {
    m_currentDocument = value;
    emit currentDocumentChanged();
}

void EditorState::setFilePath(const std::optional<QString>& value) {
    if (assign(m_filePath, value)) {
        emit filePathChanged();
    }
}

// Announced on each write, so a second press equal to the first still reaches the slots.
void EditorState::setLastPress(const std::optional<BlockPress>& value) {
    m_lastPress = value;
    emit lastPressChanged();
}

// Stores the value as given; minZoom and maxZoom are applied by zoomIn() and zoomOut(), so other
// callers keep to the range themselves.
void EditorState::setZoom(double value) {
    if (assign(m_zoom, value)) {
        emit zoomChanged();
    }
}

void EditorState::setShowInspector(bool value) {
    if (assign(m_showInspector, value)) {
        emit showInspectorChanged();
    }
}

void EditorState::setLibrarySearch(const QString& value) {
    if (assign(m_librarySearch, value)) {
        emit librarySearchChanged();
    }
}

void EditorState::setShowGraph(bool value) {
    if (assign(m_showGraph, value)) {
        emit showGraphChanged();
    }
}

void EditorState::setShowBoard(bool value) {
    if (assign(m_showBoard, value)) {
        emit showBoardChanged();
    }
}

void EditorState::setShowAI(bool value) {
    if (assign(m_showAI, value)) {
        emit showAIChanged();
    }
}

void EditorState::setShowOrvane(bool value) {
    if (assign(m_showOrvane, value)) {
        emit showOrvaneChanged();
    }
}

void EditorState::setShowBoardSheet(bool value) {
    if (assign(m_showBoardSheet, value)) {
        emit showBoardSheetChanged();
    }
}

void EditorState::setShowScope(bool value) {
    if (assign(m_showScope, value)) {
        emit showScopeChanged();
    }
}

void EditorState::setGraphPresetName(const std::optional<QString>& value) {
    if (assign(m_graphPresetName, value)) {
        emit graphPresetNameChanged();
    }
}

// The name travels separately in graphPresetName and has to be set before this call, because slots
// connected directly read it during the emit.
void EditorState::requestGraphPreset() {
    ++m_graphPresetRequest;
    emit graphPresetRequestChanged();
}

void EditorState::zoomIn() {
    // From 1 the steps are 1.25, 1.56, 1.95, 2.44, 3.05, 3.81 and then 4, where 4.76 is cut to the
    // limit. At the limit the value stays equal and no signal follows.
    setZoom(std::min(hundredths(m_zoom * 1.25), maxZoom));
}

void EditorState::zoomOut() {
    // From 1 the steps are 0.8, 0.64, 0.51, 0.41, 0.33, 0.26 and then 0.25. A step out does not
    // always undo a step in: 3.81 goes in to 4, and 4 goes out to 3.2.
    setZoom(std::max(hundredths(m_zoom / 1.25), minZoom));
}

} // namespace tarvik
