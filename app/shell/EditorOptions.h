#pragma once

#include <QObject>

namespace tarvik {

class SettingsStore;

/// The canvas options shared by every project window: grid, snapping, locked drawings, pin
/// descriptions and hidden pages. All but showHiddenPages are written to the user's defaults on
/// every assignment; a signal is emitted only when a value changes.
class EditorOptions : public QObject {
    Q_OBJECT

public:
    /// Reads the options from the store, which must outlive them. The program keeps one
    /// instance, Application::options().
    explicit EditorOptions(SettingsStore& store, QObject* parent = nullptr);

    bool showGrid() const { return m_showGrid; }
    bool snapToGrid() const { return m_snapToGrid; }
    bool fineGrid() const { return m_fineGrid; }
    bool lockGraphics() const { return m_lockGraphics; }
    bool showPinDescription() const { return m_showPinDescription; }
    /// Not stored: off at every start.
    bool showHiddenPages() const { return m_showHiddenPages; }

    void setShowGrid(bool value);
    void setSnapToGrid(bool value);
    void setFineGrid(bool value);
    void setLockGraphics(bool value);
    void setShowPinDescription(bool value);
    void setShowHiddenPages(bool value);

    /// The grid step positions snap to: 7 canvas units, or 1 with snapping off.
    int snapStep() const { return m_snapToGrid ? 7 : 1; }
    /// The distance between grid lines: 7 canvas units on the fine grid, else 14.
    int gridStep() const { return m_fineGrid ? 7 : 14; }

signals:
    void showGridChanged(bool value);
    void snapToGridChanged(bool value);
    void fineGridChanged(bool value);
    void lockGraphicsChanged(bool value);
    void showPinDescriptionChanged(bool value);
    void showHiddenPagesChanged(bool value);

private:
    using Signal = void (EditorOptions::*)(bool);
    void assign(bool& field, bool value, const char* key, Signal changed);

    SettingsStore& m_store;
    bool m_showGrid;
    bool m_snapToGrid;
    bool m_fineGrid;
    bool m_lockGraphics;
    bool m_showPinDescription;
    bool m_showHiddenPages = false;
};

} // namespace tarvik
