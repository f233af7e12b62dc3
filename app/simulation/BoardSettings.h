#pragma once

#include <QObject>

namespace tarvik {

class SettingsStore;

/// The two settings every board view shares: inputs as switches ("boardSwitches") and the
/// buzzer played aloud ("boardSound"). Stored on every change; a signal tells all board views,
/// so they follow each other. Main thread only.
class BoardSettings : public QObject {
    Q_OBJECT

public:
    /// Reads both from the store, which must outlive the settings.
    explicit BoardSettings(SettingsStore& store, QObject* parent = nullptr);

    /// The settings of the program, over the user's defaults.
    static BoardSettings& shared();

    bool switches() const { return m_switches; }
    bool sound() const { return m_sound; }
    /// The store the settings live in, for the board views' own keys.
    SettingsStore& store() const { return m_store; }
    void setSwitches(bool value);
    void setSound(bool value);

signals:
    void switchesChanged(bool value);
    void soundChanged(bool value);

private:
    SettingsStore& m_store;
    bool m_switches;
    bool m_sound;
};

} // namespace tarvik
