#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace tarvik {

class BlockCatalog;
class EditorState;
class LiveValues;
class QvnDocument;
class SettingsStore;
class TarvikAccount;
class WatchController;

/// Presents the sheets of one project window and its one alert, each bound to one field of
/// the window's EditorState: a flag shows its sheet while true, an optional target while it
/// holds a value. Whoever wants a sheet only sets the field; closing the sheet clears it. A
/// target of another identity replaces the sheet shown by a new one, so every request with a
/// fresh id presents anew.
class SheetRouter : public QObject {
    Q_OBJECT

public:
    /// What the window does for its sheets with its board connection; unset ones do nothing.
    struct BoardServices {
        std::function<void()> stopSimulation;
        std::function<void()> startWatch;
        std::function<void()> stopWatch;
        std::function<void()> startLogoDrive;
        /// Frees the serial port and calls its argument once free.
        std::function<void(std::function<void()>)> releasePort;
        /// The window's live watch, which the board cloud sheet stops before it opens the port.
        WatchController* watch = nullptr;
        /// The account and settings the board cloud sheet uses; none: the program's own.
        TarvikAccount* account = nullptr;
        const SettingsStore* settings = nullptr;
    };

    /// `window` parents the sheets; the router presents at once what the state already asks.
    SheetRouter(QvnDocument& document, EditorState& state, QWidget* window, BoardServices services);
    SheetRouter(QvnDocument& document, EditorState& state, QWidget* window);

    /// The sheet shown for the EditorState field of that name ("plcAction", "showHistory",
    /// "editorMessage" ...), nullptr when none is.
    QDialog* sheet(const QString& field) const;

    /// The program sheet's "watch the board": the simulation stops, then the watch starts.
    void watchBoard();
    /// The program sheet's "drive a LOGO!": watch and simulation stop, then the drive starts.
    void driveLogo();
    /// The firmware sheet needs the serial port the watch may hold: `done` runs once it is free.
    void releasePort(std::function<void()> done = {});
    /// The macro selection sheet placed a macro block: exactly that block is selected.
    void macroPlaced(std::int64_t moduleID);
    /// The page import sheet imported a page: the window shows it.
    void pageImported(const QString& caption);
    /// Where the block explanation reads present values: the running simulator, else the
    /// watched board, else nullptr. Without one it shows none.
    void setLiveValues(std::function<const LiveValues*()> source);
    /// A simulation frame or a watch poll brought new values: the block explanation shows them.
    void liveValuesChanged();

private:
    struct Route {
        QString field;
        /// The identity of the sheet the field asks for; none when it asks for none.
        std::function<std::optional<QString>()> identity;
        std::function<QDialog*()> make;
        std::function<void()> clear;
    };
    struct Presentation {
        Route route;
        QPointer<QDialog> shown;
        QString shownIdentity;
    };

    /// A flag: its sheet is made anew each time the flag is set.
    void addFlag(const char* field, void (EditorState::*changed)(),
                 bool (EditorState::*get)() const, void (EditorState::*set)(bool),
                 std::function<QDialog*()> make);
    /// An optional target: its sheet is made from the value, its identity is the value's.
    template <typename Target>
    void addItem(const char* field, void (EditorState::*changed)(),
                 const std::optional<Target>& (EditorState::*get)() const,
                 void (EditorState::*set)(const std::optional<Target>&),
                 std::function<QDialog*(const Target&)> make);
    void addRoute(Route route, void (EditorState::*changed)());
    void update(std::size_t index);

    QvnDocument& m_document;
    EditorState& m_state;
    QWidget* m_window;
    BoardServices m_services;
    std::function<const LiveValues*()> m_liveValues;
    std::vector<Presentation> m_routes;
};

} // namespace tarvik
