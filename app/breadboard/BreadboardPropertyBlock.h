#pragma once

#include "breadboard/ComponentKind.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace tarvik {

class BreadboardObserver;
struct BreadboardCircuit;
struct PlacedComponent;

/// The kind's own block of the properties panel: its title, wiring hint, the controls of its
/// stored settings and its live readings. Built once for a part; `refresh` brings readings and
/// control values up to date without writing anything back and leaves a control that is being
/// dragged alone.
class BreadboardPropertyBlock : public QWidget {
    Q_OBJECT

public:
    BreadboardPropertyBlock(BreadboardObserver& observer, std::string id, ComponentKind kind,
                            QWidget* parent = nullptr);

    void refresh();

private:
    using Update = std::function<void(const PlacedComponent&, const BreadboardCircuit&)>;

    void build(ComponentKind kind);
    /// Applies the change to the part with the block's id, if it is still there.
    void edit(const std::function<void(PlacedComponent&)>& change);

    void title(const QString& text);
    void hint(const QString& text);
    void picker(const QStringList& items, std::function<int(const PlacedComponent&)> get,
                std::function<void(PlacedComponent&, int)> set);
    void slider(double min, double max, int steps,
                std::function<double(const PlacedComponent&)> get,
                std::function<void(PlacedComponent&, double)> set);
    void reading(const char* style,
                 std::function<QString(const PlacedComponent&, const BreadboardCircuit&)> text);
    void state(std::function<bool(const PlacedComponent&, const BreadboardCircuit&)> active,
               std::function<QString(const PlacedComponent&, const BreadboardCircuit&)> text);
    /// "Stav: …" of an on/off solver entry.
    void onOff(const std::map<std::string, bool> BreadboardCircuit::*entries, const char* on,
               const char* off);
    void note(const char* prompt);

    BreadboardObserver& m_observer;
    std::string m_id;
    /// The last title, the tooltip of the picker below it.
    QString m_title;
    QVBoxLayout* m_column = nullptr;
    std::vector<Update> m_updates;
};

} // namespace tarvik
